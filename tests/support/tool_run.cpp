/*
 * Starts a program as a child process, waits for it to end, and returns its exit status with
 * everything it wrote. The child's standard output and error go to two capture files, which the
 * parent reads only after the wait, so they are complete. The other functions give the paths of
 * the built programs and of the corpus, and read a file's bytes.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mag_fixture.h"
#include "viewer_variables.h"

namespace tool_test {

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Run RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment, const std::string& directory) {
  // Output goes to files rather than pipes, so a large output never blocks
  // the child while the parent waits.
  mag_fixture::FixtureDir capture;
  const std::string outPath = capture.path() + "/out", errPath = capture.path() + "/err";
  const pid_t child = fork();
  // The child leaves only through execv or _exit, so the exit handlers and unflushed stdio buffers
  // copied from the test process are not run a second time.
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Clearing comes before setting; the other order would remove a ZEDEZO_ variable that the
    // caller passed.
    test_environment::ClearViewerVariables();
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    // A relative program path is resolved after this change of directory. Status 126 reports a
    // failed chdir, 127 a failed execv.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Run run;
  int status = 0;
  // A failed fork or a child ended by a signal leaves run.status at -1.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

Run RunMag(const std::vector<std::string>& arguments) { return RunProgram(MagPath(), arguments); }

std::string MagPath() { return std::string(ZEDEZO_BINARY_DIR) + "/mag"; }
std::string ViewerPath() { return std::string(ZEDEZO_BINARY_DIR) + "/zedezo"; }

std::string CorpusDir() {
  const std::filesystem::path dir = std::filesystem::path(ZEDEZO_SOURCE_DIR) / ".." / "shared" / "corpus";
  return std::filesystem::is_directory(dir) ? dir.lexically_normal().string() : "";
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tool_test
