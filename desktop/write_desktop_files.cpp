// Writes the desktop files made from the format table into the directory
// given: zedezo.xml, zedezo-mag.thumbnailer and mag.json.
#include <cstdio>
#include <fstream>
#include <string>

#include "desktop_files.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "write_desktop_files: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_desktop_files DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool written = Write(dir + "/zedezo.xml", desktop_files::MimeInfoXml()) &&
                       Write(dir + "/zedezo-mag.thumbnailer", desktop_files::ThumbnailerEntry()) &&
                       Write(dir + "/mag.json", desktop_files::QtPluginJson());
  return written ? 0 : 1;
}
