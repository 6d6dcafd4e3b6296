#include "SoundDevices.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Dbt.h"
#include "Rpc.h"
#include "UserDevices.h"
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

// A monitor source of an output, or the capture device $ORVANE_SOUND_MONITOR names (read at each
// listing): a machine whose output can be recorded, which SDL's dummy and disk drivers are not.
bool IsMonitorName(const std::string& name) {
  const char* taken = getenv("ORVANE_SOUND_MONITOR");
  return name.rfind("Monitor of ", 0) == 0 || (taken && *taken && name == taken);
}

}  // namespace

bool SoundAcquireAudio() {
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void SoundReleaseAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::vector<SoundCaptureDevice> SoundListCaptureDevices() {
  std::vector<SoundCaptureDevice> list;
  if (SoundCaptureSwitchedOff() || !SoundAcquireAudio()) return list;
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

bool SoundCaptureSwitchedOff() {
  const char* value = getenv("ORVANE_SOUND_CAPTURE");
  return value && strcmp(value, "none") == 0;
}

std::u16string SoundInterfaceName(const SoundCaptureDevice& device) {
  std::u16string name = u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{";
  RPC_WSTR text = nullptr;
  if (UuidToStringW(const_cast<GUID*>(&device.guid), &text) == RPC_S_OK) {
    name += reinterpret_cast<const char16_t*>(text);
    RpcStringFreeW(&text);
  }
  return name + u"}#{2eef81be-33fa-4800-9670-1cd474972c3f}";
}

namespace {

// SDL's capture devices watched for the windows registered for device interfaces: SDL's own
// hot-plug events (on its threads) wake a worker that lists the devices again and tells what
// changed, so no window and no SDL lock is ever waited for on SDL's side.
class CCaptureWatch {
 public:
  // A program that ends with a window still registered.
  ~CCaptureWatch() {
    if (m_running) EndWorker();
  }
  void Start() {
    std::lock_guard<std::mutex> lock(m_startLock);
    if (m_running) return;
    m_audio = SoundAcquireAudio();
    m_events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    m_known = SoundListCaptureDevices();
    m_stop = false;
    m_pending = false;
    m_running = true;
    m_worker = std::thread([this] { Run(); });
    if (m_events) SDL_AddEventWatch(&CCaptureWatch::OnEvent, this);
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(m_startLock);
    if (!m_running) return;
    EndWorker();
    if (m_events) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (m_audio) SoundReleaseAudio();
    m_running = m_events = m_audio = false;
  }

 private:
  // Stops the hot-plug watch and the worker it wakes.
  void EndWorker() {
    if (m_events) SDL_DelEventWatch(&CCaptureWatch::OnEvent, this);
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
  }
  static int SDLCALL OnEvent(void* user, SDL_Event* event) {
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture) {
      auto* self = static_cast<CCaptureWatch*>(user);
      {
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_pending = true;
        if (event->type == SDL_AUDIODEVICEREMOVED) self->m_removedIds.push_back(event->adevice.which);
      }
      self->m_wake.notify_all();
    }
    return 1;
  }
  static bool Holds(const std::vector<SoundCaptureDevice>& list, const GUID& guid) {
    for (const SoundCaptureDevice& d : list)
      if (d.guid == guid) return true;
    return false;
  }
  void Run() {
    for (;;) {
      std::vector<unsigned> removedIds;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [this] { return m_stop || m_pending; });
        if (m_stop) return;
        m_pending = false;
        removedIds.swap(m_removedIds);
      }
      std::vector<SoundCaptureDevice> now = SoundListCaptureDevices();
      for (const SoundCaptureDevice& d : now)
        if (!Holds(m_known, d.guid))
          UserBroadcastDeviceInterface(DBT_DEVICEARRIVAL, USER_DEVINTERFACE_AUDIO_CAPTURE, SoundInterfaceName(d).c_str());
      for (const SoundCaptureDevice& d : m_known)
        if (!Holds(now, d.guid))
          UserBroadcastDeviceInterface(DBT_DEVICEREMOVECOMPLETE, USER_DEVINTERFACE_AUDIO_CAPTURE,
                                       SoundInterfaceName(d).c_str());
      SoundWaveInDevicesChanged(now, removedIds);
      m_known = std::move(now);
    }
  }

  std::mutex m_startLock;  // Start and Stop
  std::mutex m_lock;       // what the event hands the worker
  std::condition_variable m_wake;
  std::thread m_worker;
  std::vector<SoundCaptureDevice> m_known;  // the worker's
  std::vector<unsigned> m_removedIds;
  bool m_pending = false, m_stop = false;
  bool m_running = false, m_audio = false, m_events = false;
};

CCaptureWatch& CaptureWatch() {
  static CCaptureWatch watch;
  return watch;
}

void WatchCaptureDevices(BOOL watching) {
  if (watching) CaptureWatch().Start();
  else CaptureWatch().Stop();
}

// The window system tells this library when windows want device-interface broadcasts.
[[maybe_unused]] const bool g_captureWatchAdded = (UserAddDeviceWatch(&WatchCaptureDevices), true);

}  // namespace
