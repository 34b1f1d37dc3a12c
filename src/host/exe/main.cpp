// zedezo: the emulated PC-9801 with the viewer on it, run by the front-end
// the environment chooses.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "entry.h"
#include "front_end.h"
#include "host_command_line.h"
#include "host_help.h"
#include "host_settings.h"
#include "machine.h"
#include "sjis.h"
#include "visible_marks.h"

namespace {

// Messages name files from inside archives and images, whose names may hold
// escape sequences: every one shows its control characters as marks.
void Say(const std::string& message) { std::fprintf(stderr, "zedezo: %s\n", text::VisibleText(message).c_str()); }

// The settings' warnings, one "zedezo: ..." line each.
void SayLines(const std::string& lines) {
  for (size_t at = 0; at < lines.size();) {
    const size_t end = std::min(lines.find('\n', at), lines.size());
    std::fprintf(stderr, "%s\n", text::VisibleText(lines.substr(at, end - at)).c_str());
    at = end + 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (host::AnswerHostOption(argc, argv, ZEDEZO_VERSION, stdout)) return 0;
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  SayLines(warnings);

  host::HostSession session(settings);
  std::unique_ptr<host::FrontEnd> frontEnd = host::ChooseFrontEnd(session);
  static platform::Machine* machine = new platform::Machine(*frontEnd);
  session.SetUpMachine(*machine);
  if (!session.Problem().empty()) {
    Say(session.Problem());
    return 2;
  }
  platform::InstallMachine(machine);

  // Host paths, folders, archives and several files become a view the
  // program lists as "*.MAG"; a DOS-form command line passes as it is.
  const host::ProgramCommandLine commandLine =
      host::ReadHostCommandLine(std::vector<std::string>(argv + 1, argv + argc), machine->dos);
  for (const std::string& problem : commandLine.problems) Say(problem);
  if (commandLine.view && !host::ShowViewAsCurrentDrive(commandLine.view, machine->dos)) {
    std::fputs("zedezo: every drive letter is mapped; none is left for the pictures\n", stderr);
    return 2;
  }

  // The DOS command line is Shift-JIS: convert the host's UTF-8 arguments.
  // An argument with no Shift-JIS form is passed as its bytes.
  std::vector<std::string> dosArguments{argv[0]};
  dosArguments.insert(dosArguments.end(), commandLine.arguments.begin(), commandLine.arguments.end());
  for (std::string& argument : dosArguments) {
    std::string converted;
    if (sjis::FromUtf8(argument, &converted)) argument = converted;
  }
  std::vector<char*> dosArgv;
  for (std::string& argument : dosArguments) dosArgv.push_back(argument.data());
  dosArgv.push_back(nullptr);

  const int status = ViewerMain(static_cast<int>(dosArguments.size()), dosArgv.data());
  machine->Exit(status);
}
