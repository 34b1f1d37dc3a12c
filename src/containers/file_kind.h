// What a file named on a command line is: the one answer that the viewer,
// the `mag` tool and the thumbnailer all take, so that they never read the
// same file as different things.
#pragma once

#include <string>

#include "stored_tree.h"

namespace containers {

enum class FileKind {
  kNothing,      // none of these: a file to read as it is, or no regular file at all
  kPicture,      // begins with a picture's signature, whatever follows it
  kDiskImage,    // a disk image, maybe with a disk or partition chosen after its name
  kArchive,      // an archive, also a self-extracting one
  kDosProgram,   // an MS-DOS program with no archive behind it
};

struct FileWhat {
  FileKind kind = FileKind::kNothing;
  std::string hostPath;       // the file, without a disk image's choice
  DiskImageChoice choice;     // for a disk image
};

// Tells by the contents, in this order: a picture's signature at the start;
// a disk image (whose header and volume sit at fixed places); an archive
// (only when the argument names the file as it is, with no choice after
// it); an MS-DOS program. Only a regular file is opened, so a FIFO never
// blocks.
FileWhat WhatFileIs(const std::string& argument);

}  // namespace containers
