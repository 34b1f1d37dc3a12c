// Frames the compositor makes a second: the window and terminal front-ends
// composite at the 56.42 Hz frame clock, so this must stay far above that.
#include <benchmark/benchmark.h>

#include <memory>

#include "compositor.h"
#include "test_host.h"

namespace {

// A busy screen: every graphics dot set, every text cell a kanji or a letter.
void FillScreen(platform::Machine& machine) {
  machine.graphics.analogMode = true;
  machine.graphics.graphicsShown = true;
  for (size_t k = 0; k < 4; ++k) {
    for (size_t i = 0; i < machine.graphics.planes[k].size(); ++i) {
      machine.graphics.planes[k][i] = static_cast<uint8_t>(i * (k + 3));
    }
  }
  const uint16_t kanji = (0x34 - 0x20) | (0x41 << 8);
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t cell = static_cast<size_t>(platform::TextScreen::Index(column, row));
      machine.text.characters[cell] = row % 2 ? kanji : static_cast<uint16_t>('A' + column % 26);
      machine.text.attributes[cell] = static_cast<uint8_t>(0x21 + (column % 8) * 0x20);
    }
  }
}

void BM_Composite(benchmark::State& state, bool textShown) {
  testing_host::TestMachine test;
  FillScreen(test.machine());
  test.machine().text.shown = textShown;
  auto frame = std::make_unique<host::Frame>();
  double now = 0;
  for (auto _ : state) {
    host::Composite(test.machine(), now, host::ScanlineChoice::kBlank, *frame);
    benchmark::DoNotOptimize(frame->pixels.data());
    now += 1000.0 / 56.42;
  }
  state.SetItemsProcessed(state.iterations());  // frames
}

BENCHMARK_CAPTURE(BM_Composite, graphics_only, false);
BENCHMARK_CAPTURE(BM_Composite, graphics_and_text, true);

}  // namespace
BENCHMARK_MAIN();
