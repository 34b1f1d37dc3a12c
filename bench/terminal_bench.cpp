// What the terminal front-end sends, and how long it takes to make: a full
// frame and one changed text row in each picture mode (kitty bands, sixel
// rows, half blocks), over two samples as the viewer shows them: the
// landscape's smooth areas and the test card's dithering and fine lines.
// The "bytes" counter is the output for one frame; nothing is sent while
// nothing changes, so a still screen costs no bytes at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "compositor.h"
#include "show_mag_file.h"
#include "blocks_protocol.h"
#include "kitty_protocol.h"
#include "sixel_protocol.h"
#include "terminal_picture.h"
#include "test_host.h"

namespace {

using host::terminal::PictureLayout;

// A sample picture composited, with the name line on the text layer.
struct Screen {
  testing_host::TestMachine test;
  std::unique_ptr<host::Frame> frame = std::make_unique<host::Frame>();

  explicit Screen(const char* sample) {
    char* previous = getcwd(nullptr, 0);
    if (chdir(ZEDEZO_SOURCE_DIR "/samples") == 0) ShowMagFile(sample);
    if (previous != nullptr && chdir(previous) != 0) previous = nullptr;
    free(previous);
    const std::string name = std::string(sample) + "  : ZEDEZO sample";
    for (size_t i = 0; i < name.size(); ++i) {
      test.machine().text.characters[i] = static_cast<uint8_t>(name[i]);
      test.machine().text.attributes[i] = 0xE1;
    }
    test.machine().text.shown = true;
    test.machine().graphics.graphicsShown = true;  // as the viewer turns it on
  }

  // The frame as the front-end makes it: with the text in its pixels when
  // the picture is shown whole, else the graphics alone.
  const host::Frame& Composited(bool textInPixels) {
    if (textInPixels) {
      host::Composite(test.machine(), 0, host::ScanlineChoice::kBlank, *frame);
    } else {
      host::CompositeGraphics(test.machine(), host::ScanlineChoice::kDouble, *frame);
    }
    return *frame;
  }

  // Changes the dots of text row `row` (lines 16 row to 16 row + 15).
  void ChangeTextRow(int row) {
    for (int y = 16 * row; y < 16 * row + 16; ++y) {
      for (int x = 0; x < host::kScreenWidth; ++x) frame->pixels[static_cast<size_t>(y) * host::kScreenWidth + x] ^= 0x404040;
    }
  }
};

// A kitty terminal of 100 x 30 cells of 8 x 16 pixels: the picture whole,
// 25 bands.
PictureLayout KittyLayout() { return host::terminal::FitPicture(100, 30, 8, 16); }
// A sixel terminal of the same size, the picture off its last row.
PictureLayout SixelLayout() { return host::terminal::MakeSixelProtocol()->Fit({100, 30, 8, 16}, {}); }
// Half blocks in 80 x 25 cells.
PictureLayout BlocksLayout() { return host::terminal::FitPicture(80, 25, 1, 2); }

void BM_KittyFullFrame(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  const host::Frame& frame = screen.Composited(true);
  const PictureLayout layout = KittyLayout();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (int band = 0; band < layout.rows; ++band) out += host::terminal::KittyBand(frame.pixels.data(), layout, band);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_KittyFullFrame, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KittyFullFrame, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

void BM_KittyChangedRow(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  screen.Composited(true);
  screen.ChangeTextRow(12);
  const PictureLayout layout = KittyLayout();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = host::terminal::KittyBand(screen.frame->pixels.data(), layout, 12);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_KittyChangedRow, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KittyChangedRow, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

void BM_SixelFullFrame(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  const host::Frame& frame = screen.Composited(true);
  const PictureLayout layout = SixelLayout();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint32_t> pixels = host::terminal::Resample(frame.pixels.data(), layout.width, layout.height, false);
    const std::string out = host::terminal::SixelRows(pixels, layout, 0, layout.rows);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_SixelFullFrame, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SixelFullFrame, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

void BM_SixelChangedRow(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  screen.Composited(true);
  screen.ChangeTextRow(12);
  const PictureLayout layout = SixelLayout();
  const std::vector<uint32_t> pixels =
      host::terminal::Resample(screen.frame->pixels.data(), layout.width, layout.height, false);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = host::terminal::SixelRows(pixels, layout, 12, 1);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_SixelChangedRow, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SixelChangedRow, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

// The half-block grid of the frame with the text layer drawn over it.
host::terminal::Grid BlocksGrid(Screen& screen, const PictureLayout& layout) {
  const std::vector<uint32_t> pixels =
      host::terminal::Resample(screen.frame->pixels.data(), layout.width, layout.height, true);
  host::terminal::Grid grid(80, 25);
  host::terminal::DrawHalfBlocks(pixels, layout, grid);
  host::terminal::DrawTextLayer(screen.test.machine().text, layout, host::terminal::CellColours(pixels, layout), grid);
  return grid;
}

void BM_BlocksFullFrame(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  screen.Composited(false);
  const PictureLayout layout = BlocksLayout();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = host::terminal::GridUpdate(BlocksGrid(screen, layout), {}, false);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_BlocksFullFrame, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlocksFullFrame, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

void BM_BlocksChangedRow(benchmark::State& state, const char* sample) {
  Screen screen(sample);
  screen.Composited(false);
  const PictureLayout layout = BlocksLayout();
  const host::terminal::Grid before = BlocksGrid(screen, layout);
  screen.ChangeTextRow(12);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = host::terminal::GridUpdate(BlocksGrid(screen, layout), before, false);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_BlocksChangedRow, landscape, "LANDSCAP.MAG")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlocksChangedRow, test_card, "TESTCARD.MAG")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
