// zedezo: the emulated PC-9801 with the viewer on it, run by the front-end
// the environment chooses.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "entry.h"
#include "front_end.h"
#include "host_help.h"
#include "host_settings.h"
#include "start_up.h"

int main(int argc, char* argv[]) {
  if (host::AnswerHostOption(argc, argv, ZEDEZO_VERSION, stdout)) return 0;
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  host::SayLines(warnings);

  host::HostSession session(settings);
  std::unique_ptr<host::FrontEnd> frontEnd = host::ChooseFrontEnd(session);
  platform::Machine* machine = host::StartMachine(session, *frontEnd);
  if (machine == nullptr) return 2;
  return host::RunProgram(*machine, std::vector<std::string>(argv + 1, argv + argc), argv[0], ViewerMain);
}
