// FormatMessageW with the English system texts of the common codes, and GetCommandLineW.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Utf.h"
#include "WinBase.h"
#if __has_include("WinGlobal.h")
#include "WinGlobal.h"
#endif

namespace {

struct SystemText {
  DWORD code;
  const char16_t* text;
};

// Entries carry no line break, as FindSystemText adds it. They still pass through ExpandInserts,
// so an insert such as the %1 of code 193 needs an argument or the ignore flag.
const SystemText kSystemTexts[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {4, u"The system cannot open the file."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {13, u"The data is invalid."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {15, u"The system cannot find the drive specified."},
    {17, u"The system cannot move the file to a different disk drive."},
    {18, u"There are no more files."},
    {19, u"The media is write protected."},
    {21, u"The device is not ready."},
    {31, u"A device attached to the system is not functioning."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {33, u"The process cannot access the file because another process has locked a portion of the file."},
    {38, u"Reached the end of the file."},
    {39, u"The disk is full."},
    {50, u"The request is not supported."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {112, u"There is not enough space on the disk."},
    {120, u"This function is not supported on this system."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {131, u"An attempt was made to move the file pointer before the beginning of the file."},
    {145, u"The directory is not empty."},
    {170, u"The requested resource is in use."},
    {183, u"Cannot create a file when that file already exists."},
    {193, u"%1 is not a valid Win32 application."},
    {203, u"The system could not find the environment option that was entered."},
    {206, u"The filename or extension is too long."},
    {234, u"More data is available."},
    {258, u"The wait operation timed out."},
    {259, u"No more data is available."},
    {267, u"The directory name is invalid."},
    {288, u"Attempt to release mutex not owned by caller."},
    {298, u"Too many posts were made to a semaphore."},
    {487, u"Attempt to access invalid address."},
    {995, u"The I/O operation has been aborted because of either a thread exit or an application request."},
    {998, u"Invalid access to memory location."},
    {1006, u"The volume for a file has been externally altered so that the opened file is no longer valid."},
    {1132, u"The base address or the file offset specified does not have the proper alignment."},
    {1168, u"Element not found."},
    {1223, u"The operation was canceled by the user."},
    {1235, u"The request was aborted."},
    {1400, u"Invalid window handle."},
    {1460, u"This operation returned because the timeout period expired."},
};

bool FindSystemText(DWORD code, std::u16string* text) {
  // Reduces such a value to its plain code, so 0x80070005 finds the text of 5.
  if ((code & 0xFFFF0000u) == 0x80070000u) code &= 0xFFFF;  // FACILITY_WIN32 HRESULTs
  for (const SystemText& entry : kSystemTexts)
    if (entry.code == code) {
      *text = std::u16string(entry.text) + u"\r\n";
      return true;
    }
  return false;
}

// Expands %1..%99 (with an optional !fmt!), %n, %%, %0 and the other escapes.
bool ExpandInserts(const std::u16string& source, DWORD flags, va_list* args, std::u16string* out) {
  const bool array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
  // A va_list can only be read forwards, so fetched values are kept. For "%2 %1" the first insert
  // reads two values and the second reuses the one already stored.
  std::vector<DWORD_PTR> fetched;  // va_list values in order, as far as needed
  auto argument = [&](size_t index, DWORD_PTR* value) {
    // An insert without any arguments makes the whole expansion fail.
    if (!args) return false;
    if (array) {
      *value = reinterpret_cast<const DWORD_PTR*>(args)[index - 1];
      return true;
    }
    while (fetched.size() < index) fetched.push_back(va_arg(*args, DWORD_PTR));
    *value = fetched[index - 1];
    return true;
  };
  for (size_t i = 0; i < source.size(); ++i) {
    char16_t c = source[i];
    // A percent sign at the very end has nothing to escape and is copied as it is.
    if (c != u'%' || i + 1 == source.size()) {
      *out += c;
      continue;
    }
    char16_t next = source[++i];
    if (next == u'0') return true;  // ends the text, no line break after
    if (next == u'n') {
      *out += u"\r\n";
      continue;
    }
    if (next < u'1' || next > u'9') {
      *out += next;  // %% %. %! and friends stand for the character itself
      continue;
    }
    size_t index = next - u'0';
    // Takes two digits at most: "%123" is insert 12 followed by a literal 3. The first digit is 1
    // to 9, so the index is never 0 and index - 1 stays valid.
    if (i + 1 < source.size() && source[i + 1] >= u'0' && source[i + 1] <= u'9') index = index * 10 + (source[++i] - u'0');
    std::u16string format = u"s";
    if (i + 1 < source.size() && source[i + 1] == u'!') {
      // For "%1!d!" i stands on the 1, so the format starts at i + 2 and ends before the closing
      // mark, where i is then left. A missing closing mark fails the call.
      size_t end = source.find(u'!', i + 2);
      if (end == std::u16string::npos) return false;
      format = source.substr(i + 2, end - i - 2);
      i = end;
    }
    // Writes the insert back so that it can be expanded later. An explicit !s! is dropped as the
    // default, while %n and %% have already been replaced above.
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
      *out += u'%' + Utf8ToUtf16(std::to_string(index));
      if (format != u"s") *out += u'!' + format + u'!';
      continue;
    }
    DWORD_PTR value = 0;
    if (!argument(index, &value)) return false;
    if (format == u"s" || format == u"ws") {
      // A null string argument adds nothing and is not an error.
      if (value) *out += reinterpret_cast<const char16_t*>(value);
    } else if (format == u"S" || format == u"hs") {
      if (value) *out += Utf8ToUtf16(reinterpret_cast<const char*>(value));
    } else {
      // Ample room: values are cut to 32 bits, so the longest result is -2147483648 with 11
      // characters.
      char buffer[32];
      if (format == u"d" || format == u"i")
        snprintf(buffer, sizeof(buffer), "%d", (int)value);
      else if (format == u"u")
        snprintf(buffer, sizeof(buffer), "%u", (unsigned)value);
      else if (format == u"x")
        snprintf(buffer, sizeof(buffer), "%x", (unsigned)value);
      else if (format == u"X")
        snprintf(buffer, sizeof(buffer), "%X", (unsigned)value);
      else
        return false;  // other printf forms are not offered
      *out += Utf8ToUtf16(buffer);
    }
  }
  return true;
}

}  // namespace

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize,
                            va_list* Arguments) {
  std::u16string source;
  // Text given by the caller takes precedence when the system flag is set too.
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    source = static_cast<const char16_t*>(lpSource);
  } else if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) && FindSystemText(dwMessageId, &source)) {
  } else {
    SetLastError((dwFlags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) ? ERROR_MR_MID_NOT_FOUND
                                                                                        : ERROR_INVALID_PARAMETER);
    return 0;
  }
  // This must come before ExpandInserts: afterwards a break made from %n could not be told from
  // one in the text.
  if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK) {
    // Only hard (%n) breaks stay: the text's own line breaks go.
    std::u16string joined;
    for (size_t i = 0; i < source.size(); ++i) {
      if (source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n') {
        // A break inside the text becomes a space and one at the end vanishes, so "A\r\nB\r\n"
        // turns into "A B".
        if (i + 2 < source.size()) joined += u' ';
        ++i;
      } else {
        joined += source[i];
      }
    }
    source = joined;
  }
  std::u16string text;
  if (!ExpandInserts(source, dwFlags, Arguments, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
#if __has_include("WinGlobal.h")
    if (!lpBuffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // With this flag nSize is the least size to allocate, not a limit; the text and its terminator
    // fit in either case.
    size_t units = std::max<size_t>(text.size() + 1, nSize);
    // Here lpBuffer is really the address of a pointer, which receives this block. The caller owns
    // it and frees it with LocalFree.
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    text.copy(block, text.size());
    // copy adds no terminator, so it is written separately.
    block[text.size()] = 0;
    *reinterpret_cast<LPWSTR*>(lpBuffer) = block;
    return (DWORD)text.size();
#else
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
#endif
  }
  // The comparison leaves room for the terminator: 10 characters need nSize of at least 11.
  // Nothing is written when the buffer is too small.
  if (!lpBuffer || nSize <= text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(lpBuffer, text.size());
  lpBuffer[text.size()] = 0;
  return (DWORD)text.size();
}

LPWSTR WINAPI GetCommandLineW() {
  // Built once, on the first call, and kept for the life of the process, so the returned pointer
  // stays valid. Every caller gets the same buffer, and a write through it is seen by the others.
  static std::u16string line = [] {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string result;
    size_t start = 0;
    while (start < raw.size()) {
      size_t end = raw.find('\0', start);
      // Arguments are separated by NUL; the last one is accepted without it.
      if (end == std::string::npos) end = raw.size();
      std::u16string argument = Utf8ToUtf16(raw.substr(start, end - start));
      if (!result.empty()) result += u' ';
      // An empty argument is quoted too, or it would disappear from the line.
      if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
        result += argument;
      } else {
        // Quoted with the rules the Windows argument parser undoes.
        result += u'"';
        size_t slashes = 0;
        for (char16_t c : argument) {
          if (c == u'\\') {
            ++slashes;
            continue;
          }
          // Backslashes are special only before a quote. One backslash and a quote become three
          // backslashes and the quote; before any other character the run is copied unchanged.
          result.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
          slashes = 0;
          result += c;
        }
        // A run at the end stands before the closing quote, so it is doubled; otherwise its last
        // backslash would escape that quote.
        result.append(slashes * 2, u'\\');
        result += u'"';
      }
      start = end + 1;
    }
    return result;
  }();
  return line.data();
}
