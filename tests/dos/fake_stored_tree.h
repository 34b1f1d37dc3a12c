// A stored tree held in memory, for testing the DOS layer's view of archives
// and disk images without either: entries are added in stored order, each
// file with its bytes; a file may be marked to fail after some bytes, and a
// directory to report a damaged member.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "stored_tree.h"

namespace dos_test {

class FakeStoredTree : public containers::StoredTree {
 public:
  static constexpr uint32_t kRoot = 1;

  std::string Kind() const override { return "test tree"; }
  uint32_t Root() const override { return kRoot; }
  std::unique_ptr<containers::StoredTree> Reopen(std::string*) const override {
    return std::make_unique<FakeStoredTree>(*this);
  }

  // Adds an entry to a directory (kRoot or an id this gave) and gives its id.
  uint32_t AddFile(uint32_t directory, const std::string& sjisName, const std::string& bytes,
                   uint16_t dosDate = 0, uint16_t dosTime = 0) {
    containers::StoredEntry entry;
    entry.name = sjisName;
    entry.size = bytes.size();
    entry.dosDate = dosDate;
    entry.dosTime = dosTime;
    const uint32_t id = Add(directory, entry);
    contents_[id] = bytes;
    return id;
  }
  uint32_t AddDirectory(uint32_t directory, const std::string& sjisName) {
    containers::StoredEntry entry;
    entry.name = sjisName;
    entry.directory = true;
    return Add(directory, entry);
  }
  // Reads of the file fail once they reach this offset.
  void FailAt(uint32_t file, uint64_t offset) { failAt_[file] = offset; }
  // Listing the directory names this damaged member and lists the rest.
  void ReportDamage(uint32_t directory, const std::string& reason) { damage_[directory] = reason; }
  int Listings() const { return listings_; }
  int Reads() const { return reads_; }

  bool List(uint32_t directory, std::vector<containers::StoredEntry>* entries, std::string* error) override {
    ++listings_;
    const auto found = children_.find(directory);
    if (found == children_.end()) {
      *error = "no such directory";
      return false;
    }
    *entries = found->second;
    if (const auto damage = damage_.find(directory); damage != damage_.end()) *error = damage->second;
    return true;
  }

  int64_t Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) override {
    ++reads_;
    const auto found = contents_.find(file);
    if (found == contents_.end()) {
      *error = "no such file";
      return -1;
    }
    uint64_t end = found->second.size();
    if (const auto fail = failAt_.find(file); fail != failAt_.end()) {
      if (offset >= fail->second) {
        *error = "damaged data";
        return -1;
      }
      end = std::min(end, fail->second);
    }
    if (offset >= end) return 0;
    const size_t got = static_cast<size_t>(std::min<uint64_t>(count, end - offset));
    std::memcpy(buffer, found->second.data() + offset, got);
    return static_cast<int64_t>(got);
  }

 private:
  uint32_t Add(uint32_t directory, containers::StoredEntry entry) {
    entry.id = nextId_++;
    children_[directory].push_back(entry);
    if (entry.directory) children_[entry.id];
    return entry.id;
  }

  uint32_t nextId_ = kRoot + 1;
  std::map<uint32_t, std::vector<containers::StoredEntry>> children_{{kRoot, {}}};
  std::map<uint32_t, std::string> contents_;
  std::map<uint32_t, uint64_t> failAt_;
  std::map<uint32_t, std::string> damage_;
  int listings_ = 0;
  int reads_ = 0;
};

}  // namespace dos_test
