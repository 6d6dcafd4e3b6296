// Private to the kernel stand-in: the handle table, kernel objects and the wait engine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "KernelExtras.h"
#include "WinBase.h"

enum class KernelKind { Process, Thread, Event, Semaphore, Mutex, Timer, File, Find, Mapping, Snapshot };

// State of waitable objects is guarded by KernelWaitLock(); every change that can satisfy a
// waiter ends with KernelWaitCv().notify_all().
std::mutex& KernelWaitLock();
std::condition_variable& KernelWaitCv();
// The real time at which a time of the kernel clock (KernelClock.h) comes; never while the
// clock is manual, whose moves wake every wait instead.
std::chrono::steady_clock::time_point KernelClockRealDeadline(uint64_t clockNs);
// Wakes the multimedia timers to look at the clock again (Time.cpp).
void KernelClockNotifyTimers();

class CKernelObject {
 public:
  explicit CKernelObject(KernelKind kind) : m_kind(kind) {}
  virtual ~CKernelObject() = default;
  CKernelObject(const CKernelObject&) = delete;
  CKernelObject& operator=(const CKernelObject&) = delete;

  KernelKind Kind() const { return m_kind; }
  virtual bool IsWaitable() const { return false; }
  // The calls below run with KernelWaitLock() held. waitSerial orders a wait against pulses.
  virtual bool IsSignaled(DWORD /*threadId*/, uint64_t /*waitSerial*/) { return false; }
  // Consumes the signal for the waiter; returns true when a mutex was abandoned.
  virtual bool Satisfy(DWORD /*threadId*/) { return false; }
  // Tests and consumes in one step (objects shared with other processes override it).
  virtual bool TryAcquire(DWORD threadId, uint64_t waitSerial, bool* abandoned) {
    if (!IsSignaled(threadId, waitSerial)) return false;
    *abandoned = Satisfy(threadId);
    return true;
  }
  // Steady-clock time at which the object signals by itself, or time_point::max().
  virtual std::chrono::steady_clock::time_point NextDue() const { return std::chrono::steady_clock::time_point::max(); }
  int m_waiters = 0;  // threads now waiting on it (under the wait lock)

  std::u16string m_name;  // named objects only

 private:
  KernelKind m_kind;
};

using KernelObjectPtr = std::shared_ptr<CKernelObject>;

// Adds an object to the handle table and returns its new handle.
HANDLE KernelInsertHandle(KernelObjectPtr object);
// The object behind a handle (pseudo handles included), or null.
KernelObjectPtr KernelLookup(HANDLE handle);
// As KernelLookup, but also checks the kind; sets ERROR_INVALID_HANDLE on failure.
KernelObjectPtr KernelLookupKind(HANDLE handle, KernelKind kind);
template <class T>
std::shared_ptr<T> KernelLookupAs(HANDLE handle, KernelKind kind) {
  return std::static_pointer_cast<T>(KernelLookupKind(handle, kind));
}
// Removes a handle; returns the object it held, or null when the handle was not open.
KernelObjectPtr KernelRemoveHandle(HANDLE handle);

// Named objects within the process. KernelFindNamed returns the live object of that name.
KernelObjectPtr KernelFindNamed(const std::u16string& name);
void KernelAddNamed(const std::u16string& name, const KernelObjectPtr& object);
// "Local\\" is the default namespace and "Global\\" names the same one (this user's); names are
// otherwise kept as given.
std::u16string KernelNormaliseName(LPCWSTR name);

// Creates or opens a named object. make(args, key, &existed) builds a new one (key empty for
// an unnamed object); it may open one another process made, setting existed. On an existing
// object of the same kind a handle to it is returned with ERROR_ALREADY_EXISTS; another kind
// fails with ERROR_INVALID_HANDLE. make returns null with the last error set on failure.
typedef KernelObjectPtr (*KernelMakeFunction)(void* args, const std::u16string& key, bool* existed);
typedef KernelObjectPtr (*KernelOpenFunction)(const std::u16string& key);
HANDLE KernelCreateNamed(LPCWSTR name, KernelKind kind, KernelMakeFunction make, void* args);
// Opens a named object of this process, or through open() one another process made.
HANDLE KernelOpenNamed(LPCWSTR name, KernelKind kind, KernelOpenFunction open);

// Serial of the latest wait begun (under the wait lock); a pulse affects waits up to it.
uint64_t KernelCurrentWaitSerial();

// Thread-side helpers (Thread.cpp).
class CMutexObject;
void KernelNoteOwnedMutex(const std::shared_ptr<CMutexObject>& mutex);
// Marks the mutexes the calling thread still owns as abandoned (at thread end).
void KernelAbandonOwnedMutexes();
