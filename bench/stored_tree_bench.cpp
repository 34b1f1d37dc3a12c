// Archives and disk images read as directories. Opening a 40 MB HDI image
// and listing its directory of 500 files (the bar: at most 20 ms); opening
// an LZH archive of 500 members and reading one; reading the 1000 members
// of an LZH and of a ZIP archive in order, as `mag topng` does, which must
// take time in proportion to the members (no rescans from the start).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image_writer.h"
#include "lzh_writer.h"
#include "mag_fixture.h"
#include "stored_tree.h"
#include "volume_fixtures.h"

namespace {

using containers::StoredEntry;
using containers::StoredTree;

std::string PictureName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "P%07d.MAG", i);
  return name;
}

// A 40 MB hard disk of 512-byte sectors with one FAT16 partition whose
// folder PICS holds 500 pictures' worth of small files.
class HardDiskImage {
 public:
  HardDiskImage() {
    image_writer::Geometry geometry = image_writer::kHardDisk;
    geometry.cylinders = 602;
    const uint64_t cylinder = uint64_t{geometry.sectorSize} * geometry.sectorsPerTrack * geometry.heads;
    std::vector<image_writer::VolumeFile> files{{"PICS", {}, true}};
    for (int i = 0; i < 500; ++i) files.push_back({"PICS/" + PictureName(i), volume_fixture::Contents(1000 + i)});
    const image_writer::Bytes volume = image_writer::MakeFatVolume(dir_.path(), 600 * cylinder, "-F 16 -S 512 -s 4", files);
    path_ = dir_.Write("HD.HDI", image_writer::Hdi(
                                     image_writer::Pc98HardDisk(geometry, {{1, 600, 0xA0, 0xA1, volume, "MS-DOS"}}),
                                     geometry));
  }
  const std::string& path() const { return path_; }

 private:
  mag_fixture::FixtureDir dir_;
  std::string path_;
};

void BM_OpenHdiAndListFolderOf500(benchmark::State& state) {
  static HardDiskImage image;
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenDiskImage(image.path(), {}, &error);
    std::vector<StoredEntry> root, pics;
    tree->List(tree->Root(), &root, &error);
    tree->List(root.at(0).id, &pics, &error);
    if (pics.size() != 500) state.SkipWithError("the folder is not listed whole");
    benchmark::DoNotOptimize(pics.data());
  }
}
BENCHMARK(BM_OpenHdiAndListFolderOf500)->Unit(benchmark::kMillisecond);

std::string LzhOf(const mag_fixture::FixtureDir& dir, int members, int level) {
  std::vector<lzh_writer::Member> list;
  for (int i = 0; i < members; ++i) list.push_back({level, PictureName(i), volume_fixture::Contents(4000)});
  return dir.Write("A.LZH", lzh_writer::Archive(list));
}

void ReadAll(StoredTree& tree, uint32_t file, std::vector<uint8_t>* buffer) {
  std::string error;
  for (uint64_t offset = 0;;) {
    const int64_t got = tree.Read(file, offset, buffer->data(), buffer->size(), &error);
    if (got <= 0) return;
    offset += static_cast<uint64_t>(got);
  }
}

void BM_LzhOpenAndReadOneOf500(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  const std::string path = LzhOf(dir, 500, 2);
  std::vector<uint8_t> buffer(2048);
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenArchive(path, &error);
    std::vector<StoredEntry> root;
    tree->List(tree->Root(), &root, &error);
    ReadAll(*tree, root.at(250).id, &buffer);
  }
}
BENCHMARK(BM_LzhOpenAndReadOneOf500)->Unit(benchmark::kMillisecond);

// Reads every member in order; items per second should not fall as the
// count grows.
void ReadInOrder(benchmark::State& state, const std::string& path, int members) {
  std::vector<uint8_t> buffer(2048);
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenArchive(path, &error);
    std::vector<StoredEntry> root;
    tree->List(tree->Root(), &root, &error);
    for (const StoredEntry& entry : root) ReadAll(*tree, entry.id, &buffer);
  }
  state.SetItemsProcessed(state.iterations() * members);
}

void BM_LzhReadMembersInOrder(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  const int members = static_cast<int>(state.range(0));
  ReadInOrder(state, LzhOf(dir, members, 1), members);
}
BENCHMARK(BM_LzhReadMembersInOrder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ZipReadMembersInOrder(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  const int members = static_cast<int>(state.range(0));
  for (int i = 0; i < members; ++i) dir.Write(PictureName(i), volume_fixture::Contents(4000));
  volume_fixture::RunCommand("cd " + volume_fixture::Quoted(dir.path()) + " && zip -q -X A.ZIP P*.MAG");
  ReadInOrder(state, dir.path() + "/A.ZIP", members);
}
BENCHMARK(BM_ZipReadMembersInOrder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
