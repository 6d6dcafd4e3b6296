// Wave input on SDL capture devices: SDL's audio thread fills the queued buffers in order and
// reports each full one through the callback chosen at open.
#include <SDL.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "SoundDevices.h"
#include "mmsystem.h"

namespace {

// One open input, whose address serves as the HWAVEIN. The queue points at the caller's headers
// without owning them, so each must stay valid from waveInAddBuffer until it is marked done.
struct WaveIn {
  SDL_AudioDeviceID device = 0;
  DWORD callbackType = CALLBACK_NULL;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  std::mutex lock;  // the queue and the started flag; never held while SDL's device lock is taken
  std::deque<WAVEHDR*> queue;
  bool started = false;
  GUID guid{};        // the device it listens to (the first microphone for the mapper)
  bool lost = false;  // the device went: the system has closed it, buffers are refused
  HWAVEIN handle = nullptr;  // what the callbacks are given (the object itself, or a copy's original)
};

// Where both are held, this lock is taken before a WaveIn's own, as SoundWaveInDevicesChanged
// does; the reverse order elsewhere could deadlock.
std::mutex g_handlesLock;
std::set<WaveIn*> g_handles;

// The handle is only compared as an address, so a null or unknown one is turned away without being
// dereferenced.
WaveIn* FromHandle(HWAVEIN hwi) {
  std::lock_guard<std::mutex> hold(g_handlesLock);
  auto* w = reinterpret_cast<WaveIn*>(hwi);
  return g_handles.count(w) ? w : nullptr;
}

// Call it with no lock held: CALLBACK_FUNCTION runs the program's code right here, and that code
// may call waveInAddBuffer, which takes w->lock.
void Notify(WaveIn* w, UINT message, WAVEHDR* header) {
  HWAVEIN handle = w->handle ? w->handle : reinterpret_cast<HWAVEIN>(w);
  switch (w->callbackType) {
    case CALLBACK_WINDOW:
      PostMessageW(reinterpret_cast<HWND>(w->callback), message, reinterpret_cast<WPARAM>(handle),
                   reinterpret_cast<LPARAM>(header));
      break;
    case CALLBACK_THREAD:
      PostThreadMessageW(static_cast<DWORD>(w->callback), message, reinterpret_cast<WPARAM>(handle),
                         reinterpret_cast<LPARAM>(header));
      break;
    case CALLBACK_FUNCTION:
      reinterpret_cast<LPWAVEINPROC>(w->callback)(handle, message, w->instance, reinterpret_cast<DWORD_PTR>(header),
                                                  0);
      break;
    case CALLBACK_EVENT:
      // An event carries neither message nor header, so the owner has to look for WHDR_DONE in its
      // buffers.
      SetEvent(reinterpret_cast<HANDLE>(w->callback));
      break;
    default:
      break;
  }
}

// Callers hold the input's lock. Clearing WHDR_INQUEUE lets the header be queued again or
// unprepared; WHDR_PREPARED is left as it was.
void MarkDone(WAVEHDR* header) {
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

// Spreads one chunk over the queued buffers. With 1000-byte buffers and a 2048-byte chunk, two
// buffers are filled and reported, and the third keeps 48 bytes and stays at the head for the next
// chunk.
void SDLCALL CaptureCallback(void* user, Uint8* stream, int length) {
  auto* w = static_cast<WaveIn*>(user);
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    if (!w->started) return;
    int offset = 0;
    // When the queue runs dry, the rest of the chunk is dropped; nothing is kept for buffers added
    // later.
    while (offset < length && !w->queue.empty()) {
      WAVEHDR* h = w->queue.front();
      DWORD room = h->dwBufferLength - h->dwBytesRecorded;
      DWORD take = std::min<DWORD>(room, static_cast<DWORD>(length - offset));
      SDL_memcpy(h->lpData + h->dwBytesRecorded, stream + offset, take);
      h->dwBytesRecorded += take;
      offset += static_cast<int>(take);
      // A zero-length buffer takes 0 bytes and counts as full at once, so the loop still moves on.
      if (h->dwBytesRecorded == h->dwBufferLength) {
        MarkDone(h);
        w->queue.pop_front();
        done.push_back(h);
      }
    }
  }
  for (WAVEHDR* h : done) Notify(w, MM_WIM_DATA, h);
}

// The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4. The average
// byte rate is not checked.
bool FormatUsable(const WAVEFORMATEX* f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 1000 &&
         f->nSamplesPerSec <= 192000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// Marks the partly filled head buffer done (stop) or every queued buffer (reset).
void Flush(WaveIn* w, bool all) {
  // This comes before w->lock is taken: the callback runs under SDL's device lock and waits for
  // w->lock, so pausing with w->lock held could deadlock.
  SDL_PauseAudioDevice(w->device, 1);  // returns once the capture callback has left
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->started = false;
    // With three buffers queued and 300 bytes in the first, a stop returns just that one and
    // leaves two for the next start, while a reset returns all three, the last two with 0 bytes
    // recorded.
    while (!w->queue.empty() && (all || w->queue.front()->dwBytesRecorded > 0)) {
      MarkDone(w->queue.front());
      done.push_back(w->queue.front());
      w->queue.pop_front();
      if (!all) break;
    }
  }
  for (WAVEHDR* h : done) Notify(w, MM_WIM_DATA, h);
}

}  // namespace

// Device numbers are positions in a fresh listing, so they can shift when a microphone comes or
// goes.
UINT WINAPI waveInGetNumDevs() { return static_cast<UINT>(SoundListMicrophones().size()); }

MMRESULT WINAPI waveInGetDevCapsW(UINT_PTR uDeviceID, LPWAVEINCAPSW pwic, UINT cbwic) {
  if (!pwic || cbwic < sizeof(WAVEINCAPSW)) return MMSYSERR_INVALPARAM;
  auto mics = SoundListMicrophones();
  std::u16string name;
  // The mapper's id is compared both as a UINT_PTR and as a UINT, since a caller may have widened
  // it either way.
  if (uDeviceID == static_cast<UINT_PTR>(WAVE_MAPPER) || uDeviceID == static_cast<UINT>(WAVE_MAPPER)) {
    if (mics.empty()) return MMSYSERR_BADDEVICEID;
    name = u"Microsoft Sound Mapper";
  } else if (uDeviceID < mics.size()) {
    name = mics[uDeviceID].name;
  } else {
    return MMSYSERR_BADDEVICEID;
  }
  *pwic = WAVEINCAPSW{};
  // Longer names are cut; the structure was zeroed, so the last place stays the terminator.
  size_t n = std::min<size_t>(name.size(), MAXPNAMELEN - 1);
  for (size_t i = 0; i < n; ++i) pwic->szPname[i] = name[i];
  // Formats and channels are fixed answers, not asked of the device.
  pwic->dwFormats = 0xFFF;
  pwic->wChannels = 2;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                           DWORD_PTR dwInstance, DWORD fdwOpen) {
  DWORD type = fdwOpen & CALLBACK_TYPEMASK;
  if (type != CALLBACK_NULL && type != CALLBACK_WINDOW && type != CALLBACK_THREAD && type != CALLBACK_FUNCTION &&
      type != CALLBACK_EVENT)
    return MMSYSERR_INVALFLAG;
  if (!pwfx) return MMSYSERR_INVALPARAM;
  auto mics = SoundListMicrophones();
  const char* name = nullptr;  // the mapper: SDL's default device
  GUID guid{};
  if (uDeviceID == WAVE_MAPPER) {
    if (mics.empty()) return MMSYSERR_BADDEVICEID;
    guid = mics.front().guid;
  } else if (uDeviceID < mics.size()) {
    name = mics[uDeviceID].sdlName.c_str();
    guid = mics[uDeviceID].guid;
  } else {
    return MMSYSERR_BADDEVICEID;
  }
  if (!FormatUsable(pwfx)) return WAVERR_BADFORMAT;
  // A query ends here, before phwi is needed or any audio is acquired.
  if (fdwOpen & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!phwi) return MMSYSERR_INVALPARAM;
  // This hold on SDL audio lasts as long as the handle: waveInClose gives it back, or the failure
  // path below.
  if (!SoundAcquireAudio()) return MMSYSERR_NODRIVER;

  auto* w = new WaveIn;
  w->callbackType = type;
  w->callback = dwCallback;
  w->instance = dwInstance;
  w->guid = guid;
  SDL_AudioSpec want{}, have{};
  want.freq = static_cast<int>(pwfx->nSamplesPerSec);
  want.format = pwfx->wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(pwfx->nChannels);
  // At 44100 Hz, 512 sample frames are about 11.6 ms of sound per callback.
  want.samples = 512;
  want.callback = CaptureCallback;
  want.userdata = w;
  std::string keep = name ? name : "";
  // With no changes allowed, SDL converts to the wanted format, so CaptureCallback can copy bytes
  // as they come. The device opens paused and records nothing until waveInStart.
  w->device = SDL_OpenAudioDevice(name ? keep.c_str() : nullptr, 1, &want, &have, 0);
  if (!w->device) {
    delete w;
    SoundReleaseAudio();
    return MMSYSERR_ALLOCATED;
  }
  {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    g_handles.insert(w);
  }
  *phwi = reinterpret_cast<HWAVEIN>(w);
  // Told after the handle is stored and registered, so a function callback can already use it.
  Notify(w, MM_WIM_OPEN, nullptr);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInClose(HWAVEIN hwi) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    // Queued buffers block the close; waveInReset hands them back first.
    if (!w->queue.empty()) return WAVERR_STILLPLAYING;
  }
  {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    // Erased before the delete, so neither a later call nor SoundWaveInDevicesChanged can find the
    // object.
    g_handles.erase(w);
  }
  // Once this returns the capture callback no longer runs, so w can be deleted. No lock is held,
  // since the callback may be waiting for w->lock.
  SDL_CloseAudioDevice(w->device);
  bool lost;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    // Just registered handles are marked lost, so after the erase this flag can't change.
    lost = w->lost;
  }
  if (!lost) Notify(w, MM_WIM_CLOSE, nullptr);  // a lost device's close was told already
  delete w;
  SoundReleaseAudio();
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  if (!FromHandle(hwi)) return MMSYSERR_INVALHANDLE;
  if (!pwh || cbwh < sizeof(WAVEHDR) || !pwh->lpData) return MMSYSERR_INVALPARAM;
  pwh->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  if (!pwh || cbwh < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // The capture callback changes dwFlags on SDL's thread, so the flag is read under the lock.
  std::lock_guard<std::mutex> hold(w->lock);
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  if (!pwh || cbwh < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  std::lock_guard<std::mutex> hold(w->lock);
  if (w->lost) return MMSYSERR_NODRIVER;
  // Refusing a queued header keeps it from standing in the queue twice.
  if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  // The count doubles as the fill position in CaptureCallback, so a reused buffer must start from
  // 0.
  pwh->dwBytesRecorded = 0;
  w->queue.push_back(pwh);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStart(HWAVEIN hwi) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    // Set before the device is unpaused, or the callback would drop the first chunks.
    w->started = true;
  }
  SDL_PauseAudioDevice(w->device, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInStop(HWAVEIN hwi) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  Flush(w, false);
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveInReset(HWAVEIN hwi) {
  WaveIn* w = FromHandle(hwi);
  if (!w) return MMSYSERR_INVALHANDLE;
  // Empties the queue, as waveInClose requires.
  Flush(w, true);
  return MMSYSERR_NOERROR;
}

// A device that went closes its wave inputs as the system does: their buffers come back, then
// MM_WIM_CLOSE; the handles stay valid for the owner's own reset and close. Told after every
// lock is left (a function callback may call back in), to a copy of where each handle reports.
void SoundWaveInDevicesChanged(const std::vector<SoundCaptureDevice>& now, const std::vector<unsigned>& removedIds) {
  // The target carries just the callback fields and the original handle, so Notify never touches a
  // WaveIn its owner may have closed by then.
  struct Told {
    WaveIn target;
    std::vector<WAVEHDR*> headers;
  };
  std::vector<std::unique_ptr<Told>> told;
  {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    for (WaveIn* w : g_handles) {
      bool listed = false;
      for (const SoundCaptureDevice& d : now) listed = listed || d.guid == w->guid;
      // A device unplugged and plugged back in before the listing shows the same GUID again, but
      // its old SDL id is among the removed ones, so the input is still lost.
      const bool removed = std::find(removedIds.begin(), removedIds.end(), w->device) != removedIds.end();
      std::lock_guard<std::mutex> lock(w->lock);
      // An input already lost was told before and is not told twice.
      if (w->lost || (listed && !removed)) continue;
      w->lost = true;
      w->started = false;  // the capture callback fills nothing more
      auto t = std::make_unique<Told>();
      t->target.callbackType = w->callbackType;
      t->target.callback = w->callback;
      t->target.instance = w->instance;
      t->target.handle = reinterpret_cast<HWAVEIN>(w);
      for (WAVEHDR* h : w->queue) {
        MarkDone(h);
        t->headers.push_back(h);
      }
      // With the queue empty, the owner can close without a reset.
      w->queue.clear();
      told.push_back(std::move(t));
    }
  }
  for (auto& t : told) {
    // Partly filled buffers keep their dwBytesRecorded, so the sound recorded before the loss can
    // still be used.
    for (WAVEHDR* h : t->headers) Notify(&t->target, MM_WIM_DATA, h);
    Notify(&t->target, MM_WIM_CLOSE, nullptr);
  }
}
