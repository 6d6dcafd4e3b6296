/*
 * Keeps the two hotkey combinations in the registry under the current user. The constructor loads
 * them at once, so a new object already holds stored or default values, and Save writes the same
 * eight values back.
 */
#include "capture/HotkeyOptions.h"

#include "DualRegKey.h"
#include "RegistryValues.h"

namespace Capture {

CHotkeyOptions::CHotkeyOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CHotkeyOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  // A flag that was never stored reads as 0, so its modifier is off.
  auto flag = [&](LPCWSTR name) { return (int32_t)key.GetDWORD(name, 0); };
  // An empty key text is replaced by the fallback, so one written by Save comes back as F9 or F10.
  auto text = [&](LPCWSTR name, LPCWSTR fallback) {
    CString value = ReadString(key, name);
    return value.IsEmpty() ? CString(fallback) : value;
  };
  m_bStartCtrl = flag(u"ScreenCaptureHotkeyStartCtrl");
  m_bStartShift = flag(u"ScreenCaptureHotkeyStartShift");
  m_bStartAlt = flag(u"ScreenCaptureHotkeyStartAlt");
  m_strStartKey = text(u"ScreenCaptureHotkeyStartKey", u"F9");
  m_bSaveCtrl = flag(u"ScreenCaptureHotkeySaveCtrl");
  m_bSaveShift = flag(u"ScreenCaptureHotkeySaveShift");
  m_bSaveAlt = flag(u"ScreenCaptureHotkeySaveAlt");
  m_strSaveKey = text(u"ScreenCaptureHotkeySaveKey", u"F10");
}

// The value names have to stay identical to those in Load, or a saved setting would not be found
// again.
void CHotkeyOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"ScreenCaptureHotkeyStartCtrl", (DWORD)m_bStartCtrl);
  key.SetDWORD(u"ScreenCaptureHotkeyStartShift", (DWORD)m_bStartShift);
  key.SetDWORD(u"ScreenCaptureHotkeyStartAlt", (DWORD)m_bStartAlt);
  key.SetString(u"ScreenCaptureHotkeyStartKey", m_strStartKey);
  key.SetDWORD(u"ScreenCaptureHotkeySaveCtrl", (DWORD)m_bSaveCtrl);
  key.SetDWORD(u"ScreenCaptureHotkeySaveShift", (DWORD)m_bSaveShift);
  key.SetDWORD(u"ScreenCaptureHotkeySaveAlt", (DWORD)m_bSaveAlt);
  key.SetString(u"ScreenCaptureHotkeySaveKey", m_strSaveKey);
}

}  // namespace Capture
