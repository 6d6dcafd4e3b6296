/*
 * Shares one options object through a counted holder that also carries its critical section. The
 * last Release deletes the holder and the section but not the options object, whose deletion is
 * left to its owner.
 */
#include "LockedOptions.h"

CLockedOptionsRef::CLockedOptionsRef(const CLockedOptionsRef& other) : m_pLocked(other.m_pLocked) {
  if (m_pLocked) InterlockedIncrement(&m_pLocked->m_nCount);
}

void CLockedOptionsRef::Reset(COptionsTemplate* pOptions) {
  Release();
  if (!pOptions) return;
  auto* holder = new CLockedOptions();
  holder->m_pOptions = pOptions;
  holder->m_nCount = 0;
  InitializeCriticalSection(&holder->m_lock);
  InterlockedIncrement(&holder->m_nCount);
  m_pLocked = holder;
}

void CLockedOptionsRef::Assign(const CLockedOptionsRef& other) {
  // Two refs to the same holder must stop here: releasing first could destroy the holder about to
  // be shared.
  if (m_pLocked == other.m_pLocked) return;
  Release();
  m_pLocked = other.m_pLocked;
  if (m_pLocked) InterlockedIncrement(&m_pLocked->m_nCount);
}

void CLockedOptionsRef::Release() {
  if (!m_pLocked) return;
  if (InterlockedDecrement(&m_pLocked->m_nCount) == 0) {
    DeleteCriticalSection(&m_pLocked->m_lock);
    delete m_pLocked;
  }
  m_pLocked = nullptr;
}

COptionsLock::~COptionsLock() {
  if (m_bLocked) LeaveCriticalSection(&m_pLocked->m_lock);
}

COptionsTemplate* COptionsLock::Get() {
  if (!m_pLocked) return nullptr;
  // Entering once per lock object, however often Get is called, matches the single leave in the
  // destructor.
  if (!m_bLocked) {
    EnterCriticalSection(&m_pLocked->m_lock);
    m_bLocked = true;
  }
  return m_pLocked->m_pOptions;
}
