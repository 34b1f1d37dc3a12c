#include "beeper.h"

#include <cstdint>
#include <vector>

namespace host::window {
namespace {

// The PC-98 rings its console bell on the beeper at about 2 kHz; a tenth
// of a second of it reads as a bell.
constexpr int kSampleRate = 48000;
constexpr int kToneHz = 2000;
constexpr int kToneMs = 100;
// A fifth of full scale: a bell, not an alarm.
constexpr int16_t kLevel = 6500;

std::vector<int16_t> SquareTone() {
  const int samples = kSampleRate * kToneMs / 1000;
  const int halfPeriod = kSampleRate / kToneHz / 2;
  std::vector<int16_t> tone(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) tone[static_cast<size_t>(i)] = (i / halfPeriod) % 2 == 0 ? kLevel : -kLevel;
  return tone;
}

}  // namespace

Beeper::~Beeper() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool Beeper::Open() {
  if (device_ != 0) return true;
  if (failed_) return false;
  failed_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  failed_ = false;
  return true;
}

void Beeper::Sound() {
  if (!Open()) return;
  static const std::vector<int16_t> tone = SquareTone();
  SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
}

}  // namespace host::window
