// orvane-reg: inspect and edit the settings store with the syntax of the Windows `reg` command.
//   orvane-reg query KEY [/v NAME | /ve] [/s]
//   orvane-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   orvane-reg delete KEY [/v NAME | /ve | /va] [/f]
//   orvane-reg export KEY FILE [/y]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Utf.h"
#include "WinReg.h"

namespace {

// Parses a command line into one Args, resolves the key text to a root handle plus a sub-key path,
// and runs one of four operations on the settings store. Query and Export read through ReadValues
// and ReadSubKeys, which copy a key's contents before anything is printed or written. Add turns
// text into raw bytes with BuildData, while FormatData and ExportKey turn stored bytes back into
// text. Names and text are UTF-8 on the command line and on screen, and UTF-16 in the registry
// calls. Results go to stdout and errors to stderr; an error returns 1, but a declined
// confirmation returns 0.
const char* kNotFound = "ERROR: The system was unable to find the specified registry key or value.";

// Filled once by main and then passed as const to the operations. Switches are not checked against
// the command, so one that an operation does not read has no effect there.
struct Args {
  std::string command;
  std::vector<std::string> positional;
  // Three states matter: unset means the whole key, an empty string means the default value, and
  // other text names a value. Test the optional itself, not whether the string is empty.
  std::optional<std::string> valueName;  // /v NAME; "" for /ve
  bool allValues = false;                 // /va
  std::string type = "REG_SZ";
  std::optional<std::string> data;
  // Two characters, a backslash and a zero, not a NUL. FormatData joins REG_MULTI_SZ strings with
  // the same two characters.
  std::string separator = "\\0";
  bool force = false;
  bool recurse = false;
  bool overwrite = false;
};

struct Root {
  const char* shortName;
  const char* longName;
  HKEY key;
};
const Root kRoots[] = {{"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                       {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                       {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                       {"HKU", "HKEY_USERS", HKEY_USERS},
                       {"HKCC", "HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// "HKCU\Software\X" -> root, sub-key path and the full name as printed.
bool ParseKey(const std::string& text, HKEY& root, std::u16string& subKey, std::string& fullName) {
  // Without a backslash the cut is npos, so the whole text is the root name and the sub-key stays
  // empty, which means the root itself.
  size_t cut = text.find('\\');
  std::string head = text.substr(0, cut);
  std::string rest = cut == std::string::npos ? "" : text.substr(cut + 1);
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  for (const Root& r : kRoots) {
    if (SameText(head, r.shortName) || SameText(head, r.longName)) {
      root = r.key;
      subKey = Utf8ToUtf16(rest);
      // The long root name is used even if the short one was typed: "hkcu\Software\" gives
      // "HKEY_CURRENT_USER\Software". Export needs this form for its section headers.
      fullName = std::string(r.longName) + (rest.empty() ? "" : "\\" + rest);
      return true;
    }
  }
  return false;
}

bool Confirm(const std::string& question) {
  // With stdin not a terminal the answer is no, without a prompt. A script therefore has to pass
  // /f, or /y for export, or the operation is cancelled with exit code 0.
  if (!isatty(0)) return false;
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only the first letter counts, so "yes" and "Y" agree; an empty line or end of input declines.
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_UNKNOWN";
  }
}

std::u16string WideOf(const std::string& data) {
  // Works in whole 16-bit units, so an odd last byte is dropped: 5 bytes give 2 units. Copying
  // with memcpy avoids reading the byte string through a char16_t pointer.
  std::u16string text(data.size() / 2, u'\0');
  memcpy(text.data(), data.data(), text.size() * 2);
  return text;
}

std::string Hex(const std::string& data) {
  std::string out;
  char byte[3];
  // The loop variable is unsigned so that a byte such as 0xFF prints as "FF" and is not
  // sign-extended when passed to snprintf.
  for (unsigned char c : data) {
    snprintf(byte, sizeof byte, "%02X", c);
    out += byte;
  }
  return out;
}

std::string FormatData(DWORD type, const std::string& data) {
  char number[32];
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::u16string text = WideOf(data);
      // Stored data may lack a terminator or carry more after it. The c_str call supplies a final
      // NUL, so the view always has an end.
      return Utf16ToUtf8(std::u16string_view(text.c_str()));  // up to the first terminator
    }
    case REG_MULTI_SZ: {
      std::u16string text = WideOf(data);
      std::string out;
      for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u'\0', start);
        if (end == std::u16string::npos) end = text.size();
        // An empty string marks the end of the list. For the units a, 0, b, 0, 0 the strings start
        // at 0 and 2; at 4 the terminator is found at once and the loop stops, giving a\0b.
        if (end == start) break;
        if (!out.empty()) out += "\\0";
        out += Utf16ToUtf8(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      // The size is checked first because the type is only a label on the bytes: a REG_DWORD of
      // another length is shown as plain hex rather than read past its end. Four bytes holding 26
      // print as 0x1a.
      if (data.size() == 4) {
        DWORD v;
        memcpy(&v, data.data(), 4);
        snprintf(number, sizeof number, "0x%x", v);
        return number;
      }
      return Hex(data);
    case REG_QWORD:
      if (data.size() == 8) {
        unsigned long long v;
        memcpy(&v, data.data(), 8);
        snprintf(number, sizeof number, "0x%llx", v);
        return number;
      }
      return Hex(data);
    default:
      return Hex(data);
  }
}

// One value copied out of the store; data holds the raw bytes, terminators included, and an empty
// name is the key's default value.
struct Value {
  std::u16string name;
  DWORD type = 0;
  std::string data;
};

std::vector<Value> ReadValues(HKEY key) {
  std::vector<Value> values;
  DWORD maxName = 0, maxData = 0;
  // Asks for the longest name and largest data in the key, so one buffer size fits each value in
  // the loop. If this fails, the caller gets an empty list.
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    // The reported maximum leaves out the terminator, while the enumeration call wants room for
    // it, hence the extra unit.
    std::u16string name(maxName + 1, u'\0');
    std::string data(maxData, '\0');
    // These lengths are both input and output: the call replaces the buffer sizes with the actual
    // ones, so they must be set again for each value.
    DWORD nameLength = maxName + 1, size = maxData, type = 0;
    LSTATUS status =
        RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, (BYTE*)data.data(), &size);
    // Running out of values ends the loop here, but so does another failure, such as a value that
    // grew after the maximum was read; the values gathered so far are still returned.
    if (status != ERROR_SUCCESS) break;
    name.resize(nameLength);
    data.resize(size);
    values.push_back({name, type, data});
  }
  return values;
}

std::vector<std::u16string> ReadSubKeys(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    // Registry key names are limited to 255 characters, so 256 units hold the longest one with its
    // terminator. On return the length no longer counts the terminator.
    WCHAR name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

void PrintValue(const Value& value) {
  std::string name = value.name.empty() ? "(Default)" : Utf16ToUtf8(value.name);
  std::cout << "    " << name << "    " << TypeName(value.type) << "    " << FormatData(value.type, value.data)
            << "\n";
}

// Prints a key's values before its sub-keys. With recurse each child that opens prints its own
// block, and a child that cannot be opened is passed over silently; without it the children appear
// as full names only.
void QueryKey(HKEY key, const std::string& fullName, bool recurse) {
  std::cout << "\n" << fullName << "\n";
  for (const Value& value : ReadValues(key)) PrintValue(value);
  for (const std::u16string& child : ReadSubKeys(key)) {
    std::string childName = fullName + "\\" + Utf16ToUtf8(child);
    if (recurse) {
      HKEY sub = nullptr;
      if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
        QueryKey(sub, childName, true);
        RegCloseKey(sub);
      }
    } else {
      std::cout << childName << "\n";
    }
  }
}

int Query(const Args& args, HKEY root, const std::u16string& subKey, const std::string& fullName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::cerr << kNotFound << "\n";
    return 1;
  }
  int result = 0;
  if (args.valueName) {
    std::u16string name = Utf8ToUtf16(*args.valueName);
    bool found = false;
    for (const Value& value : ReadValues(key)) {
      // Both sides are compared as UTF-8 without regard to case. The size test is needed because
      // strcasecmp stops at the first NUL and would otherwise match a stored name with an embedded
      // one on its first part.
      if (Utf16ToUtf8(value.name).size() == args.valueName->size() &&
          strcasecmp(Utf16ToUtf8(value.name).c_str(), args.valueName->c_str()) == 0) {
        // The key heading waits for the first match, so a failed lookup writes nothing to stdout.
        if (!found) std::cout << "\n" << fullName << "\n";
        PrintValue(value);
        found = true;
      }
    }
    if (!found) {
      std::cerr << kNotFound << "\n";
      result = 1;
    } else {
      std::cout << "\n";
    }
  } else {
    QueryKey(key, fullName, args.recurse);
    std::cout << "\n";
  }
  RegCloseKey(key);
  return result;
}

bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  // strtoull reports overflow only through errno and does not clear it on success, so an older
  // error would make a good number fail.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "0x1F" is 31, "31" is 31 and "010" is octal 8.
  out = strtoull(text.c_str(), &end, 0);
  // The end test refuses trailing text such as "12a". The sign test is there because strtoull
  // takes "-1" and wraps it to the largest value instead of failing.
  return errno == 0 && *end == 0 && text[0] != '-' && out <= max;
}

// Builds the bytes of a value from the command line; false when the data does not fit the type.
bool BuildData(const Args& args, DWORD& type, std::string& bytes) {
  const std::string data = args.data.value_or("");
  // The extra unit stores the terminator as part of the value: "ab" becomes 6 bytes and an empty
  // string becomes 2.
  auto wide = [](const std::u16string& text) { return std::string((const char*)text.c_str(), (text.size() + 1) * 2); };
  if (SameText(args.type, "REG_SZ") || SameText(args.type, "REG_EXPAND_SZ")) {
    type = SameText(args.type, "REG_SZ") ? REG_SZ : REG_EXPAND_SZ;
    bytes = wide(Utf8ToUtf16(data));
  } else if (SameText(args.type, "REG_DWORD") || SameText(args.type, "REG_QWORD")) {
    bool dword = SameText(args.type, "REG_DWORD");
    unsigned long long v = 0;
    // Missing data counts as 0. The limit for REG_DWORD makes the later cast to DWORD lossless, so
    // 0x100000000 is refused rather than cut to 0.
    if (!ParseNumber(data.empty() ? "0" : data, dword ? 0xFFFFFFFFull : ~0ull, v)) return false;
    type = dword ? REG_DWORD : REG_QWORD;
    if (dword) {
      DWORD d = (DWORD)v;
      bytes.assign((const char*)&d, 4);
    } else {
      bytes.assign((const char*)&v, 8);
    }
  } else if (SameText(args.type, "REG_BINARY") || SameText(args.type, "REG_NONE")) {
    type = SameText(args.type, "REG_BINARY") ? REG_BINARY : REG_NONE;
    // Two digits make one byte, so "0AFF" gives the bytes 0A and FF, while "0AF" is refused. Empty
    // data is accepted and gives a value of zero bytes.
    if (data.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < data.size(); i += 2) {
      // Both characters are tested before stoi, which would throw on "zz" and would accept a sign
      // or a space as part of the number.
      if (!isxdigit((unsigned char)data[i]) || !isxdigit((unsigned char)data[i + 1])) return false;
      bytes += (char)std::stoi(data.substr(i, 2), nullptr, 16);
    }
  } else if (SameText(args.type, "REG_MULTI_SZ")) {
    type = REG_MULTI_SZ;
    std::u16string all;
    size_t start = 0;
    while (start < data.size()) {
      // With the default separator, a\0b is cut at 1 and again at its end, 4, and is stored as the
      // units a, 0, b, 0, 0, or 10 bytes. The separator must not be empty, or the search would
      // match at start and the data would be refused; main restores the default in that case.
      size_t end = data.find(args.separator, start);
      if (end == std::string::npos) end = data.size();
      if (end == start) return false;  // an empty string would end the list early
      all += Utf8ToUtf16(data.substr(start, end - start));
      all += u'\0';
      // After the last string this lands beyond the end and stops the loop. One trailing separator
      // is accepted, because start then equals the size.
      start = end + args.separator.size();
    }
    all += u'\0';
    bytes.assign((const char*)all.data(), all.size() * 2);
  } else {
    return false;
  }
  return true;
}

int Add(const Args& args, HKEY root, const std::u16string& subKey, const std::string& fullName) {
  DWORD type = 0;
  std::string bytes;
  // The data is converted before the key is created, so a bad type or number leaves the store
  // untouched.
  if (!BuildData(args, type, bytes)) {
    std::cerr << "ERROR: Invalid syntax.\nType \"orvane-reg add /?\" for usage.\n";
    return 1;
  }
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    std::cerr << (status == ERROR_ACCESS_DENIED ? "ERROR: Access is denied." : kNotFound) << "\n";
    return 1;
  }
  // Without /v or /ve only the key is created, and status still holds the success of that call.
  if (args.valueName) {
    std::u16string name = Utf8ToUtf16(*args.valueName);
    DWORD size = 0;
    // No data is requested, so success simply means that the value exists. The key has been
    // created or opened by now, and declining the overwrite leaves it in place.
    if (!args.force && RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        !Confirm("Value " + (args.valueName->empty() ? std::string("(Default)") : *args.valueName) +
                 " exists, overwrite")) {
      std::cout << "The operation was cancelled by the user.\n";
      RegCloseKey(key);
      return 0;
    }
    status = RegSetValueExW(key, name.c_str(), 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size());
  }
  RegCloseKey(key);
  (void)fullName;
  if (status != ERROR_SUCCESS) {
    std::cerr << "ERROR: Access is denied.\n";
    return 1;
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

int Delete(const Args& args, HKEY root, const std::u16string& subKey, const std::string& fullName) {
  HKEY key = nullptr;
  // The second, read-only attempt separates a key that cannot be written from one that does not
  // exist: the first goes on to the deletion and its own status, the second is reported as not
  // found.
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::cerr << kNotFound << "\n";
    return 1;
  }
  // The order here, a named value first, then /va, then the whole key, must match the branches
  // below, or the user would confirm something other than what is deleted.
  std::string question = args.valueName   ? "Delete the registry value " + *args.valueName
                         : args.allValues ? "Delete all values under the registry key " + fullName
                                          : "Permanently delete the registry key " + fullName;
  if (!args.force && !Confirm(question)) {
    std::cout << "The operation was cancelled by the user.\n";
    RegCloseKey(key);
    return 0;
  }
  LSTATUS status = ERROR_SUCCESS;
  if (args.valueName) {
    status = RegDeleteValueW(key, Utf8ToUtf16(*args.valueName).c_str());
  } else if (args.allValues) {
    // ReadValues returns a finished copy, so deleting does not shift the indexes of an enumeration
    // in progress. The first failure stops the loop, and values already deleted stay deleted.
    for (const Value& value : ReadValues(key))
      if ((status = RegDeleteValueW(key, value.name.c_str())) != ERROR_SUCCESS) break;
  } else if (subKey.empty()) {
    status = ERROR_ACCESS_DENIED;  // a root is never deleted
  } else {
    // Works from the root by path, because the key itself has to go along with everything below
    // it.
    status = RegDeleteTreeW(root, subKey.c_str());
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    std::cerr << (status == ERROR_FILE_NOT_FOUND ? kNotFound : "ERROR: Access is denied.") << "\n";
    return 1;
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

std::string RegQuote(const std::u16string& text) {
  std::string out = "\"";
  // Going byte by byte is correct for UTF-8, since the bytes of multi-byte characters are all 0x80
  // or above and cannot equal a quote or backslash. C:\a is written as "C:\\a".
  for (char c : Utf16ToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string HexList(const std::string& data) {
  std::string out;
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // The comma goes before each byte except the first, so the bytes 01 and FF give "01,ff". The
    // buffer holds the comma, two digits and the terminator.
    snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", (unsigned char)data[i]);
    out += byte;
  }
  return out;
}

// Appends one section per key, parent before children, to a single shared string. A sub-key that
// cannot be opened is left out together with everything under it.
void ExportKey(HKEY key, const std::string& fullName, std::string& out) {
  out += "\r\n[" + fullName + "]\r\n";
  for (const Value& value : ReadValues(key)) {
    out += value.name.empty() ? "@" : RegQuote(value.name);
    out += "=";
    // A REG_SZ of odd size cannot be whole UTF-16 units, so it falls to the typed hex form below,
    // which keeps each byte.
    if (value.type == REG_SZ && value.data.size() % 2 == 0) {
      out += RegQuote(std::u16string(WideOf(value.data).c_str()));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
      DWORD v;
      memcpy(&v, value.data.data(), 4);
      char text[24];
      // Eight digits with leading zeros, as .reg files write them: 26 becomes dword:0000001a.
      snprintf(text, sizeof text, "dword:%08x", v);
      out += text;
    } else if (value.type == REG_BINARY) {
      out += "hex:" + HexList(value.data);
    } else {
      char prefix[16];
      // The type number is in hex, so REG_MULTI_SZ (7) gives hex(7): and REG_QWORD (11) gives
      // hex(b):. Even an eight-digit type needs only 15 characters with the terminator, within the
      // 16 here.
      snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
      out += prefix + HexList(value.data);
    }
    out += "\r\n";
  }
  for (const std::u16string& child : ReadSubKeys(key)) {
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      ExportKey(sub, fullName + "\\" + Utf16ToUtf8(child), out);
      RegCloseKey(sub);
    }
  }
}

int Export(const Args& args, HKEY root, const std::u16string& subKey, const std::string& fullName) {
  // The first positional word is the key and the second is the file.
  if (args.positional.size() < 2) {
    std::cerr << "ERROR: Invalid syntax.\nType \"orvane-reg export /?\" for usage.\n";
    return 1;
  }
  const std::string& file = args.positional[1];
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    std::cerr << kNotFound << "\n";
    return 1;
  }
  // Asked before the export is built, and the file is opened only after the whole text is ready,
  // so a refusal or a missing key leaves an existing file as it was.
  if (!args.overwrite && access(file.c_str(), F_OK) == 0 && !Confirm("File " + file + " already exists. Overwrite")) {
    std::cout << "The operation was cancelled by the user.\n";
    RegCloseKey(key);
    return 0;
  }
  std::string text = "Windows Registry Editor Version 5.00\r\n";
  ExportKey(key, fullName, text);
  text += "\r\n";
  RegCloseKey(key);
  // Written as UTF-16 with a byte-order mark, as the Windows tool writes it.
  std::u16string wide = Utf8ToUtf16(text);
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write("\xFF\xFE", 2);
  // The units are written in memory order, which agrees with the FF FE mark on a little-endian
  // machine.
  stream.write((const char*)wide.data(), (std::streamsize)(wide.size() * 2));
  if (!stream) {
    std::cerr << "ERROR: Error accessing the registry.\n";
    return 1;
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

void Usage() {
  std::cout << "ORVANE-REG Operation [Parameter List]\n\n"
               "  orvane-reg query KEY [/v NAME | /ve] [/s]\n"
               "  orvane-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
               "  orvane-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
               "  orvane-reg export KEY FILE [/y]\n\n"
               "KEY is ROOT\\SubKey with ROOT one of HKCU, HKLM, HKCR, HKU, HKCC.\n"
               "TYPE is REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY, REG_DWORD, REG_QWORD or REG_NONE.\n"
               "The store is the file named by ORVANE_REGISTRY, else $XDG_CONFIG_HOME/orvane/registry.sqlite.\n";
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  // The count is tested first, so argv[1] is not touched when there is no argument. Asking for
  // help returns 0, and giving no command returns 1.
  if (argc < 2 || strcmp(argv[1], "/?") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0) {
    Usage();
    return argc < 2 ? 1 : 0;
  }
  args.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Only words of two or three characters can be switches, so a file path such as /tmp/a.reg
    // stays positional although it starts with a slash.
    bool isSwitch = a.size() >= 2 && (a[0] == '/' || a[0] == '-') && a.size() <= 3;
    // Takes the following word and moves the loop past it, so a value that looks like a switch is
    // still taken as data. At the end of the line it returns false and changes nothing.
    auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string value;
    // The name is tested before next is called, so a word is consumed only for the matching
    // switch. A /v with nothing after it matches no later branch and ends in the syntax error.
    if (isSwitch && SameText(a.substr(1), "v") && next(value)) {
      args.valueName = value;
    } else if (isSwitch && SameText(a.substr(1), "ve")) {
      args.valueName = "";
    } else if (isSwitch && SameText(a.substr(1), "va")) {
      args.allValues = true;
    } else if (isSwitch && SameText(a.substr(1), "t") && next(value)) {
      args.type = value;
    } else if (isSwitch && SameText(a.substr(1), "d") && next(value)) {
      args.data = value;
    } else if (isSwitch && SameText(a.substr(1), "f")) {
      args.force = true;
    } else if (isSwitch && SameText(a.substr(1), "y")) {
      args.overwrite = true;
    } else if (isSwitch && SameText(a.substr(1), "s")) {
      // query: recurse; add: the next word is the REG_MULTI_SZ separator
      if (SameText(args.command, "add") && next(value)) {
        args.separator = value;
      } else {
        args.recurse = true;
      }
    } else if (isSwitch && a != "/" && !(a[0] == '-' && a.size() > 1 && isdigit((unsigned char)a[1]))) {
      std::cerr << "ERROR: Invalid syntax.\nType \"orvane-reg /?\" for usage.\n";
      return 1;
    } else {
      // Words with a dash and a digit, such as -5, also arrive here instead of being refused as
      // unknown switches.
      args.positional.push_back(a);
    }
  }
  if (args.separator.empty()) args.separator = "\\0";
  HKEY root = nullptr;
  std::u16string subKey;
  std::string fullName;
  if (args.positional.empty() || !ParseKey(args.positional[0], root, subKey, fullName)) {
    std::cerr << "ERROR: Invalid key name.\nType \"orvane-reg /?\" for usage.\n";
    return 1;
  }
  // This is the administration tool: it may change the machine root, which the programs only read.
  OrvaneRegistryAllowMachineWrites(true);
  // Command names ignore case, as the switches do. The key was parsed first, so a bad key is
  // reported even when the command is unknown too.
  if (SameText(args.command, "query")) return Query(args, root, subKey, fullName);
  if (SameText(args.command, "add")) return Add(args, root, subKey, fullName);
  if (SameText(args.command, "delete")) return Delete(args, root, subKey, fullName);
  if (SameText(args.command, "export")) return Export(args, root, subKey, fullName);
  std::cerr << "ERROR: Invalid syntax.\nType \"orvane-reg /?\" for usage.\n";
  return 1;
}
