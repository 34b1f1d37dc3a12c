// Loads a MAG file and draws its picture into the graphics planes.
#pragma once

#include <cstdint>

#include "mag_decoder.h"

// Opens and checks the file, programs its palette at full brightness,
// records it in the resident palette block, selects the line mode and draws
// the picture. Every failure prints its message and ends the program.
void ShowMagFile(const char* path);
// A zero-filled heap block, or the program ends with the size in its message.
void* AllocOrExit(uint16_t size);
// One DOS read of up to count bytes; a read error ends the program.
uint16_t ReadBlockOrExit(int file, void* buffer, uint16_t count);

// The decoder's program-wide state: the flag line and the ring of the last 16
// lines, never cleared between pictures, so a copy that reaches above a
// picture's first line reads what the pictures before left there.
extern LineRing lineRing;
extern FlagLine flagLine;
