/*
 * Checks a registry key wrapper that keeps one handle for reading and one for writing: numbers
 * with defaults, strings, binary data, string lists, and the fallback to read-only access. Sizes
 * are in bytes and wide characters take two, which explains many of the expected numbers. A buffer
 * returned by QueryString belongs to the caller, who frees it with delete[]. The last test covers
 * the growing table that carries the string lists and needs no registry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DualRegKey.h"
#include "RegistryTestFolder.h"

namespace {

class DualRegKeyTest : public ::testing::Test {
 protected:
  RegistryTestFolder m_registry;
};

std::string Bytes(CDualRegKey& key, LPCWSTR name) {
  DWORD size = 0;
  BYTE* data = key.QueryString(name, &size);
  std::string bytes = data ? std::string((const char*)data, size) : "<none>";
  delete[] data;
  return bytes;
}

}  // namespace

TEST_F(DualRegKeyTest, OpenCreatesTheKeyAndMissingValuesGiveDefaults) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\Orvane Montrix\\30");
  ASSERT_NE(key.GetWriteKey(), nullptr);
  // When the key can be written, one handle serves both purposes.
  EXPECT_EQ(key.GetReadKey(), key.GetWriteKey());
  EXPECT_EQ(std::u16string(key.GetSubKeyName()), u"Software\\Qel Systems\\Orvane Montrix\\30");
  EXPECT_EQ(key.GetDWORD(u"ThemeID", 7), 7u);
  DWORD size = 4;
  EXPECT_EQ(key.QueryValue(u"ThemeID", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.QueryString(u"ThemeID"), nullptr);

  EXPECT_EQ(key.SetDWORD(u"ThemeID", 3), ERROR_SUCCESS);
  EXPECT_EQ(key.GetDWORD(u"ThemeID", 7), 3u);
  EXPECT_EQ(key.SetString(u"Empty", u""), ERROR_SUCCESS);
  EXPECT_EQ(Bytes(key, u"Empty"), std::string(2, '\0'));  // one wide NUL
  EXPECT_EQ(key.SetString(u"Path", u"/x"), ERROR_SUCCESS);
  // Two characters and the terminator make six bytes. The length is spelled out because the bytes
  // contain zeros that would end a plain C string.
  EXPECT_EQ(Bytes(key, u"Path"), std::string("/\0x\0\0\0", 6));
  // A value of another size is not a DWORD.
  EXPECT_EQ(key.GetDWORD(u"Path", 9), 9u);

  // A string written without its terminator still ends in the buffer QueryString returns.
  EXPECT_EQ(key.SetValue(u"Bare", u"ab", 4, REG_SZ), ERROR_SUCCESS);
  DWORD bareSize = 0;
  BYTE* bare = key.QueryString(u"Bare", &bareSize);
  ASSERT_NE(bare, nullptr);
  // The size counts the stored bytes, not the terminator that was added in the buffer.
  EXPECT_EQ(bareSize, 4u);
  EXPECT_EQ(std::u16string((const char16_t*)bare), u"ab");
  delete[] bare;
}

TEST_F(DualRegKeyTest, BinaryQueryWithoutBufferGivesTheSize) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\Develop Mode\\Default Raw Settings");
  ASSERT_EQ(key.SetBinary(u"Generic", "abcdef", 6), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(key.QueryBinary(u"Generic", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  char small[2];
  // The size goes in as the room in the buffer and comes out as a result, so it is set again
  // before each call.
  size = sizeof small;
  EXPECT_EQ(key.QueryBinary(u"Generic", small, &size), ERROR_MORE_DATA);  // a short buffer is no success
  char whole[6];
  size = sizeof whole;
  EXPECT_EQ(key.QueryBinary(u"Generic", whole, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(whole, 6), "abcdef");
  size = 0;
  EXPECT_EQ(key.QueryBinary(u"Missing", nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(DualRegKeyTest, OddByteLengthStringsEndInsideTheBuffer) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\Orvane Montrix\\30");
  // A last half character reads as a character of its own, then the string ends.
  struct Case {
    const char* bytes;
    DWORD size;
    std::u16string text;
  } cases[] = {{"x", 1, u"x"}, {"x\0y", 3, u"xy"}, {"x\0y\0z", 5, u"xyz"}};
  for (const Case& c : cases) {
    EXPECT_EQ(key.SetValue(u"Odd", c.bytes, c.size, REG_SZ), ERROR_SUCCESS);
    DWORD size = 0;
    // For the three bytes x, 0, y the buffer must go on with one zero to complete the last
    // character and two more to end the string.
    BYTE* data = key.QueryString(u"Odd", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), c.text);
    delete[] data;
  }
}

TEST_F(DualRegKeyTest, ReadOnlyFallbackRefusesEveryWrite) {
  {
    CDualRegKey seed;
    // The machine root is read-only for the programs; a value there is placed with the tool's right.
    OrvaneRegistryAllowMachineWrites(true);
    seed.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX");
    ASSERT_EQ(seed.SetString(u"Version", u"4.09.00.0904"), ERROR_SUCCESS);
    // The right is withdrawn before the key under test is opened, so that Open has to fall back to
    // reading.
    OrvaneRegistryAllowMachineWrites(false);
  }
  CDualRegKey key;
  key.Open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX");
  EXPECT_EQ(key.GetWriteKey(), nullptr);
  ASSERT_NE(key.GetReadKey(), nullptr);
  // The text has 12 characters. With its terminator that is 13 wide characters, or 26 bytes.
  EXPECT_EQ(Bytes(key, u"Version").size(), 26u);
  EXPECT_EQ(key.SetDWORD(u"x", 1), ERROR_CANTWRITE);
  EXPECT_EQ(key.SetString(u"x", u"y"), ERROR_CANTWRITE);
  EXPECT_EQ(key.SetStringA(u"x", "y"), ERROR_CANTWRITE);
  Table<char, char*> list;
  // Even an empty list is refused, since storing one would still write a value.
  EXPECT_EQ(key.SetStringList(u"x", list), ERROR_CANTWRITE);

  CDualRegKey fresh;
  EXPECT_EQ(fresh.OpenReadOnly(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\DirectX"), ERROR_SUCCESS);
  EXPECT_EQ(fresh.OpenReadOnly(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nobody"), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(fresh.GetReadKey(), nullptr);  // the first key stays
}

TEST_F(DualRegKeyTest, SubKeysFollowTheParentsAccess) {
  CDualRegKey parent;
  parent.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2");
  CDualRegKey child;
  child.OpenSubKey(parent, u"QDE_QelStd");
  // The parent was opened with write access, so the child can be written too.
  ASSERT_NE(child.GetWriteKey(), nullptr);
  EXPECT_EQ(child.GetReadKey(), child.GetWriteKey());
  EXPECT_EQ(child.SetStringA(u"version", "1.0.3"), ERROR_SUCCESS);
  // Written narrow, read wide.
  BYTE* text = child.QueryString(u"version");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)text), u"1.0.3");
  delete[] text;
}

TEST_F(DualRegKeyTest, StringListsAsRegistryBinary) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Lists");
  Table<char, char*> list;
  // The table takes over heap copies, and the test does not free them itself.
  list.Add(strdup("a"));
  list.Add(strdup("bc"));
  ASSERT_EQ(key.SetStringList(u"Quarantine", list), ERROR_SUCCESS);
  // Each string ends with a zero byte and one more closes the list: a, 0, b, c, 0, 0.
  EXPECT_EQ(Bytes(key, u"Quarantine"), std::string("a\0bc\0\0", 6));

  Table<char, char*> back;
  back.Add(strdup("stale"));
  // Reading replaces the contents: the stale entry is gone and the count is 2, not 3.
  ASSERT_EQ(key.GetStringList(u"Quarantine", back), ERROR_SUCCESS);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_STREQ(back[0], "a");
  EXPECT_STREQ(back[1], "bc");

  Table<char, char*> empty;
  ASSERT_EQ(key.SetStringList(u"Empty", empty), ERROR_SUCCESS);
  // An empty list is stored as its closing zero alone, so it can be told from a missing value.
  EXPECT_EQ(Bytes(key, u"Empty"), std::string(1, '\0'));
  ASSERT_EQ(key.GetStringList(u"Empty", back), ERROR_SUCCESS);
  EXPECT_EQ(back.GetCount(), 0);

  // The tail without a terminator is read within the value's bytes only.
  ASSERT_EQ(key.SetBinary(u"Tail", "x\0yz", 4), ERROR_SUCCESS);
  ASSERT_EQ(key.GetStringList(u"Tail", back), ERROR_SUCCESS);
  // The four bytes are x, 0, y, z: the second string ends where the value does.
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_STREQ(back[1], "yz");
  // Reading stops at the first empty string.
  ASSERT_EQ(key.SetBinary(u"Stop", "x\0\0y\0", 5), ERROR_SUCCESS);
  ASSERT_EQ(key.GetStringList(u"Stop", back), ERROR_SUCCESS);
  EXPECT_EQ(back.GetCount(), 1);

  // The table still holds one entry from the read before. A failed read empties it as well, so old
  // entries cannot pass for a result.
  EXPECT_EQ(key.GetStringList(u"Missing", back), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(back.GetCount(), 0);
}

TEST(TableTest, GrowsByItsStepAndRestarts) {
  Table<char, char*> table;
  EXPECT_EQ(table.GetCapacity(), 32);
  // A null pointer is not stored, so the count stays at 0.
  table.Add(nullptr);
  EXPECT_EQ(table.GetCount(), 0);
  for (int i = 0; i < 33; ++i) table.Add(strdup(std::to_string(i).c_str()));
  EXPECT_EQ(table.GetCount(), 33);
  // The 33rd string no longer fits into 32 places, and the capacity grows by 64 to 96.
  EXPECT_EQ(table.GetCapacity(), 96);
  EXPECT_STREQ(table[32], "32");
  // Index 33 is one past the last entry and gives null.
  EXPECT_EQ(table[33], nullptr);
  table.RemoveAll();
  EXPECT_EQ(table.GetCount(), 0);
  // Removing everything also takes the capacity back to its starting size.
  EXPECT_EQ(table.GetCapacity(), 32);
}
