/*
 * Joins the Pi parser, decoder and renderer to the format table: the functions here are reached
 * through the row at the end. Decoding parses the bytes, decodes them and, for RGBA, renders the
 * result. The size comes from the parsed header without decoding, and the comment from a plain
 * scan of the bytes. Examine decodes too, as only that tells how much of the stream the picture
 * uses. No state is kept between calls, so each one starts from the file's bytes.
 */
#include "pi_format.h"

#include <algorithm>

#include "findings.h"
#include "info_fields.h"
#include "pi_decode.h"

namespace codec {

namespace {

using std::to_string;

bool Decode(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error) {
  PiFile file;
  // DecodePi runs only on a file that parsed, and the reason comes from whichever of the two
  // failed.
  return ParsePiFile(std::move(bytes), &file, error) && DecodePi(file, withScreen, picture, error);
}

bool DecodeRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image, std::string* error) {
  DecodedPicture picture;
  if (!Decode(std::move(bytes), options.screen, &picture, error)) return false;
  RenderToRgba(std::move(picture), options, image);
  return true;
}

bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  PiFile file;
  if (!ParsePiFile(std::vector<uint8_t>(data, data + size), &file, error)) return false;
  *error = PiRefusal(file);
  // The reason doubles as the test, so on success the caller's error text is emptied. Width and
  // height are written only behind this point. The machine decides on doubling, not the aspect
  // alone: 640 x 200 from a PC88 gives 640 x 400 whatever its aspect, while an X68K picture is
  // never doubled.
  if (!error->empty()) return false;
  *width = file.width;
  *height = MachineOf(file).tallPixels ? 2 * file.height : file.height;
  return true;
}

// Laxer than ParsePiFile: without an end byte the comment runs to the end of the data, and data
// shorter than the signature gives an empty one.
std::string Comment(const uint8_t* data, size_t size) {
  const uint8_t* begin = data + std::min(size, format::kPiSignature.size());
  return std::string(begin, std::find_if(begin, data + size, [](uint8_t b) { return b == kCommentEnd || b == 0; }));
}

std::string ShapeText(bool tall) { return tall ? "pixels twice as tall as wide" : "square pixels"; }

// Also called for pictures PiRefusal names, so no field may rely on a valid depth or size.
std::vector<InfoField> FieldsOf(const PiFile& file, const PiStreamEnd& end) {
  const PiMachine machine = MachineOf(file);
  const bool colours256 = file.bitsPerPixel == 8;
  // The min keeps the unsigned subtraction from wrapping if the stream's start were past the last
  // byte.
  const Span stream{file.streamPosition, file.bytes.size() - std::min<uint64_t>(file.streamPosition, file.bytes.size())};
  std::vector<InfoField> fields;
  fields.push_back({"signature", "Pi", "signature", "\"Pi\""});
  // The JSON value stays empty because stored text is itself given as the JSON string.
  fields.push_back({"comment", file.comment, "comment", "", true});
  fields.push_back({"machine", file.machine, "machine", "", true});
  fields.push_back({"shown as",
                    std::string(machine.name) + ", " + std::string(DacText(machine.dac, colours256)) + ", " +
                        ShapeText(machine.tallPixels),
                    "shownAs",
                    std::string("{\"machine\": \"") + machine.name + "\", \"colours\": \"" +
                        std::string(DacText(machine.dac, colours256)) +
                        "\", \"tallPixels\": " + JsonBool(machine.tallPixels) + "}"});
  fields.push_back({"mode", Hex2(file.mode) + (file.DefaultPalette() ? ": no palette stored, the default one" : ""),
                    "mode",
                    "{\"value\": " + to_string(file.mode) + ", \"defaultPalette\": " + JsonBool(file.DefaultPalette()) +
                        "}"});
  fields.push_back({"aspect", to_string(file.aspectN) + ":" + to_string(file.aspectM), "aspect",
                    "{\"n\": " + to_string(file.aspectN) + ", \"m\": " + to_string(file.aspectM) + "}"});
  // The depth can be any byte, and shifting a 32-bit number by 32 or more is undefined; hence the
  // cap at 31. The depth itself is shown uncapped.
  fields.push_back({"colours",
                    to_string(1u << std::min<unsigned>(file.bitsPerPixel, 31)) + " (" + to_string(file.bitsPerPixel) +
                        " bits a pixel)",
                    "bitsPerPixel", to_string(file.bitsPerPixel)});
  fields.push_back({"extension", to_string(file.extensionLength) + " bytes", "extensionLength",
                    to_string(file.extensionLength)});
  fields.push_back({"picture", to_string(file.width) + " x " + to_string(file.height) + " pixels", "picture",
                    "{\"width\": " + to_string(file.width) + ", \"height\": " + to_string(file.height) + "}"});
  fields.push_back({"header at", "byte " + to_string(file.headerPosition), "headerPosition",
                    to_string(file.headerPosition)});
  fields.push_back(AreaLine("bit stream", stream.start, stream, end.streamBytes));
  // The empty label makes this a JSON member without a text line.
  fields.push_back({"", "", "stream", AreaObject(stream.start, stream, end.streamBytes)});
  return fields;
}

std::vector<Finding> FindingsOf(const PiFile& file, const PiStreamEnd& end, const std::string& refusal) {
  std::vector<Finding> findings;
  // One of the three at most is reported. Bytes left over mean something only when the stream gave
  // the whole picture, so they are counted last: 1000 bytes with 990 read leave 10.
  if (!refusal.empty()) {
    Fault(findings, refusal);
  } else if (!end.damage.empty()) {
    Fault(findings, end.damage);
  } else {
    const uint64_t stream = file.bytes.size() - std::min<uint64_t>(file.streamPosition, file.bytes.size());
    if (stream > end.streamBytes) {
      const uint64_t unused = stream - end.streamBytes;
      Remark(findings, "the bit stream holds " + to_string(unused) + (unused == 1 ? " byte" : " bytes") +
                           " the picture does not use");
    }
  }
  // Mode 80h passes without a remark, 81h leaves bit 0 and gets one.
  if (file.mode & ~kPiModeDefaultPalette) {
    Remark(findings, "mode bits 0 to 6 are set; they have no known meaning and are ignored");
  }
  const bool knownAspect = (file.aspectN == file.aspectM) || file.TallPixels() || file.aspectN == 0 || file.aspectM == 0;
  if (!knownAspect) {
    Remark(findings, "the aspect " + to_string(file.aspectN) + ":" + to_string(file.aspectM) +
                         " is shown with square pixels");
  }
  if (HasControlBytes(file.comment)) Remark(findings, "the comment holds control bytes");
  Remark(findings, "a Pi picture: the tool and the plug-ins read it, the viewer shows MAG files only");
  return findings;
}

// Fails only when the header or palette cannot be read. A picture that DecodePi refuses still
// gives its fields and palette.
bool Examine(std::vector<uint8_t> bytes, PictureInfo* info, std::string* error) {
  PiFile file;
  if (!ParsePiFile(std::move(bytes), &file, error)) return false;
  PiStreamEnd end;
  std::string refusal;
  DecodedPicture picture;
  // The result is not tested: the reason lands in refusal, which FindingsOf reports as a fault,
  // and end keeps its zeros if nothing was read.
  DecodePi(file, false, &picture, &refusal, &end);
  info->fields = FieldsOf(file, end);
  info->palette = file.palette;
  info->findings = FindingsOf(file, end, refusal);
  return true;
}

// The row holds only spans of these two arrays, so they must live as long as it does.
constexpr std::string_view kExtensions[] = {"pi"};
constexpr std::string_view kSignatures[] = {format::kPiSignature};

}  // namespace

// The extern declaration in the header gives this const object external linkage, which the table
// needs to take its address.
const PictureFormat kPiFormat = {
    .name = "Pi",
    .description = "Pi picture",
    .descriptionJa = "Pi 画像",
    .acronym = "",
    .expandedAcronym = "",
    .mimeType = "image/x-pi",
    .extensions = kExtensions,
    .signatures = kSignatures,
    .viewerShows = false,
    .matches = format::IsPiPicture,
    .decode = Decode,
    .decodeToRgba = DecodeRgba,
    .readSize = ReadSize,
    .comment = Comment,
    .examine = Examine,
};

}  // namespace codec
