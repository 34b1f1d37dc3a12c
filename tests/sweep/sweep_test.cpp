// Truncated and mutated files through the real viewer: every prefix of small
// pictures and of the bundled samples, and single-byte changes in the
// signature, the text and every header field. Each run, alone in a
// directory with its file, must end with status 0 or 1, print at most one
// failure message and never hang; see viewer_process.h for the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "viewer_process.h"

namespace {

using viewer_process::ForEachInParallel;
using viewer_process::ScratchDir;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Which prefixes are run. Every prefix of a small file; of a larger one every
// prefix up to its first 2 KB, where the header, the flag areas and the first
// pixel data lie, then every 61st, which still cuts the pixel data at odd and
// even offsets alike. The sanitizer build runs several times slower, so
// there it takes every third prefix and every 183rd, to keep the sweep short.
constexpr size_t kDenseLength = 2048;
constexpr size_t kDenseStride = kSanitized ? 3 : 1;
constexpr size_t kSparseStride = kSanitized ? 183 : 61;

std::vector<size_t> PrefixLengths(size_t size) {
  std::vector<size_t> lengths;
  for (size_t n = 0; n < std::min(size, kDenseLength); n += kDenseStride) lengths.push_back(n);
  for (size_t n = kDenseLength; n < size; n += kSparseStride) lengths.push_back(n);
  lengths.push_back(size);  // the whole file, always
  return lengths;
}

struct Case {
  std::string label;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::string keys = "ESC";
  bool intact = false;  // a sound file: it must show with no failure message
};

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs every case in parallel and reports each one that did not end cleanly,
// keeping its files in the build directory so it can be run again by hand.
void RunCases(const std::vector<Case>& cases) {
  std::mutex lock;
  std::vector<std::string> failures;
  const std::filesystem::path kept = std::filesystem::path(ZEDEZO_BINARY_DIR) / "sweep-failures";
  ForEachInParallel(cases.size(), [&](size_t i) {
    const Case& c = cases[i];
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    const viewer_process::Run run = viewer_process::RunViewer(dir.path(), {}, {{"ZEDEZO_KEYS", c.keys}});
    std::string problem = viewer_process::CheckCleanEnd(run);
    if (problem.empty() && c.intact && viewer_process::FailureMessages(run.output) != 0) {
      problem = "a sound file gave a failure message";
    }
    if (problem.empty()) return;
    std::lock_guard<std::mutex> guard(lock);
    std::filesystem::create_directories(kept / c.label);
    for (const auto& [name, bytes] : c.files) ScratchDir::WriteTo((kept / c.label / name).string(), bytes);
    failures.push_back(c.label + ": " + problem + "; status " + std::to_string(run.status) + "\n  output: " +
                       viewer_process::Printable(run.output) + "\n  errors: " + viewer_process::Printable(run.errors) +
                       "\n  files kept in " + (kept / c.label).string());
  });
  std::sort(failures.begin(), failures.end());
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < failures.size() && i < kShown; ++i) ADD_FAILURE() << failures[i];
  if (failures.size() > kShown) ADD_FAILURE() << "and " << failures.size() - kShown << " more such cases";
}

// A picture whose every unit is literal: flag A sets only the first column's
// bit, whose flag B byte 0 keeps every flag nibble at 0 (a flag B area of
// length 0 would be refused), and the pixel data hold a literal unit for
// each unit, in pseudo-random colours.
mag_fixture::MagParts AllLiteralParts() {
  constexpr int kColumns = 16, kLines = 24;
  mag_fixture::MagParts parts;
  parts.comment = "all literal, x0 = 4";
  parts.palette = mag_fixture::DistinctPalette();
  parts.header.x0 = 4;
  parts.header.y0 = 10;
  parts.header.x1 = 4 + 8 * kColumns - 5;  // 4 pixels into the last column
  parts.header.y1 = 10 + kLines - 1;
  parts.flagA.assign((kColumns * kLines + 7) / 8, 0x00);
  parts.flagA[0] = 0x80;
  parts.flagB = {0x00};
  uint32_t state = 7;
  for (int i = 0; i < kColumns * kLines * 4; ++i) {
    state = state * 1664525u + 1013904223u;
    parts.pixels.push_back(static_cast<uint8_t>(state >> 24));
  }
  mag_fixture::SetOffsets(parts);
  return parts;
}

mag_fixture::Picture WithPlace(mag_fixture::Picture picture, uint16_t x0, uint16_t y0, uint8_t screenMode,
                               const std::string& comment) {
  picture.x0 = x0;
  picture.y0 = y0;
  picture.screenMode = screenMode;
  picture.comment = comment;
  return picture;
}

// Small pictures, a few hundred bytes to a few KB each: 400 and 200 lines,
// x0 on and off a column boundary, all literal and copy-heavy, a text within
// the first stretch of 24 bytes and one beyond it.
std::vector<std::pair<std::string, std::string>> Fixtures() {
  using mag_fixture::EncodeMag;
  return {
      {"GRAD400", AsString(EncodeMag(WithPlace(mag_fixture::Gradient(200, 120), 0, 0, 0x00, "gradient")))},
      {"GRAD200", AsString(EncodeMag(WithPlace(mag_fixture::Gradient(96, 24), 20, 5, 0x01,
                                               "a 200-line gradient whose text runs past the first stretch")))},
      {"LITERAL", AsString(mag_fixture::Serialise(AllLiteralParts()))},
      {"FILLED", AsString(EncodeMag(WithPlace(mag_fixture::Filled(632, 48, 9), 8, 300, 0x00, "")))},
      {"EDGE", AsString(EncodeMag(WithPlace(mag_fixture::Gradient(28, 64), 612, 20, 0x00, "at the right edge")))},
  };
}

// The bundled samples, by extension.
std::vector<std::filesystem::path> Samples(const std::string& extension) {
  std::vector<std::filesystem::path> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ZEDEZO_SOURCE_DIR "/samples", ignored)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (entry.is_regular_file() && ext == extension) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void AddPrefixCases(const std::string& name, const std::string& bytes, std::vector<Case>& cases) {
  for (size_t length : PrefixLengths(bytes.size())) {
    cases.push_back({name + "-prefix-" + std::to_string(length), {{name, bytes.substr(0, length)}}, "ESC",
                     length == bytes.size()});
  }
}

TEST(TruncationSweep, EveryPrefixOfTheFixtures) {
  std::vector<Case> cases;
  for (const auto& [name, bytes] : Fixtures()) AddPrefixCases(name + ".MAG", bytes, cases);
  RunCases(cases);
}

TEST(TruncationSweep, PrefixesOfTheSamplePictures) {
  const std::vector<std::filesystem::path> samples = Samples(".MAG");
  if (samples.empty()) GTEST_SKIP() << "no sample pictures in samples/";
  std::vector<Case> cases;
  for (const std::filesystem::path& sample : samples) {
    AddPrefixCases(sample.filename().string(), ReadFile(sample), cases);
  }
  RunCases(cases);
}

// A truncated document beside its intact picture, read through the document
// viewer with its scrolling keys. The empty prefix is the document without
// text, which ends the program with the page position message.
TEST(TruncationSweep, PrefixesOfTheSampleDocuments) {
  const std::vector<std::filesystem::path> documents = Samples(".DOC");
  if (documents.empty()) GTEST_SKIP() << "no sample documents in samples/";
  std::vector<Case> cases;
  for (const std::filesystem::path& document : documents) {
    std::filesystem::path picture = document;
    picture.replace_extension(".MAG");
    if (!std::filesystem::exists(picture)) continue;
    const std::string text = ReadFile(document);
    const std::string pictureBytes = ReadFile(picture);
    for (size_t length : PrefixLengths(text.size())) {
      cases.push_back({document.filename().string() + "-prefix-" + std::to_string(length),
                       {{picture.filename().string(), pictureBytes},
                        {document.filename().string(), text.substr(0, length)}},
                       "HOME ROLLUP DOWN DOWN UP ROLLDOWN ESC ESC",
                       length == text.size()});
    }
  }
  RunCases(cases);
}

// The values tried at each byte: the extremes, the sign boundary and the
// neighbours of the byte's own value.
std::set<uint8_t> MutatedValues(uint8_t original) {
  std::set<uint8_t> values = {0x00, 0xFF, 0x80, 0x7F, static_cast<uint8_t>(original + 1),
                              static_cast<uint8_t>(original - 1)};
  values.erase(original);
  return values;
}

// Every byte from the signature to the end of the header: the 8 signature
// bytes, the text and its 1Ah, and the 32 header bytes. The 200-line base has
// a text longer than the first stretch, so both stretches are hit.
TEST(MutationSweep, EveryByteOfSignatureTextAndHeader) {
  std::vector<Case> cases;
  for (const auto& [name, bytes] : Fixtures()) {
    if (name != "GRAD400" && name != "GRAD200" && name != "LITERAL") continue;
    const size_t headerEnd = bytes.find('\x1A') + 1 + 32;
    for (size_t at = 0; at < headerEnd; ++at) {
      for (uint8_t value : MutatedValues(static_cast<uint8_t>(bytes[at]))) {
        std::string mutated = bytes;
        mutated[at] = static_cast<char>(value);
        char label[64];
        std::snprintf(label, sizeof label, "%s-byte-%zu-%02X", name.c_str(), at, value);
        cases.push_back({label, {{name + ".MAG", mutated}}});
      }
    }
  }
  RunCases(cases);
}

}  // namespace
