/*
 * Checks the registry functions from outside, through the handles and status codes that callers
 * see. Each test builds its own keys through the fixture's Create helper or RegCreateKeyExW, then
 * writes, reads, enumerates or deletes through the handles it got. The two suite names are aliases
 * of one fixture, so key tests and value tests share the same set-up. Data lives in a file named
 * by the ORVANE_REGISTRY environment variable, which one test switches while running. Handles are
 * closed by the tests themselves, and several tests reuse one handle variable after closing it.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RegistryFixture.h"

namespace {

// Failure yields an empty string, so a caller that must tell the end of the list from another
// error passes status.
std::u16string EnumKeyName(HKEY key, DWORD index, LSTATUS* status = nullptr) {
  WCHAR name[256];
  // The length goes in as the buffer capacity, terminator included, and comes back as the
  // character count without it, which is why the string is built from name and length.
  DWORD length = 256;
  LSTATUS result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  if (status) *status = result;
  return result == ERROR_SUCCESS ? std::u16string(name, length) : std::u16string();
}

}  // namespace

using RegistryKeys = RegistryFixture;
using RegistryValues = RegistryFixture;

TEST_F(RegistryKeys, CreateThenOpenIgnoresCaseAndKeepsSpelling) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  // None of the levels below Software is created beforehand, so this one call has to make the
  // whole path. The disposition describes the last key in it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Qel Systems\\Orvane Montrix\\30", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(key);

  // Differs from the first path in letter case and by a trailing backslash, and still has to reach
  // the same key, so the disposition must say opened and not created.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\qel systems\\ORVANE MONTRIX\\30\\", 0, nullptr, 0,
                            KEY_READ, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\QEL SYSTEMS", 0, KEY_READ, &parent), ERROR_SUCCESS);
  // The parent was opened in yet another spelling, but enumeration must give back the letters used
  // when the key was first created.
  EXPECT_EQ(EnumKeyName(parent, 0), u"Orvane Montrix");
  RegCloseKey(parent);
}

TEST_F(RegistryKeys, MissingKeysAndBadPathsAndHandles) {
  // A non-null start value makes the null check below meaningful: a failed open has to overwrite
  // the handle, not leave it alone.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // A leading backslash and a doubled one are both malformed paths and get their own error,
  // distinct from a key that is merely missing. A single trailing backslash is accepted, as the
  // previous test shows.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A\\\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  // The address of a plain int stands in for a handle that the registry never gave out. Both
  // closing and querying must recognise that and return an error.
  int notAKey = 0;
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&notAKey)), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(&notAKey), u"x", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);
  // Predefined roots are not opened by the caller, yet closing one reports success.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, ReadOnlyKeyAndMachineRootRefuseWrites) {
  // The value is written through a full-access handle first, so that the read at the end can prove
  // that the refused calls changed nothing.
  HKEY created = Create(u"Software\\ReadOnly");
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(created, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  RegCloseKey(created);

  HKEY key = nullptr;
  // Access belongs to the handle, not to the key: the same key that took a write above refuses one
  // through this KEY_READ handle. Creating a child counts as a write too.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ReadOnly", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyExW(key, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  DWORD value = 0, size = 4;
  // Reading 1 here shows that the refused delete left the value in place.
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, (BYTE*)&value, &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);

  // The programs may read the machine root but never change it.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qel", 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_ACCESS_DENIED);
  // Opening for reading is allowed under the machine root, so an absent key gives "not found" and
  // not "access denied".
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryKeys, DeleteKeysAndTrees) {
  // This handle to B stays open while B is deleted through its parent, which sets up the
  // ERROR_KEY_DELETED check.
  HKEY key = Create(u"Software\\T\\A\\B");
  HKEY parent = Create(u"Software\\T");
  EXPECT_EQ(RegDeleteKeyW(parent, u"A"), ERROR_ACCESS_DENIED);  // has a sub-key
  // A relative path removes only its last key, here B, and ignores case. A itself stays behind,
  // without sub-keys.
  EXPECT_EQ(RegDeleteKeyW(parent, u"a\\b"), ERROR_SUCCESS);
  DWORD size = 0;
  // A handle to a deleted key reports that, not some other key's data.
  EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"A\\B"), ERROR_FILE_NOT_FOUND);
  // Gives A two levels of descendants again, so that the tree delete has something to descend
  // into.
  RegCloseKey(Create(u"Software\\T\\A\\C\\D"));
  DWORD one = 1;
  // A value on the parent itself shows that deleting the tree A does not spill over to the key it
  // was named from.
  EXPECT_EQ(RegSetValueExW(parent, u"keep", 0, REG_DWORD, (const BYTE*)&one, 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(parent, u"A"), ERROR_SUCCESS);
  LSTATUS status = 0;
  // Only the status matters here: index 0 already being past the end means that A went together
  // with C and D.
  EnumKeyName(parent, 0, &status);
  EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegQueryValueExW(parent, u"keep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  RegCloseKey(parent);
}

TEST_F(RegistryKeys, EnumerationOrderAndBufferRules) {
  HKEY key = Create(u"Software\\Enum");
  // Created as beta, Alpha, gamma but expected back as Alpha, beta, gamma: sub-keys are listed in
  // name order, not in creation order.
  for (LPCWSTR name : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(Create((std::u16string(u"Software\\Enum\\") + name).c_str()));
  EXPECT_EQ(EnumKeyName(key, 0), u"Alpha");
  EXPECT_EQ(EnumKeyName(key, 1), u"beta");
  EXPECT_EQ(EnumKeyName(key, 2), u"gamma");
  LSTATUS status = 0;
  EnumKeyName(key, 3, &status);
  EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
  WCHAR small[5];
  DWORD length = 5;  // "Alpha" needs 6 with its terminator
  EXPECT_EQ(RegEnumKeyExW(key, 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD v = 7;
  // Unlike sub-keys, values are expected in the order they were first written, so zeta comes
  // before Eta and alpha.
  for (LPCWSTR name : {u"zeta", u"Eta", u"alpha"}) RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&v, 4);
  RegSetValueExW(key, u"ZETA", 0, REG_DWORD, (const BYTE*)&v, 4);  // overwrite keeps place and spelling
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    // The lengths are declared inside the loop because each call overwrites them with the actual
    // sizes; carried over, they would shrink the capacity offered to the next call.
    DWORD nameLength = 32, type = 0, size = 0;
    LSTATUS result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size);
    // The one normal way out. Any other error trips the assertion below, so the loop cannot spin
    // on a failing call.
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(size, 4u);
    names.emplace_back(name, nameLength);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"zeta", u"Eta", u"alpha"}));

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  // Name maxima count characters without the terminator: Alpha and gamma give 5 for sub-keys,
  // alpha gives 5 for values. The data maximum is in bytes, 4 for a DWORD. The values number 3
  // because ZETA overwrote zeta.
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxSubKey, 5u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryValues, StringSizesAreBytesWithTheTerminator) {
  HKEY key = Create(u"Software\\Strings");
  const char16_t text[] = u"Hello";
  ASSERT_EQ(RegSetValueExW(key, u"Greeting", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"greeting", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Five letters and the terminator make 6 units of 2 bytes, so 12. Asking with a null buffer
  // returns the size alone.
  EXPECT_EQ(size, 12u);

  // Three units are 6 bytes, less than the 12 needed. The call must fail and still report 12, so
  // that a caller can allocate and retry.
  WCHAR small[3] = {u'x', u'x', u'x'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"Greeting", nullptr, &type, (BYTE*)small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);

  WCHAR buffer[16];
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExW(key, u"Greeting", nullptr, nullptr, (BYTE*)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(std::u16string(buffer), u"Hello");

  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer leaves the capacity unknown, so the call is refused as a
  // bad parameter.
  EXPECT_EQ(RegQueryValueExW(key, u"Greeting", nullptr, nullptr, (BYTE*)buffer, nullptr), ERROR_INVALID_PARAMETER);

  // The unnamed (default) value is its own value.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)u"d", 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // One character and its terminator, 2 bytes each.
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryValues, TypesRoundTripByteForByte) {
  // The bytes are kept in a std::string because it carries its own length and may hold zeros.
  struct Case {
    DWORD type;
    std::string bytes;
  };
  const DWORD dword = 0xDEADBEEF;
  const uint64_t qword = 0x0102030405060708ULL;
  // The literal spells out five units, and the terminator added by the language is the sixth. That
  // one ends the list, so sizeof gives 12 bytes.
  const char16_t multi[] = u"a\0bc\0";  // two strings and the list terminator
  // The first binary case starts with a zero byte, so its length of 25 is given explicitly;
  // without it the string would be empty. The next case checks that a value of no bytes keeps its
  // type and a size of 0.
  const std::vector<Case> cases = {
      {REG_DWORD, std::string((const char*)&dword, 4)},
      {REG_QWORD, std::string((const char*)&qword, 8)},
      {REG_BINARY, std::string("\x00\xFF\x10'; DROP TABLE vals; --", 25)},
      {REG_BINARY, std::string()},
      {REG_MULTI_SZ, std::string((const char*)multi, sizeof multi)},
  };
  HKEY key = Create(u"Software\\Types");
  for (size_t i = 0; i < cases.size(); ++i) {
    // Yields v0 to v4. One digit is enough only while there are at most ten cases.
    std::u16string name = u"v" + std::u16string(1, char16_t(u'0' + i));
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, cases[i].type, (const BYTE*)cases[i].bytes.data(),
                             (DWORD)cases[i].bytes.size()),
              ERROR_SUCCESS);
  }
  // Reading starts after all writes are done, so a value that disturbed an earlier one would show
  // up.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::u16string name = u"v" + std::u16string(1, char16_t(u'0' + i));
    char buffer[64];
    DWORD type = 0, size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, (BYTE*)buffer, &size), ERROR_SUCCESS) << i;
    EXPECT_EQ(type, cases[i].type) << i;
    // Building the string from the returned size compares length and content in one step.
    EXPECT_EQ(std::string(buffer, size), cases[i].bytes) << i;
  }
  RegCloseKey(key);
}

TEST_F(RegistryValues, NamesAndDataAreNeverSql) {
  // The quote and the SQL text are part of the key name. They must be stored as plain characters,
  // as must the value name and data below.
  HKEY key = Create(u"Software\\x'); DELETE FROM keys; --");
  const char16_t name[] = u"'; DROP TABLE vals; --";
  const char16_t data[] = u"' OR 1=1 --";
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)data, sizeof data), ERROR_SUCCESS);
  WCHAR buffer[32];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, (BYTE*)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), data);
  RegCloseKey(key);
  HKEY again = nullptr;
  // Finding the key again, in other letter case, shows that its odd name was kept whole and that
  // the keys are still there.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\X'); delete from KEYS; --", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  RegCloseKey(again);
}

TEST_F(RegistryValues, NarrowWritesReadBackAsWideText) {
  HKEY key = Create(u"Software\\Narrow");
  const char text[] = "1.2 caf\xE9 \x80";  // Windows-1252: e-acute and the euro sign
  ASSERT_EQ(RegSetValueExA(key, "version", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
  WCHAR buffer[32];
  DWORD type = 0, size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key, u"Version", nullptr, &type, (BYTE*)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  // Each Windows-1252 byte here becomes one 16-bit unit, so the 11 bytes with the terminator read
  // back as 22.
  EXPECT_EQ(size, sizeof text * 2);
  EXPECT_EQ(std::u16string(buffer), u"1.2 caf\u00E9 \u20AC");

  // Conversion applies to text types only: 3 binary bytes written through the narrow function come
  // back as 3, not 6.
  const BYTE raw[3] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExA(key, "raw", 0, REG_BINARY, raw, 3), ERROR_SUCCESS);
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key, u"raw", nullptr, nullptr, (BYTE*)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  RegCloseKey(key);
}

TEST_F(RegistryValues, ValuesPersistAcrossReopenOfTheFile) {
  HKEY key = Create(u"Software\\Persist");
  DWORD v = 42;
  ASSERT_EQ(RegSetValueExW(key, u"Answer", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // Point at another file and back: the store reopens the first one from disk.
  std::string other = m_folder + "/other.sqlite";
  setenv("ORVANE_REGISTRY", other.c_str(), 1);
  HKEY missing = nullptr;
  // Not finding the key in the other file proves that the answer follows the variable and does not
  // come from something remembered in memory.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Persist", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  setenv("ORVANE_REGISTRY", m_database.c_str(), 1);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Persist", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD read = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"answer", nullptr, nullptr, (BYTE*)&read, &size), ERROR_SUCCESS);
  EXPECT_EQ(read, 42u);
  RegCloseKey(key);
}

TEST_F(RegistryValues, ThreadsOfOneProgramShareTheStore) {
  HKEY key = Create(u"Software\\Threads");
  // Both threads use the same handle, copied into the lambda. Checks inside it use EXPECT, so a
  // failure is recorded and the thread runs on.
  auto work = [key](int id) {
    for (int i = 0; i < 50; ++i) {
      // The two letters keep names distinct beyond 26 rounds: for id 1, i = 0 gives t1_Aa, i = 26
      // gives t1_Ab and i = 49 gives t1_Xb.
      std::u16string name = u"t" + std::u16string(1, char16_t(u'0' + id)) + u"_" + std::u16string(1, char16_t(u'A' + i % 26)) +
                            std::u16string(1, char16_t(u'a' + i / 26));
      // The ranges do not overlap, 1000 to 1049 and 2000 to 2049, so reading the other thread's
      // data would be noticed.
      DWORD value = (DWORD)(id * 1000 + i);
      EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, (const BYTE*)&value, 4), ERROR_SUCCESS);
      DWORD read = 0, size = 4;
      EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, nullptr, (BYTE*)&read, &size), ERROR_SUCCESS);
      EXPECT_EQ(read, value);
    }
  };
  std::thread a(work, 1), b(work, 2);
  // Both threads must have ended before the count is taken and the handle is closed.
  a.join();
  b.join();
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 100u);
  RegCloseKey(key);
}
