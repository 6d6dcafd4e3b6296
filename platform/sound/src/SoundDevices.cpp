#include "SoundDevices.h"

#include <SDL.h>

#include <cstring>

#include "Utf.h"

namespace {

// FNV-1a over the name and its occurrence, spread into a version-8 (custom) UUID, so a device
// keeps its GUID while it stays attached and two devices of one name differ.
GUID GuidForName(const std::string& name, int occurrence) {
  auto fnv = [&](uint64_t seed) {
    uint64_t h = seed;
    auto mix = [&](unsigned char c) {
      h ^= c;
      h *= 0x100000001b3ull;
    };
    for (unsigned char c : name) mix(c);
    mix(0);
    for (int i = 0; i < 4; ++i) mix(static_cast<unsigned char>(occurrence >> (8 * i)));
    return h;
  };
  uint64_t a = fnv(0xcbf29ce484222325ull), b = fnv(0x84222325cbf29ce4ull);
  GUID g{};
  g.Data1 = static_cast<uint32_t>(a >> 32);
  g.Data2 = static_cast<uint16_t>(a >> 16);
  g.Data3 = static_cast<uint16_t>((a & 0x0fff) | 0x8000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3f) | 0x80);
  return g;
}

bool IsMonitorName(const std::string& name) { return name.rfind("Monitor of ", 0) == 0; }

}  // namespace

bool SoundAcquireAudio() {
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SoundReleaseAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::vector<SoundCaptureDevice> SoundListCaptureDevices() {
  std::vector<SoundCaptureDevice> list;
  if (!SoundAcquireAudio()) return list;
  int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 1);
    if (!name) continue;
    SoundCaptureDevice d;
    d.sdlName = name;
    d.name = Utf8ToUtf16(name);
    int occurrence = 0;
    for (const auto& earlier : list) occurrence += earlier.sdlName == d.sdlName;
    d.guid = GuidForName(d.sdlName, occurrence);
    d.monitor = IsMonitorName(d.sdlName);
    list.push_back(std::move(d));
  }
  SoundReleaseAudio();
  return list;
}

std::vector<SoundCaptureDevice> SoundListMicrophones() {
  std::vector<SoundCaptureDevice> list;
  for (auto& d : SoundListCaptureDevices())
    if (!d.monitor) list.push_back(std::move(d));
  return list;
}

bool SoundFindMonitor(SoundCaptureDevice* device) {
  for (auto& d : SoundListCaptureDevices()) {
    if (d.monitor) {
      if (device) *device = std::move(d);
      return true;
    }
  }
  return false;
}
