// The picture a person sees: the graphics planes through the analog palette
// (or black while the layer is off), the text layer over it with its
// attributes, blink phase and cursor, and the function-key line.
#pragma once

#include <array>
#include <cstdint>

#include "host_settings.h"
#include "machine.h"

namespace host {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;

// 640 x 400 pixels, 0x00RRGGBB each, row by row.
struct Frame {
  std::array<uint32_t, kScreenWidth * kScreenHeight> pixels{};
};

// Composites the machine's state at emulated time nowMs (which sets the blink
// and cursor phase) into frame.
void Composite(const platform::Machine& machine, double nowMs, ScanlineChoice scanlines, Frame& frame);
// The graphics layer alone, for a front-end that draws the text layer itself.
void CompositeGraphics(const platform::Machine& machine, ScanlineChoice scanlines, Frame& frame);

// A digital colour number, bits G R B (bit 2 green, 1 red, 0 blue), at full
// level: the text layer's colours, and the planes' in digital mode.
uint32_t DigitalRgb(int colour);

}  // namespace host
