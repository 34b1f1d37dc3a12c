// What the desktop plug-ins need of a picture of any format in the codec's
// table, on the decoders the mag tool uses (for MAG, the core the viewer
// shares): the picture as `mag topng` writes it (the palette's 4-bit levels
// scaled by 17, 200-line pictures with each line twice, 256-colour files in
// their full palette bytes), its size from the header alone, and its
// comment as text. Nothing here throws or keeps state between calls: the
// plug-ins run inside other people's programs, on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode.h"
#include "picture_format.h"

namespace mag_image {

// Whether the bytes begin as a picture of some format in the table, or hold
// one behind a MacBinary header (which every function here looks behind).
bool HasSignature(const uint8_t* data, size_t size);
// The format of the bytes (MAG's when none matches).
const codec::PictureFormat& FormatOf(const uint8_t* data, size_t size);
// "MAG picture", "MAKI01 picture", ..., for messages.
const char* KindOf(const uint8_t* data, size_t size);

// The picture as RGBA, four bytes a pixel, row by row; false with the reason
// for a file that is no picture of the table or cannot be decoded.
bool Decode(const uint8_t* data, size_t size, codec::RgbaImage* image, std::string* error);

// The width and height Decode gives, read from the header without decoding;
// false with the reason where Decode would refuse the header.
bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error);

// The comment (in a MAKI01 picture, the machine and saver text) as UTF-8
// (Shift-JIS in the file), control characters as blanks, trailing blanks
// dropped.
std::string CommentText(const uint8_t* data, size_t size);

}  // namespace mag_image
