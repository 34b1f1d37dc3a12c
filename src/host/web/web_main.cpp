// zedezo for the web page: the emulated PC-9801 with the viewer on it, run
// by the web front-end. The page starts one module instance for each run,
// with the dropped files in the current directory and the host settings in
// the environment, and reaches the front-end through the entry points below.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "entry.h"
#include "host_settings.h"
#include "machine.h"
#include "sjis.h"
#include "web_front_end.h"

namespace {

host::web::WebFrontEnd* gFrontEnd = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int ZedezoKeyDown(const char* code, const char* key) {
  return gFrontEnd != nullptr && gFrontEnd->KeyDown(code, key) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int ZedezoTypeKeys(const char* script) {
  return gFrontEnd != nullptr && gFrontEnd->TypeKeys(script) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int ZedezoSaveScreen(const char* path) {
  return gFrontEnd != nullptr && gFrontEnd->SaveScreen(path) ? 1 : 0;
}

}  // extern "C"

int main(int argc, char* argv[]) {
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  if (!warnings.empty()) std::fputs(warnings.c_str(), stderr);

  // The run never unwinds (the program ends through the machine's exit), and
  // the page may still save the screen after it: nothing here is destroyed.
  auto* session = new host::HostSession(settings);
  gFrontEnd = host::web::MakeWebFrontEnd(*session).release();
  auto* machine = new platform::Machine(*gFrontEnd);
  session->SetUpMachine(*machine);
  if (!session->Problem().empty()) {
    std::fprintf(stderr, "zedezo: %s\n", session->Problem().c_str());
    return 2;
  }
  platform::InstallMachine(machine);

  // The DOS command line is Shift-JIS: convert the page's UTF-8 arguments.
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
