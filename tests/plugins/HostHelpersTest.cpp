// The byte reader and writer of the information cache, the handle map and the quarantine list.
#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"
#include "DualRegKey.h"
#include "HandlePathMap.h"
#include "PlugInRecords.h"
#include "PlugInTestSupport.h"
#include "WinReg.h"

// Feeds hand-built bytes, text, handles and registry values to the host's small helpers and checks
// exact positions, capacities and answers. The first three tests work in memory. The quarantine
// and environment tests derive from PlugInHostTest for a fresh registry, since stored values would
// otherwise carry over from one test to the next. Quarantined paths pass from one object to
// another through that registry, and the environment probes read what the helpers have written to
// the machine hive just before.
TEST(PlugInByteStreams, BlocksStringsAndGrowth) {
  std::vector<uint8_t> bytes(302);
  uint16_t length = 300;
  memcpy(bytes.data(), &length, 2);
  for (size_t i = 0; i < 300; ++i) bytes[2 + i] = uint8_t(i);
  uint8_t buffer[256];
  CByteReader reader(bytes.data(), bytes.size());
  // The stored block is longer than the buffer: 256 bytes are copied and the other 44 skipped, so
  // the reader stands behind the whole block and nothing remains.
  ASSERT_TRUE(reader.ReadBlock(buffer, sizeof buffer));
  EXPECT_EQ(buffer[255], 255);
  EXPECT_EQ(reader.GetRemaining(), 0u);

  // The length still says 300 but 98 bytes follow it. The read fails after consuming the length,
  // so the position is 2 and the next two bytes, 0 and 1, read as 0x0100.
  CByteReader cut(bytes.data(), 100);
  EXPECT_FALSE(cut.ReadBlock(buffer, sizeof buffer));
  EXPECT_EQ(cut.GetPosition(), 2u);
  EXPECT_EQ(cut.PeekUInt16(), 0x0100);

  const char empty[] = "";
  // A lone zero byte is a complete, empty list, which gives an allocated copy and not null. The
  // caller owns the array.
  CByteReader list(empty, 1);
  std::unique_ptr<char[]> copy(list.ReadStringListA());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy[0], 0);
  // Without a closing terminator the list is refused and the position stays put, unlike the failed
  // block read above.
  const char unterminated[] = {'a', 'b', 0, 'c'};
  CByteReader broken(unterminated, 4);
  EXPECT_EQ(broken.ReadStringListA(), nullptr);
  EXPECT_EQ(broken.GetPosition(), 0u);

  // Both writers are full at 8 bytes. Ten more need 18, beyond the doubled 16, so the capacity
  // becomes exactly 18; three more need 11, so doubling to 16 is enough.
  CByteWriter ten(8), three(8);
  uint8_t data[10] = {};
  ten.Append(data, 8);
  three.Append(data, 8);
  ten.Append(data, 10);
  three.Append(data, 3);
  EXPECT_EQ(ten.GetCapacity(), 18u);
  EXPECT_EQ(three.GetCapacity(), 16u);
  CByteWriter zero(0);
  EXPECT_EQ(zero.GetCapacity(), 1u);
}

TEST(PlugInTextHelpers, ConversionIntoACallersBuffer) {
  WCHAR buffer[8];
  // Relies on an ANSI code page that maps byte E9 to é, as Windows-1252 does.
  EXPECT_EQ(MultiByteToWideBuffer(buffer, "caf\xe9", 8, CP_ACP), buffer);
  EXPECT_EQ(std::u16string(buffer), u"caf\u00e9");
  // Text that does not fit gives null and leaves an empty string in the buffer, not a cut one.
  EXPECT_EQ(MultiByteToWideBuffer(buffer, "far too long", 8, CP_ACP), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(MultiByteToWideBuffer(nullptr, "x", 8, CP_ACP), nullptr);
  // A dot in a folder name is no extension, and the answer is then an empty string, not null.
  EXPECT_EQ(std::u16string(PlugInFindExtension(u"/a.b/c")), u"");
  EXPECT_EQ(std::u16string(PlugInFindExtension(u"C:\\x\\photo.TIFF")), u".TIFF");
  EXPECT_TRUE(PlugInContainsNoCase(u"TiFF", u"tif"));
}

TEST(PlugInHandleMap, GrowsPastNinetyPercentAndKeepsTheFirstPath) {
  HandlePathMap map(2729);
  EXPECT_EQ(map.GetBucketCount(), 2729);
  // The handles run from -4000 to 3368. Negative ones matter because a C++ remainder of a negative
  // number is no valid bucket index.
  for (int i = 0; i < 2457; ++i) ASSERT_TRUE(map.Insert(i * 3 - 4000, u"/x"));
  EXPECT_EQ(map.GetBucketCount(), 2729);
  // Ninety percent of 2729 is 2456.1. The 2457th insert still found 2456 entries and fitted; this
  // one finds 2457 and makes the table grow first. The new size 5471 is the first prime above
  // twice the old one.
  ASSERT_TRUE(map.Insert(99999, u"/last"));
  EXPECT_EQ(map.GetBucketCount(), 5471);
  EXPECT_EQ(*map.Find(99999), u"/last");
  EXPECT_EQ(*map.Find(-4000), u"/x");
  EXPECT_FALSE(map.Insert(99999, u"/second"));
  EXPECT_EQ(*map.Find(99999), u"/last");
  EXPECT_TRUE(map.Remove(-4000));
  EXPECT_EQ(map.Find(-4000), nullptr);
  // 2458 entries less the removed one; the refused duplicate was not counted.
  EXPECT_EQ(map.GetCount(), 2457);
  EXPECT_EQ(HandlePathMap(4).GetBucketCount(), 7);
}

class PlugInQuarantineTest : public PlugInHostTest {};

TEST_F(PlugInQuarantineTest, PathsMatchWhateverTheirLettersAndCase) {
  PlugInQuarantine quarantine;
  quarantine.Create();
  // Characters outside the ANSI code page survive the round trip through the registry.
  std::u16string path = u"/home/user/Фото/写真 É.tif";
  EXPECT_FALSE(quarantine.QuarantineFile(u""));
  EXPECT_TRUE(quarantine.QuarantineFile(path.c_str()));
  // A second object knows the path although it was quarantined through the first, so the entry
  // comes from the registry.
  PlugInQuarantine other;
  other.Create();
  EXPECT_TRUE(other.IsQuarantinedPath(path.c_str()));
  // Cyrillic and accented letters change case too, so folding ASCII letters alone would fail here.
  std::u16string lower = u"/HOME/USER/фото/写真 é.TIF";
  EXPECT_TRUE(other.IsQuarantinedPath(lower.c_str()));
  EXPECT_FALSE(other.IsQuarantinedPath(u"写真 É.tif"));  // a bare name never counts

  ImageOpenRecord bare{};
  bare.path = u"name.tif";
  other.RememberImage(5, bare);
  EXPECT_EQ(other.GetRememberedCount(), 0);
  ImageOpenRecord full{};
  std::u16string second = u"/data/second.png";
  full.path = second.c_str();
  other.RememberImage(0x700000005ull, full);
  // Has the same low 32 bits as the record before, but its bare name is refused, so handle 5 still
  // leads to second.png.
  other.RememberImage(0x5ull, bare);
  EXPECT_TRUE(other.QuarantineImage(5));  // the low 32 bits name the image
  EXPECT_TRUE(other.IsQuarantinedPath(second.c_str()));
  other.ForgetImage(5);
  EXPECT_FALSE(other.QuarantineImage(5));
}

TEST_F(PlugInQuarantineTest, SwitchedOffQuarantineStillTracksHandles) {
  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2\\Quarantine");
    key.SetDWORD(u"enable", 0);
  }
  PlugInQuarantine quarantine;
  quarantine.Create();
  EXPECT_FALSE(quarantine.QuarantineFile(u"/a/b.png"));
  EXPECT_FALSE(quarantine.IsQuarantinedPath(u"/a/b.png"));
  ImageOpenRecord record{};
  record.path = u"/a/b.png";
  quarantine.RememberImage(9, record);
  EXPECT_EQ(quarantine.GetRememberedCount(), 1);
  // The handle is known, as the count shows, so the refusal comes from the switch and not from a
  // missing record.
  EXPECT_FALSE(quarantine.QuarantineImage(9));
  quarantine.ForgetImage(9);
  EXPECT_EQ(quarantine.GetRememberedCount(), 0);
}

namespace {

// The machine hive is read-only for programs; the fixture writes it as an administrator would.
struct MachineWrites {
  MachineWrites() { OrvaneRegistryAllowMachineWrites(true); }
  // Sets the permission to false instead of restoring it, so these objects must not be nested. As
  // a destructor it also runs when a failed ASSERT leaves the helper early.
  ~MachineWrites() { OrvaneRegistryAllowMachineWrites(false); }
};

// Writes a value into the machine hive, creating the key.
void SetMachineValue(LPCWSTR path, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  MachineWrites writes;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetMachineText(LPCWSTR path, LPCWSTR name, const std::u16string& text) {
  // The size is in bytes and includes the terminator: "5.09.1" has 6 characters and takes (6 + 1)
  // * 2 = 14.
  SetMachineValue(path, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
}

void CreateMachineKey(LPCWSTR path) {
  MachineWrites writes;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeleteMachineKey(LPCWSTR path) {
  MachineWrites writes;
  // RegDeleteKeyW refuses a key that has subkeys, so the path must name a leaf.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS);
}

}  // namespace

class PlugInEnvironmentTest : public PlugInHostTest {};

TEST_F(PlugInEnvironmentTest, DirectXVersionTextNeedsFourDotNine) {
  EXPECT_FALSE(IsDirectX9Installed());  // no key
  const struct {
    const char16_t* version;
    bool installed;
  } cases[] = {
      {u"4.09.00.0904", true}, {u"4.10.00.0000", true}, {u"5.09.1", true},
      {u"4.08.01.0810", false}, {u"3.09.00.0904", false},
      {u"4.09", false},         // fewer than 10 bytes
      {u"4.0900000000", false},  // no second '.'
      {u"409000000000", false},  // no '.'
  };
  // The parts compare as numbers: 4.10 passes because 10 is above 9, though as text it sorts
  // before 4.09. A high minor number does not rescue major version 3.
  for (const auto& c : cases) {
    SetMachineText(u"SOFTWARE\\Microsoft\\DirectX", u"Version", c.version);
    EXPECT_EQ(IsDirectX9Installed(), c.installed) << PlugInNarrow(c.version, CP_UTF8);
  }
}

TEST_F(PlugInEnvironmentTest, QuickTimeMajorVersionIsTheFourthByte) {
  EXPECT_FALSE(IsQuickTimeInstalled());
  // The major version is the top byte, the fourth in little-endian memory: 6 passes, and 5 fails
  // whatever follows it.
  const DWORD newer = 0x06000000, older = 0x05090000;
  SetMachineValue(u"SOFTWARE\\Apple Computer, Inc.\\QuickTime", u"Version", REG_DWORD, &newer, 4);
  EXPECT_TRUE(IsQuickTimeInstalled());
  SetMachineValue(u"SOFTWARE\\Apple Computer, Inc.\\QuickTime", u"Version", REG_DWORD, &older, 4);
  EXPECT_FALSE(IsQuickTimeInstalled());
}

TEST_F(PlugInEnvironmentTest, GhostscriptCountsSubKeysFromSevenToBelowEightNineNine) {
  EXPECT_FALSE(IsGhostscriptInstalled());
  // One name below the range, one on its excluded upper end and one that is no number: none of
  // them counts.
  CreateMachineKey(u"SOFTWARE\\AFPL Ghostscript\\6.50");
  CreateMachineKey(u"SOFTWARE\\AFPL Ghostscript\\8.99");
  CreateMachineKey(u"SOFTWARE\\AFPL Ghostscript\\fonts");
  EXPECT_FALSE(IsGhostscriptInstalled());
  CreateMachineKey(u"SOFTWARE\\AFPL Ghostscript\\8.54");
  EXPECT_TRUE(IsGhostscriptInstalled());
  DeleteMachineKey(u"SOFTWARE\\AFPL Ghostscript\\8.54");
  EXPECT_FALSE(IsGhostscriptInstalled());
  CreateMachineKey(u"SOFTWARE\\AFPL Ghostscript\\7.00");
  EXPECT_TRUE(IsGhostscriptInstalled());

  // The PostScript decoder is read afresh when the stored probe result changes, and only then.
  EXPECT_TRUE(PlugInEnvironmentChanged(u"/p/QDE_PS.QPL"));
  // The call before stored the probe result, so asking again reports no change; the other letter
  // case shows that file names match without regard to case.
  EXPECT_FALSE(PlugInEnvironmentChanged(u"/p/qde_ps.qpl"));
  DeleteMachineKey(u"SOFTWARE\\AFPL Ghostscript\\7.00");
  EXPECT_TRUE(PlugInEnvironmentChanged(u"/p/QDE_PS.QPL"));
  EXPECT_FALSE(PlugInEnvironmentChanged(u"/p/QDE_OTHER.QPL"));
}
