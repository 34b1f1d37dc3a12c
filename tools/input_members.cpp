#include "input_members.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "mag_contents.h"
#include "sjis.h"
#include "stored_tree.h"

namespace magtool {

namespace {

namespace fs = std::filesystem;

// Deeper than any real disk or archive; a damaged image whose directories
// lead back into themselves ends here at the latest.
constexpr int kMostFolderDepth = 32;

bool HasMagExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string extension(name.substr(name.size() - 4));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".MAG";
}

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

// The MAG files under folder, each named by its path below it; the walk
// does not follow links to other folders, so it always ends.
void ExpandFolder(const std::string& folder, std::vector<InputFile>* inputs) {
  std::vector<fs::path> found;
  std::error_code failure;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, failure);
  for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
    std::error_code kind;
    if (!walk->is_directory(kind) && HasMagExtension(walk->path().filename().string())) found.push_back(walk->path());
  }
  if (failure) {
    inputs->push_back(Unreadable(folder, "cannot list the folder: " + failure.message()));
    return;
  }
  if (found.empty()) {
    inputs->push_back(Unreadable(folder, "no MAG files in the folder"));
    return;
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& path : found) {
    InputFile input = LooseFile(path.string());
    input.outputDirectory = folder;
    input.outputStem = path.lexically_relative(folder).replace_extension().string();
    inputs->push_back(std::move(input));
  }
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
  const std::shared_ptr<platform::StoredTree>& tree;
  const std::shared_ptr<const TreeSource>& source;
  InputFile member;  // what every member shares: the output directory, the identity
  std::vector<InputFile>* inputs;
  std::set<uint32_t> visited;
  std::vector<InputFile> damage;  // what could not be listed, reported after the members

  void Folder(uint32_t folder, const std::string& prefix, const std::vector<std::string>& storedPrefix, int depth) {
    if (depth > kMostFolderDepth || !visited.insert(folder).second) return;
    std::vector<platform::StoredEntry> entries;
    std::string error;
    const bool listed = tree->List(folder, &entries, &error);
    // The damage is reported behind the members that could be listed, as
    // the reader names it by what comes before it.
    if (!error.empty() || !listed) {
      damage.push_back(Unreadable(prefix.empty() ? argument : argument + ":" + prefix,
                                  error.empty() ? "cannot list the folder" : error));
    }
    for (const platform::StoredEntry& entry : entries) {
      const std::optional<std::string> name = HostNamePart(entry.name);
      if (!name) continue;
      std::vector<std::string> storedPath = storedPrefix;
      storedPath.push_back(entry.name);
      if (entry.directory) {
        Folder(entry.id, prefix + *name + "/", storedPath, depth + 1);
      } else if (HasMagExtension(*name)) {
        InputFile input = member;
        input.shown = argument + ":" + prefix + *name;
        input.tree = tree;
        input.source = source;
        input.member = entry.id;
        input.storedPath = std::move(storedPath);
        input.size = entry.size;
        input.outputStem = fs::path(prefix + *name).replace_extension().string();
        inputs->push_back(std::move(input));
      }
    }
  }
};

// The first bytes of a file, to tell a MAG file from a container.
bool BeginsWithMagSignature(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char start[5] = {};
  const bool mag = read(fd, start, sizeof start) == sizeof start && std::memcmp(start, "MAKI0", 5) == 0;
  close(fd);
  return mag;
}

// How the argument opens as a disk image (its path maybe followed by the
// disk or partition, "disk.d88@2") or as an archive, or nothing when it
// names neither (then it is read as a MAG file, which is never taken for
// one of them).
std::optional<TreeSource> TreeSourceOf(const std::string& argument) {
  TreeSource how;
  how.choice = platform::SplitDiskImageChoice(argument, &how.hostPath);
  struct stat status {};
  if (stat(how.hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || BeginsWithMagSignature(how.hostPath)) {
    return std::nullopt;
  }
  how.diskImage = platform::IsDiskImage(how.hostPath);
  if (how.diskImage || (how.hostPath == argument && platform::IsArchive(argument))) return how;
  return std::nullopt;
}

void ExpandTree(const std::string& argument, const TreeSource& how, std::vector<InputFile>* inputs) {
  std::string error;
  const std::shared_ptr<platform::StoredTree> tree = how.Open(&error);
  if (!tree) {
    inputs->push_back(Unreadable(argument, error));
    return;
  }
  const auto source = std::make_shared<const TreeSource>(how);
  const size_t before = inputs->size();
  InputFile member;
  member.outputDirectory = fs::path(how.hostPath).parent_path().string();
  member.identity = IdentityOf(how.hostPath);
  TreeWalk walk{argument, tree, source, member, inputs, {}, {}};
  walk.Folder(tree->Root(), "", {}, 0);
  for (InputFile& damaged : walk.damage) inputs->push_back(std::move(damaged));
  if (inputs->size() == before) inputs->push_back(Unreadable(argument, "no MAG files in the " + tree->Kind()));
}

// A stored file of size bytes, read to its end.
bool ReadStoredFile(platform::StoredTree& tree, uint32_t file, uint64_t size, std::vector<uint8_t>* bytes,
                    std::string* error) {
  if (!WithinFileLimit(size, error)) return false;
  bytes->resize(size);
  uint64_t done = 0;
  while (done < size) {
    const int64_t got = tree.Read(file, done, bytes->data() + done, size - done, error);
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<uint64_t>(got);
  }
  bytes->resize(done);
  return true;
}

}  // namespace

std::vector<InputFile> ExpandArguments(const std::vector<std::string>& arguments) {
  std::vector<InputFile> inputs;
  for (const std::string& argument : arguments) {
    struct stat status {};
    if (IsStandardStream(argument)) {
      inputs.push_back(LooseFile(argument));
      continue;
    }
    if (stat(argument.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      ExpandFolder(argument, &inputs);
      continue;
    }
    if (const std::optional<TreeSource> how = TreeSourceOf(argument)) {
      ExpandTree(argument, *how, &inputs);
    } else if (platform::IsDosProgram(argument)) {
      inputs.push_back(Unreadable(argument, platform::kProgramWithoutArchive));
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
  if (!input.tree) return ReadFileBytes(input.hostPath, bytes, error);
  return ReadStoredFile(*input.tree, input.member, input.size, bytes, error);
}

bool ReopenedTree::Read(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error) {
  if (!tree_ && !(tree_ = input.source->Open(error))) return false;
  const std::optional<uint32_t> member = Find(input.storedPath, error);
  return member && ReadStoredFile(*tree_, *member, input.size, bytes, error);
}

std::optional<uint32_t> ReopenedTree::Find(const std::vector<std::string>& storedPath, std::string* error) {
  uint32_t at = tree_->Root();
  for (const std::string& name : storedPath) {
    auto [listing, fresh] = listings_.try_emplace(at);
    std::string damage;
    if (fresh && !tree_->List(at, &listing->second, &damage)) {
      *error = damage;
      return std::nullopt;
    }
    const auto entry = std::find_if(listing->second.begin(), listing->second.end(),
                                    [&](const platform::StoredEntry& e) { return e.name == name; });
    if (entry == listing->second.end()) {
      *error = "the member is no longer in the archive";
      return std::nullopt;
    }
    at = entry->id;
  }
  return at;
}

std::unique_ptr<platform::StoredTree> TreeSource::Open(std::string* error) const {
  return diskImage ? platform::OpenDiskImage(hostPath, choice, error) : platform::OpenArchive(hostPath, error);
}

}  // namespace magtool
