#include "host_command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <system_error>

#include "dos_names.h"
#include "host_folder_volume.h"
#include "open_volume.h"
#include "sjis.h"
#include "stored_tree.h"
#include "stored_tree_volume.h"

namespace host {

namespace {

using platform::Volume;
using platform::VolumeEntry;
using platform::VolumePlace;

// The program takes at most four arguments; "*.MAG" is also what it lists
// when it is given none, so a view with four switches still shows.
constexpr size_t kMostProgramArguments = 4;
constexpr char kPictures[] = "*.MAG";
constexpr char kPictureExtension[] = ".MAG";
constexpr char kDocumentExtension[] = ".DOC";
// The host's option for the pictures of whole folder trees: a long option,
// as "-r" is a DOS switch's form.
constexpr char kRecursive[] = "--recursive";

enum class Kind { kMissing, kFile, kFolder, kStoredTree, kOther };

Kind KindOf(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) {
    // "disk.d88@1" names no host file but a disk of one.
    return platform::HoldsStoredTree(hostPath) ? Kind::kStoredTree : Kind::kMissing;
  }
  if (S_ISDIR(status.st_mode)) return Kind::kFolder;
  if (!S_ISREG(status.st_mode)) return Kind::kOther;
  return platform::HoldsStoredTree(hostPath) ? Kind::kStoredTree : Kind::kFile;
}

// What the program would take for a switch: "/" or "-" and a character.
bool HasSwitchForm(const std::string& argument) {
  return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-');
}

// An absolute host path: "/" and more than a switch letter, naming an
// existing file or folder or holding a further "/" after the switch letter
// (the DOS program would read "/home/..." as its H switch; "/K/F" stays its
// K switch).
bool IsAbsoluteHostPath(const std::string& argument) {
  if (argument.size() <= 2 || argument[0] != '/') return false;
  return argument.find('/', 3) != std::string::npos || KindOf(argument) != Kind::kMissing;
}

bool EndsInSeparator(const std::string& name) { return name.back() == '/' || name.back() == '\\'; }

// The pattern the program makes of a name when it has no extension.
std::string DosMeaning(const std::string& name) {
  const size_t lastPart = name.find_last_of("/\\");
  const bool hasExtension = name.find('.', lastPart == std::string::npos ? 0 : lastPart + 1) != std::string::npos;
  return hasExtension ? name : name + kPictureExtension;
}

bool DosMeaningFindsAFile(const std::string& name, platform::Dos& dos) {
  std::string pattern;
  if (!sjis::FromUtf8(DosMeaning(name), &pattern)) return false;
  platform::DosFindRecord record;
  return dos.FindFirst(pattern.c_str(), 0, &record);
}

// The rule that tells the two command lines apart (the README says it too).
bool IsHostForm(const std::vector<std::string>& names, platform::Dos& dos) {
  bool allExist = !names.empty();
  for (const std::string& name : names) {
    const Kind kind = KindOf(name);
    if (name.size() > 1 && name[0] == '/') return true;  // only host paths got here
    if (kind == Kind::kStoredTree) return true;
    if (kind == Kind::kFolder && !EndsInSeparator(name) && !DosMeaningFindsAFile(name, dos)) return true;
    if (kind == Kind::kMissing || kind == Kind::kOther) allExist = false;
  }
  // The DOS program shows only the first of several names.
  return names.size() >= 2 && allExist;
}

bool IsPicture(const std::string& dosName) {
  static const platform::dosnames::FcbName pictures = platform::dosnames::ToFcbName(kPictures);
  return platform::dosnames::Matches(pictures, dosName);
}

std::string BaseOf(const std::string& dosName) { return dosName.substr(0, dosName.rfind('.')); }

// A directory's listing with its entries found by DOS name and by key.
struct Listing {
  std::vector<VolumeEntry> entries;
  std::map<std::string, size_t> byName, byKey;
  bool ok = false;

  Listing(Volume& volume, const VolumePlace& place) {
    ok = volume.List(place, &entries);
    for (size_t i = 0; i < entries.size(); ++i) {
      byName.emplace(entries[i].name, i);
      byKey.emplace(entries[i].key, i);
    }
  }
  static const VolumeEntry* In(const std::map<std::string, size_t>& index, const std::vector<VolumeEntry>& entries,
                               const std::string& wanted) {
    const auto found = index.find(wanted);
    return found == index.end() ? nullptr : &entries[found->second];
  }
  const VolumeEntry* Named(const std::string& dosName) const { return In(byName, entries, dosName); }
  const VolumeEntry* Keyed(const std::string& key) const { return In(byKey, entries, key); }
};

// A host path as one spelling: absolute, without "." or ".." or a
// trailing slash, so a folder named twice is read once.
std::filesystem::path Normal(const std::string& hostPath) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(hostPath, error).lexically_normal();
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  return path;
}

// A host folder's identity, so a folder reached twice through links is
// walked once.
using FolderIdentity = std::pair<dev_t, ino_t>;

class ViewBuilder {
 public:
  explicit ViewBuilder(bool recursive)
      : view_(std::make_shared<platform::PickedFilesVolume>()), recursive_(recursive) {}

  void Add(const std::string& argument) {
    switch (KindOf(argument)) {
      case Kind::kMissing:
        Problem(argument, std::strerror(ENOENT));
        break;
      case Kind::kOther:
        Problem(argument, "not a regular file or folder");
        break;
      case Kind::kFile:
        AddHostFile(argument);
        break;
      case Kind::kFolder:
        if (recursive_) {
          AddHostTree(argument);
        } else {
          AddHostFolder(argument);
        }
        break;
      case Kind::kStoredTree:
        AddStoredTree(argument);
        break;
    }
  }

  std::shared_ptr<platform::PickedFilesVolume> View() { return view_; }
  std::vector<std::string>& Problems() { return problems_; }

 private:
  struct Folder {
    std::shared_ptr<platform::HostFolderVolume> volume;
    std::unique_ptr<Listing> listing;
  };

  void Problem(const std::string& argument, const std::string& reason) {
    problems_.push_back(argument + ": " + reason);
  }

  Folder& FolderAt(const std::filesystem::path& hostFolder) {
    Folder& folder = folders_[hostFolder.string()];
    if (!folder.volume) {
      folder.volume = std::make_shared<platform::HostFolderVolume>(hostFolder.string());
      folder.listing = std::make_unique<Listing>(*folder.volume, VolumePlace());
    }
    return folder;
  }

  // A host file named on its own shows even when its extension is not MAG:
  // it is given ".MAG" in the view, which the program shows through "*.MAG".
  void AddHostFile(const std::string& argument) {
    if (containers::IsDosProgram(argument)) {
      Problem(argument, containers::kProgramWithoutArchive);
      return;
    }
    const std::filesystem::path path = Normal(argument);
    const Folder& folder = FolderAt(path.parent_path());
    const VolumeEntry* entry = folder.listing->Keyed(path.filename().string());
    if (entry == nullptr || entry->directory) {
      Problem(argument, "not shown in its folder (a hidden file?)");
      return;
    }
    AddPicture(*entry, BaseOf(entry->name) + kPictureExtension, *folder.listing, folder.volume, {});
  }

  void AddHostFolder(const std::string& argument) {
    const Folder& folder = FolderAt(Normal(argument));
    if (!folder.listing->ok) {
      Problem(argument, "the folder cannot be read");
      return;
    }
    NoteListedInPart(argument, *folder.volume, {});
    AddPicturesOf(*folder.listing, folder.volume, {});
  }

  // Every picture below a host folder in path order: each folder's entries
  // by name, a subfolder's pictures where its name falls among them. Links
  // to folders are followed, but a folder reached again (a link to a folder
  // above it, or one walked already) is walked once; a folder that cannot be
  // read is named and left out, and the others still show.
  void AddHostTree(const std::string& argument) {
    const auto volume = std::make_shared<platform::HostFolderVolume>(Normal(argument).string());
    std::set<FolderIdentity> walked;
    WalkHostFolder(argument, volume, {}, &walked);
  }

  // A host folder listed only up to the cap on entries says so.
  void NoteListedInPart(const std::string& shown, platform::HostFolderVolume& volume, const VolumePlace& place) {
    if (!volume.ListedInPart(place)) return;
    Problem(shown, "more than " + std::to_string(containers::kMostArchiveMembers) +
                       " entries: the rest of the folder is not shown");
  }

  void WalkHostFolder(const std::string& shown, const std::shared_ptr<platform::HostFolderVolume>& volume,
                      const VolumePlace& place, std::set<FolderIdentity>* walked) {
    struct stat status;
    if (stat(volume->HostPathOf(place).c_str(), &status) != 0) {
      Problem(shown, std::strerror(errno));
      return;
    }
    if (!walked->insert({status.st_dev, status.st_ino}).second) return;
    const Listing listing(*volume, place);
    if (!listing.ok) {
      Problem(shown, "the folder cannot be read");
      return;
    }
    NoteListedInPart(shown, *volume, place);
    std::vector<const VolumeEntry*> byName;
    for (const VolumeEntry& entry : listing.entries) byName.push_back(&entry);
    std::sort(byName.begin(), byName.end(), [](const VolumeEntry* a, const VolumeEntry* b) { return a->key < b->key; });
    for (const VolumeEntry* entry : byName) {
      if (entry->directory) {
        VolumePlace inner = place;
        inner.push_back(entry->key);
        WalkHostFolder(shown + (shown.back() == '/' ? "" : "/") + entry->key, volume, inner, walked);
      } else if (IsPicture(entry->name)) {
        AddPicture(*entry, entry->name, listing, volume, place);
      }
    }
  }

  // Every picture in the tree, folder by folder in stored order; a folder
  // met twice (a damaged image can loop) is walked once.
  // Memory running out while the tree is read names it; the pictures
  // found before still show.
  void AddStoredTree(const std::string& argument) {
    std::string error;
    std::shared_ptr<platform::StoredTreeVolume> tree;
    try {
      tree = platform::OpenStoredTree(argument, &error);
      if (!tree) {
        Problem(argument, error);
        return;
      }
      std::set<VolumePlace> walked;
      WalkTree(argument, tree, {}, &walked);
    } catch (const std::bad_alloc&) {
      Problem(argument, "out of memory while reading it: the rest is not shown");
    }
    if (tree) {
      for (const std::string& problem : tree->Problems()) Problem(argument, problem);
    }
  }

  // Folders deeper than the readers' bound (a disk image's can nest on)
  // are named, not walked.
  void WalkTree(const std::string& argument, const std::shared_ptr<Volume>& tree, const VolumePlace& place,
                std::set<VolumePlace>* walked) {
    if (!walked->insert(place).second) return;
    if (place.size() > static_cast<size_t>(containers::kMostFolderDepth)) {
      Problem(argument, "folders deeper than " + std::to_string(containers::kMostFolderDepth) + " are not read");
      return;
    }
    const Listing listing(*tree, place);
    AddPicturesOf(listing, tree, place);
    for (const VolumeEntry& entry : listing.entries) {
      if (!entry.directory) continue;
      VolumePlace inner = place;
      inner.push_back(entry.key);
      WalkTree(argument, tree, inner, walked);
    }
  }

  void AddPicturesOf(const Listing& listing, const std::shared_ptr<Volume>& source, const VolumePlace& place) {
    for (const VolumeEntry& entry : listing.entries) {
      if (!entry.directory && IsPicture(entry.name)) AddPicture(entry, entry.name, listing, source, place);
    }
  }

  // Adds a picture under the name wanted, or under a short alias when the
  // view has that name already (two folders with an A.MAG), and its
  // companion document under the same base name.
  void AddPicture(const VolumeEntry& picture, const std::string& wanted, const Listing& beside,
                  const std::shared_ptr<Volume>& source, const VolumePlace& place) {
    const std::string name = FreeName(wanted);
    if (name.empty()) return;
    VolumeEntry shown = picture;
    shown.name = name;
    VolumePlace at = place;
    at.push_back(picture.key);
    view_->Add(shown, source, at);
    if (const VolumeEntry* document = beside.Named(BaseOf(picture.name) + kDocumentExtension)) {
      if (document->directory) return;
      VolumeEntry companion = *document;
      companion.name = BaseOf(name) + kDocumentExtension;
      VolumePlace documentAt = place;
      documentAt.push_back(document->key);
      view_->Add(companion, source, documentAt);
    }
  }

  bool Free(const std::string& name) const {
    return !view_->Has(name) && !view_->Has(BaseOf(name) + kDocumentExtension);
  }

  // A name once taken stays taken, so the search for an alias goes on from
  // the last number given among the aliases that differ only in it ("PIC00~10"
  // to "PIC00~99" for every name that begins "PIC00"): a tree whose folders
  // all hold the same names costs a step a picture, not one for each alias
  // before. Every search enters a run at its first number, so all the
  // numbers up to the last one given there are taken.
  std::string FreeName(const std::string& wanted) {
    if (Free(wanted)) return wanted;
    const size_t dot = wanted.rfind('.');
    const platform::dosnames::AliasParts parts{wanted.substr(0, dot), wanted.substr(dot + 1)};
    std::string alias;
    for (int n = 1; platform::dosnames::AliasOf(parts, n, &alias);) {
      int& last = lastAliasNumber_[RunOf(alias, n)];
      if (n <= last) {
        n = last + 1;
        continue;
      }
      last = n;
      if (Free(alias)) return alias;
      ++n;
    }
    return {};
  }

  // The alias without its number, and the number's length.
  static std::string RunOf(const std::string& alias, int n) {
    const std::string number = std::to_string(n);
    const size_t at = alias.rfind("~" + number) + 1;
    return alias.substr(0, at) + alias.substr(at + number.size()) + "#" + std::to_string(number.size());
  }

  std::shared_ptr<platform::PickedFilesVolume> view_;
  bool recursive_;
  std::vector<std::string> problems_;
  std::map<std::string, Folder> folders_;
  std::map<std::string, int> lastAliasNumber_;  // by RunOf
};

}  // namespace

ProgramCommandLine ReadHostCommandLine(const std::vector<std::string>& arguments, platform::Dos& dos) {
  std::vector<std::string> switches, names;
  bool recursive = false;
  for (const std::string& argument : arguments) {
    if (argument == kRecursive) {
      recursive = true;
    } else {
      (HasSwitchForm(argument) && !IsAbsoluteHostPath(argument) ? switches : names).push_back(argument);
    }
  }
  ProgramCommandLine commandLine;
  // No DOS command line holds the host's option: with it every name is a
  // host one, and none stands for the current folder.
  if (!recursive && !IsHostForm(names, dos)) {
    commandLine.arguments = arguments;
    return commandLine;
  }
  if (recursive && names.empty()) names.push_back(".");
  ViewBuilder builder(recursive);
  for (const std::string& name : names) builder.Add(name);
  commandLine.view = builder.View();
  commandLine.problems = std::move(builder.Problems());
  commandLine.arguments = switches;
  if (commandLine.arguments.size() < kMostProgramArguments) commandLine.arguments.push_back(kPictures);
  return commandLine;
}

bool ShowViewAsCurrentDrive(std::shared_ptr<platform::PickedFilesVolume> view, platform::Dos& dos) {
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    if (dos.IsMapped(letter)) continue;
    dos.MapDrive(letter, std::move(view));
    return dos.SetCurrentDrive(letter);
  }
  return false;
}

}  // namespace host
