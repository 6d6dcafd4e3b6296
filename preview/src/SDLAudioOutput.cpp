/*
 * Plays sound through SDL's callback-driven audio on its legacy default device. Open takes a
 * reference on SDL's audio subsystem and Close gives it back, so the two must pair; m_opened lets
 * a second Open and the destructor close what is still open. SDL opens the device paused, so the
 * callback is not run until SetPaused(0).
 */
#include "SDLAudioOutput.h"

#include <SDL.h>

#include <cstdlib>

namespace {

constexpr SDL_AudioDeviceID kLegacyAudioDevice = 1;

}  // namespace

bool AudioOutputInitSubsystem() {
  const char* named = std::getenv("SDL_AUDIODRIVER");
  const char* headless = std::getenv("ORVANE_HEADLESS");
  // An empty variable counts as unset, and a headless value that starts with 0 counts as off,
  // since just its first character is tested.
  bool wantDummy = (!named || !*named) && headless && *headless && *headless != '0';
  if (!wantDummy && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    // A driver without an output device (a machine without sound hardware) plays nothing, so the
    // play clock would never move: the dummy driver takes its place unless a driver was named.
    if ((named && *named) || SDL_GetNumAudioDevices(0) > 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (named && *named) return false;
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

CSDLAudioOutput::~CSDLAudioOutput() {
  if (m_opened) Close();
}

bool CSDLAudioOutput::Open(const CSDLAudioParams& p) {
  m_params = p;
  if (m_opened) Close();
  if (!AudioOutputInitSubsystem()) return false;
  SDL_AudioSpec desired;
  SDL_zero(desired);
  desired.freq = p.frequency;
  desired.format = AUDIO_S16LSB;
  desired.channels = static_cast<Uint8>(p.channels);
  desired.silence = 0;
  desired.samples = 1024;
  desired.callback = p.callback;
  desired.userdata = p.user;
  if (SDL_OpenAudio(&desired, nullptr) < 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  m_opened = 1;
  return true;
}

void CSDLAudioOutput::Close() {
  SDL_CloseAudioDevice(kLegacyAudioDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_opened = 0;
}

void CSDLAudioOutput::SetPaused(int pause) { SDL_PauseAudioDevice(kLegacyAudioDevice, pause); }

int CSDLAudioOutput::BytesPerSecond() const {
  if (!m_opened) return 0;
  // Two bytes per 16-bit sample: 2 channels at 44100 Hz give 176400.
  return m_params.channels * m_params.frequency * 2;
}
