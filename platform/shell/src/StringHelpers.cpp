// String helpers of the shell light-weight API.
#include "Shlwapi.h"

namespace {

WCHAR FoldAsciiChar(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }
bool Digit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// The search restarts at each position of first and folds ASCII letters only. An empty search
// string finds nothing, and the result points into first.
LPWSTR WINAPI StrStrIW(LPCWSTR first, LPCWSTR search) {
  if (!first || !search || !*search) return nullptr;
  for (LPCWSTR p = first; *p; ++p) {
    LPCWSTR a = p, b = search;
    while (*a && *b && FoldAsciiChar(*a) == FoldAsciiChar(*b)) ++a, ++b;
    if (!*b) return const_cast<LPWSTR>(p);
  }
  return nullptr;
}

// Digit runs compare by value, so "file9" sorts before "file10" (1 digit against 2), and "a007"
// equals "a7". The zero skipping keeps a run's last digit, so "000" counts as "0".
int WINAPI StrCmpLogicalW(LPCWSTR a, LPCWSTR b) {
  // A null string sorts before a non-null one.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  while (*a && *b) {
    if (Digit(*a) && Digit(*b)) {
      // Numbers of any length: without leading zeros, the longer is larger, else digit by digit.
      while (*a == u'0' && Digit(a[1])) ++a;
      while (*b == u'0' && Digit(b[1])) ++b;
      LPCWSTR ea = a, eb = b;
      while (Digit(*ea)) ++ea;
      while (Digit(*eb)) ++eb;
      if (ea - a != eb - b) return ea - a < eb - b ? -1 : 1;
      for (; a < ea; ++a, ++b)
        if (*a != *b) return *a < *b ? -1 : 1;
      continue;
    }
    WCHAR ca = FoldAsciiChar(*a), cb = FoldAsciiChar(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++a;
    ++b;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}
