// The Dos object's life, and the free functions through which the program
// reaches the installed machine's DOS.
#include <cstdlib>
#include <new>

#include "dos_state.h"
#include "host_folder_volume.h"
#include "machine.h"
#include "pc98_facts.h"

namespace platform {

// Brings up the emulated DOS and gives the program plain functions to reach it. The constructor
// obtains zeroed memory, maps drive C: and lays out the arena; the functions below it forward to
// the Dos object of whatever TheMachine() returns at that call, and keep no state of their own.
Dos::Dos(Machine& machine)
    : machine_(machine), memory_(static_cast<uint8_t*>(std::calloc(pc98::kConventionalBytes, 1))) {
  if (!memory_) throw std::bad_alloc();
  MapDrive('C', std::make_shared<HostFolderVolume>("/"));  // drive C: is the host's root
  // Needs the memory checked above, and on this first run relies on its being zeroed: BuildArena
  // clears it only when laying it out again.
  BuildArena();
}

// Pointers from Alloc end with this object.
Dos::~Dos() { FreeAllHeapBlocks(); }

}  // namespace platform

using platform::TheMachine;

int DosOpen(const char* path, platform::DosOpenMode mode) { return TheMachine().dos.Open(path, mode); }
platform::DosReadResult DosRead(int handle, void* buffer, uint16_t count) {
  return TheMachine().dos.Read(handle, buffer, count);
}
char* DosReadLine(int handle, char* buffer, int size) { return TheMachine().dos.ReadLine(handle, buffer, size); }
void DosClose(int handle) { TheMachine().dos.Close(handle); }
bool DosFindFirst(const char* pattern, uint8_t attribute, platform::DosFindRecord* record) {
  return TheMachine().dos.FindFirst(pattern, attribute, record);
}
bool DosFindNext(platform::DosFindRecord* record) { return TheMachine().dos.FindNext(record); }
void* DosAlloc(uint16_t size) { return TheMachine().dos.Alloc(size); }
// The block must come from DosAlloc, because Free reads the header just before it; null is
// ignored.
void DosFree(void* block) { TheMachine().dos.Free(block); }
platform::FarPointer DosGetListOfLists() { return TheMachine().dos.ListOfLists(); }
uint8_t PeekByte(platform::FarPointer at) { return TheMachine().dos.PeekByte(at); }
uint16_t PeekWord(platform::FarPointer at) { return TheMachine().dos.PeekWord(at); }
void PokeByte(platform::FarPointer at, uint8_t value) { TheMachine().dos.PokeByte(at, value); }
void PokeBytes(platform::FarPointer at, const uint8_t* bytes, size_t count) {
  TheMachine().dos.PokeBytes(at, bytes, count);
}
