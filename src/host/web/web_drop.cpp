#include "web_drop.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "open_volume.h"

namespace host::web {
namespace {

enum class DroppedKind { kPicture, kDocument, kFolder, kStoredTree, kPng, kOther };

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
}

std::string BaseOf(const std::string& name) { return Upper(name.substr(0, name.rfind('.'))); }

std::string FirstBytes(const std::string& path, size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// By the name the program lists (*.MAG, its .DOC), else by the contents.
DroppedKind KindOf(const std::string& name) {
  if (std::filesystem::is_directory(name)) return DroppedKind::kFolder;
  const std::string extension = ExtensionOf(name);
  if (extension == "MAG") return DroppedKind::kPicture;
  if (extension == "DOC") return DroppedKind::kDocument;
  if (platform::HoldsStoredTree(name)) return DroppedKind::kStoredTree;
  if (FirstBytes(name, 8) == "\x89PNG\r\n\x1a\n") return DroppedKind::kPng;
  return DroppedKind::kOther;
}

// Names that archives and disk images go by, for a note on one that does
// not read as any.
bool LooksLikeAStoredTree(const std::string& name) {
  static constexpr std::array kExtensions{"LZH", "LHA", "ZIP", "7Z", "RAR", "CAB", "TAR", "GZ", "TGZ", "BZ2", "XZ",
                                          "ISO", "FDI", "HDI", "NHD", "D88", "D98", "NFD", "HDM", "TFD", "IMG"};
  const std::string extension = ExtensionOf(name);
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// The reason of a host command line problem, without the path before it.
std::string ReasonOf(const std::string& problem, const std::string& path) {
  return problem.starts_with(path + ": ") ? problem.substr(path.size() + 2) : problem;
}

// A folder, an archive or an image read alone (a folder with its whole
// tree): the pictures it gives, and a note when it gives none.
size_t PicturesOfHostPath(const std::string& name, const std::vector<std::string>& arguments, const std::string& path,
                          platform::Dos& dos, std::vector<std::string>* notes) {
  const ProgramCommandLine alone = ReadHostCommandLine(arguments, dos);
  size_t pictures = 0;
  std::vector<platform::VolumeEntry> entries;
  if (alone.view && alone.view->List({}, &entries)) {
    pictures = static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const platform::VolumeEntry& entry) {
      return ExtensionOf(entry.name) == "MAG";
    }));
  }
  std::vector<std::string> reasons;
  for (const std::string& problem : alone.problems) reasons.push_back(ReasonOf(problem, path));
  if (pictures == 0) {
    std::string note = name + ": ";
    if (reasons.empty()) {
      note += "holds no MAG pictures";
    } else {
      note += "cannot be read: ";
      for (size_t i = 0; i < reasons.size(); ++i) note += (i > 0 ? "; " : "") + reasons[i];
    }
    notes->push_back(note);
    return 0;
  }
  // Damaged members are named while the rest still shows.
  for (const std::string& reason : reasons) notes->push_back(name + ": " + reason);
  return pictures;
}

}  // namespace

DropReading ReadDrop(const std::vector<std::string>& switches, const std::vector<std::string>& dropped,
                     platform::Dos& dos) {
  DropReading reading;
  reading.arguments = switches;
  std::vector<DroppedKind> kinds;
  std::set<std::string> pictureBases;
  bool storedTrees = false;
  bool folders = false;
  for (const std::string& name : dropped) {
    kinds.push_back(KindOf(name));
    if (kinds.back() == DroppedKind::kPicture) pictureBases.insert(BaseOf(name));
    storedTrees = storedTrees || kinds.back() == DroppedKind::kStoredTree || kinds.back() == DroppedKind::kFolder;
    folders = folders || kinds.back() == DroppedKind::kFolder;
  }
  // A dropped folder stands for its whole tree, as `zedezo --recursive`
  // shows it: each folder's pictures and subfolders by name, a name taken
  // before under an alias.
  if (folders) reading.arguments.insert(reading.arguments.begin(), "--recursive");
  for (size_t i = 0; i < dropped.size(); ++i) {
    const std::string& name = dropped[i];
    // The host command line takes absolute paths, so that no name is read
    // as a switch or in its DOS meaning.
    const std::string path = (std::filesystem::current_path() / name).string();
    switch (kinds[i]) {
      case DroppedKind::kPicture:
        ++reading.pictures;
        if (storedTrees) reading.arguments.push_back(path);
        break;
      case DroppedKind::kDocument:
        if (pictureBases.count(BaseOf(name)) == 0) {
          reading.notes.push_back(name + ": a document, shown only with its picture " + BaseOf(name) + ".MAG");
        }
        break;
      case DroppedKind::kFolder:
        reading.pictures += PicturesOfHostPath(name, {"--recursive", path}, path, dos, &reading.notes);
        reading.arguments.push_back(path);
        break;
      case DroppedKind::kStoredTree:
        reading.pictures += PicturesOfHostPath(name, {path}, path, dos, &reading.notes);
        reading.arguments.push_back(path);
        break;
      case DroppedKind::kPng:
        reading.notes.push_back(name + ": a PNG picture; the viewer shows MAG pictures (MAKI02) only");
        break;
      case DroppedKind::kOther:
        reading.notes.push_back(name + (LooksLikeAStoredTree(name)
                                            ? ": not an archive or disk image that can be read (damaged, or of another kind)"
                                            : ": not a MAG picture, an archive or a disk image"));
        break;
    }
  }
  return reading;
}

}  // namespace host::web
