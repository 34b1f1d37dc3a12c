// The picture formats the tool, the thumbnailer and the desktop plug-ins
// read, one row each: how a file is told, how it is decoded, its size and
// comment, what `mag info` shows of it and what `mag check` finds, and how
// the desktop knows it (MIME type, file name extensions). Every command and
// plug-in loops over this table; a new format is a file with its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode.h"
#include "render.h"

namespace codec {

// Something a reader of the file should know: a fault (the picture is not
// shown whole, or not as its header says) or a remark.
struct Finding {
  bool fault;
  std::string text;
};

// One item of what `mag info` shows: a text line (label and text) and a
// JSON member (key and value), either of which may be missing (an empty
// label or key).
struct InfoField {
  std::string label;
  std::string text;
  std::string jsonKey;
  std::string json;  // the member's value, as JSON
  // The text is Shift-JIS as stored in the file: shown quoted and made
  // visible, and given in JSON as a string.
  bool storedText = false;
};

struct PictureInfo {
  std::vector<InfoField> fields;
  std::vector<Rgb> palette;
  std::vector<Finding> findings;
};

struct PictureFormat {
  std::string_view name;         // "MAG": the JSON "format", the plug-ins' format name
  std::string_view description;  // "MAG picture", for messages and the file type's name
  std::string_view descriptionJa;
  std::string_view acronym;
  std::string_view expandedAcronym;
  std::string_view mimeType;
  std::span<const std::string_view> extensions;  // lower case, without the dot
  std::span<const std::string_view> signatures;  // each at the file's first byte
  bool viewerShows;  // the viewer shows these; the rest only the tool and the plug-ins

  bool (*matches)(const uint8_t* data, size_t size);
  // The colour numbers and palette (with withScreen, also the 640 x 400
  // screen); false with the reason for a file the decoder refuses.
  bool (*decode)(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error);
  // The picture straight to RGBA, as ToRgba(Render(...)) of decode's picture.
  bool (*decodeToRgba)(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image,
                       std::string* error);
  // The size decodeToRgba gives with the default options, from the header.
  bool (*readSize)(const uint8_t* data, size_t size, int* width, int* height, std::string* error);
  // The comment as stored (Shift-JIS), "" when the file has none.
  std::string (*comment)(const uint8_t* data, size_t size);
  // What `mag info` shows and `mag check` finds; false with the reason for
  // a file too short to have a header.
  bool (*examine)(std::vector<uint8_t> bytes, PictureInfo* info, std::string* error);
};

// The rows, in the order they are asked.
std::span<const PictureFormat* const> PictureFormats();
// Adds a row behind the others, for a program that reads a format of its
// own; to be called before any file is read.
void AddPictureFormat(const PictureFormat& format);

// The row whose signature the bytes begin with; the first row (MAG, the
// format nearly every file is) when none matches, so that its reader says
// why the file is none.
const PictureFormat& FormatOf(const uint8_t* data, size_t size);
// Whether some row's signature begins the bytes.
bool IsKnownPicture(const uint8_t* data, size_t size);
// Whether a file name ends in the extension of some row, in either case.
bool HasPictureExtension(std::string_view name);

// A file's picture: the bytes themselves, or the data fork behind a
// MacBinary header (a file that came through a Macintosh) when that begins
// a picture of the table. A fork longer than the file is cut to it, and so
// converts as far as it goes.
struct PictureBytes {
  const uint8_t* data;
  size_t size;
  bool macBinary;
};
PictureBytes PictureIn(const uint8_t* data, size_t size);
// The same on bytes held in a vector: the MacBinary header, and anything
// behind the data fork, taken off. True when there was one.
bool TakeOffMacBinary(std::vector<uint8_t>* bytes);

// The rows' own descriptions joined for messages: "MAG, MAKI01 and Pi".
std::string FormatNames();

}  // namespace codec
