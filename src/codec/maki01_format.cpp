/*
 * Offers MAKI01 pictures to the rest of the program through one table of functions, kMaki01Format.
 * Apart from Comment, which reads the raw bytes itself, the functions that take a picture's bytes
 * parse them into a MakiFile of their own. They share no state between calls, so they can be
 * called in any order. Examine works out the areas and needs once and passes them to both the
 * fields and the findings.
 */
#include "maki01_format.h"

#include <algorithm>

#include "info_fields.h"
#include "maki01_decode.h"
#include "maki01_findings.h"

namespace codec {

namespace {

using std::to_string;

// The && stops at a failed parse, so error then holds the parser's reason and picture is left
// untouched.
bool Decode(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error) {
  MakiFile file;
  return ParseMakiFile(std::move(bytes), &file, error) && DecodeMaki(file, withScreen, picture, error);
}

bool DecodeRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image, std::string* error) {
  MakiFile file;
  return ParseMakiFile(std::move(bytes), &file, error) && DecodeMakiToRgba(file, options, image, error);
}

// Needs no more than the first 96 bytes, since the size and the refusal come from the header
// alone. The data is copied because the parser takes over its vector. A 200-line picture counts
// its rows twice: 200 stored lines give a height of 400.
bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  MakiFile file;
  if (!ParseMakiFile(std::vector<uint8_t>(data, data + size), &file, error)) return false;
  *error = MakiRefusal(file);
  // The refusal's text doubles as the result: empty means the picture can be decoded. On failure
  // width and height keep their old values.
  if (!error->empty()) return false;
  *width = file.Width();
  *height = file.Lines200() ? 2 * file.Height() : file.Height();
  return true;
}

// The machine and saver text in the header's first bytes.
std::string Comment(const uint8_t* data, size_t size) {
  // Both ends are held to the data's size, so short input gives a shorter text: 20 bytes yield at
  // most bytes 8 to 19, and 5 bytes yield an empty string. The signature is not checked here.
  const uint8_t* begin = data + std::min<size_t>(size, kMakiSaverAt);
  const uint8_t* end = data + std::min<size_t>(size, kMakiSaverAt + kMakiSaverBytes);
  return std::string(begin, std::find(begin, end, kCommentEnd));
}

// The meaning of each extension flag bit that is set.
std::string FlagsText(uint16_t flags) {
  // Flags 0005h read, after the hex value, " 200-line, 16-colour, bit 2 (unknown)".
  std::string out = Hex4(flags) + ":";
  out += flags & kMakiFlag200Lines ? " 200-line" : " 400-line";
  out += flags & kMakiFlagDigitalPalette ? ", 8-colour digital palette" : ", 16-colour";
  for (int bit = 2; bit < 16; ++bit) {
    if (flags & (1 << bit)) out += ", bit " + to_string(bit) + " (unknown)";
  }
  return out;
}

// The areas' offsets count from the start of the file.
std::vector<InfoField> FieldsOf(const MakiFile& file, const MakiAreas& areas, const FlagNeeds& needs) {
  const MakiHeader& header = file.header;
  // Fields are also built for pictures the decoder refuses, whose corners may be reversed: x0 =
  // 100 and x1 = 60 show a width of 0, not -40. The corners themselves are shown as stored.
  const std::string width = to_string(std::max(file.Width(), 0)), height = to_string(std::max(file.Height(), 0));
  std::vector<InfoField> fields;
  // The quoted value keeps the blank that is the signature's eighth byte; the readable text drops
  // it.
  fields.push_back({"signature",
                    std::string(file.typeB ? "MAKI01B" : "MAKI01A") + " (XOR filter " + to_string(file.FilterRows()) +
                        " rows up)",
                    "signature", file.typeB ? "\"MAKI01B \"" : "\"MAKI01A \""});
  fields.push_back({"saver", file.saver, "saver", "", true});
  fields.push_back({"extension", FlagsText(header.flags), "extensionFlags",
                    "{\"value\": " + to_string(header.flags) +
                        ", \"lines200\": " + JsonBool(header.flags & kMakiFlag200Lines) +
                        ", \"digitalPalette\": " + JsonBool(header.flags & kMakiFlagDigitalPalette) + "}"});
  fields.push_back({"picture",
                    "(" + to_string(header.x0) + ", " + to_string(header.y0) + ")-(" + to_string(header.x1) + ", " +
                        to_string(header.y1) + "), " + width + " x " + height + " pixels",
                    "picture",
                    "{\"x0\": " + to_string(header.x0) + ", \"y0\": " + to_string(header.y0) +
                        ", \"x1\": " + to_string(header.x1) + ", \"y1\": " + to_string(header.y1) +
                        ", \"width\": " + width + ", \"height\": " + height + "}"});
  fields.push_back({"sizes",
                    "flag B " + to_string(header.flagBSize) + ", pixel data A " + to_string(header.pixelASize) +
                        " and B " + to_string(header.pixelBSize),
                    "sizes",
                    "{\"flagB\": " + to_string(header.flagBSize) + ", \"pixelsA\": " + to_string(header.pixelASize) +
                        ", \"pixelsB\": " + to_string(header.pixelBSize) + "}"});
  // For a refused picture NeedsOf returns zeros, so these lines then show the areas' places with a
  // need of 0.
  fields.push_back(AreaLine("flag A", areas.flagA.start, areas.flagA, needs.flagABytes));
  fields.push_back(AreaLine("flag B", areas.flagB.start, areas.flagB, needs.flagBBytes));
  fields.push_back(AreaLine("pixel data", areas.pixels.start, areas.pixels, needs.pixelBytes));
  // Carries no label or text, only the three areas gathered in one JSON object.
  fields.push_back({"", "", "areas",
                    "{" + AreaJson("flagA", areas.flagA.start, areas.flagA, needs.flagABytes) + ", " +
                        AreaJson("flagB", areas.flagB.start, areas.flagB, needs.flagBBytes) + ", " +
                        AreaJson("pixels", areas.pixels.start, areas.pixels, needs.pixelBytes) + "}"});
  return fields;
}

// Fails only when the parse fails. A picture the decoder refuses still gives its fields and
// palette, with the refusal among the findings.
bool Examine(std::vector<uint8_t> bytes, PictureInfo* info, std::string* error) {
  MakiFile file;
  if (!ParseMakiFile(std::move(bytes), &file, error)) return false;
  // The flags walked once, for the fields and the findings both.
  const MakiAreas areas = AreasOf(file);
  const FlagNeeds needs = NeedsOf(file, areas);
  info->fields = FieldsOf(file, areas, needs);
  info->palette = file.palette;
  info->findings = FindingsOf(file, areas, needs);
  return true;
}

constexpr std::string_view kExtensions[] = {"mki"};
constexpr std::string_view kSignatures[] = {format::kMaki01ASignature, format::kMaki01BSignature};

}  // namespace

// The initializers must keep the order in which PictureFormat declares its members. A match does
// not promise that the parse succeeds, since a file may end inside the header or palette.
const PictureFormat kMaki01Format = {
    .name = "MAKI01",
    .description = "MAKI01 picture",
    .descriptionJa = "MAKI01 画像",
    .acronym = "MKI",
    .expandedAcronym = "MAKI-chan Image",
    .mimeType = "image/x-mki",
    .extensions = kExtensions,
    .signatures = kSignatures,
    .viewerShows = false,
    .matches = format::IsMaki01Picture,
    .decode = Decode,
    .decodeToRgba = DecodeRgba,
    .readSize = ReadSize,
    .comment = Comment,
    .examine = Examine,
};

}  // namespace codec
