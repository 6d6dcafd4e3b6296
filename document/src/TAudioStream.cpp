#include "TAudioStream.h"

#include <mutex>
#include <unordered_map>

#include "QelVideoEngine.h"

namespace {

// The live audio clips by token; the lock is held while a gain is computed, so a clip is never
// freed in the middle of a callback.
struct CAudioStreamRegistry {
  std::mutex lock;
  std::unordered_map<uint64_t, const CTAudioStream*> clips;
  uint64_t next = 0;
};

CAudioStreamRegistry& AudioStreamRegistry() {
  static CAudioStreamRegistry* registry = new CAudioStreamRegistry();  // outlives every clip
  return *registry;
}

}  // namespace

CTAudioStream::CTAudioStream(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) {
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  m_nVolumeToken = ++registry.next;
  registry.clips[m_nVolumeToken] = this;
}

CTAudioStream::~CTAudioStream() {
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.clips.erase(m_nVolumeToken);
}

int32_t CTAudioStream::CanAcceptAudioEffect() const {
  return m_bEnabled && !m_bLocked && HasEditableAudio() && GetDuration().ToSeconds() >= 3.0 ? 1 : 0;
}

float CTAudioStream::GetVolumeAt(const CTimeStamp&) const { return 1.0f; }

void* CTAudioStream::GetVolumeCallbackData() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(m_nVolumeToken));
}

float CTAudioStream::AudioVolumeCallback(const CTimeStamp* mediaTime, void* data) {
  if (!data || !mediaTime) return 1.0f;
  CAudioStreamRegistry& registry = AudioStreamRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto found = registry.clips.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)));
  return found == registry.clips.end() ? 1.0f : found->second->GetVolumeAt(*mediaTime);
}

void CTAudioStream::SetVolumeCallbackOn(QELVE::QELVECell* cell) const {
  cell->SetVolumeCallback(&CTAudioStream::AudioVolumeCallback);
  cell->SetVolumeCallbackData(GetVolumeCallbackData());
}
