// A read-only tree of files stored inside one host file: an archive (LZH,
// also self-extracting, ZIP and the other formats libarchive reads) or a
// PC-98 disk image (FAT12 or FAT16 in an FDI, HDI, NHD, D88, NFD or raw
// container, whose sectors are read as the disk's bytes through DiskBytes,
// disk_bytes.h, and the volume on them through the FAT reader). The DOS
// layer shows such a tree as a drive or a directory; the `mag` tool reads
// its members.
// Nothing is ever written back to the host file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace containers {

// Bounds that hold for every stored tree (archives, disk images) and host
// folder, so that a hostile one costs at most so much. DOS paths hold at
// most 64 bytes, so no DOS program reaches a file below 32 folders; 32
// folders of 8.3 names take 416 bytes, and other systems' archivers keep
// paths well below 1024; a CD-ROM of pictures holds a few thousand files.
// A member past the cap ends the listing, one deeper or with a longer path
// is left out, each named.
constexpr int kMostFolderDepth = 32;              // folders from the root to a file's own
constexpr uint32_t kMostArchiveMembers = 100000;  // members one archive, image or folder lists
constexpr size_t kMostPathBytes = 1024;           // of a member's stored path
// A MAG file's comment runs from its signature to the byte 1Ah. A real one
// is a line or a few; a member of an archive can hold gigabytes of text
// behind the signature, decoded from a few kilobytes, and a sparse file on
// the host's disk as many at no cost. So a file that begins as a MAG file,
// stored or on the host's disk, ends for the viewer and the tool alike
// where its comment passes this many bytes from its start.
constexpr size_t kMostStoredCommentBytes = 64 << 10;

// One entry of a stored directory, as the tree stores it.
struct StoredEntry {
  uint32_t id = 0;          // the tree's own handle for the entry
  std::string name;         // the stored name, Shift-JIS bytes ("FOO.MAG"; no path)
  bool directory = false;
  uint8_t attribute = 0;    // DOS attribute bits where the tree keeps them (FAT)
  uint64_t size = 0;        // bytes; 0 for a directory
  uint16_t dosDate = 0;     // the stored time in DOS form, 0 when none is stored
  uint16_t dosTime = 0;
};

class StoredTree {
 public:
  virtual ~StoredTree() = default;

  // What the tree is, for messages ("LZH archive", "FDI image, FAT12").
  virtual std::string Kind() const = 0;
  // The id of the root directory.
  virtual uint32_t Root() const = 0;
  // The entries of a directory in stored order (the order DOS or the
  // archiver listed them). False with a reason when the directory cannot be
  // read; a damaged entry is left out and named in *error while the others
  // are still listed (the result is then true with *error set).
  virtual bool List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) = 0;
  // Reads up to count bytes of a file from offset: the number of bytes read
  // (0 at the end), or -1 with a reason.
  virtual int64_t Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) = 0;
  // Another reader of the same tree: the listing and the ids read so far
  // are shared or copied, the decoding state is its own, so two threads can
  // read members at once, each through its own reader. nullptr with the
  // reason when the host file cannot be opened again.
  virtual std::unique_ptr<StoredTree> Reopen(std::string* error) const = 0;
};

// Which disk and partition of a disk image to show.
struct DiskImageChoice {
  int disk = 0;        // D88/D98 files hold several disks: 0 is the first
  int partition = -1;  // hard-disk images: -1 is the first FAT partition
};

// Splits a host argument into the image's path and the choice written after
// it ("disk.d88@2" is the third disk, "hd.hdi@p1" the second partition);
// the whole argument is the path when it names an existing file.
DiskImageChoice SplitDiskImageChoice(const std::string& argument, std::string* hostPath);

// True when the host file looks like an archive or a disk image (by its
// contents, not its name). The viewer and the tool ask WhatFileIs
// (file_kind.h), which asks these in its order.
bool IsArchive(const std::string& hostPath);
bool IsDiskImage(const std::string& hostPath);

// True when the host file is an MS-DOS program (an "MZ" executable). A
// self-extracting LZH archive is one, with the archive behind the program;
// one that IsArchive refuses holds none, which callers say in these words
// rather than read it as a picture.
bool IsDosProgram(const std::string& hostPath);
inline constexpr char kProgramWithoutArchive[] = "an MS-DOS program with no LZH archive after it";

// Opens the tree, or nullptr with a reason ("not a FAT file system",
// libarchive's own words for a damaged archive).
std::unique_ptr<StoredTree> OpenArchive(const std::string& hostPath, std::string* error);
std::unique_ptr<StoredTree> OpenDiskImage(const std::string& hostPath, const DiskImageChoice& choice,
                                          std::string* error);

}  // namespace containers
