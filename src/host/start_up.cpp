#include "start_up.h"

#include <algorithm>
#include <cstdio>

#include "host_command_line.h"
#include "sjis.h"
#include "visible_marks.h"

namespace host {
namespace {

// The DOS command line is Shift-JIS: the host's UTF-8 arguments converted,
// an argument with no Shift-JIS form passed as its bytes.
std::vector<std::string> DosArguments(const std::string& programName, const std::vector<std::string>& arguments) {
  std::vector<std::string> dosArguments{programName};
  dosArguments.insert(dosArguments.end(), arguments.begin(), arguments.end());
  for (std::string& argument : dosArguments) {
    std::string converted;
    if (sjis::FromUtf8(argument, &converted)) argument = converted;
  }
  return dosArguments;
}

}  // namespace

void SayProblem(const std::string& message) {
  std::fprintf(stderr, "zedezo: %s\n", text::VisibleText(message).c_str());
}

void SayLines(const std::string& lines) {
  for (size_t at = 0; at < lines.size();) {
    const size_t end = std::min(lines.find('\n', at), lines.size());
    std::fprintf(stderr, "%s\n", text::VisibleText(lines.substr(at, end - at)).c_str());
    at = end + 1;
  }
}

platform::Machine* StartMachine(HostSession& session, FrontEnd& frontEnd) {
  // The run never unwinds (the program ends through the machine's exit),
  // and a front-end may still use the machine after it: never destroyed.
  auto* machine = new platform::Machine(frontEnd);
  frontEnd.Runs(*machine);
  session.SetUpMachine(*machine);
  if (!session.Problem().empty()) {
    SayProblem(session.Problem());
    return nullptr;
  }
  platform::InstallMachine(machine);
  return machine;
}

int RunProgram(platform::Machine& machine, const std::vector<std::string>& hostArguments,
               const std::string& programName, ProgramMain program) {
  const ProgramCommandLine commandLine = ReadHostCommandLine(hostArguments, machine.dos);
  for (const std::string& problem : commandLine.problems) SayProblem(problem);
  if (commandLine.view && !ShowViewAsCurrentDrive(commandLine.view, machine.dos)) {
    SayProblem("every drive letter is mapped; none is left for the pictures");
    return 2;
  }
  std::vector<std::string> dosArguments = DosArguments(programName, commandLine.arguments);
  std::vector<char*> dosArgv;
  for (std::string& argument : dosArguments) dosArgv.push_back(argument.data());
  dosArgv.push_back(nullptr);
  const int status = program(static_cast<int>(dosArguments.size()), dosArgv.data());
  machine.Exit(status);
}

}  // namespace host
