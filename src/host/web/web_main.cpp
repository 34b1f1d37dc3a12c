// zedezo for the web page: the emulated PC-9801 with the viewer on it, run
// by the web front-end. The page starts one module instance for each run,
// with the dropped files in the current directory and the host settings in
// the environment, and reaches the front-end through the entry points below.
// Its arguments are the program's switches, then "--" and the dropped
// files' names in drop order.
#include <emscripten.h>

#include <string>
#include <vector>

#include "entry.h"
#include "host_settings.h"
#include "machine.h"
#include "start_up.h"
#include "web_drop.h"
#include "web_front_end.h"

// Tells the page what of the drop will not show (UTF-8 lines) and how many
// pictures the program is given.
EM_JS(void, ZedezoPageDropNotes, (const char* lines, int pictures), {
  Module["page"].dropNotes(UTF8ToString(lines), pictures);
});

namespace {

host::web::WebFrontEnd* gFrontEnd = nullptr;

struct PageArguments {
  std::vector<std::string> switches;
  std::vector<std::string> dropped;
};

PageArguments SplitPageArguments(int argc, char* argv[]) {
  PageArguments split;
  bool dropped = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!dropped && argument == "--") {
      dropped = true;
    } else {
      (dropped ? split.dropped : split.switches).push_back(argument);
    }
  }
  return split;
}

void TellPage(const host::web::DropReading& reading) {
  std::string lines;
  for (const std::string& note : reading.notes) lines += note + "\n";
  ZedezoPageDropNotes(lines.c_str(), static_cast<int>(reading.pictures));
}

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
  host::SayLines(warnings);

  // The run never unwinds (the program ends through the machine's exit), and
  // the page may still save the screen after it: nothing here is destroyed.
  auto* session = new host::HostSession(settings);
  gFrontEnd = host::web::MakeWebFrontEnd(*session).release();
  platform::Machine* machine = host::StartMachine(*session, *gFrontEnd);
  if (machine == nullptr) return 2;

  // A drop with archives or disk images is read as the native viewer reads
  // them named on its command line.
  const PageArguments page = SplitPageArguments(argc, argv);
  const host::web::DropReading reading = host::web::ReadDrop(page.switches, page.dropped, machine->dos);
  TellPage(reading);
  return host::RunProgram(*machine, reading.arguments, argv[0], ViewerMain);
}
