// UTF-16 text functions of the Windows stand-in: the lstr* and wide C-runtime string
// functions on char16_t, number conversions, the wide printf family with the Windows
// format rules, and the code-page conversions (CP_ACP is Windows-1252).
//
// Wide format rules (swprintf, CString::Format): %s and %c take UTF-16 text, %S/%hs and
// %C/%hc narrow text (Windows-1252), %ls/%ws/%lc wide text; %ld is 32-bit like LONG;
// %I64d/%lld/%I64u/%I64x are 64-bit and %Id/%zd pointer-sized; %p prints 16 upper-case hex
// digits; numbers always use '.' whatever the process locale. %n writes nothing.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "WinDef.h"
#include "WinError.h"

// ---- Code pages -------------------------------------------------------------------------
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// The ANSI code page of this stand-in: Windows-1252. CP_THREAD_ACP, CP_OEMCP and CP_MACCP
// convert as 1252 too; 65001 (UTF-8) and 28591 (Latin-1) are the other code pages known.
// Characters without a 1252 byte become the default character (no best-fit mapping).
UINT GetACP();
UINT GetOEMCP();

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Whole-string helpers on the same conversions (lossy input becomes U+FFFD or '?').
std::u16string CodePageToWide(UINT codePage, const char* text, size_t length);
std::string WideToCodePage(UINT codePage, const WCHAR* text, size_t length);

// ---- Locale ------------------------------------------------------------------------------
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SNEGATIVESIGN 0x00000051
#define LOCALE_SPOSITIVESIGN 0x00000050
#define LOCALE_SLIST 0x0000000C
// The stand-in's user locale is English (United States): ".", ",", "-".
int GetLocaleInfoW(LCID locale, DWORD lcType, LPWSTR data, int cchData);

// ---- lstr* and character case ------------------------------------------------------------
int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLength);
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
// Word-sort order: letters compare by their case-folded value first, then a lower-case
// letter sorts before its upper-case form. Result -1, 0 or 1.
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrlenA(LPCSTR s);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW

// CharUpperW/CharLowerW: a pointer below 0x10000 is one character in its low word.
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
DWORD CharUpperBuffW(LPWSTR s, DWORD length);
DWORD CharLowerBuffW(LPWSTR s, DWORD length);
BOOL IsCharAlphaW(WCHAR c);
BOOL IsCharAlphaNumericW(WCHAR c);
BOOL IsCharUpperW(WCHAR c);
BOOL IsCharLowerW(WCHAR c);
#define CharUpper CharUpperW
#define CharLower CharLowerW

// Simple Unicode case mapping of one UTF-16 unit.
char16_t towupper(char16_t c);
char16_t towlower(char16_t c);
int iswspace(char16_t c);
int iswdigit(char16_t c);
int iswalpha(char16_t c);
int iswalnum(char16_t c);
int iswupper(char16_t c);
int iswlower(char16_t c);
int iswxdigit(char16_t c);
int iswpunct(char16_t c);

// ---- Wide C-runtime string functions on char16_t -------------------------------------
typedef int errno_t;
#ifndef _TRUNCATE
#define _TRUNCATE ((size_t)-1)
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

size_t wcslen(const char16_t* s);
size_t wcsnlen(const char16_t* s, size_t maxLength);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t count);
char16_t* wcscat(char16_t* dst, const char16_t* src);
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t count);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* find);
char16_t* wcsstr(char16_t* s, const char16_t* find);
const char16_t* wcspbrk(const char16_t* s, const char16_t* set);
char16_t* wcspbrk(char16_t* s, const char16_t* set);
size_t wcsspn(const char16_t* s, const char16_t* set);
size_t wcscspn(const char16_t* s, const char16_t* set);
char16_t* _wcsdup(const char16_t* s);  // free() the result
char16_t* _wcslwr(char16_t* s);
char16_t* _wcsupr(char16_t* s);
errno_t _wcslwr_s(char16_t* s, size_t size);
errno_t _wcsupr_s(char16_t* s, size_t size);
char16_t* wcstok_s(char16_t* s, const char16_t* delimiters, char16_t** context);

// The _s copies: EINVAL for null arguments, ERANGE (and dst[0] = 0) when the text does not
// fit; wcsncpy_s with _TRUNCATE copies what fits and returns STRUNCATE.
errno_t wcscpy_s(char16_t* dst, size_t size, const char16_t* src);
errno_t wcsncpy_s(char16_t* dst, size_t size, const char16_t* src, size_t count);
errno_t wcscat_s(char16_t* dst, size_t size, const char16_t* src);
errno_t wcsncat_s(char16_t* dst, size_t size, const char16_t* src, size_t count);
template <size_t N>
errno_t wcscpy_s(char16_t (&dst)[N], const char16_t* src) {
  return wcscpy_s(dst, N, src);
}
template <size_t N>
errno_t wcsncpy_s(char16_t (&dst)[N], const char16_t* src, size_t count) {
  return wcsncpy_s(dst, N, src, count);
}
template <size_t N>
errno_t wcscat_s(char16_t (&dst)[N], const char16_t* src) {
  return wcscat_s(dst, N, src);
}

// ---- Number conversions (C locale: '.' is the decimal point) -------------------------
int _wtoi(const char16_t* s);
long _wtol(const char16_t* s);  // saturates at the 32-bit LONG range like Windows
int64_t _wtoi64(const char16_t* s);
double _wtof(const char16_t* s);
long wcstol(const char16_t* s, char16_t** end, int base);          // 32-bit range
unsigned long wcstoul(const char16_t* s, char16_t** end, int base);  // 32-bit range
int64_t _wcstoi64(const char16_t* s, char16_t** end, int base);
uint64_t _wcstoui64(const char16_t* s, char16_t** end, int base);
long long wcstoll(const char16_t* s, char16_t** end, int base);
unsigned long long wcstoull(const char16_t* s, char16_t** end, int base);
double wcstod(const char16_t* s, char16_t** end);
float wcstof(const char16_t* s, char16_t** end);
// Narrow strtod/atof that ignore the process locale.
double StrToDoubleC(const char* s, char** end);

char16_t* _itow(int value, char16_t* buffer, int radix);
char16_t* _ltow(long value, char16_t* buffer, int radix);
char16_t* _ultow(unsigned long value, char16_t* buffer, int radix);
char16_t* _i64tow(int64_t value, char16_t* buffer, int radix);
char16_t* _ui64tow(uint64_t value, char16_t* buffer, int radix);
errno_t _itow_s(int value, char16_t* buffer, size_t size, int radix);
errno_t _i64tow_s(int64_t value, char16_t* buffer, size_t size, int radix);

// ---- Formatting --------------------------------------------------------------------------
// Appends the formatted text to out; returns the number of units appended.
int FormatWideAppendV(std::u16string& out, const char16_t* format, va_list args);
// Narrow form (CStringA::Format): %s narrow, %S/%ls wide (converted to Windows-1252).
int FormatNarrowAppendV(std::string& out, const char* format, va_list args);
std::u16string FormatWide(const char16_t* format, ...);

// swprintf(buf, count, ...): -1 and a truncated, terminated text when count is too small.
int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
// _snwprintf: -1 and no terminator when the text does not fit; exactly count units and no
// terminator when it fits without one.
int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
// swprintf_s: -1 and an empty buffer when the text and terminator do not fit.
int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...);
int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args);
// _snwprintf_s with count = _TRUNCATE keeps what fits and returns -1.
int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...);
int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args);
int _scwprintf(const char16_t* format, ...);
int _vscwprintf(const char16_t* format, va_list args);
// wsprintfW writes at most 1024 units including the terminator.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW

template <size_t N>
int swprintf(char16_t (&buffer)[N], const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, N, format, args);
  va_end(args);
  return n;
}
template <size_t N>
int swprintf_s(char16_t (&buffer)[N], const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buffer, N, format, args);
  va_end(args);
  return n;
}
template <size_t N>
int _snwprintf_s(char16_t (&buffer)[N], size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf_s(buffer, N, count, format, args);
  va_end(args);
  return n;
}

// ---- TCHAR mappings (TCHAR is WCHAR) -------------------------------------------------------
#ifndef TEXT
#define TEXT(quote) u##quote
#endif
#ifndef _T
#define _T(quote) u##quote
#define _TEXT(quote) u##quote
#endif
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcsncat_s wcsncat_s
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcslwr_s _wcslwr_s
#define _tcsupr_s _wcsupr_s
#define _tcstok_s wcstok_s
#define _ttoi _wtoi
#define _ttol _wtol
#define _ttoi64 _wtoi64
#define _ttof _wtof
#define _tstof _wtof
#define _tstoi _wtoi
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstoi64 _wcstoi64
#define _tcstoui64 _wcstoui64
#define _tcstod wcstod
#define _itot _itow
#define _ltot _ltow
#define _i64tot _i64tow
#define _itot_s _itow_s
#define _stprintf swprintf
#define _stprintf_s swprintf_s
#define _sntprintf _snwprintf
#define _sntprintf_s _snwprintf_s
#define _vstprintf vswprintf
#define _vstprintf_s vswprintf_s
#define _vsntprintf _vsnwprintf
#define _vsntprintf_s _vsnwprintf_s
#define _sctprintf _scwprintf
#define _vsctprintf _vscwprintf
#define _totupper towupper
#define _totlower towlower
#define _istspace iswspace
#define _istdigit iswdigit
#define _istxdigit iswxdigit
#define _istalpha iswalpha
#define _istalnum iswalnum
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct

// ---- Last error of the text functions ---------------------------------------------------
// Forwards to SetLastError/GetLastError once the kernel's WinBase.h provides them.
void TextSetLastError(DWORD error);
DWORD TextGetLastError();
