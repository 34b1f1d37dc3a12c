// Helpers of the stored-tree tests: running the Debian tools that make the
// fixtures, and reading a tree back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stored_tree.h"

namespace volume_fixture {

// Runs a shell command in the C locale and UTC; gives its exit status.
int RunCommand(const std::string& command);
// Quotes a host path for the shell.
std::string Quoted(const std::string& path);

std::vector<uint8_t> ReadFile(const std::string& hostPath);
void WriteFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);

// Reads a whole file of the tree in reads of `step` bytes; false with the
// tree's reason.
bool ReadWhole(containers::StoredTree& tree, uint32_t file, std::vector<uint8_t>* bytes, std::string* error,
               size_t step = 1000);
// The entries of a directory; the test fails when it cannot be listed.
std::vector<containers::StoredEntry> List(containers::StoredTree& tree, uint32_t directory);
std::vector<std::string> Names(const std::vector<containers::StoredEntry>& entries);
// The entry of that name; the test fails when there is none.
containers::StoredEntry Find(const std::vector<containers::StoredEntry>& entries, const std::string& name);

// Bytes with repeats, as MakeLzh.java writes them.
std::vector<uint8_t> Contents(size_t size);

// Runs the tests in UTC, so that the DOS times of archives stored as Unix
// times are the same everywhere.
void UseUtc();

}  // namespace volume_fixture
