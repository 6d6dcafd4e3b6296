// Named objects on POSIX shared memory, visible to this user's processes only.
#include "KernelShared.h"

#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "KernelPath.h"
#include "Utf.h"

namespace {

const uint32_t kMagic = 0x4F4B4E31;  // "OKN1"

// "/orvane.<uid>." and, when ORVANE_OBJECT_NAMESPACE is set, its letters and digits and a dot:
// processes started with another namespace (tests running side by side) never meet.
std::string UserPrefix() {
  std::string prefix = "/orvane." + std::to_string(getuid()) + ".";
  if (const char* ns = getenv("ORVANE_OBJECT_NAMESPACE")) {
    std::string part;
    for (const char* p = ns; *p && part.size() < 40; ++p)
      if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) part += *p;
    if (!part.empty()) prefix += part + ".";
  }
  return prefix;
}

std::string Encode(const std::string& utf8) {
  std::string encoded;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      encoded += (char)c;
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  if (encoded.size() > 180)
    encoded = encoded.substr(0, 120) + "~" + std::to_string(std::hash<std::string>()(utf8));
  return encoded;
}

std::string SegmentName(const std::u16string& name) {
  std::string prefix = UserPrefix();
  // A session keeps one set of programs (a test run, say) apart from the user's others.
  const char* session = getenv("ORVANE_SESSION");
  if (session && *session) prefix += Encode(session) + ".";
  return prefix + Encode(Utf16ToUtf8(name));
}

// Serialises create, open and remove of segments between this user's processes.
class CNamespaceLock {
 public:
  CNamespaceLock() {
    std::string name = "/orvane." + std::to_string(getuid()) + ".namespace";
    m_fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0) flock(m_fd, LOCK_EX);
  }
  ~CNamespaceLock() {
    if (m_fd >= 0) close(m_fd);  // releases the lock
  }

 private:
  int m_fd = -1;
};

void InitHeaderLock(SharedHeader* header) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&header->lock, &attr);
  pthread_mutexattr_destroy(&attr);
}

}  // namespace

void CSharedSegment::Lock() const {
  if (pthread_mutex_lock(&Header()->lock) == EOWNERDEAD) pthread_mutex_consistent(&Header()->lock);
}

void CSharedSegment::Unlock() const { pthread_mutex_unlock(&Header()->lock); }

CSharedSegment::~CSharedSegment() {
  if (m_base) munmap(m_base, m_size);
  if (m_fd < 0) return;
  CNamespaceLock lock;
  // Every process holding the segment keeps a shared lock on it; the last one removes the name.
  flock(m_fd, LOCK_UN);
  if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) shm_unlink(m_shmName.c_str());
  close(m_fd);
}

std::shared_ptr<CSharedSegment> KernelOpenSegment(const std::u16string& name, KernelKind kind, uint64_t dataSize,
                                                  bool create, bool* created, void (*init)(SharedHeader*, void*),
                                                  void* initArgs) {
  *created = false;
  auto segment = std::make_shared<CSharedSegment>();
  segment->m_shmName = SegmentName(name);
  CNamespaceLock lock;
  int fd = create ? shm_open(segment->m_shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
  bool fresh = fd >= 0;
  if (!fresh) {
    if (create && errno != EEXIST) {
      SetLastError(KernelErrorFromErrno(errno, segment->m_shmName));
      return nullptr;
    }
    fd = shm_open(segment->m_shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
      return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
      close(fd);  // not ours, or open to others: refuse it
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // A segment no live process holds is left over from a crash: it starts afresh.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (!create) {
        shm_unlink(segment->m_shmName.c_str());
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      fresh = true;
      if (ftruncate(fd, 0) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
  }
  segment->m_fd = fd;
  flock(fd, LOCK_SH);
  if (fresh) {
    segment->m_size = kSharedHeaderSize + (size_t)dataSize;
    if (ftruncate(fd, (off_t)segment->m_size) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;  // the destructor removes the name again
    }
  } else {
    struct stat st;
    fstat(fd, &st);
    if ((size_t)st.st_size < kSharedHeaderSize) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    segment->m_size = (size_t)st.st_size;
  }
  void* base = mmap(nullptr, segment->m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  segment->m_base = base;
  SharedHeader* header = segment->Header();
  if (fresh) {
    header->kind = (uint32_t)kind;
    header->dataSize = dataSize;
    InitHeaderLock(header);
    if (init) init(header, initArgs);
    header->magic = kMagic;
    *created = true;
  } else if (header->magic != kMagic || header->kind != (uint32_t)kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return segment;
}
