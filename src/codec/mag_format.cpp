/*
 * Joins the MAG reader to the format table: kMagFormat at the end points to the functions above
 * it. Those that need the file's contents parse the bytes anew into a MagFile of their own, so no
 * state passes from one call to the next. MachineOf then decides the path: a PC-98 picture is what
 * DecodeMag gives, another machine's goes on through ShowAsMachine. A failure returns false with
 * the reason in error.
 */
#include "mag_format.h"

#include <algorithm>

#include "info_fields.h"
#include "mag_contents.h"
#include "render.h"
#include "mag_findings.h"
#include "mag_machine.h"

namespace codec {

namespace {

using std::to_string;

// The picture as its machine showed it; the PC-98's (and the viewer's)
// reading as DecodeMag gives it.
bool DecodeAsMachine(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  const MagMachine machine = MachineOf(file);
  // Testing this before the refusal hides nothing, as a refusal is set only for an MSX, whose pc98
  // is false.
  if (machine.pc98) return DecodeMag(file, withScreen, picture, error);
  if (!machine.refusal.empty()) {
    *error = machine.refusal;
    return false;
  }
  // Both calls below must get this same copy: DecodeMag starts its rows at the copy's x0, and
  // ShowAsMachine reads the bytes in groups counted from there.
  const MagFile read = BytesFromColumnStart(file, machine);
  return DecodeMag(read, withScreen, picture, error) && ShowAsMachine(read, machine, withScreen, picture, error);
}

bool Decode(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error) {
  MagFile file;
  return ParseMagFile(std::move(bytes), &file, error) && DecodeAsMachine(file, withScreen, picture, error);
}

bool DecodeRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image, std::string* error) {
  MagFile file;
  if (!ParseMagFile(std::move(bytes), &file, error)) return false;
  // The direct way to RGBA knows only the PC-98's reading. Other machines' pictures need the
  // DecodedPicture in between, since that is what ShowAsMachine reshapes.
  if (MachineOf(file).pc98) return DecodeToRgba(file, options, image, error);
  DecodedPicture picture;
  if (!DecodeAsMachine(file, options.screen, &picture, error)) return false;
  RenderToRgba(std::move(picture), options, image);
  return true;
}

// Finds the size from the header and the machine without decoding a pixel. The checks run before
// ShownSize, which would otherwise hand out a width or height of zero or less.
bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  MagFile file;
  if (!ParseMagFile(std::vector<uint8_t>(data, data + size), &file, error)) return false;
  // The reason a decode would give for a picture it cannot lay out.
  if (std::string problem = GeometryProblem(file); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  const MagMachine machine = MachineOf(file);
  if (!machine.refusal.empty()) {
    *error = machine.refusal;
    return false;
  }
  if (std::string problem = EmptyShapeProblem(file, machine); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  ShownSize(file, machine, width, height);
  return true;
}

std::string Comment(const uint8_t* data, size_t size) {
  // The smaller of the two lengths keeps begin inside data shorter than the signature, which gives
  // an empty comment. Where no end mark follows, the comment runs to the end of the data.
  const uint8_t* begin = data + std::min(size, format::kMagSignature.size());
  return std::string(begin, std::find(begin, data + size, kCommentEnd));
}

// The meaning of each screen mode bit that is set.
std::string ScreenModeText(uint8_t mode) {
  std::string text = Hex2(mode) + ":";
  text += mode & kMode200Lines ? " 200-line" : " 400-line";
  // The 256-colour bit wins: with it set, the 8-colour bit is not mentioned.
  text += mode & kMode256Colours ? ", 256-colour" : (mode & kMode8Colours ? ", 8-colour" : ", 16-colour");
  if (mode & kModeDigitalPalette) text += ", digital palette";
  // The same bits as kModeUnknownBits in the findings. Mode bit 4 alone adds ", bit 4 (unknown)".
  for (int bit = 3; bit <= 6; ++bit) {
    if (mode & (1 << bit)) text += ", bit " + to_string(bit) + " (unknown)";
  }
  return text;
}

std::string ScreenModeJson(uint8_t mode) {
  return "{\"value\": " + to_string(mode) + ", \"lines200\": " + JsonBool(mode & kMode200Lines) +
         ", \"colours8\": " + JsonBool(mode & kMode8Colours) +
         ", \"digitalPalette\": " + JsonBool(mode & kModeDigitalPalette) +
         ", \"colours256\": " + JsonBool(mode & kMode256Colours) + "}";
}

// Builds the rows in the order they are shown. A row gives a label and its text, then a key and
// its value, already written as JSON. Rows whose label and text are empty carry only the key and
// value, where another row has the words or the value is a whole object.
std::vector<InfoField> FieldsOf(const MagFile& file, const DataAreas& areas, const FlagNeeds& needs) {
  const MagHeader& header = file.header;
  const Geometry shape = GeometryOfFile(file);
  // The areas' offsets count from the header, as the header's own do.
  const uint64_t base = file.headerPosition;
  std::vector<InfoField> fields;
  fields.push_back({"signature", "MAKI02", "signature", "\"MAKI02  \""});
  fields.push_back({"comment", file.comment, "comment", "", true});
  fields.push_back({"machine", "code " + Hex2(header.machineCode) + ", flags " + Hex2(header.machineFlags),
                    "machineCode", to_string(header.machineCode)});
  fields.push_back({"", "", "machineFlags", to_string(header.machineFlags)});
  const MagMachine machine = MachineOf(file);
  // The name and text go between the quotes unescaped, so MachineText must never yield a quote or
  // a backslash.
  fields.push_back({"shown as", MachineText(machine, file.Colours256()), "shownAs",
                    std::string("{\"machine\": \"") + machine.name + "\", \"text\": \"" +
                        MachineText(machine, file.Colours256()) + "\", \"pc98\": " + JsonBool(machine.pc98) + "}"});
  fields.push_back({"screen mode", ScreenModeText(header.screenMode), "screenMode", ScreenModeJson(header.screenMode)});
  fields.push_back({"picture",
                    "(" + to_string(header.x0) + ", " + to_string(header.y0) + ")-(" + to_string(header.x1) + ", " +
                        to_string(header.y1) + "), " + to_string(shape.width) + " x " + to_string(shape.height) +
                        " pixels",
                    "picture",
                    "{\"x0\": " + to_string(header.x0) + ", \"y0\": " + to_string(header.y0) +
                        ", \"x1\": " + to_string(header.x1) + ", \"y1\": " + to_string(header.y1) +
                        ", \"width\": " + to_string(shape.width) + ", \"height\": " + to_string(shape.height) + "}"});
  fields.push_back({"header at", "byte " + to_string(base), "headerPosition", to_string(base)});
  // An area's start counts from the file's first byte. With the header at byte 40, a flag A that
  // starts at 120 is given as 80, which compares directly with the header's offset.
  fields.push_back(AreaLine("flag A", areas.flagA.start - base, areas.flagA, needs.flagABytes));
  fields.push_back(AreaLine("flag B", areas.flagB.start - base, areas.flagB, needs.flagBBytes));
  fields.push_back(AreaLine("pixel data", areas.pixels.start - base, areas.pixels, needs.pixelBytes));
  fields.push_back({"", "", "areas",
                    "{" + AreaJson("flagA", areas.flagA.start - base, areas.flagA, needs.flagABytes) + ", " +
                        AreaJson("flagB", areas.flagB.start - base, areas.flagB, needs.flagBBytes) + ", " +
                        AreaJson("pixels", areas.pixels.start - base, areas.pixels, needs.pixelBytes) + "}"});
  return fields;
}

// A machine mode that Decode refuses does not fail here: the fields still describe the file, and
// the refusal appears among the findings.
bool Examine(std::vector<uint8_t> bytes, PictureInfo* info, std::string* error) {
  MagFile file;
  if (!ParseMagFile(std::move(bytes), &file, error)) return false;
  // The flags walked once, for the fields and the findings both.
  const DataAreas areas = AreasOf(file);
  const FlagNeeds needs = NeedsOf(file, areas);
  info->fields = FieldsOf(file, areas, needs);
  // The palette as parsed, not widened through the saving machine's DAC.
  info->palette = file.palette;
  info->findings = FindingsOf(file, areas, needs);
  return true;
}

bool Matches(const uint8_t* data, size_t size) { return format::IsMagPicture(data, size); }

constexpr std::string_view kExtensions[] = {"mag"};
constexpr std::string_view kSignatures[] = {format::kMagSignature};

}  // namespace

// The names must stay in the order PictureFormat declares them, as C++ requires. The extern
// declaration in mag_format.h makes this const visible to other files, so that include has to
// stay.
const PictureFormat kMagFormat = {
    .name = "MAG",
    .description = "MAG picture",
    .descriptionJa = "MAG 画像",
    .acronym = "MAG",
    .expandedAcronym = "MAKI-chan Graphics",
    .mimeType = "image/x-mag",
    .extensions = kExtensions,
    .signatures = kSignatures,
    .viewerShows = true,
    .matches = Matches,
    .decode = Decode,
    .decodeToRgba = DecodeRgba,
    .readSize = ReadSize,
    .comment = Comment,
    .examine = Examine,
};

}  // namespace codec
