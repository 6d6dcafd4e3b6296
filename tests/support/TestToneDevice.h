// A microphone for tests: SDL's disk audio driver replays a sine tone this object writes (raw
// 16-bit little-endian PCM at the rate and channel count the consumer opens the device with) as
// the one capture device "System audio capture device". The driver's own pacing is shortened so
// the tone arrives well ahead of any clock; what a test checks never depends on that pacing. The
// device can be made an output's monitor instead (the system audio).
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CTestToneDevice {
 public:
  CTestToneDevice(const std::string& folder, double frequency, int rate = 48000, int channels = 2,
                  double seconds = 6.0, int amplitude = 16000)
      : m_in(folder + "/tone-in.raw"), m_out(folder + "/disk-out.raw") {
    std::vector<int16_t> samples;
    size_t frames = static_cast<size_t>(seconds * rate);
    samples.reserve(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
      auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
      for (int c = 0; c < channels; ++c) samples.push_back(v);
    }
    if (FILE* f = std::fopen(m_in.c_str(), "wb")) {
      std::fwrite(samples.data(), sizeof(int16_t), samples.size(), f);
      std::fclose(f);
    }
    Save("SDL_AUDIODRIVER", "disk");
    Save("SDL_DISKAUDIOFILEIN", m_in.c_str());
    Save("SDL_DISKAUDIOFILE", m_out.c_str());
    Save("SDL_DISKAUDIODELAY", "2");
  }
  ~CTestToneDevice() {
    for (auto& [name, value, had] : m_saved) {
      if (had) setenv(name.c_str(), value.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  CTestToneDevice(const CTestToneDevice&) = delete;
  CTestToneDevice& operator=(const CTestToneDevice&) = delete;

  static constexpr const char* kDeviceName = "System audio capture device";

  // The device is an output's monitor from now on (system audio, no microphone), or a microphone
  // again: what the sound stand-in lists at its next look.
  void AsSystemAudio(bool monitor = true) {
    if (!m_monitorSaved) Save("ORVANE_SOUND_MONITOR", "");
    m_monitorSaved = true;
    setenv("ORVANE_SOUND_MONITOR", monitor ? kDeviceName : "", 1);
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  void Save(const char* name, const char* value) {
    const char* old = getenv(name);
    m_saved.push_back({name, old ? old : "", old != nullptr});
    setenv(name, value, 1);
  }
  std::string m_in, m_out;
  std::vector<Saved> m_saved;
  bool m_monitorSaved = false;
};

// Zero crossings of one channel of interleaved 16-bit samples, as a frequency in Hz.
inline double TestToneFrequency(const int16_t* samples, size_t frames, int channels, int rate) {
  size_t crossings = 0;
  for (size_t i = 1; i < frames; ++i) {
    int a = samples[(i - 1) * channels], b = samples[i * channels];
    crossings += (a < 0 && b >= 0) || (a >= 0 && b < 0);
  }
  return frames ? crossings * rate / (2.0 * frames) : 0;
}
