// COptions: the recorder's option store. Six groups, all in the recorder's one registry key, each
// created (and loaded) on its first request and kept until the store goes; every read or write of
// a group goes through the returned CLockedOptionsRef and a COptionsLock. SaveAll writes only the
// groups that were created.
#pragma once

#include "AfxString.h"
#include "LockedOptions.h"

namespace Capture {

class COptions {
 public:
  explicit COptions(const CString& keyName);
  virtual ~COptions();
  COptions(const COptions&) = delete;
  COptions& operator=(const COptions&) = delete;

  CLockedOptionsRef GetGeneralOptions() { return Get(General); }
  CLockedOptionsRef GetAnnotationOptions() { return Get(Annotation); }
  CLockedOptionsRef GetInputOptions() { return Get(Input); }
  CLockedOptionsRef GetHotkeyOptions() { return Get(Hotkey); }
  CLockedOptionsRef GetWebCamOptions() { return Get(WebCam); }
  CLockedOptionsRef GetRecordOptions() { return Get(Record); }

  // Under each created group's lock, one group at a time, in the order above.
  void SaveAll();

  const CString& GetKeyName() const { return m_strKeyName; }

 private:
  enum Slot { General, Annotation, Input, Hotkey, WebCam, Record, SlotCount };
  CLockedOptionsRef Get(Slot slot);

  CString m_strKeyName;
  CLockedOptionsRef m_groups[SlotCount];
};

// The group behind a reference, with the lock held for the life of the access:
//   CLockedOptionsRef ref = options->GetHotkeyOptions();
//   COptionsAccess<CHotkeyOptions> hotkeys(ref);
//   hotkeys->GetStartKey();
template <class Group>
class COptionsAccess {
 public:
  explicit COptionsAccess(const CLockedOptionsRef& ref) : m_lock(ref), m_group(static_cast<Group*>(m_lock.Get())) {}
  Group* operator->() const { return m_group; }
  Group* Get() const { return m_group; }
  explicit operator bool() const { return m_group != nullptr; }

 private:
  COptionsLock m_lock;
  Group* m_group;
};

}  // namespace Capture
