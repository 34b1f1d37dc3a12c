/*
 * Shows files of other volumes as one flat directory and passes each open on to the volume the
 * file came from. entries_ and picked_ grow together, so one index from indexOfName_ fits both.
 */
#include "picked_files_volume.h"

namespace platform {

bool PickedFilesVolume::Add(const VolumeEntry& entry, std::shared_ptr<Volume> source, VolumePlace place) {
  // The index is taken before entries_ grows, so it is the new entry's own; a name already taken
  // returns here with nothing changed.
  if (!indexOfName_.emplace(entry.name, entries_.size()).second) return false;
  VolumeEntry& shown = entries_.emplace_back(entry);
  // The key is the shown name, not the source's key, because PickedAt looks places up by it.
  shown.key = entry.name;
  shown.directory = false;
  picked_.push_back({std::move(source), std::move(place)});
  return true;
}

const PickedFilesVolume::Picked* PickedFilesVolume::PickedAt(const VolumePlace& place) const {
  if (place.size() != 1) return nullptr;
  const auto found = indexOfName_.find(place[0]);
  return found == indexOfName_.end() ? nullptr : &picked_[found->second];
}

bool PickedFilesVolume::Find(const VolumePlace& directory, const std::string& dosName, std::string* key) {
  if (!directory.empty() || indexOfName_.count(dosName) == 0) return false;
  *key = dosName;
  return true;
}

bool PickedFilesVolume::List(const VolumePlace& directory, std::vector<VolumeEntry>* entries) {
  if (!directory.empty()) return false;
  entries->insert(entries->end(), entries_.begin(), entries_.end());
  return true;
}

std::unique_ptr<VolumeFile> PickedFilesVolume::Open(const VolumePlace& file) {
  const Picked* picked = PickedAt(file);
  return picked == nullptr ? nullptr : picked->source->Open(picked->place);
}

std::string PickedFilesVolume::HostPathOf(const VolumePlace& place) {
  if (place.empty()) return {};
  const Picked* picked = PickedAt(place);
  return picked == nullptr ? std::string() : picked->source->HostPathOf(picked->place);
}

}  // namespace platform
