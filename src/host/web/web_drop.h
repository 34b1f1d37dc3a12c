// What the page's drop becomes before the program starts. Pictures and
// documents alone are the current directory, listed through "*.MAG" as
// ever. A drop that holds a folder, an archive or a disk image is read as
// the native viewer reads those named on its command line (folders with
// --recursive), in drop order: each folder's tree and each archive's
// pictures with their documents, each dropped picture with its own. Every dropped file the viewer will not show gets a note for the
// page, saying what it is and why it does not show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos.h"
#include "host_command_line.h"

namespace host::web {

struct DropReading {
  // The command line to read as the host's (switches, then host paths).
  std::vector<std::string> arguments;
  // One line for each file left out or not readable, in UTF-8
  // ("NOTES.TXT: not a MAG picture, an archive or a disk image").
  std::vector<std::string> notes;
  // How many of the dropped files, or of the pictures in the dropped
  // archives, the program is given to show.
  size_t pictures = 0;
};

// switches: the program's switches from the page; dropped: the names of
// the dropped files and folders in drop order, in the current directory.
DropReading ReadDrop(const std::vector<std::string>& switches, const std::vector<std::string>& dropped,
                     platform::Dos& dos);

}  // namespace host::web
