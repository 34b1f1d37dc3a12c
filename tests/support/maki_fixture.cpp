/*
 * Turns a picture into MAKI01 bytes in two stages: EncodeParts packs and filters the rows and
 * sorts the result into flag A, flag B and pixel data, then Serialise writes the areas in file
 * order. Serialise takes the size fields as it finds them, so after changing an area by hand call
 * SetSizes, unless a mismatch is wanted.
 */
#include "maki_fixture.h"

namespace maki_fixture {

namespace {

void PutBigEndian16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// The picture's pixel bytes, two pixels a byte with the left one high,
// rowBytes a row; 0 right of the picture.
std::vector<uint8_t> PackRows(const mag_fixture::Picture& picture, size_t rowBytes) {
  std::vector<uint8_t> rows(rowBytes * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t colour = picture.pixels[static_cast<size_t>(y) * picture.width + x] & 15;
      rows[y * rowBytes + x / 2] |= x % 2 == 0 ? colour << 4 : colour;
    }
  }
  return rows;
}

}  // namespace

MakiParts EncodeParts(const mag_fixture::Picture& picture, Kind kind) {
  MakiParts parts;
  parts.signature = kind == Kind::kA ? "MAKI01A " : "MAKI01B ";
  parts.flags = picture.screenMode & 1;
  parts.x0 = picture.x0;
  parts.y0 = picture.y0;
  parts.x1 = static_cast<uint16_t>(picture.x0 + picture.width);
  parts.y1 = static_cast<uint16_t>(picture.y0 + picture.height);
  parts.palette = picture.palette;

  const int blocksAcross = (picture.width + 7) / 8, blockRows = (picture.height + 3) / 4;
  const size_t rowBytes = 4 * static_cast<size_t>(blocksAcross);
  const std::vector<uint8_t> rows = PackRows(picture, rowBytes);
  // The filter: each byte XORed with the original byte distance rows up.
  const size_t distance = (kind == Kind::kA ? 2 : 4) * rowBytes;
  std::vector<uint8_t> filtered = rows;
  // XORs with the unfiltered rows, which a decoder working downwards has already restored. The
  // first 2 or 4 rows have nothing above them and stay as they are.
  for (size_t i = distance; i < rows.size(); ++i) filtered[i] = rows[i] ^ rows[i - distance];

  auto byteAt = [&](int row, int index) -> uint8_t {
    // Rows below the picture read as 0, so a partly filled last band sets no mask bits for bytes
    // that the pixel data does not hold.
    return row < picture.height ? filtered[row * rowBytes + index] : 0;
  };
  // One bit a block, rounded up to whole bytes: 640 x 400 has 80 x 100 blocks, so 1000 bytes.
  parts.flagA.assign((static_cast<size_t>(blocksAcross) * blockRows + 7) / 8, 0);
  for (int band = 0; band < blockRows; ++band) {
    for (int block = 0; block < blocksAcross; ++block) {
      uint8_t masks[4] = {};
      for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
          // The leftmost byte has the highest bit of the four: 00 12 00 34 gives 0101b.
          if (byteAt(4 * band + k, 4 * block + i) != 0) masks[k] |= 8 >> i;
        }
      }
      if ((masks[0] | masks[1] | masks[2] | masks[3]) == 0) continue;
      const size_t bit = static_cast<size_t>(band) * blocksAcross + block;
      parts.flagA[bit / 8] |= 0x80 >> (bit % 8);
      parts.flagB.push_back(static_cast<uint8_t>(masks[0] << 4 | masks[1]));
      parts.flagB.push_back(static_cast<uint8_t>(masks[2] << 4 | masks[3]));
    }
  }
  // Pixel bytes go row by row across the full width, while flag B goes block by block, so a
  // decoder needs the masks of a whole band before it can place the band's first row.
  for (uint8_t byte : filtered) {
    if (byte != 0) parts.pixels.push_back(byte);
  }
  SetSizes(parts);
  return parts;
}

void SetSizes(MakiParts& parts) {
  parts.flagBSize = static_cast<uint16_t>(parts.flagB.size());
  // An odd byte goes to the second half: 7 bytes split into 3 and 4.
  parts.pixelASize = static_cast<uint16_t>(parts.pixels.size() / 2);
  parts.pixelBSize = static_cast<uint16_t>(parts.pixels.size() - parts.pixels.size() / 2);
}

std::vector<uint8_t> Serialise(const MakiParts& parts) {
  std::vector<uint8_t> out(parts.signature.begin(), parts.signature.end());
  std::string saver = parts.saver;
  saver.resize(24, ' ');
  out.insert(out.end(), saver.begin(), saver.end());
  for (uint16_t value : {parts.flagBSize, parts.pixelASize, parts.pixelBSize, parts.flags, parts.x0, parts.y0,
                         parts.x1, parts.y1}) {
    PutBigEndian16(out, value);
  }
  out.insert(out.end(), parts.palette.begin(), parts.palette.end());
  std::vector<uint8_t> flagA = parts.flagA;
  flagA.resize(parts.flagABytes, 0);
  out.insert(out.end(), flagA.begin(), flagA.end());
  out.insert(out.end(), parts.flagB.begin(), parts.flagB.end());
  out.insert(out.end(), parts.pixels.begin(), parts.pixels.end());
  return out;
}

std::vector<uint8_t> EncodeMaki(const mag_fixture::Picture& picture, Kind kind) {
  return Serialise(EncodeParts(picture, kind));
}

}  // namespace maki_fixture
