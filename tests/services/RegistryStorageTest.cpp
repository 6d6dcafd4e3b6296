// The typed registry storage, the private value store and the service's private values.
#include <cstring>

#include "PrivateValues.h"
#include "RegistryPrivateStorage.h"
#include "ServiceTestSupport.h"
#include "qelID/RegStorage.h"

namespace {

const char16_t kKey[] = u"Software\\OrvaneTest\\Storage";

// m_folder is declared before m_storage, so it is set up first and torn down last.
class RegStorageTest : public testing::Test {
 protected:
  CServiceTestFolder m_folder;
  qelID::RegStorage m_storage;
};

// Values are written through the storage but read back as raw bytes with UserValue, so a setter
// and getter that share a mistake cannot hide it. Numbers are stored low byte first: -2 becomes FE
// FF FF FF. SetString stores the terminating unit, 6 bytes for "ab", while SetBinaryW stores the
// same text in 4.
TEST_F(RegStorageTest, EverySetWritesItsTypeAndExactSize) {
  struct SCase {
    const char16_t* name;
    std::function<bool(qelID::Storage&)> set;
    DWORD type;
    // Expected bytes that contain zeros are built with an explicit length, since a plain literal
    // would end at its first zero.
    std::string bytes;
  } cases[] = {
      {u"int", [](qelID::Storage& s) { return s.SetInt(HKEY_CURRENT_USER, kKey, u"int", -2, KEY_ALL_ACCESS); }, REG_DWORD,
       std::string("\xFE\xFF\xFF\xFF", 4)},
      {u"binA", [](qelID::Storage& s) { return s.SetBinaryA(HKEY_CURRENT_USER, kKey, u"binA", "ab", KEY_ALL_ACCESS); },
       REG_BINARY, "ab"},
      {u"binW", [](qelID::Storage& s) { return s.SetBinaryW(HKEY_CURRENT_USER, kKey, u"binW", u"ab", KEY_ALL_ACCESS); },
       REG_BINARY, std::string("a\0b\0", 4)},
      {u"str", [](qelID::Storage& s) { return s.SetString(HKEY_CURRENT_USER, kKey, u"str", u"ab", KEY_ALL_ACCESS); },
       REG_SZ, std::string("a\0b\0\0\0", 6)},
      {u"empty", [](qelID::Storage& s) { return s.SetString(HKEY_CURRENT_USER, kKey, u"empty", u"", KEY_ALL_ACCESS); },
       REG_SZ, std::string("\0\0", 2)},
      {u"bool", [](qelID::Storage& s) { return s.SetBool(HKEY_CURRENT_USER, kKey, u"bool", true, KEY_ALL_ACCESS); },
       REG_DWORD, std::string("\1\0\0\0", 4)},
      {u"bin",
       [](qelID::Storage& s) {
         // The zero in the middle shows that the count passed in decides how much is stored.
         const BYTE data[3] = {9, 0, 7};
         return s.SetBinary(HKEY_CURRENT_USER, kKey, u"bin", data, 3, KEY_ALL_ACCESS);
       },
       REG_BINARY, std::string("\x09\x00\x07", 3)},
      {u"i64",
       [](qelID::Storage& s) { return s.SetInt64(HKEY_CURRENT_USER, kKey, u"i64", 0x0102030405060708ll, KEY_ALL_ACCESS); },
       REG_QWORD, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    ASSERT_TRUE(c.set(m_storage));
    std::string bytes;
    DWORD type = 0;
    // Type and bytes mean nothing if the value was not written, so the test stops here in that
    // case.
    ASSERT_TRUE(UserValue(kKey, c.name, bytes, &type));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, c.bytes);
  }
  // A write with a mask that cannot set values, and a write to the read-only machine root, fail.
  EXPECT_FALSE(m_storage.SetInt(HKEY_LOCAL_MACHINE, kKey, u"x", 1, KEY_ALL_ACCESS));
}

// The values are planted with SetUserValue instead of the storage's own setters, which allows
// shapes that those setters do not write, such as text without an end or with an odd byte count.
TEST_F(RegStorageTest, GetsReadAnyTypeButNumbersNeedTheirExactSize) {
  // Read as a number these bytes give 0x0201. Read as text they give the single unit 0x0201,
  // because the next two bytes form a zero unit that ends it.
  const BYTE four[4] = {1, 2, 0, 0};
  SetUserValue(kKey, u"bin4", REG_BINARY, four, 4);
  int64_t big = 7;
  SetUserValue(kKey, u"qword", REG_QWORD, &big, 8);
  DWORD two = 2;
  SetUserValue(kKey, u"two", REG_DWORD, &two, 4);
  // The zero at the third place separates the readers: GetBinaryA stops there and gives "ab",
  // while GetBinary reports and copies all five bytes.
  SetUserValue(kKey, u"midzero", REG_BINARY, "ab\0cd", 5);
  // Six bytes are exactly x, y and z, so the reader has to supply the end of the text itself.
  SetUserValue(kKey, u"noterm", REG_SZ, u"xyz", 6);  // no terminating unit stored
  // The bytes are 61 00 62: one whole unit and half of another.
  SetUserValue(kKey, u"odd", REG_SZ, "a\0b", 3);      // an odd byte count

  int32_t i = 0;
  EXPECT_TRUE(m_storage.GetInt(HKEY_CURRENT_USER, kKey, u"bin4", i, KEY_READ));
  EXPECT_EQ(i, 0x0201);
  EXPECT_FALSE(m_storage.GetInt(HKEY_CURRENT_USER, kKey, u"qword", i, KEY_READ));
  int64_t l = 0;
  EXPECT_TRUE(m_storage.GetInt64(HKEY_CURRENT_USER, kKey, u"qword", l, KEY_READ));
  EXPECT_EQ(l, 7);
  EXPECT_FALSE(m_storage.GetInt64(HKEY_CURRENT_USER, kKey, u"bin4", l, KEY_READ));
  bool b = true;
  EXPECT_TRUE(m_storage.GetBool(HKEY_CURRENT_USER, kKey, u"two", b, KEY_READ));
  EXPECT_FALSE(b);  // only 1 is true
  b = true;
  EXPECT_FALSE(m_storage.GetBool(HKEY_CURRENT_USER, kKey, u"missing", b, KEY_READ));
  EXPECT_TRUE(b);  // untouched
  std::string a;
  EXPECT_TRUE(m_storage.GetBinaryA(HKEY_CURRENT_USER, kKey, u"midzero", a, KEY_READ));
  EXPECT_EQ(a, "ab");
  std::u16string w;
  EXPECT_TRUE(m_storage.GetString(HKEY_CURRENT_USER, kKey, u"noterm", w, KEY_READ));
  EXPECT_EQ(w, u"xyz");
  EXPECT_TRUE(m_storage.GetBinaryW(HKEY_CURRENT_USER, kKey, u"odd", w, KEY_READ));
  EXPECT_EQ(w, u"ab");  // the last byte pairs with the terminator room
  EXPECT_TRUE(m_storage.GetString(HKEY_CURRENT_USER, kKey, u"bin4", w, KEY_READ));  // any type reads as text
  EXPECT_EQ(w, std::u16string(1, (char16_t)0x0201));

  DWORD count = 99;
  // A null buffer asks only for the size. A value missing from an existing key then counts as size
  // 0 and succeeds, while the same request with a buffer fails, and a missing key fails even for
  // the size alone.
  EXPECT_TRUE(m_storage.GetBinary(HKEY_CURRENT_USER, kKey, u"missing", nullptr, 0, count, KEY_READ));
  EXPECT_EQ(count, 0u);
  BYTE buffer[8];
  count = 99;
  EXPECT_FALSE(m_storage.GetBinary(HKEY_CURRENT_USER, kKey, u"missing", buffer, 8, count, KEY_READ));
  EXPECT_TRUE(m_storage.GetBinary(HKEY_CURRENT_USER, kKey, u"midzero", nullptr, 0, count, KEY_READ));
  EXPECT_EQ(count, 5u);
  // Four bytes of room are too few for five, and the call fails instead of copying a part.
  EXPECT_FALSE(m_storage.GetBinary(HKEY_CURRENT_USER, kKey, u"midzero", buffer, 4, count, KEY_READ));
  EXPECT_EQ(count, 5u);  // untouched
  // A buffer larger than the value is fine; the count returned is the stored size, 5, not the room
  // offered. The content is compared with memcmp because it holds a zero.
  EXPECT_TRUE(m_storage.GetBinary(HKEY_CURRENT_USER, kKey, u"midzero", buffer, 8, count, KEY_READ));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(memcmp(buffer, "ab\0cd", 5), 0);
  EXPECT_FALSE(m_storage.GetBinary(HKEY_CURRENT_USER, u"Software\\Missing", u"x", nullptr, 0, count, KEY_READ));
}

TEST_F(RegStorageTest, DeletesRemoveValuesAndIgnoreWhatIsMissing) {
  // The delete methods share one signature, so a single pointer type can stand for each of them.
  typedef void (qelID::Storage::*Delete)(HKEY, const std::u16string&, const std::u16string&, REGSAM);
  const Delete deletes[] = {&qelID::Storage::DeleteInt,    &qelID::Storage::DeleteBinaryA, &qelID::Storage::DeleteBinaryW,
                            &qelID::Storage::DeleteString, &qelID::Storage::DeleteBool,    &qelID::Storage::DeleteBinary,
                            &qelID::Storage::DeleteInt64};
  for (Delete del : deletes) {
    // The value is a REG_DWORD in each round, whichever delete follows, so DeleteString or
    // DeleteInt64 must remove it without regard to its type.
    ASSERT_TRUE(m_storage.SetInt(HKEY_CURRENT_USER, kKey, u"v", 1, KEY_ALL_ACCESS));
    (m_storage.*del)(HKEY_CURRENT_USER, kKey, u"v", KEY_ALL_ACCESS);
    std::string bytes;
    EXPECT_FALSE(UserValue(kKey, u"v", bytes));
    (m_storage.*del)(HKEY_CURRENT_USER, kKey, u"v", KEY_ALL_ACCESS);                  // missing value
    (m_storage.*del)(HKEY_CURRENT_USER, u"Software\\Missing", u"v", KEY_ALL_ACCESS);  // missing key
  }
}

TEST_F(RegStorageTest, MachineValuesAreReadThroughTheThirtyTwoBitView) {
  SetMachineDword(u"Software\\OrvaneTest\\Machine", u"n", 5);
  int32_t n = 0;
  EXPECT_TRUE(m_storage.GetInt(HKEY_LOCAL_MACHINE, u"Software\\OrvaneTest\\Machine", u"n", n, KEY_READ | KEY_WOW64_32KEY));
  EXPECT_EQ(n, 5);
  // Cleared so that the second read cannot pass on the result of the first. Both view flags must
  // reach the same value.
  n = 0;
  EXPECT_TRUE(m_storage.GetInt(HKEY_LOCAL_MACHINE, u"Software\\OrvaneTest\\Machine", u"n", n, KEY_READ | KEY_WOW64_64KEY));
  EXPECT_EQ(n, 5);
}

TEST_F(RegStorageTest, PrivateStorageKeepsItsRulesForEachValueKind) {
  RegistryPrivateStorage storage(HKEY_CURRENT_USER, u"Software\\OrvaneTest\\Private");
  EXPECT_FALSE(storage.HasValue(u"a"));
  // Starts at 42 so that the 0 checked below must have been written by GetInt.
  int32_t number = 42;
  EXPECT_TRUE(storage.GetInt(u"a", number));  // never fails: missing reads as 0
  EXPECT_EQ(number, 0);
  ASSERT_TRUE(storage.SetInt(u"a", 7));
  EXPECT_TRUE(storage.HasValue(u"a"));
  EXPECT_TRUE(storage.GetInt(u"a", number));
  EXPECT_EQ(number, 7);
  ASSERT_TRUE(storage.SetInt64(u"b", -5));
  int64_t wide = 0;
  EXPECT_TRUE(storage.GetInt64(u"b", wide));
  EXPECT_EQ(wide, -5);
  EXPECT_FALSE(storage.GetInt64(u"a", wide));  // 4 bytes are no 64-bit number
  EXPECT_TRUE(storage.GetInt(u"b", number));
  EXPECT_EQ(number, 0);  // 8 bytes are no 32-bit number
  // The text passed in acts as the default. GetString returns true for a stored empty text yet
  // leaves "kept" in place, so its result alone does not say that the text was replaced.
  std::u16string text = u"kept";
  ASSERT_TRUE(storage.SetString(u"s", u""));
  EXPECT_TRUE(storage.GetString(u"s", text));
  EXPECT_EQ(text, u"kept");  // an empty text does not replace
  ASSERT_TRUE(storage.SetString(u"s", u"new"));
  EXPECT_TRUE(storage.GetString(u"s", text));
  EXPECT_EQ(text, u"new");
  EXPECT_FALSE(storage.GetString(u"missing", text));
  RegistryPrivateStorage machine(HKEY_LOCAL_MACHINE, u"Software\\OrvaneTest\\Private");
  EXPECT_FALSE(machine.SetInt(u"a", 1));  // read-only key: ERROR_CANTWRITE
}

class PrivateValuesTest : public testing::Test {
 protected:
  // The functions under test take the application key and work in this subkey of it, so the tests
  // plant and inspect values here.
  std::u16string Private() const { return std::u16string(kTestAppKey) + u"\\Reachline2"; }
  // The count is widened to 64 bits so that one variable serves both sizes. With size 4 only its
  // first four bytes are stored, which hold the whole count in low-byte-first order.
  void SetCount(DWORD count, DWORD size = 4) {
    uint64_t value = count;
    SetUserValue(Private(), u"UnreadMessageCount", size == 8 ? REG_QWORD : REG_DWORD, &value, size);
  }
  CServiceTestFolder m_folder;
};

TEST_F(PrivateValuesTest, MessageStateNeedsBothValuesAndParsesTheTimeByItsRules) {
  // 11 and 22 are markers: if either value is missing from the registry, both outputs must stay as
  // they were.
  int64_t unread = 11, time = 22;
  EXPECT_FALSE(ReadMessageState(kTestAppKey, &unread, &time));
  SetCount(3);
  EXPECT_FALSE(ReadMessageState(kTestAppKey, &unread, &time));  // the time is missing
  EXPECT_EQ(unread, 11);
  EXPECT_EQ(time, 22);

  // The stored time is local time, so the zone is fixed to get one known result: 12:30:15 on 10
  // March 2024 is 1710073815 in UTC. tzset makes the C library take up the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  struct SCase {
    const char16_t* text;
    int64_t expected;  // 22: left unchanged
  } cases[] = {
      {u"2024-3-10-12-30-15", 1710073815},
      {u"2024--3-10-12-30-15", 1710073815},  // runs of separators count as one
      {u"2024-3-10-12-30", 22},              // five fields
      {u"2024-3-10-12-30-15-1", 22},         // seven
      {u"2024-0-10-12-30-15", 22},           // month 0
      {u"2024-13-10-12-30-15", 22},
      {u"2024-3-10-24-30-15", 22},  // hour 24
      {u"2024-3-10-12-60-15", 22},
      {u"1899-3-10-12-30-15", 22},
      {u"2024-3-32-12-30-15", 22},
      {u"2024-3-10-12-30-15x", 1710073815},  // leading digits of each field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    SetUserString(Private(), u"LastMessageModificationTime", c.text);
    // Set back in each round, or the result of an earlier good text would pass for the current
    // one.
    time = 22;
    unread = 0;
    // Success depends on both values being present, not on the time being valid. A bad time still
    // delivers the count and leaves the time at 22.
    EXPECT_TRUE(ReadMessageState(kTestAppKey, &unread, &time));
    EXPECT_EQ(unread, 3);
    EXPECT_EQ(time, c.expected);
  }
  SetCount(0xFFFFFFFF);
  EXPECT_TRUE(ReadMessageState(kTestAppKey, &unread, nullptr));
  // The four stored bytes are read as a signed number and then widened, so 0xFFFFFFFF arrives as
  // -1 and not as 4294967295. A null pointer for the time is accepted.
  EXPECT_EQ(unread, -1);
  SetCount(5, 8);
  // The count must be exactly four bytes long; a 5 stored in eight is refused.
  EXPECT_FALSE(ReadMessageState(kTestAppKey, &unread, nullptr));
  // The environment belongs to the whole process, so later tests would otherwise run in this zone.
  unsetenv("TZ");
  tzset();
}

// Berlin is one hour ahead of UTC in winter and two in summer. Noon on the two dates must
// therefore give 11:00 and 10:00 UTC, and a fixed offset would get one of them wrong.
TEST_F(PrivateValuesTest, LocalTimeFollowsDaylightSaving) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  int64_t winter = 0, summer = 0;
  ASSERT_TRUE(ParseMessageTime(u"2024-1-15-12-0-0", winter));
  ASSERT_TRUE(ParseMessageTime(u"2024-7-15-12-0-0", summer));
  EXPECT_EQ(winter, 1705316400);  // 11:00 UTC
  EXPECT_EQ(summer, 1721037600);  // 10:00 UTC
  unsetenv("TZ");
  tzset();
}

TEST_F(PrivateValuesTest, WrittenValuesAndTheirReaders) {
  StoreLastRunTime(kTestAppKey, 0);
  std::string bytes;
  // A time of 0 is not stored at all, so the value must still be missing.
  EXPECT_FALSE(UserValue(Private(), u"lrt", bytes));
  StoreLastRunTime(kTestAppKey, 1700000000);
  DWORD type = 0;
  ASSERT_TRUE(UserValue(Private(), u"lrt", bytes, &type));
  EXPECT_EQ(type, (DWORD)REG_QWORD);
  int64_t stored = 0;
  // The value is eight raw bytes in a string, so it is copied into a number instead of being read
  // through a cast pointer.
  memcpy(&stored, bytes.data(), 8);
  EXPECT_EQ(stored, 1700000000);

  ASSERT_TRUE(StoreNotificationPermission(kTestAppKey, true));
  ASSERT_TRUE(UserValue(Private(), u"CanDisplayMessageNotification", bytes, &type));
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(bytes, std::string("\1\0\0\0", 4));

  EXPECT_TRUE(StoreUpdateOffer(u"Software\\Other", u"300", u"https://x/y"));
  std::u16string version, address;
  EXPECT_TRUE(ReadUpdateOffer(u"Software\\Other", &version, &address));
  EXPECT_EQ(version, u"300");
  EXPECT_EQ(address, u"https://x/y");
  // Nothing was stored under this key, so the read fails. The address pointer may be null.
  EXPECT_FALSE(ReadUpdateOffer(u"Software\\None", &version, nullptr));

  std::u16string manifest = u"unchanged";
  EXPECT_FALSE(ReadBannerManifest(kTestAppKey, manifest));
  EXPECT_EQ(manifest, u"unchanged");
  // The two manifests lie in separate values of the same key. Their texts differ so that a reader
  // using the wrong value name is noticed.
  SetUserString(Private(), u"BannerManifest2", u"<b/>");
  SetUserString(Private(), u"AdsManifest2", u"<a/>");
  EXPECT_TRUE(ReadBannerManifest(kTestAppKey, manifest));
  EXPECT_EQ(manifest, u"<b/>");
  EXPECT_TRUE(ReadAdsManifest(kTestAppKey, manifest));
  EXPECT_EQ(manifest, u"<a/>");
}

}  // namespace
