// The fade schedule in real time with every core busy: a fade in and a fade
// out (15 steps of 150 ms and a retrace wait each) headless, and in the
// window when a display is there (run it under Xvfb). Each step should take
// at most 150 ms and one frame at 56.42 Hz; the counters give the longest
// step, how far it went past that bound, and the share of steps more than
// 2 ms past it (a missed retrace costs a whole frame). The control beside
// them: a bare sleeper under the same load, 150 ms at a time, and how late
// it wakes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "front_end.h"
#include "headless.h"
#include "machine.h"
#include "mag_fixture.h"
#include "pc98_facts.h"
#include "picture_state.h"
#include "tone.h"
#include "window_front_end.h"

namespace {

constexpr double kStepBoundMs = 150 + pc98::kFrameMs;
constexpr double kToleranceMs = 2;

// One spinning thread per core for as long as it lives.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        uint64_t x = 1;
        while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
        benchmark::DoNotOptimize(x);
      });
    }
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The times of the palette events in a trace file.
std::vector<double> PaletteTimes(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> times;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"ev\":\"palette\"") == std::string::npos) continue;
    times.push_back(std::strtod(line.c_str() + line.find(':') + 1, nullptr));
  }
  return times;
}

// The 15 fade steps of one fade in and one fade out, from their palette
// writes: the fade in writes black, 7 steps and then the full palette at
// once; the fade out the full palette and 8 steps.
std::vector<double> FadeSteps(const std::vector<double>& times) {
  std::vector<double> steps;
  if (times.size() != 18) return steps;
  for (size_t i = 1; i <= 7; ++i) steps.push_back(times[i] - times[i - 1]);
  for (size_t i = 10; i <= 17; ++i) steps.push_back(times[i] - times[i - 1]);
  return steps;
}

void RunFades(benchmark::State& state, const std::function<std::unique_ptr<host::FrontEnd>(host::HostSession&)>& make) {
  host::HostSettings settings;
  settings.clock = host::ClockChoice::kReal;
  settings.scale = 1;
  host::HostSession session(settings);
  std::unique_ptr<host::FrontEnd> frontEnd = make(session);
  if (!frontEnd) {
    state.SkipWithError("no front-end (a window needs DISPLAY)");
    return;
  }
  platform::Machine machine(*frontEnd);
  frontEnd->Runs(machine);
  platform::Machine* previous = platform::gMachine;
  platform::InstallMachine(&machine);
  mag_fixture::FixtureDir dir;
  const std::string tracePath = dir.path() + "/trace.jsonl";
  // The window opens on the first wait: not part of the schedule.
  frontEnd->WaitUntil(frontEnd->Now());
  for (int i = 0; i < 48; ++i) currentPicture.palette.bytes[i] = static_cast<uint8_t>(i * 5);

  double worst = 0, total = 0;
  int steps = 0, late = 0;
  std::vector<double> all;
  {
    const BusyCores busy;
    for (auto _ : state) {
      machine.trace.Open(tracePath.c_str());
      FadeIn();
      FadeOut();
      machine.trace.Flush();
      const std::vector<double> fade = FadeSteps(PaletteTimes(tracePath));
      if (fade.empty()) {
        state.SkipWithError("the trace does not hold the fade's palette writes");
        break;
      }
      for (const double step : fade) {
        all.push_back(step);
        worst = std::max(worst, step);
        total += step;
        ++steps;
        late += step > kStepBoundMs + kToleranceMs;
      }
    }
  }
  std::sort(all.begin(), all.end());
  state.counters["worst_step_ms"] = worst;
  state.counters["median_step_ms"] = all.empty() ? 0 : all[all.size() / 2];
  state.counters["past_bound_ms"] = worst - kStepBoundMs;
  state.counters["mean_step_ms"] = steps > 0 ? total / steps : 0;
  state.counters["late_steps"] = steps > 0 ? static_cast<double>(late) / steps : 0;
  platform::InstallMachine(previous);
}

// The control: a process's plain relative sleep of 150 ms, under the same
// load, as many as the fades have steps; how late it wakes.
void BM_BareSleeperUnderLoad(benchmark::State& state) {
  std::vector<double> lateness;
  {
    const BusyCores busy;
    for (auto _ : state) {
      for (int i = 0; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        lateness.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() -
                           150);
      }
    }
  }
  std::sort(lateness.begin(), lateness.end());
  state.counters["worst_late_ms"] = lateness.empty() ? 0 : lateness.back();
  state.counters["median_late_ms"] = lateness.empty() ? 0 : lateness[lateness.size() / 2];
}
BENCHMARK(BM_BareSleeperUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_FadeScheduleHeadless(benchmark::State& state) {
  RunFades(state, [](host::HostSession& session) { return std::make_unique<host::HeadlessFrontEnd>(session); });
}
BENCHMARK(BM_FadeScheduleHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_FadeScheduleWindow(benchmark::State& state) {
  RunFades(state, [](host::HostSession& session) -> std::unique_ptr<host::FrontEnd> {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    return host::window::MakeWindowFrontEnd(session);
  });
}
BENCHMARK(BM_FadeScheduleWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
