// CSDLAudioOutput: the preview's SDL audio device (the one SDL_OpenAudio opens, device id 1).
// Signed 16-bit little-endian PCM in buffers of 1,024 sample frames; SDL pulls the samples
// through the callback of the open request.
#pragma once

#include <cstdint>

struct CSDLAudioParams {
  int32_t frequency = 44100;
  int32_t channels = 2;
  void (*callback)(void* user, uint8_t* stream, int len) = nullptr;
  void* user = nullptr;
};

// Starts SDL's audio (one SDL_QuitSubSystem(SDL_INIT_AUDIO) ends it) with the device driver, or,
// unless SDL_AUDIODRIVER names a driver, with the dummy driver when the machine has no sound
// device (the driver fails or lists no output) or the program runs headless.
bool AudioOutputInitSubsystem();

class CSDLAudioOutput {
 public:
  CSDLAudioOutput() = default;
  CSDLAudioOutput(const CSDLAudioOutput&) = delete;
  CSDLAudioOutput& operator=(const CSDLAudioOutput&) = delete;
  ~CSDLAudioOutput();

  // Closes first when open. Without a sound device (or headless) SDL's dummy driver is used,
  // which still takes the samples at the device's rate, so the play clock keeps real time.
  bool Open(const CSDLAudioParams& p);
  void Close();
  void SetPaused(int pause);
  bool IsOpen() const { return m_opened != 0; }
  // channels * frequency * 2 while open, else 0.
  int BytesPerSecond() const;
  const CSDLAudioParams& GetParams() const { return m_params; }

 private:
  int32_t m_opened = 0;
  CSDLAudioParams m_params;
};
