// The host's reading of its command line before the program starts. A
// command line the DOS program could have meant goes to it unchanged. One it
// could not have meant (an absolute host path, several host files, a folder,
// an archive, a disk image) becomes a view: one DOS directory whose entries
// are the pictures meant, in argument order, each with its companion .DOC
// where one lies beside it, which the program is shown through "*.MAG".
// With the host's option --recursive, a folder stands for the pictures of
// its whole tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos.h"
#include "picked_files_volume.h"

namespace host {

struct ProgramCommandLine {
  // The program's arguments after its name (UTF-8, as the host got them).
  std::vector<std::string> arguments;
  // The pictures meant; null when the command line is in DOS form.
  std::shared_ptr<platform::PickedFilesVolume> view;
  // A line for each argument that names nothing the view can show, and for
  // each damaged member of an archive or image.
  std::vector<std::string> problems;
};

// Tells a DOS-form command line from a host one and translates the latter.
// The DOS layer answers whether a name's DOS meaning finds a file, which
// decides for a name that is a host folder too.
ProgramCommandLine ReadHostCommandLine(const std::vector<std::string>& arguments, platform::Dos& dos);

// Maps the view as a drive of its own and makes it the current drive, so
// the program's "*.MAG" lists it and its names show without a directory.
// False when every drive letter is taken.
bool ShowViewAsCurrentDrive(std::shared_ptr<platform::PickedFilesVolume> view, platform::Dos& dos);

}  // namespace host
