// A thin wrapper over an unnamed semaphore, used as a lock (binary, released once
// after creation) or as a signal between threads. It has no destructor: its
// owner calls Close when it is destroyed.
//
// Header-only, so that the settings layer and the controls share it without a library.
#pragma once

#include "windows.h"

class CCountingSemaphore {
public:
  // A binary semaphore, taken (initial 0, maximum 1).
  CCountingSemaphore() : CCountingSemaphore(0, 1) {}
  CCountingSemaphore(int initialCount, int maximumCount)
      : m_hSemaphore(CreateSemaphoreW(nullptr, initialCount, maximumCount, nullptr)),
        m_nInitialCount(initialCount),
        m_nMaximumCount(maximumCount) {}

  // Releases by one; FALSE beyond the maximum (the count is then unchanged) or
  // without a semaphore.
  BOOL Release() {
    if (m_hSemaphore == nullptr)
      return FALSE;
    return ReleaseSemaphore(m_hSemaphore, 1, nullptr) ? TRUE : FALSE;
  }

  // Waits without time limit; TRUE only when the semaphore was taken.
  BOOL Wait() { return Wait(INFINITE); }
  BOOL Wait(DWORD milliseconds) {
    if (m_hSemaphore == nullptr)
      return FALSE;
    return WaitForSingleObject(m_hSemaphore, milliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
  }

  // Closes the handle; later waits and releases return FALSE.
  void Close() {
    if (m_hSemaphore != nullptr) {
      CloseHandle(m_hSemaphore);
      m_hSemaphore = nullptr;
    }
  }

  HANDLE GetHandle() const { return m_hSemaphore; }
  int GetInitialCount() const { return m_nInitialCount; }
  int GetMaximumCount() const { return m_nMaximumCount; }

  HANDLE m_hSemaphore;
  int m_nInitialCount;
  int m_nMaximumCount;
};
