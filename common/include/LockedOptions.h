// Access to one option group from several threads: CLockedOptions holds the group with its lock,
// CLockedOptionsRef counts the holders' users, COptionsLock is the scoped lock of one access.
//   CLockedOptionsRef ref = options.GetWatermarkOptions();
//   COptionsLock lock(ref);
//   auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
#pragma once

#include "OptionsTemplate.h"
#include "windows.h"

struct CLockedOptions {
  COptionsTemplate* m_pOptions;  // not owned: the store deletes its groups
  LONG volatile m_nCount;
  CRITICAL_SECTION m_lock;
};

class CLockedOptionsRef {
 public:
  CLockedOptionsRef() : m_pLocked(nullptr) {}
  CLockedOptionsRef(const CLockedOptionsRef& other);
  CLockedOptionsRef& operator=(const CLockedOptionsRef& other) {
    Assign(other);
    return *this;
  }
  ~CLockedOptionsRef() { Release(); }

  // A new holder for the group (count 1); a null group gives an empty reference.
  void Reset(COptionsTemplate* pOptions);
  void Assign(const CLockedOptionsRef& other);
  void Release();

  bool IsEmpty() const { return m_pLocked == nullptr; }
  CLockedOptions* GetHolder() const { return m_pLocked; }
  LONG GetCount() const { return m_pLocked ? m_pLocked->m_nCount : 0; }

 private:
  CLockedOptions* m_pLocked;
};

// Must live within the lifetime of the reference it was made from.
class COptionsLock {
 public:
  explicit COptionsLock(const CLockedOptionsRef& ref) : m_pLocked(ref.GetHolder()), m_bLocked(false) {}
  ~COptionsLock();
  COptionsLock(const COptionsLock&) = delete;
  COptionsLock& operator=(const COptionsLock&) = delete;

  // Enters the group's lock on the first call; null for an empty reference.
  COptionsTemplate* Get();

 private:
  CLockedOptions* m_pLocked;
  bool m_bLocked;
};
