#include "topng.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include "decode.h"
#include "exit_status.h"
#include "input_members.h"
#include "options.h"
#include "picture_file.h"
#include "png_file.h"
#include "progress.h"
#include "visible_text.h"

namespace magtool {

namespace {

namespace fs = std::filesystem;

struct Job {
  InputFile input;
  std::string output;
  std::string error;  // set before the run when the job cannot start
  std::unique_ptr<OutputFile> png;  // written, waiting for its round's flush
};

// Written PNG files wait in their temporary files until a round of them is
// written; then they go to the disk together and take their names, while
// the workers write on. Each holds a file descriptor while it waits, and up
// to three rounds may be under way: a round takes up to an eighth of the
// descriptors the process may open.
size_t RoundSize() {
  struct rlimit limit {};
  const rlim_t open = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 64;
  return std::clamp<size_t>(open / 8, 4, 128);
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag topng [OPTION]... FILE...\n"
         "Convert MAG files to PNG: the pixels the viewer shows, the palette's\n"
         "4-bit levels scaled by 17. Also 256-colour and 8-colour files, and the\n"
         "older MAKI01 pictures (.MKI) and Pi pictures (.PI), which the viewer does\n"
         "not show, in the colours and shape of the machine that saved them.\n"
         "Each FILE.MAG becomes FILE.png beside it, or in DIR with -o. A folder\n"
         "(with -r, and its subfolders), an archive (LZH, ZIP, ...) or a PC-98 disk\n"
         "image stands for the MAG, MKI and PI files in it, each written in the folders\n"
         "it is stored in. An existing PNG is kept, and named as a failure, unless\n"
         "--force is given. \"-\" reads standard input.\n"
         "\n"
         "  -o, --output=DIR       write the PNG files into DIR (made when missing);\n"
         "                         \"-o -\" writes the one PNG to standard output\n"
         "  -r, --recursive        also the pictures in a folder's subfolders, each\n"
         "                         PNG in the matching subfolder\n"
         "  -f, --force            replace existing PNG files\n"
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

bool ParseRenderOptions(const ParsedOptions& options, codec::RenderOptions* render, std::string* problem) {
  if (auto palette = options.Value("palette")) {
    if (*palette == "4bit") {
      render->palette = codec::PaletteMode::kRegisters;
    } else if (*palette == "8bit") {
      render->palette = codec::PaletteMode::kFull;
    } else {
      *problem = "--palette takes 4bit or 8bit, not '" + *palette + "'";
      return false;
    }
  }
  if (auto lines = options.Value("lines")) {
    static const std::map<std::string, codec::LineMode> kModes = {
        {"double", codec::LineMode::kDouble}, {"blank", codec::LineMode::kBlank}, {"native", codec::LineMode::kNative}};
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
// than overwrite the earlier one's picture. A target that cannot be
// written, or must be kept, fails before any work is done on it.
std::vector<Job> PlanJobs(std::vector<InputFile> inputs, const std::string& outputDir, ExistingOutput existing) {
  const std::vector<FileIdentity> identities = IdentitiesOf(inputs);
  const bool toStandardOutput = IsStandardStream(outputDir);
  std::vector<Job> jobs;
  std::map<std::string, std::string> taken;
  for (InputFile& input : inputs) {
    Job job{std::move(input), "", "", {}};
    if (!job.input.error.empty()) {
      job.error = job.input.error;
    } else if (toStandardOutput) {
      job.output = outputDir;
    } else if (IsStandardStream(job.input.hostPath)) {
      job.error = "a picture from standard input has no name for its PNG; write it with -o -";
    } else {
      const fs::path dir = outputDir.empty() ? fs::path(job.input.outputDirectory) : fs::path(outputDir);
      job.output = (dir / job.input.outputStem).string() + ".png";
      const auto [earlier, fresh] = taken.emplace(fs::path(job.output).lexically_normal().string(), job.input.shown);
      if (!fresh) job.error = "its PNG name " + job.output + " is the one of " + earlier->second;
    }
    if (job.error.empty()) CheckOutputTarget(job.output, existing, identities, &job.error);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// Reports the jobs' failures in the order of the arguments, each as soon
// as it and every job before it are done, so a batch's log reads the same
// on every run and still shows a failure while the batch goes on.
class OrderedReport {
 public:
  OrderedReport(const std::vector<Job>& jobs, Progress& progress)
      : jobs_(jobs), progress_(progress), done_(jobs.size(), 0) {}

  // Moves next_ over the unbroken run of finished jobs and prints the failures among them. If jobs
  // finish in the order 2, 0, 1, the first call prints nothing, the second handles job 0 and the
  // third jobs 1 and 2. A worker must be done writing its Job before this call, as another worker
  // may then read the error; the mutex makes that write visible to it.
  void Done(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_[index] = 1;
    for (; next_ < jobs_.size() && done_[next_]; ++next_) {
      const Job& job = jobs_[next_];
      if (job.error.empty()) continue;
      progress_.Message("mag topng: " + VisibleText(job.input.shown) + ": " + VisibleText(job.error));
    }
  }

 private:
  // Held by reference: the vector must outlive the report and keep its size, which done_ was
  // given.
  const std::vector<Job>& jobs_;
  Progress& progress_;
  std::vector<char> done_;
  size_t next_ = 0;
  std::mutex mutex_;
};

// The readers one worker reads stored members through: one for each tree,
// opened again from the listing every worker shares (StoredTree::Reopen), so
// members decode in parallel and each reader goes front to back, as each
// worker takes its jobs in order. The listed trees themselves are only
// reopened while the workers run.
class WorkerTrees {
 public:
  bool Read(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error) {
    std::unique_ptr<containers::StoredTree>& reader = own_[input.tree.get()];
    if (!reader && !(reader = input.tree->Reopen(error))) return false;
    return ReadMemberThrough(*reader, input, bytes, error);
  }

 private:
  std::map<const containers::StoredTree*, std::unique_ptr<containers::StoredTree>> own_;
};

// Reads the job's input, a stored member through the worker's own tree, and
// converts it.
void RunJob(Job& job, WorkerTrees& trees, const codec::RenderOptions& options, ExistingOutput existing, int compressors) {
  if (!job.error.empty()) return;
  std::vector<uint8_t> bytes;
  const bool read = job.input.tree ? trees.Read(job.input, &bytes, &job.error) : ReadInput(job.input, &bytes, &job.error);
  job.png = std::make_unique<OutputFile>();
  if (read) ConvertToPng(std::move(bytes), job.output, options, existing, compressors, job.png.get(), &job.error);
}

// The round's written files to the disk together: a job whose file cannot
// go there fails, and its file goes.
void FlushRound(std::vector<Job>& jobs, size_t begin, size_t end) {
  std::vector<Job*> written;
  std::vector<OutputFile*> files;
  for (size_t i = begin; i < end; ++i) {
    if (!jobs[i].error.empty() || !jobs[i].png) continue;
    written.push_back(&jobs[i]);
    files.push_back(jobs[i].png.get());
  }
  std::vector<std::string> errors;
  FlushTogether(files, &errors);
  for (size_t k = 0; k < written.size(); ++k) {
    if (errors[k].empty()) continue;
    written[k]->error = errors[k];
    written[k]->png.reset();
  }
}

// A flushed file under its name.
void CommitJob(Job& job) {
  if (job.error.empty() && job.png) job.png->Commit(&job.error, Flush::kSkip);
  job.png.reset();
}

// The order of a batch's work. The workers write the jobs in order, a
// round at a time; once a round is written it is flushed, and then each of
// its files is committed by the next worker free, before it writes another
// (replacing a file makes a rename slow, so the renames go in parallel
// too). A worker writes at most two rounds past the last one flushed.
class BatchOrder {
 public:
  BatchOrder(size_t jobs, size_t roundSize)
      : jobs_(jobs), roundSize_(roundSize), written_((jobs + roundSize - 1) / roundSize, 0) {}

  size_t Rounds() const { return written_.size(); }
  size_t Begin(size_t round) const { return round * roundSize_; }
  size_t End(size_t round) const { return std::min(jobs_, (round + 1) * roundSize_); }

  struct Task {
    enum class Kind { kWrite, kCommit, kDone } kind;
    size_t job = 0;
  };
  // A worker's next task, waiting while there is none yet.
  Task Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (committing_ < flushedEnd_) return {Task::Kind::kCommit, committing_++};
      if (writing_ < jobs_ && writing_ / roundSize_ < flushedRounds_ + 2) return {Task::Kind::kWrite, writing_++};
      if (committing_ == jobs_) return {Task::Kind::kDone};
      changed_.wait(lock);
    }
  }
  void Written(size_t job) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t round = job / roundSize_;
    if (++written_[round] == End(round) - Begin(round)) changed_.notify_all();
  }
  void WaitWritten(size_t round) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return written_[round] == End(round) - Begin(round); });
  }
  void Flushed(size_t round) {
    std::lock_guard<std::mutex> lock(mutex_);
    flushedRounds_ = round + 1;
    flushedEnd_ = End(round);
    changed_.notify_all();
  }

 private:
  const size_t jobs_, roundSize_;
  std::vector<size_t> written_;  // jobs written, by round
  size_t writing_ = 0, committing_ = 0, flushedRounds_ = 0, flushedEnd_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Memory running out, or any other exception, fails that picture alone.
void WriteJob(Job& job, WorkerTrees& trees, const codec::RenderOptions& options, ExistingOutput existing,
              int compressors) {
  try {
    RunJob(job, trees, options, existing, compressors);
  } catch (const std::bad_alloc&) {
    job.error = "out of memory";
  } catch (const std::exception& failure) {
    job.error = failure.what();
  }
}

// A batch spreads its files over the threads; a single file spreads the
// compression of its PNG instead, and is converted on this thread: a worker
// of its own would cost the start of a thread and of its memory arena, a
// tenth of a small picture's whole run. This thread flushes the rounds.
void RunJobs(std::vector<Job>& jobs, const codec::RenderOptions& options, ExistingOutput existing, int threads,
             Progress& progress) {
  if (jobs.empty()) return;
  OrderedReport report(jobs, progress);
  if (jobs.size() == 1) {
    WorkerTrees trees;
    WriteJob(jobs[0], trees, options, existing, threads);
    progress.Step();
    FlushRound(jobs, 0, 1);
    CommitJob(jobs[0]);
    report.Done(0);
    return;
  }
  BatchOrder order(jobs.size(), RoundSize());
  auto work = [&] {
    WorkerTrees trees;
    for (BatchOrder::Task task = order.Next(); task.kind != BatchOrder::Task::Kind::kDone; task = order.Next()) {
      Job& job = jobs[task.job];
      if (task.kind == BatchOrder::Task::Kind::kCommit) {
        CommitJob(job);
        report.Done(task.job);
        continue;
      }
      WriteJob(job, trees, options, existing, 1);
      progress.Step();
      order.Written(task.job);
    }
  };
  threads = std::clamp(threads, 1, static_cast<int>(jobs.size()));
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (size_t round = 0; round < order.Rounds(); ++round) {
    order.WaitWritten(round);
    FlushRound(jobs, order.Begin(round), order.End(round));
    order.Flushed(round);
  }
  for (std::thread& thread : pool) thread.join();
}

}  // namespace

bool ConvertToPng(std::vector<uint8_t> pictureBytes, const std::string& pngPath, const codec::RenderOptions& options,
                  ExistingOutput existing, int workers, OutputFile* png, std::string* error) {
  codec::DecodedPicture picture;
  if (!codec::DecodePicture(std::move(pictureBytes), options.screen, &picture, error)) return false;
  const codec::IndexedImage image = Render(std::move(picture), options);
  if (!IsStandardStream(pngPath)) {
    std::error_code failure;
    fs::create_directories(fs::path(pngPath).parent_path(), failure);
  }
  std::vector<uint8_t> bytes;
  return codec::EncodePng(image, &bytes, error, workers) && png->Open(pngPath, existing, error) &&
         png->Write(bytes.data(), bytes.size(), error);
}

int RunTopng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  ParsedOptions options;
  std::string problem;
  const std::vector<OptionSpec> known = {{"output", 'o', true}, {"palette", 0, true}, {"lines", 0, true},
                                         {"screen", 0, false},  {"jobs", 'j', true},  {"quiet", 'q', false},
                                         {"force", 'f', false}, {"recursive", 'r', false}, {"help", 'h', false}};
  if (!ParseOptions(args, known, &options, &problem)) return WrongCall(err, "topng", problem);
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  codec::RenderOptions render;
  if (!ParseRenderOptions(options, &render, &problem)) return WrongCall(err, "topng", problem);
  long threads = std::max(1u, std::thread::hardware_concurrency());
  if (auto jobs = options.Value("jobs"); jobs && !ParseNumber(*jobs, 1, 1024, &threads)) {
    return WrongCall(err, "topng", "--jobs takes a number from 1 to 1024");
  }
  if (options.operands.empty()) return WrongCall(err, "topng", "no file given");
  const std::string outputDir = options.Value("output").value_or("");
  const ExistingOutput existing = options.Has("force") ? ExistingOutput::kReplace : ExistingOutput::kKeep;
  std::vector<InputFile> inputs = ExpandArguments(options.operands, options.Has("recursive"));
  if (IsStandardStream(outputDir) && inputs.size() != 1) {
    return WrongCall(err, "topng", "-o - writes one picture to standard output, and " +
                                       std::to_string(inputs.size()) + " are given");
  }
  if (!outputDir.empty() && !IsStandardStream(outputDir)) {
    // The reason is the making's: asking afterwards whether the directory
    // is there would say only "No such file or directory".
    std::error_code failure, asked;
    fs::create_directories(outputDir, failure);
    if (!fs::is_directory(outputDir, asked)) {
      const std::string reason = failure ? failure.message() : std::strerror(ENOTDIR);
      err << "mag topng: cannot make the directory " << VisibleText(outputDir) << ": " << VisibleText(reason)
          << std::endl;
      return kExitAllFailedOrWrongCall;
    }
  }

  std::vector<Job> jobs = PlanJobs(std::move(inputs), outputDir, existing);
  const bool showBar = errIsTerminal && jobs.size() > 1 && !options.Has("quiet");
  {
    Progress progress(err, static_cast<int>(jobs.size()), showBar);
    RunJobs(jobs, render, existing, static_cast<int>(threads), progress);
  }
  const int failed =
      static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](const Job& job) { return !job.error.empty(); }));
  return BatchStatus(static_cast<int>(jobs.size()), failed);
}

}  // namespace magtool
