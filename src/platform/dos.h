// MS-DOS as the program sees it, played on the host: files opened by DOS path
// on volumes (drive C: is the host root, the current directory the host's,
// other drives only when mapped), directory search with the DOS wildcard
// rules and short names, standard output as a text stream, heap blocks, the
// memory arena in emulated conventional memory, and the one exit path.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc98_facts.h"

namespace platform {

class Machine;
class Volume;

enum class DosOpenMode {
  kBinary,  // "rb": bytes as they are
  kText,    // "rt": carriage returns dropped, the byte 1Ah ends the file
};

struct DosReadResult {
  bool error = false;   // the read request failed
  uint16_t count = 0;   // bytes delivered; below the request at the end of the file
};

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
  bool IsNull() const { return segment == 0 && offset == 0; }
};

// The directory-search record (the DTA of find-first / find-next). name is
// the match's DOS name, upper-case Shift-JIS 8.3, NUL-terminated.
struct DosFindRecord {
  uint32_t search = 0;  // which search of the platform's this record continues
  uint32_t next = 0;    // index of the next match to deliver
  uint8_t attribute = 0;
  uint32_t size = 0;
  uint16_t date = 0;  // DOS form; 0 when the volume keeps no time
  uint16_t time = 0;
  char name[13] = {};
};

// An open host file behind a DOS handle.
struct DosOpenFile;

class Dos {
 public:
  explicit Dos(Machine& machine);
  ~Dos();

  // Drive mapping: drive letter to a host folder, archive or disk image
  // (ZEDEZO_DRIVE_X), false with a reason when it shows as none; or to any
  // volume.
  bool MapDrive(char letter, const std::string& hostPath, std::string* error = nullptr);
  void MapDrive(char letter, std::shared_ptr<Volume> volume);
  bool IsMapped(char letter) const;
  // The drive a path without a drive letter is on; C: unless set. False
  // when the drive is not mapped.
  bool SetCurrentDrive(char letter);
  // Resolves a DOS path (Shift-JIS) to a host path: drive, "\" or "/",
  // case-insensitive names, short aliases. Empty when it does not resolve
  // or lies on a volume that is no host folder.
  std::string HostPath(const char* dosPath);

  int Open(const char* dosPath, DosOpenMode mode);  // handle, or -1
  // The DOS path (Shift-JIS, as the program passed it) of the last file
  // opened successfully in this mode; empty before the first.
  const std::string& LastOpened(DosOpenMode mode) const {
    return mode == DosOpenMode::kText ? lastOpenedText_ : lastOpenedBinary_;
  }
  DosReadResult Read(int handle, void* buffer, uint16_t count);
  // fgets on a text-mode file: up to size - 1 bytes, through the first LF.
  // nullptr when nothing could be read.
  char* ReadLine(int handle, char* buffer, int size);
  void Close(int handle);

  bool FindFirst(const char* pattern, uint8_t attribute, DosFindRecord* record);
  bool FindNext(DosFindRecord* record);
  // The largest listing the program stopped reading with names left: a
  // search that gave it more than one name and has more to give (a table
  // of the program's is full). Both zero when there is none.
  struct UnfinishedListing {
    size_t offered = 0, read = 0;
  };
  UnfinishedListing LargestUnfinishedListing() const;

  // Heap blocks of 1 to 65535 bytes, zero-filled; nullptr for 0 or when the
  // heap limit (unlimited unless a test sets one) would be passed.
  void* Alloc(uint16_t size);
  void Free(void* block);
  void SetHeapLimit(size_t bytes) { heapLimit_ = bytes; }

  // Conventional memory and the arena of 16-byte headers in it.
  uint8_t* Memory() { return memory_.get(); }
  uint8_t PeekByte(FarPointer at) const;
  uint16_t PeekWord(FarPointer at) const;
  void PokeByte(FarPointer at, uint8_t value);
  void PokeBytes(FarPointer at, const uint8_t* bytes, size_t count);
  FarPointer ListOfLists() const;  // DOS function 52h: ES:BX
  // Adds a resident palette keeper's block (signature "pal98 grb") to the
  // chain, as ZEDEZO_RESIDENT_PALETTE=1 asks.
  void InstallResidentPaletteKeeper();
  // The keeper block's data, or a null pointer when none is installed.
  FarPointer ResidentPaletteKeeper() const { return keeper_; }

  // Standard output: a text stream, LF goes out as CR LF.
  void WriteStandardOutput(const char* bytes, size_t length);

 private:
  struct Search;
  struct Location;

  // Where a DOS path lies: its volume and the place on it.
  bool Resolve(std::string_view dosPath, Location* location);
  DosOpenFile* FileOf(int handle);
  void Deliver(Search& search, DosFindRecord* record);

  void BuildArena();
  uint32_t Linear(FarPointer at) const;
  void TraceKeeperWrite();

  Machine& machine_;
  std::map<char, std::shared_ptr<Volume>> drives_;
  char currentDrive_ = 'C';
  std::vector<std::unique_ptr<DosOpenFile>> files_;
  std::string lastOpenedBinary_, lastOpenedText_;
  std::vector<std::unique_ptr<Search>> searches_;
  struct HeapHeader;
  void FreeAllHeapBlocks();
  size_t heapLimit_ = SIZE_MAX;
  size_t heapUsed_ = 0;
  HeapHeader* heapBlocks_ = nullptr;
  // From pages the system gives zeroed (calloc of a block this large maps
  // fresh ones), so that a page costs its fault when the program first
  // touches it rather than all 640 KB at every start.
  struct FreeMemory {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> memory_;
  bool arenaBuilt_ = false;
  uint16_t firstArenaSegment_ = 0;
  bool keeperInstalled_ = false;
  FarPointer keeper_{};
};

}  // namespace platform

// The DOS services the program calls.
int DosOpen(const char* path, platform::DosOpenMode mode);
platform::DosReadResult DosRead(int handle, void* buffer, uint16_t count);
char* DosReadLine(int handle, char* buffer, int size);
void DosClose(int handle);
bool DosFindFirst(const char* pattern, uint8_t attribute, platform::DosFindRecord* record);
bool DosFindNext(platform::DosFindRecord* record);
void* DosAlloc(uint16_t size);
void DosFree(void* block);
platform::FarPointer DosGetListOfLists();
uint8_t PeekByte(platform::FarPointer at);
uint16_t PeekWord(platform::FarPointer at);
void PokeByte(platform::FarPointer at, uint8_t value);
void PokeBytes(platform::FarPointer at, const uint8_t* bytes, size_t count);
// Standard output: formatted, a byte, a block.
int DosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DosPutChar(uint8_t byte);
void DosWrite(const void* bytes, size_t length);
// Ends the program with the status: the host presents the last state and
// flushes, then the process ends. Nothing is unwound.
[[noreturn]] void DosExit(int status);
