#include "tone.h"

#include "pc98_services.h"
#include "picture_state.h"
#include "resident_palette.h"

namespace {

// A fade step every 150 ms, its registers written just after a retrace.
constexpr unsigned kFadeStepMs = 150;
constexpr int kFadeSteps = 7;

const uint8_t* CurrentPalette() { return currentPicture.palette.bytes; }

// Step k of a fade: each byte's eighth times k, divided first so that step
// 7 stays below the full palette.
Palette FadeStep(int k) {
  Palette work{};
  for (int i = 0; i < 48; ++i) work.bytes[i] = static_cast<uint8_t>(CurrentPalette()[i] / 8 * k);
  return work;
}

void ShowFadeStep(int k) {
  Delay(kFadeStepMs);
  WaitVerticalRetrace();
  WriteAnalogPalette(FadeStep(k).bytes);
}

}  // namespace

// Always scales the current palette, never the registers, so tones do not
// accumulate.
void SetTone(int16_t tone) {
  Palette work{};
  for (int i = 0; i < 48; ++i) work.bytes[i] = static_cast<uint8_t>(CurrentPalette()[i] * tone / 100);
  WriteAnalogPalette(work.bytes);
  if (!residentPalette.IsNull()) {
    PokeByte({residentPalette.segment, static_cast<uint16_t>(residentPalette.offset + ResidentPalette::kToneOffset)},
             static_cast<uint8_t>(tone));
  }
}

void FadeIn() {
  const Palette black{};
  WriteAnalogPalette(black.bytes);
  GraphicsDisplayStart();
  for (int k = 1; k <= kFadeSteps; ++k) ShowFadeStep(k);
  WriteAnalogPalette(CurrentPalette());
}

void FadeOut() {
  WriteAnalogPalette(CurrentPalette());
  GraphicsDisplayStart();
  for (int k = kFadeSteps; k >= 0; --k) ShowFadeStep(k);
}
