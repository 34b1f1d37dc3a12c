// Archives and disk images: the input is written to a file, told what it
// is, and opened as a disk image (its first disk and partition) and as an
// archive; every
// directory down to the readers' own depth bound is listed and every file
// read to its end, through the tree and through a reader opened again from
// it. Nothing may crash, hang or read outside the file, whatever the
// headers, tables and chains claim: the readers' bounds on loops, members
// and decoded bytes hold here as everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file_kind.h"
#include "fuzz_files.h"
#include "stored_tree.h"

namespace {

// Reads what a damaged tree may claim only up to this much a file.
constexpr uint64_t kReadLimit = 1 << 20;

void ReadToEnd(containers::StoredTree& tree, uint32_t file) {
  std::vector<uint8_t> buffer(4096);
  std::string error;
  for (uint64_t offset = 0; offset < kReadLimit;) {
    const int64_t got = tree.Read(file, offset, buffer.data(), buffer.size(), &error);
    if (got <= 0) break;
    offset += static_cast<uint64_t>(got);
  }
}

void Walk(containers::StoredTree& tree, uint32_t directory, int depth) {
  std::vector<containers::StoredEntry> entries;
  std::string error;
  if (depth > containers::kMostFolderDepth || !tree.List(directory, &entries, &error)) return;
  std::unique_ptr<containers::StoredTree> other = tree.Reopen(&error);
  for (const containers::StoredEntry& entry : entries) {
    if (entry.directory) {
      Walk(tree, entry.id, depth + 1);
      continue;
    }
    ReadToEnd(tree, entry.id);
    if (other) ReadToEnd(*other, entry.id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::WorkFile input("TREE", data, size);
  const std::string& path = input.HostPath();
  std::string error;
  containers::WhatFileIs(path);
  if (std::unique_ptr<containers::StoredTree> image = containers::OpenDiskImage(path, {}, &error)) {
    Walk(*image, image->Root(), 0);
  }
  if (std::unique_ptr<containers::StoredTree> archive = containers::OpenArchive(path, &error)) {
    Walk(*archive, archive->Root(), 0);
  }
  return 0;
}
