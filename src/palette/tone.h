// Tone and fades: the current palette scaled onto the analog palette
// registers. None of them changes the current palette.
#pragma once

#include <cstdint>

void SetTone(int16_t tone);
void FadeIn();
void FadeOut();
