// Private to the kernel stand-in: named objects shared with the other processes of this user,
// on POSIX shared memory (mode 0600). Each segment starts with a one-page header carrying the
// object kind and its synchronisation state; a mapping's data follows the header.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>

#include "KernelObject.h"

const size_t kSharedHeaderSize = 4096;

struct SharedHeader {
  uint32_t magic;
  uint32_t kind;  // KernelKind
  pthread_mutex_t lock;  // process-shared, robust; guards the fields below
  int32_t manual;
  int32_t state;  // event
  int32_t count;  // semaphore
  int32_t maximum;
  int32_t ownerPid;  // mutex
  int32_t ownerTid;
  int32_t recursion;
  int32_t abandoned;
  uint64_t dataSize;  // mapping
};
static_assert(sizeof(SharedHeader) <= kSharedHeaderSize);

class CSharedSegment {
 public:
  ~CSharedSegment();
  SharedHeader* Header() const { return static_cast<SharedHeader*>(m_base); }
  // Locks the header's mutex, recovering it if its holder died.
  void Lock() const;
  void Unlock() const;

  int m_fd = -1;
  void* m_base = nullptr;  // the header; data at m_base + kSharedHeaderSize
  size_t m_size = 0;       // header plus data
  std::string m_shmName;
};

// Opens the segment of a name, creating it (with dataSize bytes of data) when create is set
// and no live process holds it. On a new segment init(header) runs before any other process
// can see it, and *created is set. An existing segment of another kind fails with
// ERROR_INVALID_HANDLE; a missing one (create false) with ERROR_FILE_NOT_FOUND.
std::shared_ptr<CSharedSegment> KernelOpenSegment(const std::u16string& name, KernelKind kind, uint64_t dataSize,
                                                  bool create, bool* created, void (*init)(SharedHeader*, void*),
                                                  void* initArgs);
