// zedezo: the emulated PC-9801 with the viewer on it, run by the front-end
// the environment chooses.
#include <cstdio>
#include <string>
#include <vector>

#include "entry.h"
#include "front_end.h"
#include "host_help.h"
#include "host_settings.h"
#include "machine.h"
#include "sjis.h"

int main(int argc, char* argv[]) {
  if (host::AnswerHostOption(argc, argv, ZEDEZO_VERSION, stdout)) return 0;
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  if (!warnings.empty()) std::fputs(warnings.c_str(), stderr);

  host::HostSession session(settings);
  std::unique_ptr<host::FrontEnd> frontEnd = host::ChooseFrontEnd(session);
  static platform::Machine* machine = new platform::Machine(*frontEnd);
  session.SetUpMachine(*machine);
  if (!session.Problem().empty()) {
    std::fprintf(stderr, "zedezo: %s\n", session.Problem().c_str());
    return 2;
  }
  platform::InstallMachine(machine);

  // The DOS command line is Shift-JIS: convert the host's UTF-8 arguments.
  // An argument with no Shift-JIS form is passed as its bytes.
  std::vector<std::string> dosArguments;
  for (int i = 0; i < argc; ++i) {
    std::string converted;
    if (!sjis::FromUtf8(argv[i], &converted)) converted = argv[i];
    dosArguments.push_back(converted);
  }
  std::vector<char*> dosArgv;
  for (std::string& argument : dosArguments) dosArgv.push_back(argument.data());
  dosArgv.push_back(nullptr);

  const int status = ViewerMain(argc, dosArgv.data());
  machine->Exit(status);
}
