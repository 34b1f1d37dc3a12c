/*
 * Runs shell commands for the stored-tree tests, moves whole files between disk and memory, and
 * reads a tree back through its List and Read calls. List and Find record a test failure and still
 * return a value, so the calling test goes on; ReadWhole leaves the reporting to its caller.
 */
#include "volume_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

namespace volume_fixture {

int RunCommand(const std::string& command) {
  const std::string full = "LC_ALL=C TZ=UTC " + command;
  const int status = std::system(full.c_str());
  // A shell ended by a signal, or one that could not be started, gives -1; a command the shell
  // cannot find gives 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Inside single quotes only the quote itself needs care: it closes the string, adds an escaped
// quote and reopens, so a'b becomes 'a'\''b'.
std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<uint8_t> ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool ReadWhole(containers::StoredTree& tree, uint32_t file, std::vector<uint8_t>* bytes, std::string* error,
               size_t step) {
  bytes->clear();
  std::vector<uint8_t> chunk(step);
  while (true) {
    // The bytes gathered so far are the next offset, so a read shorter than step is continued
    // where it stopped. On an error the bytes already read stay in the output.
    const int64_t got = tree.Read(file, bytes->size(), chunk.data(), chunk.size(), error);
    if (got < 0) return false;
    if (got == 0) return true;
    bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
  }
}

std::vector<containers::StoredEntry> List(containers::StoredTree& tree, uint32_t directory) {
  std::vector<containers::StoredEntry> entries;
  std::string error;
  EXPECT_TRUE(tree.List(directory, &entries, &error)) << error;
  EXPECT_EQ(error, "");
  return entries;
}

std::vector<std::string> Names(const std::vector<containers::StoredEntry>& entries) {
  std::vector<std::string> names;
  for (const containers::StoredEntry& entry : entries) names.push_back(entry.name);
  return names;
}

containers::StoredEntry Find(const std::vector<containers::StoredEntry>& entries, const std::string& name) {
  for (const containers::StoredEntry& entry : entries) {
    if (entry.name == name) return entry;
  }
  ADD_FAILURE() << "no entry " << name;
  return {};
}

std::vector<uint8_t> Contents(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Gives letters from A to W. Bytes 0, 1 and 4 are A, H and F (28 % 23 = 5); i >> 5 shifts the
  // pattern by one letter every 32 bytes, so byte 32 is S (225 % 23 = 18).
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>('A' + (i * 7 + (i >> 5)) % 23);
  return bytes;
}

void UseUtc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace volume_fixture
