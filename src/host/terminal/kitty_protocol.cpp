#include "kitty_protocol.h"

#include <libdeflate.h>

#include <algorithm>
#include <vector>

namespace host::terminal {
namespace {

// Frames a second sent at most: a fade then shows fewer steps, at the
// right times.
constexpr double kFrameGapMs = 1000.0 / 15;
// Deletes every image the viewer placed.
constexpr std::string_view kDeleteImages = "\x1b_Ga=d,d=A,q=2\x1b\\";

void AppendBase64(std::string& out, const uint8_t* bytes, size_t length) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < length; i += 3) {
    const uint32_t a = bytes[i], b = i + 1 < length ? bytes[i + 1] : 0, c = i + 2 < length ? bytes[i + 2] : 0;
    const uint32_t triple = (a << 16) | (b << 8) | c;
    out += kDigits[(triple >> 18) & 63];
    out += kDigits[(triple >> 12) & 63];
    out += i + 1 < length ? kDigits[(triple >> 6) & 63] : '=';
    out += i + 2 < length ? kDigits[triple & 63] : '=';
  }
}

// The compressor of kitty images, made once.
libdeflate_compressor* KittyCompressor() {
  // Level 1 packs a picture's runs nearly as well as the higher levels, at a
  // fraction of the time a full frame may take.
  static const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
      libdeflate_alloc_compressor(1), libdeflate_free_compressor);
  return compressor.get();
}

class KittyProtocol final : public PictureProtocol {
 public:
  std::string_view Name() const override { return "kitty"; }
  CapabilitySet Needs() const override { return Capability::kKittyGraphics | Capability::kCellSize; }
  bool DrawnBy(const TerminalReplies& replies) const override { return replies.kittyGraphics; }
  CapabilitySet AskedAgainOnResize() const override { return static_cast<CapabilitySet>(Capability::kCellSize); }
  PictureLayout Fit(const TerminalSize& size, const TerminalReplies&) const override {
    return FitPicture(size.columns, size.rows, size.cellWidth, size.cellHeight);
  }
  double FrameGapMs() const override { return kFrameGapMs; }
  std::string_view DeletePictures() const override { return kDeleteImages; }

  std::string Changes(const PictureLayout& layout, PictureUpdate& update) override {
    if (update.textAsCharacters) DrawTextLayer(update.text, layout, {}, update.grid);
    // The picture goes at its own size, which the terminal draws dot for
    // dot: one it scaled itself would shimmer and have seams between bands.
    std::vector<uint32_t> pixels = PictureAtLayoutSize(layout, update.frame);
    std::string out = ChangedBands(layout, pixels) + GridUpdate(update.grid, update.shown, update.ambiguousWide);
    shown_ = std::move(pixels);
    return out;
  }
  void Forget() override { shown_.clear(); }

 private:
  static std::vector<uint32_t> PictureAtLayoutSize(const PictureLayout& layout, const Frame& frame) {
    if (layout.width == kScreenWidth && layout.height == kScreenHeight) {
      return std::vector<uint32_t>(frame.pixels.begin(), frame.pixels.end());
    }
    return Resample(frame.pixels.data(), layout.width, layout.height, true);
  }

  // The bands whose pixels changed since the last picture sent.
  std::string ChangedBands(const PictureLayout& layout, const std::vector<uint32_t>& pixels) const {
    const bool drawn = shown_.size() == pixels.size();
    std::string out;
    for (int band = 0; band < layout.rows; ++band) {
      const KittyBandRows rows = KittyBandRowsOf(layout, band);
      const auto first = pixels.begin() + static_cast<ptrdiff_t>(rows.first) * layout.width;
      const auto end = first + static_cast<ptrdiff_t>(rows.count) * layout.width;
      if (drawn && std::equal(first, end, shown_.begin() + (first - pixels.begin()))) continue;
      out += KittyBand(pixels.data(), layout, band);
    }
    return out;
  }

  std::vector<uint32_t> shown_;  // the picture the images show
};

}  // namespace

std::unique_ptr<PictureProtocol> MakeKittyProtocol() { return std::make_unique<KittyProtocol>(); }

KittyBandRows KittyBandRowsOf(const PictureLayout& layout, int band) {
  const int first = std::min(layout.height, band * layout.cellHeight);
  return {first, std::min(layout.height, first + layout.cellHeight) - first};
}

std::string KittyBand(const uint32_t* pixels, const PictureLayout& layout, int band) {
  const KittyBandRows rows = KittyBandRowsOf(layout, band);
  if (rows.count <= 0) return {};
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(layout.width) * rows.count * 3);
  const uint32_t* pixel = pixels + static_cast<size_t>(rows.first) * layout.width;
  for (size_t i = 0, n = static_cast<size_t>(layout.width) * rows.count; i < n; ++i) {
    rgb.push_back(static_cast<uint8_t>(pixel[i] >> 16));
    rgb.push_back(static_cast<uint8_t>(pixel[i] >> 8));
    rgb.push_back(static_cast<uint8_t>(pixel[i]));
  }
  std::vector<uint8_t> packed(libdeflate_zlib_compress_bound(KittyCompressor(), rgb.size()));
  packed.resize(libdeflate_zlib_compress(KittyCompressor(), rgb.data(), rgb.size(), packed.data(), packed.size()));
  std::string payload;
  AppendBase64(payload, packed.data(), packed.size());

  std::string out;
  AppendCursorMove(out, layout.left, layout.top + band);
  // The protocol takes the data in chunks of at most 4096 bytes of base64.
  // With no cells given, the terminal draws the image dot for dot.
  constexpr size_t kChunk = 4096;
  for (size_t offset = 0; offset < payload.size() || offset == 0; offset += kChunk) {
    const bool last = offset + kChunk >= payload.size();
    out += "\x1b_G";
    if (offset == 0) {
      out += "a=T,f=24,o=z,i=" + std::to_string(band + 1) + ",p=1,q=2,C=1,z=-1,s=" + std::to_string(layout.width) +
             ",v=" + std::to_string(rows.count) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, offset, kChunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace host::terminal
