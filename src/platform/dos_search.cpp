// DOS paths on the drives' volumes, and find-first / find-next over a
// directory: drives, separators, names matched through their DOS names,
// wildcards, and the order of delivery.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "dos_names.h"
#include "dos_state.h"
#include "open_volume.h"

namespace platform {

namespace {

// Turns DOS paths into a volume and a place on it, and runs file searches there. MapDrive fills
// the drive table that Resolve reads, and both HostPath and FindFirst go through Resolve.
// FindFirst takes a snapshot of the matching files and keeps it in searches_, while the caller's
// record holds only the search number and the next position. FindNext uses those two to continue,
// and Deliver copies out one match at a time and drops the snapshot after the last.
bool HasDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]));
}

char DriveLetter(char letter) { return static_cast<char>(std::toupper(static_cast<unsigned char>(letter))); }

}  // namespace

bool Dos::MapDrive(char letter, const std::string& hostPath, std::string* error) {
  std::string reason;
  std::shared_ptr<Volume> volume = OpenVolume(hostPath, &reason);
  if (!volume) {
    if (error != nullptr) *error = reason;
    return false;
  }
  MapDrive(letter, std::move(volume));
  return true;
}

void Dos::MapDrive(char letter, std::shared_ptr<Volume> volume) {
  // A null volume never enters the table here, since Resolve dereferences what it finds. Mapping a
  // letter again replaces its volume.
  if (!std::isalpha(static_cast<unsigned char>(letter)) || !volume) return;
  drives_[DriveLetter(letter)] = std::move(volume);
}

bool Dos::IsMapped(char letter) const { return drives_.count(DriveLetter(letter)) != 0; }

bool Dos::SetCurrentDrive(char letter) {
  if (!IsMapped(letter)) return false;
  currentDrive_ = DriveLetter(letter);
  return true;
}

// A path starts at its volume's root after a separator, else at the
// volume's current directory (the host's on C:, the root on any other
// drive); ".." never climbs above the root.
bool Dos::Resolve(std::string_view dosPath, Location* location) {
  char drive = currentDrive_;
  if (HasDrive(dosPath)) {
    drive = DriveLetter(dosPath[0]);
    // What follows the colon decides the start: "C:\X" begins at the root, "C:X" at the volume's
    // current directory.
    dosPath.remove_prefix(2);
  }
  const auto mapped = drives_.find(drive);
  if (mapped == drives_.end()) return false;
  location->volume = mapped->second.get();
  const bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  location->place = absolute ? VolumePlace() : location->volume->CurrentDirectory();
  for (const std::string& component : dosnames::SplitComponents(dosPath)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!location->place.empty()) location->place.pop_back();
      continue;
    }
    std::string key;
    if (!location->volume->Find(location->place, dosnames::UpperCase(component), &key)) return false;
    // The place collects the keys the volume gives back, not the names as typed.
    location->place.push_back(std::move(key));
  }
  return true;
}

std::string Dos::HostPath(const char* dosPath) {
  if (dosPath == nullptr || *dosPath == '\0') return {};
  Location location;
  // The last component is looked up too, so the path of a file not yet there also gives an empty
  // string.
  if (!Resolve(dosPath, &location)) return {};
  return location.volume->HostPathOf(location.place);
}

bool Dos::FindFirst(const char* pattern, uint8_t, DosFindRecord* record) {
  *record = DosFindRecord{};
  const std::string_view text(pattern);
  std::string_view directory, name = text;
  const size_t separator = dosnames::LastSeparator(text);
  if (separator != std::string_view::npos) {
    // The separator stays with the directory: "\*.MAG" gives "\", the root, where an empty text
    // would mean the current directory.
    directory = text.substr(0, separator + 1);
    name = text.substr(separator + 1);
  } else if (HasDrive(text)) {
    directory = text.substr(0, 2);
    name = text.substr(2);
  }
  Location location;
  if (!Resolve(directory, &location)) return false;
  std::vector<VolumeEntry> entries;
  if (!location.volume->List(location.place, &entries)) return false;

  // The search knows ordinary files only: attribute 0 asks for nothing else.
  const dosnames::FcbName wanted = dosnames::ToFcbName(name);
  auto search = std::make_unique<Search>();
  for (const VolumeEntry& entry : entries) {
    if (entry.directory || !dosnames::Matches(wanted, entry.name)) continue;
    search->matches.push_back({entry.name, entry.size, entry.attribute, entry.dosDate, entry.dosTime});
  }
  if (search->matches.empty()) return false;
  // Search numbers are never reused, so a stale record cannot continue
  // another search.
  searches_.push_back(std::move(search));
  // The number is the index plus one, which leaves 0 to mean no search. It must be set before
  // Deliver, which uses it to find the slot.
  record->search = static_cast<uint32_t>(searches_.size());
  Deliver(*searches_.back(), record);
  return true;
}

bool Dos::FindNext(DosFindRecord* record) {
  if (record->search == 0 || record->search > searches_.size()) return false;
  Search* search = searches_[record->search - 1].get();
  // An empty slot is a search already delivered to its end.
  if (search == nullptr || record->next >= search->matches.size()) return false;
  Deliver(*search, record);
  return true;
}

Dos::UnfinishedListing Dos::LargestUnfinishedListing() const {
  UnfinishedListing largest;
  for (const std::unique_ptr<Search>& search : searches_) {
    // Searches that gave only their first match do not count, and finished ones are gone. Of
    // equally large listings the earliest stays.
    if (search != nullptr && search->delivered > 1 && search->matches.size() > largest.offered) {
      largest = {search->matches.size(), search->delivered};
    }
  }
  return largest;
}

void Dos::Deliver(Search& search, DosFindRecord* record) {
  ++search.delivered;
  const Search::Match& match = search.matches[record->next++];
  record->attribute = match.attribute;
  record->size = match.size;
  record->date = match.date;
  record->time = match.time;
  std::memset(record->name, 0, sizeof(record->name));
  std::memcpy(record->name, match.name.data(), std::min(match.name.size(), sizeof(record->name) - 1));
  // A finished search lets its snapshot go.
  if (record->next == search.matches.size()) searches_[record->search - 1].reset();
}

}  // namespace platform
