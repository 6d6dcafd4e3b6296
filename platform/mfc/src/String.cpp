// CStringT bodies for the wide and narrow strings.
#include <algorithm>
#include <cstring>

#include "AfxString.h"

namespace {

size_t Length(const char* s) { return strlen(s); }
size_t Length(const char16_t* s) { return wcslen(s); }

// The last parameter is not read; its type names the wanted result, so FromOther can pick the
// overload at compile time.
std::u16string Convert(const char* s, size_t n, std::u16string*) { return CodePageToWide(CP_ACP, s, n); }
std::string Convert(const char16_t* s, size_t n, std::string*) { return WideToCodePage(CP_ACP, s, n); }

template <class T>
std::basic_string<T> FromOther(const auto* s, size_t n) {
  return Convert(s, n, static_cast<std::basic_string<T>*>(nullptr));
}

void AppendFormatted(std::u16string& out, const char16_t* format, va_list args) {
  FormatWideAppendV(out, format, args);
}
void AppendFormatted(std::string& out, const char* format, va_list args) { FormatNarrowAppendV(out, format, args); }

char16_t Lower(char16_t c) { return towlower(c); }
char16_t Upper(char16_t c) { return towupper(c); }
// Changes case by way of UTF-16, as a byte above 127 has a meaning only in the ANSI code page. If
// the result does not fit one byte, or comes back as the substitute '?', the original byte is
// kept.
char Lower(char c) {
  std::u16string w = CodePageToWide(CP_ACP, &c, 1);
  w[0] = towlower(w[0]);
  std::string n = WideToCodePage(CP_ACP, w.data(), 1);
  return n.size() == 1 && n[0] != '?' ? n[0] : c;
}
char Upper(char c) {
  std::u16string w = CodePageToWide(CP_ACP, &c, 1);
  w[0] = towupper(w[0]);
  std::string n = WideToCodePage(CP_ACP, w.data(), 1);
  return n.size() == 1 && n[0] != '?' ? n[0] : c;
}
bool IsSpace(char16_t c) { return iswspace(c) != 0; }
// The cast to unsigned char keeps bytes above 127 from being sign-extended: 0xE9 would otherwise
// turn into 0xFFE9.
bool IsSpace(char c) { return iswspace(static_cast<char16_t>(static_cast<unsigned char>(c))) != 0; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Narrow strings have no surrogates; these overloads let MakeReverse compile for both types and
// make its repair loop do nothing for char.
bool IsHighSurrogate(char) { return false; }
bool IsLowSurrogate(char) { return false; }

// Reduces a comparison result of whatever size to -1, 0 or 1.
template <class T>
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int CompareOrdinal(const std::u16string& a, const char16_t* b) { return Sign<char16_t>(a.compare(b)); }
int CompareOrdinal(const std::string& a, const char* b) {
  // Bytes compare as unsigned, as strcmp does.
  return Sign<char>(strcmp(a.c_str(), b));
}
int CompareNoCaseImpl(const char16_t* a, const char16_t* b) { return _wcsicmp(a, b); }
// Both sides are widened first, so letters outside ASCII are compared by the wide rules too.
int CompareNoCaseImpl(const char* a, const char* b) {
  std::u16string wa = CodePageToWide(CP_ACP, a, strlen(a));
  std::u16string wb = CodePageToWide(CP_ACP, b, strlen(b));
  return _wcsicmp(wa.c_str(), wb.c_str());
}
int CollateImpl(const char16_t* a, const char16_t* b, bool noCase) { return noCase ? lstrcmpiW(a, b) : lstrcmpW(a, b); }
int CollateImpl(const char* a, const char* b, bool noCase) { return noCase ? lstrcmpiA(a, b) : lstrcmpA(a, b); }

// set ends at its terminator, so a zero character never counts as a member. The set must not be
// null; callers check that.
template <class T>
bool InSet(T c, const T* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

// Counts how many characters in a row, starting at from, belong to set. SpanOut below counts those
// that do not; both return 0 when from is at the end.
template <class T>
size_t SpanIn(const std::basic_string<T>& s, size_t from, const T* set) {
  size_t i = from;
  while (i < s.size() && InSet(s[i], set)) ++i;
  return i - from;
}

template <class T>
size_t SpanOut(const std::basic_string<T>& s, size_t from, const T* set) {
  size_t i = from;
  while (i < s.size() && !InSet(s[i], set)) ++i;
  return i - from;
}

}  // namespace

template <class T>
CStringT<T>::CStringT(PCXSTR s) : m_str(s ? s : StringType()) {}

// Copies exactly length characters, embedded zeros included. A null pointer or a length of zero or
// less gives an empty string.
template <class T>
CStringT<T>::CStringT(PCXSTR s, int length) {
  if (s && length > 0) m_str.assign(s, static_cast<size_t>(length));
}

template <class T>
CStringT<T>::CStringT(PCYSTR s) {
  if (s) m_str = FromOther<T>(s, Length(s));
}

// length counts characters of the source; after the conversion the string may have a different
// length.
template <class T>
CStringT<T>::CStringT(PCYSTR s, int length) {
  if (s && length > 0) m_str = FromOther<T>(s, static_cast<size_t>(length));
}

template <class T>
CStringT<T>::CStringT(const CStringT<YCHAR>& s) : m_str(FromOther<T>(s.GetString(), s.GetLength())) {}

template <class T>
CStringT<T>::CStringT(XCHAR ch, int repeat) {
  if (repeat > 0) m_str.assign(static_cast<size_t>(repeat), ch);
}

template <class T>
CStringT<T>& CStringT<T>::operator=(PCXSTR s) {
  SetString(s);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(PCYSTR s) {
  m_str = s ? FromOther<T>(s, Length(s)) : StringType();
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(XCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator=(const CStringT<YCHAR>& s) {
  m_str = FromOther<T>(s.GetString(), s.GetLength());
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(const CStringT& s) {
  m_str += s.m_str;
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(PCXSTR s) {
  Append(s);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(PCYSTR s) {
  if (s) m_str += FromOther<T>(s, Length(s));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::operator+=(XCHAR ch) {
  m_str += ch;
  return *this;
}

// An index outside the string reads as zero, and SetAt ignores such an index, so neither touches
// memory out of range.
template <class T>
T CStringT<T>::GetAt(int index) const {
  return index >= 0 && index < GetLength() ? m_str[static_cast<size_t>(index)] : T(0);
}

template <class T>
void CStringT<T>::SetAt(int index, XCHAR ch) {
  if (index >= 0 && index < GetLength()) m_str[static_cast<size_t>(index)] = ch;
}

template <class T>
void CStringT<T>::SetString(PCXSTR s) {
  if (!s) {
    m_str.clear();
  } else if (s >= m_str.data() && s <= m_str.data() + m_str.size()) {
    m_str = StringType(s);  // assigning a part of itself
  } else {
    m_str.assign(s);
  }
}

template <class T>
void CStringT<T>::SetString(PCXSTR s, int length) {
  // Builds a new string before it replaces the old one, so s may point into this string.
  if (!s || length <= 0) m_str.clear();
  else m_str = StringType(s, static_cast<size_t>(length));
}

// The temporary copy lets s point into this string, whose storage may move as it grows.
template <class T>
void CStringT<T>::Append(PCXSTR s) {
  if (s) m_str += StringType(s);
}

template <class T>
void CStringT<T>::Append(PCXSTR s, int length) {
  if (s && length > 0) m_str += StringType(s, static_cast<size_t>(length));
}

// Formats into a separate string and moves it in at the end, so an argument may point at the
// current text.
template <class T>
void CStringT<T>::FormatV(PCXSTR format, va_list args) {
  StringType out;
  AppendFormatted(out, format, args);
  m_str = std::move(out);
}

template <class T>
void CStringT<T>::AppendFormatV(PCXSTR format, va_list args) {
  // The arguments may point into this string.
  StringType out = m_str;
  AppendFormatted(out, format, args);
  m_str = std::move(out);
}

template <class T>
void CStringT<T>::AppendFormatRaw(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

template <class T>
CStringT<T> CStringT<T>::Mid(int first) const {
  // GetLength is at least as large as any possible rest, and the other overload cuts it down.
  return Mid(first, GetLength());
}

template <class T>
CStringT<T> CStringT<T>::Mid(int first, int count) const {
  const int length = GetLength();
  // first must be limited before count, so that the upper bound length - first is not negative.
  // For "abcdef", Mid(4, 10) keeps first at 4, cuts count to 2 and returns "ef".
  first = std::clamp(first, 0, length);
  count = std::clamp(count, 0, length - first);
  return CStringT(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

template <class T>
CStringT<T> CStringT<T>::Left(int count) const {
  return CStringT(m_str.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength()))));
}

template <class T>
CStringT<T> CStringT<T>::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CStringT(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

template <class T>
int CStringT<T>::Find(XCHAR ch, int start) const {
  // A start equal to the length is refused here, but the substring search below accepts it, so an
  // empty substring is found even at the very end.
  if (start < 0 || start >= GetLength()) return -1;
  size_t at = m_str.find(ch, static_cast<size_t>(start));
  return at == StringType::npos ? -1 : static_cast<int>(at);
}

template <class T>
int CStringT<T>::Find(PCXSTR sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t at = m_str.find(sub, static_cast<size_t>(start));
  return at == StringType::npos ? -1 : static_cast<int>(at);
}

template <class T>
int CStringT<T>::ReverseFind(XCHAR ch) const {
  size_t at = m_str.rfind(ch);
  return at == StringType::npos ? -1 : static_cast<int>(at);
}

template <class T>
int CStringT<T>::FindOneOf(PCXSTR set) const {
  if (!set || !*set) return -1;
  size_t at = m_str.find_first_of(set);
  return at == StringType::npos ? -1 : static_cast<int>(at);
}

template <class T>
int CStringT<T>::Replace(XCHAR oldCh, XCHAR newCh) {
  if (oldCh == newCh) return 0;
  int count = 0;
  for (T& c : m_str)
    if (c == oldCh) c = newCh, ++count;
  return count;
}

// Searches from left to right and goes on after each match, so inserted text is not searched again
// and a newText containing oldText cannot loop. Replacing "aa" by "b" in "aaa" matches at 0,
// continues at 2 and gives "ba" with a count of 1. A null newText deletes the matches.
template <class T>
int CStringT<T>::Replace(PCXSTR oldText, PCXSTR newText) {
  if (!oldText || !*oldText) return 0;
  // Both texts are copied, so they may be parts of this string.
  const StringType from(oldText);
  const StringType to(newText ? newText : StringType());
  StringType out;
  int count = 0;
  size_t pos = 0;
  for (size_t at; (at = m_str.find(from, pos)) != StringType::npos; pos = at + from.size()) {
    out.append(m_str, pos, at - pos);
    out += to;
    ++count;
  }
  // Without a match the string is left untouched; otherwise the text after the last match still
  // has to be added.
  if (count) {
    out.append(m_str, pos, StringType::npos);
    m_str = std::move(out);
  }
  return count;
}

template <class T>
int CStringT<T>::Remove(XCHAR ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

// An index below zero inserts at the front and one past the end appends. The return value is the
// new length.
template <class T>
int CStringT<T>::Insert(int index, XCHAR ch) {
  m_str.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, ch);
  return GetLength();
}

template <class T>
int CStringT<T>::Insert(int index, PCXSTR s) {
  if (s) m_str.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), StringType(s));
  return GetLength();
}

// A negative index moves to 0 without shortening count, and count is cut at the end of the string:
// Delete(4, 10) on "abcdef" removes two characters and returns 4.
template <class T>
int CStringT<T>::Delete(int index, int count) {
  index = std::max(index, 0);
  if (count > 0 && index < GetLength())
    m_str.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
  return GetLength();
}

template <class T>
CStringT<T>& CStringT<T>::MakeLower() {
  // Works one character at a time, so the length cannot change.
  for (T& c : m_str) c = Lower(c);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::MakeUpper() {
  for (T& c : m_str) c = Upper(c);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  // Keep surrogate pairs in their order.
  for (size_t i = 0; i + 1 < m_str.size(); ++i) {
    // After the plain reversal a surrogate pair stands low before high. Swapping restores it: D83D
    // DE00 0041 is reversed to 0041 DE00 D83D and ends as 0041 D83D DE00. The extra step then
    // passes over the finished pair.
    if (IsLowSurrogate(m_str[i]) && IsHighSurrogate(m_str[i + 1])) {
      std::swap(m_str[i], m_str[i + 1]);
      ++i;
    }
  }
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::Trim() {
  // Trimming the right end first leaves fewer characters to move when the front is erased.
  return TrimRight().TrimLeft();
}
template <class T>
CStringT<T>& CStringT<T>::Trim(XCHAR ch) {
  return TrimRight(ch).TrimLeft(ch);
}
template <class T>
CStringT<T>& CStringT<T>::Trim(PCXSTR set) {
  return TrimRight(set).TrimLeft(set);
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && IsSpace(m_str[i])) ++i;
  m_str.erase(0, i);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(XCHAR ch) {
  size_t i = 0;
  while (i < m_str.size() && m_str[i] == ch) ++i;
  m_str.erase(0, i);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimLeft(PCXSTR set) {
  // A null set trims nothing, as in TrimRight.
  if (set) m_str.erase(0, SpanIn(m_str, 0, set));
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(XCHAR ch) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == ch) --n;
  m_str.resize(n);
  return *this;
}

template <class T>
CStringT<T>& CStringT<T>::TrimRight(PCXSTR set) {
  if (!set) return *this;
  size_t n = m_str.size();
  while (n > 0 && InSet(m_str[n - 1], set)) --n;
  m_str.resize(n);
  return *this;
}

// A null set admits no character here, so the result is empty; SpanExcluding treats it as
// excluding nothing and returns the whole string.
template <class T>
CStringT<T> CStringT<T>::SpanIncluding(PCXSTR set) const {
  return set ? Left(static_cast<int>(SpanIn(m_str, 0, set))) : CStringT();
}

template <class T>
CStringT<T> CStringT<T>::SpanExcluding(PCXSTR set) const {
  return set ? Left(static_cast<int>(SpanOut(m_str, 0, set))) : *this;
}

// Call it repeatedly with the same start variable, beginning at 0, until start becomes -1.
// Separators before a token are skipped, so with separators given no empty token is returned:
// "a,,b" gives "a" with start 2, then "b" with start 5, then an empty string with start -1.
template <class T>
CStringT<T> CStringT<T>::Tokenize(PCXSTR tokens, int& start) const {
  if (start >= 0 && start < GetLength()) {
    if (!tokens || !*tokens) {
      // No separators: the rest is the last token.
      CStringT rest = Mid(start);
      // Puts start at the end, so the next call returns the end mark.
      start = GetLength();
      return rest;
    }
    const size_t from = static_cast<size_t>(start) + SpanIn(m_str, static_cast<size_t>(start), tokens);
    if (from < m_str.size()) {
      const size_t count = SpanOut(m_str, from, tokens);
      // The extra 1 steps over the separator behind the token. After the last token start may lie
      // past the end, which the range check at the top of the next call handles.
      start = static_cast<int>(from + count + 1);
      return CStringT(m_str.substr(from, count));
    }
  }
  start = -1;
  return CStringT();
}

// Null compares like an empty string. The temporary behind c_str() lives until the whole
// expression is done, so the pointer stays valid during the call.
template <class T>
int CStringT<T>::Compare(PCXSTR s) const {
  return CompareOrdinal(m_str, s ? s : StringType().c_str());
}

template <class T>
int CStringT<T>::CompareNoCase(PCXSTR s) const {
  return Sign<T>(CompareNoCaseImpl(m_str.c_str(), s ? s : StringType().c_str()));
}

// Compares by the rules of the user's locale, whereas Compare goes by character values.
template <class T>
int CStringT<T>::Collate(PCXSTR s) const {
  return CollateImpl(m_str.c_str(), s ? s : StringType().c_str(), false);
}

template <class T>
int CStringT<T>::CollateNoCase(PCXSTR s) const {
  return CollateImpl(m_str.c_str(), s ? s : StringType().c_str(), true);
}

template <class T>
T* CStringT<T>::GetBuffer() {
  return m_str.data();
}

// Growing by resize adds zero characters, so GetLength reports the larger size until ReleaseBuffer
// is called. For "ab", GetBuffer(10) makes the length 10; once the caller has written "hello" and
// a zero, ReleaseBuffer() cuts it to 5. The pointer is valid only until the string changes.
template <class T>
T* CStringT<T>::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_str.resize(static_cast<size_t>(minLength));
  return m_str.data();
}

// Sets the length exactly, cutting or filling with zeros; a negative length counts as 0.
template <class T>
T* CStringT<T>::GetBufferSetLength(int length) {
  m_str.resize(static_cast<size_t>(std::max(length, 0)));
  return m_str.data();
}

template <class T>
void CStringT<T>::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // A negative newLength asks for the length up to the first zero. If there is none, find
    // returns the end and the length stays as it is.
    newLength = static_cast<int>(std::find(m_str.begin(), m_str.end(), T(0)) - m_str.begin());
  }
  // Can only shorten the string; ReleaseBufferSetLength can also lengthen it, with zeros.
  m_str.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

template <class T>
void CStringT<T>::ReleaseBufferSetLength(int newLength) {
  m_str.resize(static_cast<size_t>(std::max(newLength, 0)));
}

// Reserves storage only; the length and the text do not change.
template <class T>
void CStringT<T>::Preallocate(int length) {
  if (length > 0) m_str.reserve(static_cast<size_t>(length));
}

template <class T>
void CStringT<T>::Truncate(int length) {
  if (length >= 0 && length < GetLength()) m_str.resize(static_cast<size_t>(length));
}

// The method bodies are defined in a source file, so they must be instantiated here for each
// character type that other sources use.
template class CStringT<char16_t>;
template class CStringT<char>;
