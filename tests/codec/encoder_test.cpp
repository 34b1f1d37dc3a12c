// The encoder: files that decode to the picture, in the viewer's core
// whatever its line ring held before, and smaller than a first-match encoder.
#include <gtest/gtest.h>

#include <filesystem>

#include "decode.h"
#include "encoder.h"
#include "mag_decoder.h"
#include "mag_fixture.h"
#include "codec_fixtures.h"
#include "tool_run.h"

namespace codec {
namespace {

TEST(EncoderTest, RoundTripsThroughTheDecoder) {
  for (const codec_test::NamedPicture& trip : codec_test::EncoderPictures()) {
    const std::vector<uint8_t> bytes = EncodeMag(codec_test::InputOf(trip.picture));
    const MagFile file = codec_test::Parse(bytes);
    DecodedPicture decoded;
    std::string error;
    ASSERT_TRUE(DecodeMag(file, false, &decoded, &error)) << trip.name << ": " << error;
    EXPECT_EQ(decoded.pixels, trip.picture.pixels) << trip.name;
    EXPECT_EQ(decoded.lines200, (trip.picture.screenMode & 1) != 0) << trip.name;
    EXPECT_EQ(file.header.x0, trip.picture.x0);
    EXPECT_EQ(file.header.y1, trip.picture.y0 + trip.picture.height - 1);
  }
}

// The viewer's ring keeps what earlier pictures left; a copy reaching above
// or left of this picture would show it. Filling the ring with junk first
// must change nothing.
TEST(EncoderTest, NeverCopiesFromOutsideThePicture) {
  struct ColumnSink {
    std::vector<uint8_t> planes;
    void Column(uint16_t, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) { planes.insert(planes.end(), {p0, p1, p2, p3}); }
  };
  for (const codec_test::NamedPicture& trip : codec_test::EncoderPictures()) {
    const MagFile file = codec_test::Parse(EncodeMag(codec_test::InputOf(trip.picture)));
    const uint8_t* body = file.bytes.data() + file.BodyPosition();
    const size_t size = file.bytes.size() - file.BodyPosition();
    ColumnSink clean, dirty;
    LineRing ring{};
    FlagLine flagLine{};
    ASSERT_TRUE(DecodeMagBody(file.header, body, size, ring, flagLine, clean));
    LineRing junk;
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint16_t>(i * 40503u);
    FlagLine junkFlags;
    junkFlags.fill(0x5A);
    ASSERT_TRUE(DecodeMagBody(file.header, body, size, junk, junkFlags, dirty));
    EXPECT_EQ(clean.planes, dirty.planes) << trip.name;
  }
}

TEST(EncoderTest, MakesNoFileLargerThanAFirstMatchEncoder) {
  for (const codec_test::NamedPicture& trip : codec_test::EncoderPictures()) {
    // Ours may hold one byte more: the flag B byte kept when no flag changes.
    const size_t ours = EncodeMag(codec_test::InputOf(trip.picture)).size();
    const size_t plain = mag_fixture::EncodeMag(trip.picture).size();
    EXPECT_LE(ours, plain + 1) << trip.name;
  }
  // Where the first matching distance changes from line to line but a
  // later one holds all the way down, keeping that one saves the flag B
  // byte of every change.
  const mag_fixture::Picture alternating = codec_test::AlternatingLines(640, 400);
  const size_t ours = EncodeMag(codec_test::InputOf(alternating)).size();
  const size_t plain = mag_fixture::EncodeMag(alternating).size();
  EXPECT_LT(ours * 2, plain) << "have " << ours << " bytes against " << plain;
}

TEST(EncoderTest, LeavesFlagBEmptyWhenNoFlagChanges) {
  // Noise in every unit: every flag stays 0, so no flag B byte is needed and
  // the area has length 0, which the viewer reads as an empty area.
  mag_fixture::Picture noise = mag_fixture::Noise(8, 1, 11);
  EncodedSizes sizes;
  const MagFile file = codec_test::Parse(EncodeMag(codec_test::InputOf(noise), &sizes));
  EXPECT_EQ(sizes.flagB, 0u);
  EXPECT_EQ(FlagBLength(file.header), 0u);
  EXPECT_EQ(sizes.pixels, 4u);
}

TEST(EncoderTest, ReencodesTheCorpusToTheSamePixels) {
  const std::string corpus = tool_test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  for (const char* name : {"test2.mag", "test.mag", "ryza01.mag"}) {
    MagFile original;
    std::string error;
    ASSERT_TRUE(LoadMagFile(corpus + "/" + name, &original, &error)) << name << ": " << error;
    DecodedPicture decoded;
    ASSERT_TRUE(DecodeMag(original, false, &decoded, &error)) << name << ": " << error;
    EncodeInput input;
    input.width = decoded.width;
    input.height = decoded.height;
    input.pixels = decoded.pixels;
    std::copy(original.palette.begin(), original.palette.end(), input.palette.begin());
    input.lines200 = original.Lines200();
    input.text = original.comment;
    const std::vector<uint8_t> again = EncodeMag(input);
    DecodedPicture redecoded;
    ASSERT_TRUE(DecodeMag(codec_test::Parse(again), false, &redecoded, &error)) << name << ": " << error;
    EXPECT_EQ(redecoded.pixels, decoded.pixels) << name;
    EXPECT_LT(again.size(), original.bytes.size()) << name;
  }
}

}  // namespace
}  // namespace codec
