// CString of the MFC stand-in: CStringW (UTF-16, also CString) and CStringA (narrow,
// Windows-1252 when converted), a plain value type over std::basic_string. Format follows
// the Windows format rules of WinText.h; CString arguments may be passed to Format as they
// are. The ATL conversion classes (CW2A, CA2W, ...) are at the end.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "windows.h"

template <class T>
class CStringT;

// Format arguments: strings travel as their pointers, everything else as it is.
inline const char16_t* AfxFormatArg(const CStringT<char16_t>& s);
inline const char* AfxFormatArg(const CStringT<char>& s);
template <class V>
inline const V& AfxFormatArg(const V& v) {
  return v;
}

template <class T>
class CStringT {
 public:
  using XCHAR = T;
  using YCHAR = std::conditional_t<sizeof(T) == 1, char16_t, char>;
  using PXSTR = T*;
  using PCXSTR = const T*;
  using PCYSTR = const YCHAR*;
  using StringType = std::basic_string<T>;

  CStringT() = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  ~CStringT() = default;

  CStringT(PCXSTR s);                  // null gives an empty string
  CStringT(PCXSTR s, int length);
  CStringT(PCYSTR s);                  // converted through CP_ACP
  CStringT(PCYSTR s, int length);
  CStringT(const CStringT<YCHAR>& s);  // converted through CP_ACP
  explicit CStringT(XCHAR ch, int repeat = 1);
  explicit CStringT(StringType s) : m_str(std::move(s)) {}

  CStringT& operator=(PCXSTR s);
  CStringT& operator=(PCYSTR s);
  CStringT& operator=(XCHAR ch);
  CStringT& operator=(const CStringT<YCHAR>& s);
  CStringT& operator+=(const CStringT& s);
  CStringT& operator+=(PCXSTR s);
  CStringT& operator+=(PCYSTR s);
  CStringT& operator+=(XCHAR ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  XCHAR GetAt(int index) const;  // 0 outside the string
  void SetAt(int index, XCHAR ch);  // ignored outside the string
  template <class I>
    requires std::is_integral_v<I>
  XCHAR operator[](I index) const {
    return GetAt(static_cast<int>(index));
  }
  operator PCXSTR() const { return m_str.c_str(); }
  PCXSTR GetString() const { return m_str.c_str(); }
  const StringType& GetStdString() const { return m_str; }
  void SetString(PCXSTR s);
  void SetString(PCXSTR s, int length);
  void Append(PCXSTR s);
  void Append(PCXSTR s, int length);
  void Append(const CStringT& s) { m_str += s.m_str; }
  void AppendChar(XCHAR ch) { m_str += ch; }

  template <class... A>
  void Format(PCXSTR format, const A&... args) {
    Empty();
    AppendFormatRaw(format, AfxFormatArg(args)...);
  }
  template <class... A>
  void AppendFormat(PCXSTR format, const A&... args) {
    AppendFormatRaw(format, AfxFormatArg(args)...);
  }
  void FormatV(PCXSTR format, va_list args);
  void AppendFormatV(PCXSTR format, va_list args);

  CStringT Mid(int first) const;
  CStringT Mid(int first, int count) const;
  CStringT Left(int count) const;
  CStringT Right(int count) const;

  int Find(XCHAR ch, int start = 0) const;  // -1 when not found
  int Find(PCXSTR sub, int start = 0) const;
  int ReverseFind(XCHAR ch) const;
  int FindOneOf(PCXSTR set) const;

  int Replace(XCHAR oldCh, XCHAR newCh);  // returns the number replaced
  int Replace(PCXSTR oldText, PCXSTR newText);
  int Remove(XCHAR ch);
  int Insert(int index, XCHAR ch);  // returns the new length
  int Insert(int index, PCXSTR s);
  int Delete(int index, int count = 1);

  CStringT& MakeLower();
  CStringT& MakeUpper();
  CStringT& MakeReverse();
  CStringT& Trim();
  CStringT& Trim(XCHAR ch);
  CStringT& Trim(PCXSTR set);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR ch);
  CStringT& TrimLeft(PCXSTR set);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR ch);
  CStringT& TrimRight(PCXSTR set);
  CStringT SpanIncluding(PCXSTR set) const;
  CStringT SpanExcluding(PCXSTR set) const;
  // The next token after `start`; at the end returns "" and sets start to -1.
  CStringT Tokenize(PCXSTR tokens, int& start) const;

  int Compare(PCXSTR s) const;  // ordinal: -1, 0, 1
  int CompareNoCase(PCXSTR s) const;
  int Collate(PCXSTR s) const;  // word-sort order of lstrcmpW
  int CollateNoCase(PCXSTR s) const;

  // The buffer holds at least minLength units plus a terminator; ReleaseBuffer(-1) takes
  // the length up to the first NUL.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int minLength);
  PXSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength);
  PXSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() {}
  void Preallocate(int length);
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Truncate(int length);

  friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(PCXSTR a, const CStringT& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CStringT& a, const CStringT& b) { return a.m_str != b.m_str; }
  friend bool operator!=(const CStringT& a, PCXSTR b) { return a.Compare(b) != 0; }
  friend bool operator!=(PCXSTR a, const CStringT& b) { return b.Compare(a) != 0; }
  friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.m_str + b.m_str); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(PCXSTR a, const CStringT& b) {
    CStringT r(a);
    r += b;
    return r;
  }
  friend CStringT operator+(const CStringT& a, XCHAR b) { return CStringT(a.m_str + b); }
  friend CStringT operator+(XCHAR a, const CStringT& b) { return CStringT(a + b.m_str); }

 private:
  void AppendFormatRaw(PCXSTR format, ...);

  StringType m_str;
};

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

typedef CStringT<char16_t> CStringW;
typedef CStringT<char> CStringA;
typedef CStringW CString;
typedef CStringW CAtlString;

inline const char16_t* AfxFormatArg(const CStringT<char16_t>& s) { return s.GetString(); }
inline const char* AfxFormatArg(const CStringT<char>& s) { return s.GetString(); }

template <class T>
struct std::hash<CStringT<T>> {
  size_t operator()(const CStringT<T>& s) const noexcept { return std::hash<std::basic_string<T>>()(s.GetStdString()); }
};

// ---- ATL conversion classes -------------------------------------------------------------
// Each holds its converted copy for its own lifetime; use the result within the statement
// or keep the object.
class CW2A {
 public:
  explicit CW2A(LPCWSTR text, UINT codePage = CP_ACP)
      : m_null(!text), m_text(text ? WideToCodePage(codePage, text, wcslen(text)) : std::string()) {}
  operator LPSTR() const { return m_null ? nullptr : const_cast<LPSTR>(m_text.c_str()); }

 private:
  bool m_null;
  std::string m_text;
};

class CA2W {
 public:
  explicit CA2W(LPCSTR text, UINT codePage = CP_ACP)
      : m_null(!text), m_text(text ? CodePageToWide(codePage, text, strlen(text)) : std::u16string()) {}
  operator LPWSTR() const { return m_null ? nullptr : const_cast<LPWSTR>(m_text.c_str()); }

 private:
  bool m_null;
  std::u16string m_text;
};

// Wide to wide (TCHAR is WCHAR): a copy, so that the result may be written.
class CW2W {
 public:
  explicit CW2W(LPCWSTR text, UINT = CP_ACP) : m_null(!text), m_text(text ? text : u"") {}
  operator LPWSTR() const { return m_null ? nullptr : const_cast<LPWSTR>(m_text.c_str()); }

 private:
  bool m_null;
  std::u16string m_text;
};

typedef CW2A CT2A;
typedef CW2A CT2CA;
typedef CW2A CW2CA;
typedef CA2W CA2T;
typedef CA2W CA2CT;
typedef CA2W CA2CW;
typedef CW2W CW2T;
typedef CW2W CT2W;
typedef CW2W CT2CW;
typedef CW2W CW2CT;
