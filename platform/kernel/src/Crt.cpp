// C-runtime compatibility: MulDiv, the C runtime's rand, rounding control, aligned blocks,
// environment variables and virtual memory.
#include <fenv.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "Utf.h"
#include "WinBase.h"

// Puts Windows call contracts on top of POSIX and standard C calls, in groups that do not depend
// on one another. crt_rand and crt_rand_fill advance the same per-thread state, so single and bulk
// draws continue one sequence. The rounding calls keep no copy of the mode and read it back from
// the floating-point environment. VirtualAlloc puts a header page before each new block and
// VirtualFree steps back over it to find the mapping, so the two must change together.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  int64_t product = (int64_t)nNumber * nNumerator;
  // Round half away from zero on magnitudes, then apply the sign.
  bool negative = (product < 0) != (nDenominator < 0);
  // Adding 1 before negating and 1 afterwards avoids overflow even for the lowest 64-bit value.
  uint64_t magnitude = product < 0 ? (uint64_t)(-(product + 1)) + 1 : (uint64_t)product;
  uint64_t divisor = nDenominator < 0 ? (uint64_t)(-(int64_t)nDenominator) : (uint64_t)nDenominator;
  // Adding half the divisor rounds halves up on the magnitude: for -7 * 1 / 2, (7 + 1) / 2 gives
  // 4, and the sign makes it -4.
  uint64_t quotient = (magnitude + divisor / 2) / divisor;
  // The negative side reaches one further, so INT_MIN is a valid result. A returned -1 may be a
  // real quotient or a failure.
  if (quotient > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? (int)(-(int64_t)quotient) : (int)quotient;
}

namespace {
thread_local uint32_t t_randState = 1;
}

int crt_rand() {
  t_randState = t_randState * 214013u + 2531011u;
  // Bits 16 to 30 give a result from 0 to 32767. From state 1 the next state is 2745024, and the
  // first number is 41.
  return (int)((t_randState >> 16) & 0x7fff);
}

void crt_srand(unsigned int seed) { t_randState = seed; }

void crt_rand_fill(int* values, int n) {
  // Eight steps apart: state(k + 8) = A8 state(k) + C8, so eight lanes run side by side.
  constexpr uint32_t A = 214013u, C = 2531011u;
  uint32_t a8 = 1, c8 = 0;
  // Composes the single step eight times, so that a8 and c8 jump a lane straight to its next
  // value.
  for (int k = 0; k < 8; ++k) a8 *= A, c8 = c8 * A + C;
  uint32_t state = t_randState;
  int i = 0;
  if (n >= 8) {
    uint32_t lanes[8];
    for (int k = 0; k < 8; ++k) lanes[k] = state = state * A + C;
    for (; i + 8 <= n; i += 8)
      for (int k = 0; k < 8; ++k) {
        values[i + k] = (int)((lanes[k] >> 16) & 0x7fff);
        // After the inner loop this holds lane 7, the state behind the last value written, from
        // which the tail or the next call continues.
        state = lanes[k];
        lanes[k] = lanes[k] * a8 + c8;
      }
  }
  for (; i < n; ++i) {
    state = state * A + C;
    values[i] = (int)((state >> 16) & 0x7fff);
  }
  t_randState = state;
}

namespace {

unsigned RoundingToControl(int mode) {
  switch (mode) {
    case FE_DOWNWARD: return _RC_DOWN;
    case FE_UPWARD: return _RC_UP;
    case FE_TOWARDZERO: return _RC_CHOP;
    default: return _RC_NEAR;
  }
}

int ControlToRounding(unsigned control) {
  switch (control & _MCW_RC) {
    case _RC_DOWN: return FE_DOWNWARD;
    case _RC_UP: return FE_UPWARD;
    case _RC_CHOP: return FE_TOWARDZERO;
    default: return FE_TONEAREST;
  }
}

// Exceptions masked and 53-bit precision, as the Windows default; only rounding is live.
const unsigned kFixedBits = _MCW_EM | _PC_53;

}  // namespace

unsigned int _controlfp(unsigned int newValue, unsigned int mask) {
  // A mask without _MCW_RC changes nothing, which makes the call a plain query.
  if (mask & _MCW_RC) fesetround(ControlToRounding(newValue));
  return kFixedBits | RoundingToControl(fegetround());
}

errno_t _controlfp_s(unsigned int* currentControl, unsigned int newValue, unsigned int mask) {
  unsigned value = _controlfp(newValue, mask);
  if (currentControl) *currentControl = value;
  return 0;
}

int _isnan(double x) { return std::isnan(x) ? 1 : 0; }
int _finite(double x) { return std::isfinite(x) ? 1 : 0; }

void* _aligned_malloc(size_t size, size_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  // posix_memalign rejects alignments below the size of a pointer, so smaller powers of two are
  // raised.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    errno = ENOMEM;
    return nullptr;
  }
  return block;
}

void _aligned_free(void* memblock) { free(memblock); }

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* value = getenv(Utf16ToUtf8(lpName).c_str());
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::u16string text = Utf8ToUtf16(value);
  // The two results count differently: for "abc", a buffer of 3 returns 4, the size needed with
  // the terminator, while a buffer of 4 is filled and returns 3.
  if (!lpBuffer || nSize <= text.size()) return (DWORD)text.size() + 1;
  text.copy(lpBuffer, text.size());
  lpBuffer[text.size()] = 0;
  return (DWORD)text.size();
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = Utf16ToUtf8(lpName);
  // A null value removes the variable, while an empty string keeps it defined as empty.
  int result = lpValue ? setenv(name.c_str(), Utf16ToUtf8(lpValue).c_str(), 1) : unsetenv(name.c_str());
  if (result != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// ---- Virtual memory: whole reservations only ----

namespace {

int ProtectionFlags(DWORD protect) {
  // The mask drops modifier bits such as PAGE_GUARD; protections not listed become read and write.
  switch (protect & 0xFF) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_READ | PROT_WRITE;
  }
}

}  // namespace

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  if (dwSize == 0 || !(flAllocationType & (MEM_COMMIT | MEM_RESERVE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpAddress) {
    // Committing inside an earlier reservation: the pages are already there.
    if (mprotect(lpAddress, dwSize, ProtectionFlags(flProtect)) != 0) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return nullptr;
    }
    return lpAddress;
  }
  // The size is kept in front of the block so MEM_RELEASE with size 0 can free it all.
  const SIZE_T page = 4096;
  // Rounds up to whole pages and adds the header page: 5000 bytes become 8192 + 4096 = 12288.
  SIZE_T total = (dwSize + page - 1) / page * page + page;
  void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  *static_cast<SIZE_T*>(base) = total;
  char* user = static_cast<char*>(base) + page;
  mprotect(user, total - page, ProtectionFlags(flProtect));
  return user;
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  if (!lpAddress || ((uintptr_t)lpAddress & 4095) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwFreeType & MEM_RELEASE) {
    if (dwSize != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Only the exact address returned for a new block works here, since the mapping's length is
    // read one page below it.
    char* base = static_cast<char*>(lpAddress) - 4096;
    munmap(base, *reinterpret_cast<SIZE_T*>(base));
    return TRUE;
  }
  if (dwFreeType & MEM_DECOMMIT) {
    // The address range stays mapped; private anonymous pages read as zero when next touched.
    madvise(lpAddress, dwSize, MADV_DONTNEED);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
