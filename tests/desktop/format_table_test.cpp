// A format added as one row of the codec's table, in this test alone: the
// tool's commands, the folder walk, the thumbnailer, both desktop plug-ins
// and the desktop's files read it without a change to any of them.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sstream>

#include "check.h"
#include "desktop_files.h"
#include "info.h"
#include "mag_fixture.h"
#include "mag_handler.h"
#include "picture_format.h"
#include "png_bytes.h"
#include "thumbnail.h"
#include "tool_run.h"
#include "topng.h"

// Both are declared by hand because the test calls the gdk-pixbuf plug-in's entry points directly.
// C linkage keeps the names unmangled, so they match the plug-in's definitions at link time.
extern "C" void fill_vtable(GdkPixbufModule* module);
extern "C" void fill_info(GdkPixbufFormat* info);

namespace {

// The made-up format: "FAKE", a width and a height byte, then a colour
// number (0 to 3) a pixel, row by row.
constexpr std::string_view kFakeSignature = "FAKE";
// A pixel's colour number is its index here. The four colours all differ, so a wrong index or
// swapped channels changes the result the tests compare.
const std::vector<codec::Rgb> kFakePalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};

// The size test comes first so that the four-byte view is never built over a shorter buffer.
bool FakeMatches(const uint8_t* data, size_t size) {
  return size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == kFakeSignature;
}

// The first size test must stay on the left: it guards the reads of bytes 4 and 5. The second asks
// for one byte a pixel after the six-byte header, so a 3 x 2 picture needs 6 + 3 * 2 = 12 bytes.
// Extra bytes at the end are ignored, and a failure leaves the picture untouched.
bool FakeDecode(std::vector<uint8_t> bytes, bool, codec::DecodedPicture* picture, std::string* error) {
  if (bytes.size() < 6 || bytes.size() < 6u + bytes[4] * bytes[5]) {
    *error = "a fake picture cut short";
    return false;
  }
  picture->width = bytes[4];
  picture->height = bytes[5];
  picture->pixels.assign(bytes.begin() + 6, bytes.begin() + 6 + picture->width * picture->height);
  picture->palette = kFakePalette;
  return true;
}

// The bytes are moved along rather than copied. When decoding fails, the image stays as it was and
// the decoder's error text goes back to the caller.
bool FakeToRgba(std::vector<uint8_t> bytes, const codec::RenderOptions& options, codec::RgbaImage* image,
                std::string* error) {
  codec::DecodedPicture picture;
  if (!FakeDecode(std::move(bytes), false, &picture, error)) return false;
  codec::RenderToRgba(std::move(picture), options, image);
  return true;
}

// Only the header is needed, so a file whose pixels are cut short still gives its size here
// although FakeDecode refuses it.
bool FakeSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  if (size < 6) {
    *error = "a fake picture cut short";
    return false;
  }
  *width = data[4];
  *height = data[5];
  return true;
}

std::string FakeComment(const uint8_t*, size_t) { return "fake comment"; }

// A picture that decodes still gets a finding, so a well-formed file is enough to test how faults
// are reported. The field carries two forms of the same fact: label and text for the plain
// listing, key and bare value for the JSON.
bool FakeExamine(std::vector<uint8_t> bytes, codec::PictureInfo* info, std::string* error) {
  codec::DecodedPicture picture;
  if (!FakeDecode(std::move(bytes), false, &picture, error)) return false;
  info->fields.push_back({"made up", std::to_string(picture.width) + " wide", "madeUp", "true"});
  info->palette = kFakePalette;
  info->findings.push_back({true, "a fault only a fake picture has"});
  return true;
}

// The extension is in lower case without a dot, while the tests write PIC.FAK, so the folder walk
// has to match without regard to case.
constexpr std::string_view kFakeExtensions[] = {"fak"};
constexpr std::string_view kFakeSignatures[] = {kFakeSignature};

const codec::PictureFormat kFakeFormat = {
    .name = "Fake",
    .description = "Fake picture",
    .descriptionJa = "",
    .acronym = "",
    .expandedAcronym = "",
    .mimeType = "image/x-fake",
    .extensions = kFakeExtensions,
    .signatures = kFakeSignatures,
    .viewerShows = false,
    .matches = FakeMatches,
    .decode = FakeDecode,
    .decodeToRgba = FakeToRgba,
    .readSize = FakeSize,
    .comment = FakeComment,
    .examine = FakeExamine,
};

// A 3 x 2 fake picture: every colour, and its RGB pixels.
const std::vector<uint8_t> kFakeFile = {'F', 'A', 'K', 'E', 3, 2, 0, 1, 2, 3, 2, 1};
// Written out from the colour numbers 0 1 2 and 3 2 1: black, red, green, then white, green, red.
// It reads kFakePalette while being initialised, so it must stay below it in this file.
const std::vector<codec::Rgb> kFakePixels = {kFakePalette[0], kFakePalette[1], kFakePalette[2],
                                             kFakePalette[3], kFakePalette[2], kFakePalette[1]};

class FormatTable : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, not before each one, so the tests share a single
  // added row.
  static void SetUpTestSuite() { codec::AddPictureFormat(kFakeFormat); }
};

// EXPECT_TRUE is used because the ASSERT macros cannot be used in a function that returns a value.
// After a failed decode the function goes on, and the caller's comparison still runs.
std::vector<codec::Rgb> PngPixels(const std::vector<uint8_t>& png) {
  codec::PngPicture picture;
  std::string error;
  EXPECT_TRUE(codec::DecodePng(png, &picture, &error)) << error;
  return codec::PixelColours(picture);
}

TEST_F(FormatTable, InfoAndCheckSayWhatTheRowSays) {
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("PIC.FAK", kFakeFile);
  std::ostringstream out, err;
  EXPECT_EQ(magtool::RunInfo({path}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("  made up      3 wide\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("fault: a fault only a fake picture has"), std::string::npos) << out.str();
  std::ostringstream json, jsonErr;
  EXPECT_EQ(magtool::RunInfo({"--json", path}, json, jsonErr), 0) << jsonErr.str();
  EXPECT_NE(json.str().find("\"format\": \"Fake\", \"viewerShowsFormat\": false, \"madeUp\": true"), std::string::npos) << json.str();
  std::ostringstream checked, checkErr;
  // The same file that RunInfo accepts with 0 gives 2 here, because FakeExamine reports a fault.
  EXPECT_EQ(magtool::RunCheck({path}, checked, checkErr), 2);
  EXPECT_NE(checked.str().find("fails\n  a fault only a fake picture has"), std::string::npos) << checked.str();
}

TEST_F(FormatTable, TopngConvertsItAndAFolderWalkFindsItByItsExtension) {
  mag_fixture::FixtureDir dir;
  dir.Write("PIC.FAK", kFakeFile);
  std::ostringstream out, err;
  // The folder is passed, not the file, so the picture is converted only if the walk picks it out.
  // The PNG is expected beside it under the same base name.
  EXPECT_EQ(magtool::RunTopng({"-q", dir.path()}, out, err, false), 0) << err.str();
  EXPECT_EQ(PngPixels(tool_test::ReadBytes(dir.path() + "/PIC.png")), kFakePixels);
}

TEST_F(FormatTable, TheThumbnailerReadsIt) {
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("PIC.FAK", kFakeFile);
  std::ostringstream out, err;
  // The limit of 8 is larger than the 3 x 2 picture, so the pixels are expected back unscaled.
  EXPECT_EQ(magtool::RunThumbnail({"--size", "8", path, dir.path() + "/thumb.png"}, out, err), 0) << err.str();
  EXPECT_EQ(PngPixels(tool_test::ReadBytes(dir.path() + "/thumb.png")), kFakePixels);
}

// Copies the pixels out during the callback, so they must already be filled in when the loader
// calls it. Rows advance by the rowstride because they may be padded: three RGB pixels take 9
// bytes, but the next row can start later. The step of 3 holds only for a pixbuf without alpha.
void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer seen) {
  auto* pixels = static_cast<std::vector<codec::Rgb>*>(seen);
  const guchar* row = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y, row += gdk_pixbuf_get_rowstride(pixbuf)) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) pixels->push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
}

TEST_F(FormatTable, TheGdkPixbufLoaderNamesAndReadsIt) {
  GdkPixbufFormat info{};
  fill_info(&info);
  bool signature = false, mime = false, extension = false;
  // The pattern list ends at a null prefix, and the two lists below end at a null pointer. One
  // match anywhere is enough, since other formats are listed too. The std::string makes this a
  // comparison of text, not of pointers.
  for (GdkPixbufModulePattern* p = info.signature; p->prefix != nullptr; ++p) signature |= p->prefix == std::string("FAKE");
  for (gchar** m = info.mime_types; *m != nullptr; ++m) mime |= *m == std::string("image/x-fake");
  for (gchar** e = info.extensions; *e != nullptr; ++e) extension |= *e == std::string("fak");
  EXPECT_TRUE(signature && mime && extension);
  GdkPixbufModule module{};
  fill_vtable(&module);
  std::vector<codec::Rgb> pixels;
  GError* error = nullptr;
  // The address of pixels is the user data that reaches Prepared as its last argument. The context
  // returned here must go through load_increment and then stop_load, and the pixels are compared
  // only after that.
  gpointer context = module.begin_load(nullptr, Prepared, nullptr, &pixels, &error);
  ASSERT_TRUE(module.load_increment(context, kFakeFile.data(), static_cast<guint>(kFakeFile.size()), &error));
  EXPECT_TRUE(module.stop_load(context, &error)) << (error ? error->message : "");
  EXPECT_EQ(pixels, kFakePixels);
}

TEST_F(FormatTable, TheQtHandlerReadsIt) {
  QByteArray bytes(reinterpret_cast<const char*>(kFakeFile.data()), static_cast<int>(kFakeFile.size()));
  // The buffer works on the byte array itself, so the array has to outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The handler below gets this same buffer with no rewind in between, so probing it must not use
  // up the bytes.
  EXPECT_TRUE(MagHandler::CanRead(&buffer));
  EXPECT_TRUE(MagHandler::Handles("fak"));
  MagHandler handler;
  handler.setDevice(&buffer);
  ASSERT_TRUE(handler.canRead());
  EXPECT_EQ(handler.format(), "fak");
  QImage image;
  ASSERT_TRUE(handler.read(&image));
  std::vector<codec::Rgb> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // pixel() gives an RGB value whatever format the image is stored in, so the comparison does
      // not depend on the handler's choice.
      const QRgb rgb = image.pixel(x, y);
      pixels.push_back({static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                        static_cast<uint8_t>(qBlue(rgb))});
    }
  }
  EXPECT_EQ(pixels, kFakePixels);
  EXPECT_EQ(image.text("Comment").toStdString(), "fake comment");
}

TEST_F(FormatTable, TheDesktopFilesNameIt) {
  const std::string mime = desktop_files::MimeInfoXml();
  // Each string comes from one part of the row: the MIME type, the description, the signature
  // matched at offset 0, and the extension turned into a glob.
  for (const char* want : {"<mime-type type=\"image/x-fake\">", "<comment>Fake picture</comment>",
                           "<match type=\"string\" value=\"FAKE\" offset=\"0\"/>", "<glob pattern=\"*.fak\"/>"}) {
    EXPECT_NE(mime.find(want), std::string::npos) << want << "\n" << mime;
  }
  // The order counts: the added type must follow the existing ones, with a semicolon after the
  // last.
  EXPECT_NE(desktop_files::ThumbnailerEntry().find("MimeType=image/x-mag;image/x-mki;image/x-pi;image/x-fake;"), std::string::npos)
      << desktop_files::ThumbnailerEntry();
  EXPECT_NE(desktop_files::QtPluginJson().find("\"fak\""), std::string::npos) << desktop_files::QtPluginJson();
}

}  // namespace
