/*
 * Keeps one options group per slot and builds it from the key name the first time Get asks for it.
 * Later calls hand out the same holder, so callers share one object per group. SaveAll writes back
 * just the groups built so far, holding the lock of each while it saves.
 */
#include "capture/Options.h"

#include "capture/AnnotationOptions.h"
#include "capture/GeneralOptions.h"
#include "capture/HotkeyOptions.h"
#include "capture/InputOptions.h"
#include "capture/RecordOptions.h"
#include "capture/WebCamOptions.h"

namespace Capture {

COptions::COptions(const CString& keyName) : m_strKeyName(keyName) {}

// The group objects are deleted whatever references are still held outside, so a reference from
// Get must not be used after this.
COptions::~COptions() {
  for (auto& group : m_groups)
    if (CLockedOptions* holder = group.GetHolder()) delete holder->m_pOptions;
  for (int i = SlotCount - 1; i >= 0; --i) m_groups[i].Release();
}

CLockedOptionsRef COptions::Get(Slot slot) {
  if (m_groups[slot].IsEmpty()) {
    COptionsTemplate* group = nullptr;
    switch (slot) {
      case General: group = new CGeneralOptions(m_strKeyName); break;
      case Annotation: group = new CAnnotationOptions(m_strKeyName); break;
      case Input: group = new CInputOptions(m_strKeyName); break;
      case Hotkey: group = new CHotkeyOptions(m_strKeyName); break;
      case WebCam: group = new CWebCamOptions(m_strKeyName); break;
      case Record: group = new CRecordOptions(m_strKeyName); break;
      case SlotCount: break;
    }
    m_groups[slot].Reset(group);
  }
  return m_groups[slot];
}

void COptions::SaveAll() {
  for (auto& group : m_groups) {
    if (group.IsEmpty()) continue;
    COptionsLock lock(group);
    lock.Get()->Save();
  }
}

}  // namespace Capture
