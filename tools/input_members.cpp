#include "input_members.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "file_kind.h"
#include "mag_contents.h"
#include "mag_header.h"
#include "picture_format.h"
#include "picture_signatures.h"
#include "sjis.h"
#include "stored_tree.h"

namespace magtool {

namespace {

namespace fs = std::filesystem;

InputFile Unreadable(const std::string& shown, std::string reason) {
  InputFile input;
  input.shown = shown;
  input.error = std::move(reason);
  return input;
}

InputFile LooseFile(const std::string& path) {
  InputFile input;
  input.shown = path;
  input.hostPath = path;
  input.outputDirectory = fs::path(path).parent_path().string();
  input.outputStem = fs::path(path).stem().string();
  if (!IsStandardStream(path)) input.identity = IdentityOf(path);
  return input;
}

// The entries of a host folder by name, up to the cap on entries a folder
// lists, as the viewer and the archive readers keep it (*cut tells whether
// it was reached); false with the reason when it cannot be listed. A folder
// nobody may read is refused even to root, as the viewer refuses it.
bool ListFolder(const fs::path& folder, mode_t mode, std::vector<fs::directory_entry>* entries, bool* cut,
                std::error_code* failure) {
  if ((mode & 0444) == 0) {
    *failure = std::make_error_code(std::errc::permission_denied);
    return false;
  }
  *cut = false;
  for (fs::directory_iterator it(folder, *failure), end; !*failure && it != end; it.increment(*failure)) {
    if (entries->size() >= containers::kMostArchiveMembers) {
      *cut = true;
      break;
    }
    entries->push_back(*it);
  }
  if (*failure) return false;
  std::sort(entries->begin(), entries->end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
  return true;
}

// Walks a host folder in path order: each folder's entries by name, with
// the subfolders' files where their names fall when recursive. Links to
// folders are followed, but a folder reached again (a link to a folder
// above it, or one walked already) is walked once, so the walk always
// ends; a subfolder that cannot be listed is reported where it stands and
// the others still follow.
struct FolderWalk {
  const std::string& top;
  bool recursive;
  std::vector<InputFile>* inputs;
  std::set<std::pair<dev_t, ino_t>> walked;
  size_t found = 0;
  bool anySubfolder = false;
  bool anyUnreadable = false;

  void Folder(const fs::path& folder) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
      Fail(folder, std::error_code(errno, std::generic_category()));
      return;
    }
    if (!walked.insert({status.st_dev, status.st_ino}).second) return;
    std::vector<fs::directory_entry> entries;
    std::error_code failure;
    bool cut = false;
    if (!ListFolder(folder, status.st_mode, &entries, &cut, &failure)) {
      Fail(folder, failure);
      return;
    }
    if (cut) {
      inputs->push_back(Unreadable(folder.string(), "more than " + std::to_string(containers::kMostArchiveMembers) +
                                                        " entries: the rest of the folder is not read"));
    }
    for (const fs::directory_entry& entry : entries) {
      std::error_code kind;
      if (entry.is_directory(kind)) {
        anySubfolder = true;
        if (recursive) Folder(entry.path());
      } else if (codec::HasPictureExtension(entry.path().filename().string())) {
        InputFile input = LooseFile(entry.path().string());
        input.outputDirectory = top;
        input.outputStem = entry.path().lexically_relative(top).replace_extension().string();
        inputs->push_back(std::move(input));
        ++found;
      }
    }
  }

  void Fail(const fs::path& folder, const std::error_code& failure) {
    inputs->push_back(Unreadable(folder.string(), "cannot list the folder: " + failure.message()));
    anyUnreadable = true;
  }
};

// The MAG files in folder, and with recursive in its subfolders, each
// named by its path below it.
void ExpandFolder(const std::string& folder, bool recursive, std::vector<InputFile>* inputs) {
  FolderWalk walk{folder, recursive, inputs, {}};
  walk.Folder(folder);
  if (walk.found > 0 || walk.anyUnreadable) return;
  const bool hint = !recursive && walk.anySubfolder;
  inputs->push_back(Unreadable(folder, hint ? "no MAG files in the folder (-r reads its subfolders)"
                                            : "no MAG files in the folder"));
}

// A stored name as one part of a host path: UTF-8, and never a way out of
// the output directory ("..", an empty name, a separator inside).
std::optional<std::string> HostNamePart(const std::string& sjisName) {
  std::string name = sjis::ToUtf8(sjisName);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// Walks a stored tree in its stored order, one folder level at a time.
struct TreeWalk {
  const std::string& argument;
  const std::shared_ptr<containers::StoredTree>& tree;
  InputFile member;  // what every member shares: the output directory, the identity
  std::vector<InputFile>* inputs;
  std::set<uint32_t> visited;
  std::vector<InputFile> damage;  // what could not be listed or was left out, reported after the members

  void Folder(uint32_t folder, const std::string& prefix, int depth) {
    if (!visited.insert(folder).second) return;
    const std::string shown = prefix.empty() ? argument : argument + ":" + prefix;
    // The readers' own bound; a disk image's folders can nest deeper.
    if (depth > containers::kMostFolderDepth) {
      damage.push_back(Unreadable(shown, "left out, " + std::to_string(depth) + " folders deep (at most " +
                                             std::to_string(containers::kMostFolderDepth) + " are read)"));
      return;
    }
    std::vector<containers::StoredEntry> entries;
    std::string error;
    const bool listed = tree->List(folder, &entries, &error);
    // The damage is reported behind the members that could be listed, as
    // the reader names it by what comes before it.
    if (!error.empty() || !listed) damage.push_back(Unreadable(shown, error.empty() ? "cannot list the folder" : error));
    for (const containers::StoredEntry& entry : entries) {
      const std::optional<std::string> name = HostNamePart(entry.name);
      if (!name) {
        damage.push_back(Unreadable(shown, "an entry named \"" + sjis::ToUtf8(entry.name) +
                                               "\" is left out: no file can have that name"));
        continue;
      }
      if (entry.directory) {
        Folder(entry.id, prefix + *name + "/", depth + 1);
      } else if (codec::HasPictureExtension(*name)) {
        InputFile input = member;
        input.shown = argument + ":" + prefix + *name;
        input.tree = tree;
        input.member = entry.id;
        input.size = entry.size;
        input.outputStem = fs::path(prefix + *name).replace_extension().string();
        inputs->push_back(std::move(input));
      }
    }
  }
};

// How an archive or image was opened.
struct TreeSource {
  std::string hostPath;
  bool diskImage = false;
  containers::DiskImageChoice choice;

  std::unique_ptr<containers::StoredTree> Open(std::string* error) const {
    return diskImage ? containers::OpenDiskImage(hostPath, choice, error) : containers::OpenArchive(hostPath, error);
  }
};

// How the argument opens as a disk image (its path maybe followed by the
// disk or partition, "disk.d88@2") or as an archive, or nothing when it
// names neither, as the viewer tells it: a picture is read as one whatever
// follows its signature.
std::optional<TreeSource> TreeSourceOf(const containers::FileWhat& what) {
  if (what.kind != containers::FileKind::kDiskImage && what.kind != containers::FileKind::kArchive) {
    return std::nullopt;
  }
  return TreeSource{what.hostPath, what.kind == containers::FileKind::kDiskImage, what.choice};
}

void ExpandTree(const std::string& argument, const TreeSource& how, std::vector<InputFile>* inputs) {
  std::string error;
  const std::shared_ptr<containers::StoredTree> tree = how.Open(&error);
  if (!tree) {
    inputs->push_back(Unreadable(argument, error));
    return;
  }
  const size_t before = inputs->size();
  InputFile member;
  member.outputDirectory = fs::path(how.hostPath).parent_path().string();
  member.identity = IdentityOf(how.hostPath);
  TreeWalk walk{argument, tree, member, inputs, {}, {}};
  walk.Folder(tree->Root(), "", 0);
  for (InputFile& damaged : walk.damage) inputs->push_back(std::move(damaged));
  if (inputs->size() == before) inputs->push_back(Unreadable(argument, "no MAG files in the " + tree->Kind()));
}

// Reads up to count bytes of a file from offset: the number read (0 at its
// end), or -1 with the reason.
using ReadAt = std::function<int64_t(uint64_t offset, uint8_t* buffer, size_t count, std::string* error)>;

// Fills (*bytes)[from, end) from the same offsets of the file: the bytes
// held then, fewer at the file's end, or -1 with the reason.
int64_t ReadInto(const ReadAt& read, size_t from, std::vector<uint8_t>* bytes, std::string* error) {
  size_t done = from;
  while (done < bytes->size()) {
    const int64_t got = read(done, bytes->data() + done, bytes->size() - done, error);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// How much of a MAG file to read, by its first bytes: to the end of its
// header once its comment has ended, then as far as its readers can use
// (MagBytesUsed); no more than the bytes it holds when its comment has not
// ended within the stored comment bound.
size_t WantedMagBytes(std::string_view start, size_t size) {
  const size_t commentEnd = start.find(static_cast<char>(kCommentEnd));
  if (commentEnd == std::string_view::npos) return std::min(size, std::max(start.size(), containers::kMostStoredCommentBytes));
  const size_t headerPosition = commentEnd + 1;
  if (start.size() < headerPosition + sizeof(MagHeader)) return std::min(size, headerPosition + sizeof(MagHeader));
  MagHeader header;
  std::memcpy(&header, start.data() + headerPosition, sizeof header);
  const uint64_t used = codec::MagBytesUsed(header, headerPosition);
  return static_cast<size_t>(std::min<uint64_t>(size, std::max<uint64_t>(start.size(), used)));
}

// How much of a stored file of size bytes to read, by the bytes read so
// far (at least those that hold a signature, behind a MacBinary header
// too): of a MAG file what its readers use, all of what may be another
// picture; only the bytes read of anything else.
size_t WantedBytes(const std::vector<uint8_t>& start, size_t size) {
  if (!format::MayBePicture(start.data(), start.size())) return start.size();
  const std::string_view bytes(reinterpret_cast<const char*>(start.data()), start.size());
  return bytes.starts_with(format::kMagSignature) ? WantedMagBytes(bytes, size) : size;
}

// A file of size bytes (a stored member, a host file), read to its end.
// One that does not begin with a picture's signature is read no further
// than the signature's bytes: what follows cannot make it a picture, and an
// archive's members of gigabytes of zeros then cost nothing to decode; a
// MAG file is read as far as its header says its readers can use, which
// stops the same zeros behind a small picture. The bytes are held as they
// come, a piece at a time, so a member that claims more than it decodes
// (its archive's cap reached) holds no memory for the rest. A MAG file ends
// where its comment passes the bound the viewer keeps.
bool ReadWanted(const ReadAt& read, uint64_t size, std::vector<uint8_t>* bytes, std::string* error) {
  constexpr size_t kPiece = 1 << 20;
  if (!codec::WithinFileLimit(size, error)) return false;
  bytes->clear();
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, format::kMacBinaryHeaderBytes + format::kMagSignature.size()));
  while (bytes->size() < wanted) {
    const size_t from = bytes->size();
    bytes->resize(std::min(wanted, from + kPiece));
    const int64_t done = ReadInto(read, from, bytes, error);
    if (done < 0) return false;
    if (static_cast<size_t>(done) < bytes->size()) {
      bytes->resize(static_cast<size_t>(done));
      break;
    }
    wanted = WantedBytes(*bytes, static_cast<size_t>(size));
  }
  return true;
}

bool ReadStoredFile(containers::StoredTree& tree, uint32_t file, uint64_t size, std::vector<uint8_t>* bytes,
                    std::string* error) {
  const ReadAt read = [&tree, file](uint64_t offset, uint8_t* buffer, size_t count, std::string* failure) {
    return tree.Read(file, offset, buffer, count, failure);
  };
  return ReadWanted(read, size, bytes, error);
}

// Standard input, whole: a MAG file whose comment has not ended within the
// stored comment bound ends there, as the viewer reads it.
bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
  if (!codec::ReadFileBytes("-", bytes, error)) return false;
  const std::string_view start(reinterpret_cast<const char*>(bytes->data()),
                               std::min(bytes->size(), containers::kMostStoredCommentBytes));
  if (start.starts_with(format::kMagSignature) && start.find(static_cast<char>(kCommentEnd)) == std::string_view::npos) {
    bytes->resize(start.size());
  }
  return true;
}

// A file on the host's disk, read as a stored member is; anything but a
// regular file is refused by the codec's reader, in its words.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  if (IsStandardStream(path)) return ReadStandardInput(bytes, error);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (fd >= 0) close(fd);
    return codec::ReadFileBytes(path, bytes, error);
  }
  const ReadAt read = [fd](uint64_t offset, uint8_t* buffer, size_t count, std::string* failure) -> int64_t {
    ssize_t got;
    do {
      got = pread(fd, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) *failure = std::string("cannot read: ") + std::strerror(errno);
    return got;
  };
  const bool ok = ReadWanted(read, static_cast<uint64_t>(status.st_size), bytes, error);
  close(fd);
  return ok;
}

}  // namespace

std::vector<InputFile> ExpandArguments(const std::vector<std::string>& arguments, bool recursive) {
  std::vector<InputFile> inputs;
  for (const std::string& argument : arguments) {
    struct stat status {};
    if (IsStandardStream(argument)) {
      inputs.push_back(LooseFile(argument));
      continue;
    }
    if (stat(argument.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      ExpandFolder(argument, recursive, &inputs);
      continue;
    }
    const containers::FileWhat what = containers::WhatFileIs(argument);
    if (const std::optional<TreeSource> how = TreeSourceOf(what)) {
      ExpandTree(argument, *how, &inputs);
    } else if (what.kind == containers::FileKind::kDosProgram) {
      inputs.push_back(Unreadable(argument, containers::kProgramWithoutArchive));
    } else {
      inputs.push_back(LooseFile(argument));
    }
  }
  return inputs;
}

std::vector<FileIdentity> IdentitiesOf(const std::vector<InputFile>& inputs) {
  std::vector<FileIdentity> identities;
  for (const InputFile& input : inputs) {
    if (input.identity) identities.push_back(*input.identity);
  }
  return identities;
}

bool ReadInput(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error) {
  if (!input.error.empty()) {
    *error = input.error;
    return false;
  }
  if (!input.tree) return ReadHostFile(input.hostPath, bytes, error);
  return ReadStoredFile(*input.tree, input.member, input.size, bytes, error);
}

bool ReadMemberThrough(containers::StoredTree& reader, const InputFile& input, std::vector<uint8_t>* bytes,
                       std::string* error) {
  return ReadStoredFile(reader, input.member, input.size, bytes, error);
}

}  // namespace magtool
