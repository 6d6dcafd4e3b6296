// The printf engine with the Windows rules, for UTF-16 formats (and the narrow form that
// CStringA uses). Numbers are produced by the C library under the C locale.
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <type_traits>

#include "WinText.h"

namespace {

// The locale is made once, on the first call, and kept for the life of the process. It is null
// when newlocale fails, and CFormat then formats under the locale the thread already has.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Runs snprintf; floating-point numbers under the C locale so that "%f" always writes '.'.
template <class V>
int CFormat(char* buffer, size_t size, const char* spec, V value) {
  // Integers skip the locale switch: SpecPrefix has no grouping flag to pass on, so their digits
  // do not depend on the locale.
  if constexpr (!std::is_floating_point_v<V>) return snprintf(buffer, size, spec, value);
  locale_t c = CLocale();
  // uselocale changes the calling thread alone. The previous locale is put back before returning,
  // or the caller's own later number formatting would change.
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
  int n = snprintf(buffer, size, spec, value);
  if (c) uselocale(previous);
  return n;
}

// Widens C library output unit by unit. The step through unsigned char keeps a byte such as 0xE9
// at 0x00E9; a plain signed char would extend to 0xFFE9.
void Append(std::u16string& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) out += static_cast<unsigned char>(s[i]);
}
void Append(std::string& out, const char* s, size_t n) { out.append(s, n); }

// Text arguments: narrow text is Windows-1252 on the wide side and the reverse.
void AppendNarrowText(std::u16string& out, const char* s, size_t n) { out += CodePageToWide(CP_ACP, s, n); }
// Narrow text going into a narrow string is copied byte for byte, with no code page involved.
void AppendNarrowText(std::string& out, const char* s, size_t n) { out.append(s, n); }
void AppendWideText(std::u16string& out, const char16_t* s, size_t n) { out.append(s, n); }
// The conversion may change the number of units, so FormatEngine measures the converted text
// before it pads.
void AppendWideText(std::string& out, const char16_t* s, size_t n) { out += WideToCodePage(CP_ACP, s, n); }

// One parsed directive. A width of 0 means none was given. Precision uses -1 for that, because 0
// has its own meaning: "%.0s" prints no text, while "%s" prints it all.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  // The sizes follow Windows, where long has 32 bits, so Long32 integers are read like plain int.
  // Wide affects the text types and leaves integers at 32 bits.
  enum Size { None, Char, Short, Long32, Long64, LongDouble, Wide, Narrow } size = None;
};

template <class Out>
void Pad(Out& out, size_t count, char c) {
  for (size_t i = 0; i < count; ++i) out += static_cast<typename Out::value_type>(c);
}

// Appends a text piece of `length` output units with width and '-'/'0' handling.
template <class Out, class Fill>
void AppendPadded(Out& out, const Spec& spec, size_t length, Fill fill) {
  // A width of 5 and a length of 2 give a pad of 3. Text longer than the width gets a pad of 0 and
  // is not cut; comparing before subtracting keeps the unsigned difference from wrapping.
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  size_t pad = width > length ? width - length : 0;
  // Zeros go on the left, for text as well: "%05s" with "ab" gives "000ab".
  if (!spec.left) Pad(out, pad, spec.zero ? '0' : ' ');
  fill();
  if (spec.left) Pad(out, pad, ' ');
}

// n is a result of snprintf, which is negative on an error. The test keeps such a value from
// turning into a huge size_t.
template <class Out>
void AppendNumberText(Out& out, const char* text, int n) {
  if (n > 0) Append(out, text, static_cast<size_t>(n));
}

// Rebuilds the directive for the C library once any '*' has been replaced by its value. "%-*.3d"
// with a width of 8 becomes "%-8.3", and the caller adds the length and type letters.
std::string SpecPrefix(const Spec& spec) {
  std::string s = "%";
  if (spec.left) s += '-';
  if (spec.plus) s += '+';
  if (spec.space) s += ' ';
  if (spec.alt) s += '#';
  if (spec.zero) s += '0';
  if (spec.width > 0) s += std::to_string(spec.width);
  // A precision of 0 must be written out, since "%.0f" and "%f" print different things.
  if (spec.precision >= 0) s += '.' + std::to_string(spec.precision);
  return s;
}

// Tries a stack buffer first. snprintf returns the length it needs even when the text does not
// fit, so the second call can be sized exactly. "%f" with 1e300 needs 308 characters and takes
// that second path.
template <class Out>
void AppendFormatted(Out& out, const std::string& spec, auto value) {
  char small[128];
  int n = CFormat(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  // n leaves out the terminator, so 127 characters are the most that fit in the small buffer.
  if (static_cast<size_t>(n) < sizeof small) {
    AppendNumberText(out, small, n);
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    CFormat(big.data(), big.size(), spec.c_str(), value);
    AppendNumberText(out, big.data(), n);
  }
}

// Walks the format once, copying plain runs and parsing each directive into a Spec before its
// value is fetched. Arguments must be read in the order '*' width, '*' precision, value, or the
// later ones would be misread. The result counts the units added by this call, not the whole of
// out; a null format gives -1 and leaves out unchanged.
template <class Out, class Ch>
int FormatEngine(Out& out, const Ch* format, va_list args) {
  const size_t start = out.size();
  // Decides which width a plain %s or %c stands for: 16-bit units in a wide format, bytes in a
  // narrow one.
  constexpr bool kWideFormat = sizeof(Ch) == 2;
  if (!format) return -1;
  for (const Ch* p = format; *p;) {
    if (*p != '%') {
      const Ch* run = p;
      while (*p && *p != '%') ++p;
      if constexpr (kWideFormat) AppendWideText(out, reinterpret_cast<const char16_t*>(run), p - run);
      else AppendNarrowText(out, reinterpret_cast<const char*>(run), p - run);
      continue;
    }
    // Keeps the position of the '%', so that an unknown or unfinished directive can be copied to
    // the output from its start.
    const Ch* directive = p++;
    // This matches only two adjacent signs. "%5%" is parsed as a directive of unknown type and
    // comes out as "%5%".
    if (*p == '%') {
      out += static_cast<typename Out::value_type>('%');
      ++p;
      continue;
    }
    Spec spec;
    // Flags may come in any order and may repeat.
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      spec.width = va_arg(args, int);
      // A negative width from '*' stands for the '-' flag and its absolute value: -6 means
      // left-aligned in 6. INT32_MIN has no positive counterpart in an int, so it becomes
      // INT32_MAX.
      if (spec.width < 0) {
        spec.left = true;
        spec.width = spec.width == INT32_MIN ? INT32_MAX : -spec.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      // A point with no digits after it counts as a precision of 0.
      spec.precision = 0;
      if (*p == '*') {
        spec.precision = va_arg(args, int);
        // A negative precision from '*' counts as none given.
        if (spec.precision < 0) spec.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
      }
    }
    // Zeros on the right would change how a number reads, so '-' overrides '0'. This comes after
    // the width is parsed, because a negative '*' can also set left.
    if (spec.left) spec.zero = false;
    // Size prefixes.
    if (p[0] == 'h' && p[1] == 'h') spec.size = Spec::Char, p += 2;
    else if (p[0] == 'h') spec.size = Spec::Short, ++p;
    else if (p[0] == 'l' && p[1] == 'l') spec.size = Spec::Long64, p += 2;
    else if (p[0] == 'l') spec.size = Spec::Long32, ++p;
    else if (p[0] == 'w') spec.size = Spec::Wide, ++p;
    else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') spec.size = Spec::Long64, p += 3;
    else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') spec.size = Spec::Long32, p += 3;
    else if (p[0] == 'I' || p[0] == 'z' || p[0] == 'j' || p[0] == 't' || p[0] == 'q') spec.size = Spec::Long64, ++p;
    else if (p[0] == 'L') spec.size = Spec::LongDouble, ++p;
    const Ch type = *p;
    if (!type) {
      // A lone '%' at the end is copied as it stands.
      for (const Ch* q = directive; q < p; ++q) out += static_cast<typename Out::value_type>(*q);
      break;
    }
    // Stepping past the type letter here lets the default case below copy the whole directive,
    // letter included.
    ++p;
    switch (type) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const bool isSigned = type == 'd' || type == 'i';
        // Every integer is widened to 64 bits first, so a single "ll" length suits all the size
        // prefixes.
        std::string s = SpecPrefix(spec) + "ll" + static_cast<char>(type);
        if (isSigned) {
          long long v;
          switch (spec.size) {
            // Variadic calls promote char and short to int, so the value is fetched as int and
            // then cut to its size: "%hhd" with 300 prints 44.
            case Spec::Char: v = static_cast<signed char>(va_arg(args, int)); break;
            case Spec::Short: v = static_cast<short>(va_arg(args, int)); break;
            case Spec::Long64: v = va_arg(args, long long); break;
            default: v = va_arg(args, int); break;
          }
          AppendFormatted(out, s, v);
        } else {
          unsigned long long v;
          switch (spec.size) {
            case Spec::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Spec::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Spec::Long64: v = va_arg(args, unsigned long long); break;
            // Reading 32 unsigned bits before widening keeps the upper half zero: "%x" with -1
            // prints ffffffff, not sixteen digits.
            default: v = va_arg(args, unsigned); break;
          }
          AppendFormatted(out, s, v);
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // long double is double on Windows.
        double v = va_arg(args, double);
        // The size prefix is left out of the rebuilt directive, because the value passed on is a
        // double whatever prefix the format had.
        AppendFormatted(out, SpecPrefix(spec) + static_cast<char>(type), v);
        break;
      }
      case 'p': {
        void* v = va_arg(args, void*);
        char text[24];
        // Pointers print as 16 upper-case digits without "0x": 0x1234 gives 0000000000001234.
        int n = snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
        Spec padSpec = spec;
        // Padding beyond the 16 digits uses spaces, even when the format has the '0' flag.
        padSpec.zero = false;
        AppendPadded(out, padSpec, static_cast<size_t>(n), [&] { AppendNumberText(out, text, n); });
        break;
      }
      case 'c':
      case 'C': {
        // %c is the format's own width, %C the other one; h forces narrow, l/w wide.
        bool wide = (type == 'c') == kWideFormat;
        // An explicit prefix overrides what the letter and the format's width chose.
        if (spec.size == Spec::Short) wide = false;
        else if (spec.size == Spec::Long32 || spec.size == Spec::Wide) wide = true;
        // Both character widths arrive promoted to int, so one fetch serves either.
        int v = va_arg(args, int);
        AppendPadded(out, spec, 1, [&] {
          if (wide) {
            char16_t c = static_cast<char16_t>(v);
            AppendWideText(out, &c, 1);
          } else {
            char c = static_cast<char>(v);
            AppendNarrowText(out, &c, 1);
          }
        });
        break;
      }
      case 's':
      case 'S': {
        bool wide = (type == 's') == kWideFormat;
        if (spec.size == Spec::Short) wide = false;
        else if (spec.size == Spec::Long32 || spec.size == Spec::Wide) wide = true;
        const void* v = va_arg(args, const void*);
        // The largest size_t stands for "no limit" when no precision was given.
        const size_t limit = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : static_cast<size_t>(-1);
        if (wide) {
          // A null argument prints as "(null)", and a precision still cuts it: "%.3s" gives "(nu".
          const char16_t* s = v ? static_cast<const char16_t*>(v) : u"(null)";
          // Nothing past the limit is read, so with a precision the text needs no terminator
          // within that many units.
          size_t n = wcsnlen(s, limit);
          size_t units = n;
          // The width counts output units, so for a narrow result the text is converted once just
          // to measure it. The precision has already been applied, in UTF-16 units.
          if constexpr (!kWideFormat) units = WideToCodePage(CP_ACP, s, n).size();
          AppendPadded(out, spec, units, [&] { AppendWideText(out, s, n); });
        } else {
          const char* s = v ? static_cast<const char*>(v) : "(null)";
          size_t n = limit == static_cast<size_t>(-1) ? strlen(s) : strnlen(s, limit);
          AppendPadded(out, spec, n, [&] { AppendNarrowText(out, s, n); });
        }
        break;
      }
      case 'n':
        // Writing through %n is refused: formats must not store into memory.
        (void)va_arg(args, void*);
        // The argument is taken all the same, so that later directives read their own values.
        break;
      default:
        // An unknown type is copied as written and takes no value argument.
        for (const Ch* q = directive; q < p; ++q) out += static_cast<typename Out::value_type>(*q);
        break;
    }
  }
  return static_cast<int>(out.size() - start);
}

// Shared tail of the bounded functions: copies the formatted text into the buffer.
enum class Overflow { TruncateTerminate, NoTerminate, Empty };

// Applies the overflow rule of the calling function to the complete text. With "hello" and a count
// of 4, TruncateTerminate leaves "hel" and a terminator, NoTerminate leaves "hell" without one,
// and Empty leaves an empty string; each returns -1.
int CopyOut(const std::u16string& text, char16_t* buffer, size_t count, Overflow mode) {
  if (!buffer || count == 0) return mode == Overflow::NoTerminate && count == 0 && text.empty() ? 0 : -1;
  if (mode == Overflow::NoTerminate) {
    if (text.size() > count) {
      memcpy(buffer, text.data(), count * sizeof(char16_t));
      return -1;
    }
    memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    // Text that fills the buffer exactly gets no terminator and still counts as success: "hell"
    // with a count of 4 returns 4.
    if (text.size() < count) buffer[text.size()] = 0;
    return static_cast<int>(text.size());
  }
  if (text.size() + 1 > count) {
    if (mode == Overflow::Empty) {
      buffer[0] = 0;
    } else {
      memcpy(buffer, text.data(), (count - 1) * sizeof(char16_t));
      buffer[count - 1] = 0;
    }
    return -1;
  }
  // The extra unit is the string's own terminator, which data() provides after the last character.
  memcpy(buffer, text.data(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<int>(text.size());
}

}  // namespace

// The engine reads a copy, so the caller's args stay where they were and can be used for another
// pass. The caller still ends its own list.
int FormatWideAppendV(std::u16string& out, const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = FormatEngine(out, format, copy);
  va_end(copy);
  return n;
}

int FormatNarrowAppendV(std::string& out, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = FormatEngine(out, format, copy);
  va_end(copy);
  return n;
}

// The engine's result is ignored here, so a null format gives an empty string.
std::u16string FormatWide(const char16_t* format, ...) {
  std::u16string out;
  va_list args;
  va_start(args, format);
  FormatWideAppendV(out, format, args);
  va_end(args);
  return out;
}

// The text is built in full before the buffer is written, so the buffer may itself be one of the
// arguments.
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  std::u16string text;
  if (!format || FormatWideAppendV(text, format, args) < 0) return -1;
  return CopyOut(text, buffer, count, Overflow::TruncateTerminate);
}

int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// Callers must not count on a terminator when the result is -1 or equals count.
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  std::u16string text;
  if (!format || FormatWideAppendV(text, format, args) < 0) return -1;
  return CopyOut(text, buffer, count, Overflow::NoTerminate);
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// Text that does not fit leaves an empty string rather than a cut one.
int vswprintf_s(char16_t* buffer, size_t size, const char16_t* format, va_list args) {
  std::u16string text;
  if (!format || !buffer || size == 0) return -1;
  if (FormatWideAppendV(text, format, args) < 0) return -1;
  return CopyOut(text, buffer, size, Overflow::Empty);
}

int swprintf_s(char16_t* buffer, size_t size, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf_s(buffer, size, format, args);
  va_end(args);
  return n;
}

// size is the room in the buffer and count the most text wanted. With "hello", size 4 and count 3
// store "hel" and return -1, while size 4 and count 10 store an empty string and return -1.
int _vsnwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, va_list args) {
  std::u16string text;
  if (!format || !buffer || size == 0) return -1;
  // The result needs no check, as the engine returns -1 only for a null format, which is ruled out
  // above.
  FormatWideAppendV(text, format, args);
  if (count == _TRUNCATE) return CopyOut(text, buffer, size, Overflow::TruncateTerminate);
  const bool truncated = text.size() > count;
  if (truncated) text.resize(count);
  // The text is already cut to count here; if it still lacks room for its terminator, the buffer
  // is emptied.
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    return -1;
  }
  int n = CopyOut(text, buffer, size, Overflow::TruncateTerminate);
  return truncated ? -1 : n;
}

int _snwprintf_s(char16_t* buffer, size_t size, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf_s(buffer, size, count, format, args);
  va_end(args);
  return n;
}

// Formats into a temporary string just to count; the length leaves out the terminator.
int _vscwprintf(const char16_t* format, va_list args) {
  std::u16string text;
  return FormatWideAppendV(text, format, args);
}

int _scwprintf(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vscwprintf(format, args);
  va_end(args);
  return n;
}

// No buffer size is passed in, so the caller must provide room for the longest result: 1023 units
// and a terminator.
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
  std::u16string text;
  if (!buffer || !format) return 0;
  FormatWideAppendV(text, format, args);
  if (text.size() > 1023) text.resize(1023);
  memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<int>(text.size());
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(buffer, format, args);
  va_end(args);
  return n;
}
