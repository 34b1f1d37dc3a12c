#include "topng.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <ostream>
#include <thread>
#include <utility>

#include "decode.h"
#include "exit_status.h"
#include "options.h"
#include "png_io.h"
#include "progress.h"

namespace magtool {

namespace {

struct Job {
  std::string input;
  std::string output;
  std::string error;  // set before the run when the job cannot start
};

void PrintUsage(std::ostream& out) {
  out << "Usage: mag topng [OPTION]... FILE...\n"
         "Convert MAG files to PNG: the pixels the viewer shows, the palette's\n"
         "4-bit levels scaled by 17. Also 256-colour and 8-colour files.\n"
         "Each FILE.MAG becomes FILE.png beside it, or in DIR with -o.\n"
         "\n"
         "  -o, --output=DIR       write the PNG files into DIR (made when missing)\n"
         "      --palette=4bit     the colours the 16-colour display shows (default)\n"
         "      --palette=8bit     the file's full palette bytes\n"
         "                         (the default for 256-colour files)\n"
         "      --lines=double     200-line pictures with each line twice (default)\n"
         "      --lines=blank      ... with a black line between, as the display\n"
         "      --lines=native     ... one image line per picture line\n"
         "      --screen           the whole 640 x 400 screen, not the picture's own\n"
         "                         rectangle\n"
         "  -j, --jobs=N           convert N files at a time (default: every core)\n"
         "  -q, --quiet            no progress bar\n"
         "  -h, --help             show this help and exit\n"
         "\n"
         "Exit status: 0 when every file was converted, 1 when some failed, 2 when\n"
         "all failed or the call is wrong.\n";
}

bool ParseRenderOptions(const ParsedOptions& options, RenderOptions* render, std::string* problem) {
  if (auto palette = options.Value("palette")) {
    if (*palette == "4bit") {
      render->palette = PaletteMode::kRegisters;
    } else if (*palette == "8bit") {
      render->palette = PaletteMode::kFull;
    } else {
      *problem = "--palette takes 4bit or 8bit, not '" + *palette + "'";
      return false;
    }
  }
  if (auto lines = options.Value("lines")) {
    static const std::map<std::string, LineMode> kModes = {
        {"double", LineMode::kDouble}, {"blank", LineMode::kBlank}, {"native", LineMode::kNative}};
    const auto mode = kModes.find(*lines);
    if (mode == kModes.end()) {
      *problem = "--lines takes double, blank or native, not '" + *lines + "'";
      return false;
    }
    render->lines = mode->second;
  }
  render->screen = options.Has("screen");
  return true;
}

// FILE.MAG becomes FILE.png, in the output directory or beside the input.
// Two inputs that would write the same file: the later one fails rather
// than overwrite the earlier one's picture.
std::vector<Job> PlanJobs(const std::vector<std::string>& inputs, const std::string& outputDir) {
  std::vector<Job> jobs;
  std::map<std::string, std::string> taken;
  for (const std::string& input : inputs) {
    const std::filesystem::path path(input);
    const std::filesystem::path dir = outputDir.empty() ? path.parent_path() : std::filesystem::path(outputDir);
    Job job{input, (dir / path.stem()).string() + ".png", ""};
    const auto [earlier, fresh] = taken.emplace(std::filesystem::path(job.output).lexically_normal().string(), input);
    if (!fresh) job.error = "its PNG name " + job.output + " is the one of " + earlier->second;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// A batch spreads its files over the threads; a single file spreads the
// compression of its PNG instead.
void RunJobs(std::vector<Job>& jobs, const RenderOptions& options, int threads, Progress& progress) {
  const int compressors = jobs.size() == 1 ? threads : 1;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      if (jobs[i].error.empty()) ConvertToPng(jobs[i].input, jobs[i].output, options, compressors, &jobs[i].error);
      progress.Step();
    }
  };
  threads = std::clamp(threads, 1, static_cast<int>(jobs.size()));
  if (threads == 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
}

}  // namespace

bool ConvertToPng(const std::string& magPath, const std::string& pngPath, const RenderOptions& options,
                  int workers, std::string* error) {
  MagFile file;
  DecodedPicture picture;
  return LoadMagFile(magPath, &file, error) && DecodeMag(file, options.screen, &picture, error) &&
         WritePng(pngPath, Render(std::move(picture), options), error, workers);
}

int RunTopng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  ParsedOptions options;
  std::string problem;
  const std::vector<OptionSpec> known = {{"output", 'o', true}, {"palette", 0, true}, {"lines", 0, true},
                                         {"screen", 0, false},  {"jobs", 'j', true},  {"quiet", 'q', false},
                                         {"help", 'h', false}};
  if (!ParseOptions(args, known, &options, &problem)) return WrongCall(err, "topng", problem);
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  RenderOptions render;
  if (!ParseRenderOptions(options, &render, &problem)) return WrongCall(err, "topng", problem);
  long threads = std::max(1u, std::thread::hardware_concurrency());
  if (auto jobs = options.Value("jobs"); jobs && !ParseNumber(*jobs, 1, 1024, &threads)) {
    return WrongCall(err, "topng", "--jobs takes a number from 1 to 1024");
  }
  if (options.operands.empty()) return WrongCall(err, "topng", "no file given");
  const std::string outputDir = options.Value("output").value_or("");
  if (!outputDir.empty()) {
    std::error_code failure;
    std::filesystem::create_directories(outputDir, failure);
    if (!std::filesystem::is_directory(outputDir)) {
      err << "mag topng: cannot make the directory " << outputDir << "\n";
      return kExitAllFailedOrWrongCall;
    }
  }

  std::vector<Job> jobs = PlanJobs(options.operands, outputDir);
  const bool showBar = errIsTerminal && jobs.size() > 1 && !options.Has("quiet");
  int failed = 0;
  {
    Progress progress(err, static_cast<int>(jobs.size()), showBar);
    RunJobs(jobs, render, static_cast<int>(threads), progress);
  }
  // Failures are named after the run, in the order of the arguments, so a
  // batch's log reads the same on every run.
  for (const Job& job : jobs) {
    if (job.error.empty()) continue;
    ++failed;
    err << "mag topng: " << job.input << ": " << job.error << "\n";
  }
  return BatchStatus(static_cast<int>(jobs.size()), failed);
}

}  // namespace magtool
