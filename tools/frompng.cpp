/*
 * Turns one PNG into a MAG file. RunFrompng settles the arguments first, then checks the output
 * target, reads the bytes, compares the declared size with the room left on the screen, and only
 * after that decodes, numbers the colours and writes. One EncodeInput is filled along the way:
 * mode, position and text come from the options, while size, palette and pixels come from
 * ToColourNumbers. Wrong arguments end in WrongCall; trouble with the file or its target ends in a
 * shared lambda that reports it and returns status 2.
 */
#include "frompng.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "exit_status.h"
#include "options.h"
#include "quantize.h"
#include "safe_output.h"
#include "sjis.h"
#include "visible_text.h"

namespace magtool {

namespace {

constexpr std::string_view kMachineName = "ZDZO";
constexpr size_t kNameLineBytes = 24;

void PrintUsage(std::ostream& out) {
  out << "Usage: mag frompng [OPTION]... FILE.png\n"
         "Encode a picture of at most 16 colours as a MAG file: a palette PNG, or\n"
         "any PNG with at most 16 distinct colours.\n"
         "\n"
         "  -o, --output=OUT.MAG   the file to write (default: FILE.MAG beside the\n"
         "                         PNG); \"-o -\" writes to standard output, and \"-\"\n"
         "                         as FILE.png reads standard input\n"
         "  -f, --force            replace an existing file (it is kept otherwise)\n"
         "  -c, --comment=TEXT     the comment stored in the file (UTF-8 here,\n"
         "                         Shift-JIS in the file)\n"
         "      --x0=N, --y0=N     where the picture's top-left pixel lies on the\n"
         "                         640 x 400 screen (default 0, 0)\n"
         "      --lines200         a 200-line picture: shown on a 640 x 200 screen\n"
         "                         with each line on every other raster line\n"
         "      --quantize         reduce a picture of more colours to 16, dithered\n"
         "  -h, --help             show this help and exit\n"
         "\n"
         "Exit status: 0 when the file was written, 2 when it was not.\n";
}

// Red takes the highest byte, so sorting these values orders colours by red, then green, then
// blue: {1, 2, 3} becomes 0x010203.
uint32_t Packed(codec::Rgb c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

// Keeps a palette PNG's numbering when at most 16 of its indices are used:
// the used indices in their order, as they stand when all are below 16.
bool NumberPaletteImage(const codec::PngPicture& png, codec::EncodeInput* input) {
  std::array<bool, 256> used{};
  for (uint8_t index : png.indices) used[index] = true;
  const bool allLow = std::none_of(used.begin() + 16, used.end(), [](bool u) { return u; });
  std::array<int, 256> number{};
  int count = 0;
  // When all used indices are low, the unused ones below 16 are numbered too, so each index maps
  // to itself. Otherwise the gaps close up: used indices 3, 40 and 200 become 0, 1 and 2.
  for (int index = 0; index < (allLow ? 16 : 256); ++index) {
    if (!used[index] && !allLow) continue;
    // Reached only when closing gaps, at the 17th used index. The caller then counts distinct
    // colours instead, since several indices may share one colour.
    if (count == 16) return false;
    number[index] = count++;
    // An index past the end of the PNG's palette has no colour to copy, so its entry keeps what
    // the caller put there.
    if (index < static_cast<int>(png.palette.size())) input->palette[number[index]] = png.palette[index];
  }
  input->pixels.resize(png.indices.size());
  for (size_t i = 0; i < png.indices.size(); ++i) input->pixels[i] = static_cast<uint8_t>(number[png.indices[i]]);
  return true;
}

}  // namespace

std::string MagText(const std::string& sjisComment) {
  std::string text(kMachineName);
  // Pads the 4-byte name with 20 spaces, so the comment starts at offset 24.
  text.resize(kNameLineBytes, ' ');
  return text + sjisComment;
}

// Sets only the size, palette and pixels, leaving the mode, position and text to the caller. On
// failure the size is already set, so the input must not be encoded then.
bool ToColourNumbers(const codec::PngPicture& png, bool quantize, codec::EncodeInput* input, std::string* error) {
  input->width = png.width;
  input->height = png.height;
  input->palette = {};
  if (png.indexed && NumberPaletteImage(png, input)) return true;
  const std::vector<codec::Rgb> colours = codec::PixelColours(png);
  std::vector<uint32_t> distinct;
  for (codec::Rgb c : colours) distinct.push_back(Packed(c));
  std::sort(distinct.begin(), distinct.end());
  // std::unique drops only equal neighbours, so it depends on the sort above.
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Quantizing happens only past 16 colours; with 16 or fewer the option changes nothing and the
  // colours stay exact.
  if (distinct.size() > 16) {
    if (!quantize) {
      *error = "the picture has " + std::to_string(distinct.size()) +
               " colours, more than 16 (--quantize reduces them to 16)";
      return false;
    }
    const codec::Quantized reduced = QuantizeTo16(colours, png.width, png.height);
    input->palette = reduced.palette;
    input->pixels = reduced.pixels;
    return true;
  }
  for (size_t i = 0; i < distinct.size(); ++i) {
    input->palette[i] = {static_cast<uint8_t>(distinct[i] >> 16), static_cast<uint8_t>(distinct[i] >> 8),
                         static_cast<uint8_t>(distinct[i])};
  }
  input->pixels.resize(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    // Each pixel's colour is in the sorted list, so lower_bound lands on it and its position is
    // the colour number. With black, blue and red (0x000000, 0x0000FF, 0xFF0000), a red pixel gets
    // 2.
    input->pixels[i] = static_cast<uint8_t>(
        std::lower_bound(distinct.begin(), distinct.end(), Packed(colours[i])) - distinct.begin());
  }
  return true;
}

int RunFrompng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedOptions options;
  std::string problem;
  const std::vector<OptionSpec> known = {{"output", 'o', true},   {"comment", 'c', true},  {"x0", 0, true},
                                         {"y0", 0, true},         {"lines200", 0, false},  {"quantize", 0, false},
                                         {"force", 'f', false},   {"help", 'h', false}};
  if (!ParseOptions(args, known, &options, &problem)) return WrongCall(err, "frompng", problem);
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  if (options.operands.size() != 1) return WrongCall(err, "frompng", "give exactly one PNG file");
  const std::string& source = options.operands[0];
  codec::EncodeInput input;
  input.lines200 = options.Has("lines200");
  // Needed before --y0 is parsed, as it sets the upper limit: 199 for a 200-line picture, 399
  // otherwise.
  const long screenLines = input.lines200 ? 200 : 400;
  long x0 = 0, y0 = 0;
  if (auto text = options.Value("x0"); text && !ParseNumber(*text, 0, 639, &x0)) {
    return WrongCall(err, "frompng", "--x0 takes a number from 0 to 639");
  }
  if (auto text = options.Value("y0"); text && !ParseNumber(*text, 0, screenLines - 1, &y0)) {
    return WrongCall(err, "frompng", "--y0 takes a number from 0 to " + std::to_string(screenLines - 1));
  }
  input.x0 = static_cast<uint16_t>(x0);
  input.y0 = static_cast<uint16_t>(y0);
  std::string comment;
  if (!sjis::FromUtf8(options.Value("comment").value_or(""), &comment)) {
    return WrongCall(err, "frompng", "the comment holds characters that Shift-JIS cannot hold");
  }
  // Searched after conversion, because the Shift-JIS bytes are the ones stored.
  if (comment.find(static_cast<char>(kCommentEnd)) != std::string::npos) {
    return WrongCall(err, "frompng", "the comment holds the byte 1Ah, which would end it early");
  }
  input.text = MagText(comment);

  const bool outputGiven = options.Has("output");
  // With a single file there is no partial success, so a failure gives 2, as BatchStatus would for
  // 1 failed of 1.
  auto fail = [&err, &source](const std::string& reason) {
    ReportFileProblem(err, "frompng", source, reason);
    return kExitAllFailedOrWrongCall;
  };
  // The default output name is built from the source's path, which standard input does not have.
  if (!outputGiven && IsStandardStream(source)) {
    return WrongCall(err, "frompng", "a picture from standard input needs -o to name its MAG file");
  }
  // Without -o, "art/cat.png" gives "art/cat.MAG".
  const std::string output = outputGiven ? *options.Value("output")
                                         : (std::filesystem::path(source).replace_extension(".MAG")).string();
  const ExistingOutput existing = options.Has("force") ? ExistingOutput::kReplace : ExistingOutput::kKeep;
  std::vector<FileIdentity> inputs;
  if (auto identity = IdentityOf(source); identity && !IsStandardStream(source)) inputs.push_back(*identity);
  // Done before the PNG is read, so a refused target costs no reading or decoding.
  if (!CheckOutputTarget(output, existing, inputs, &problem)) return fail(problem);
  std::vector<uint8_t> bytes;
  if (!codec::ReadFileBytes(source, &bytes, &problem)) return fail(problem);
  // The size the header declares is checked before anything is decoded, so
  // a small file declaring a huge picture costs nothing.
  uint32_t width = 0, height = 0;
  if (!codec::PngDeclaredSize(bytes, &width, &height, &problem)) return fail(problem);
  // The ranges enforced on x0 and y0 keep both differences at 1 or more, so the casts to unsigned
  // cannot wrap. With --x0=600, a width of 40 still fits and 41 fails.
  if (width > static_cast<uint32_t>(640 - x0) || height > static_cast<uint32_t>(screenLines - y0)) {
    return fail("the picture (" + std::to_string(width) + " x " + std::to_string(height) + ") at (" +
                std::to_string(x0) + ", " + std::to_string(y0) + ") does not fit the 640 x " +
                std::to_string(screenLines) + " screen");
  }
  codec::PngPicture png;
  if (!codec::DecodePng(bytes, &png, &problem)) return fail(problem);
  if (!ToColourNumbers(png, options.Has("quantize"), &input, &problem)) return fail(problem);
  // The rule for an existing file goes to the write as well as to the earlier check, so both are
  // told the same.
  if (!WriteOutputFile(output, codec::EncodeMag(input), existing, &problem)) return fail(problem);
  return kExitAllWorked;
}

}  // namespace magtool
