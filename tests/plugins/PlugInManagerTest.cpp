// The manager: host block, settings, folder scan with the information cache, the kinds' entry
// tables and cache encodings.
#include <cstring>

#include "DualRegKey.h"
#include "FileVersionInfo.h"
#include "PlugInTestSupport.h"
#include "QAR_PlugIn.h"
#include "QCX_PlugIn.h"
#include "QDE_PlugIn.h"
#include "QEN_PlugIn.h"

namespace {

// Drives the plug-in manager from start to registered plug-ins and checks what it leaves in the
// registry under this key. The tests write settings there before Init, then scan folders of test
// plug-ins, so a first scan loads the libraries and stores their information. A second manager on
// the same registry must then get the same records from the cache. Two further tests build decoder
// objects by hand to check when a cache value is stale and how the plug-ins are ordered.
const WCHAR kManagerTestKey[] = u"Software\\Qel Systems\\PlugIns\\V2";

// Compares file names without regard to case and returns null when there is no match. The pointer
// is meant for use while that manager lives; a further StartManager call destroys the manager
// before it.
PlugIn* ManagerTestFind(CPlugInManager& manager, PlugInKindIndex kind, LPCWSTR name) {
  PlugInSnapshot snapshot;
  manager.CopyPlugIns(kind, snapshot);
  for (int i = 0; i < snapshot.GetCount(); ++i)
    if (lstrcmpiW(snapshot[i]->GetFileName(), name) == 0) return snapshot[i];
  return nullptr;
}

std::u16string ManagerTestText(PlugIn* plugIn, int kind) {
  // Zeroed, so a call that writes nothing gives an empty string.
  WCHAR buffer[128] = {};
  plugIn->GetDisplayText(kind, buffer, 128);
  return buffer;
}

}  // namespace

class PlugInManagerTest : public PlugInHostTest {};

TEST_F(PlugInManagerTest, UninitialisedManagerFindsNothing) {
  CPlugInManager manager;
  // Without Init the lookups answer with their failure values, and even a .png name gets format
  // code 1.
  EXPECT_EQ(manager.LoadPlugInByName(u"QDE_QelStd.qpl"), -1);
  EXPECT_EQ(manager.GetFormatCodeForFile(u"/tmp/a.png"), 1);
  EXPECT_EQ(manager.FindDecoderForFormat(MakeFormatCode("PNG ")), nullptr);
}

TEST_F(PlugInManagerTest, ApplicationStartLoadsTheStandardDecoder) {
  // Declared before the manager, which keeps a pointer to it: locals are destroyed in reverse
  // order, so the quarantine outlives its user.
  PlugInQuarantine quarantine;
  quarantine.Create();
  CPlugInManager manager;
  manager.SetQuarantine(&quarantine);
  StartImagePlugInHost(manager);
  QDE_PlugIn* standard = manager.FindDecoderForFormat(MakeFormatCode("WEBP"));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(std::u16string(standard->GetFileName()), u"QDE_QelStd.qpl");
  EXPECT_TRUE(standard->IsLoaded());
  // No such file is written by the test; the code follows from the extension.
  EXPECT_EQ(manager.GetFormatCodeForFile(u"/pictures/raw.CR2"), int32_t(FORMAT_CODE_CR2));
  EXPECT_EQ(manager.GetHostBlock().noPrompt, 1);
}

TEST_F(PlugInManagerTest, HostBlockAndSettings) {
  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kManagerTestKey);
    DWORD four = 0;
    key.SetBinary(u"HandleExceptions", &four, 4);  // another length counts as absent
    uint8_t one = 1;
    key.SetBinary(u"IgnoreFileExtension", &one, 1);
  }
  CPlugInManager manager;
  PlugInHostInfo host;
  host.companyName = u"A company name of forty-five characters, long!";
  host.quiet = 0x101;
  manager.Init(host, 0);
  manager.SetNoPrompt();
  const PlugInHostBlock& block = manager.GetHostBlock();
  // The name given is longer than this; the block keeps its first 39 characters and a terminator.
  EXPECT_EQ(strlen(block.companyName), 39u);
  EXPECT_EQ(std::string(block.productName), "Orvane Montrix 3");
  EXPECT_EQ(block.handleExceptions, 1);
  EXPECT_EQ(block.ignoreFileExtension, 1);
  EXPECT_EQ(block.quiet, 1);
  EXPECT_EQ(block.noPrompt, 1);
  EXPECT_EQ(manager.GetFolders().size(), 1u);  // the program's PlugIns folder
}

TEST_F(PlugInManagerTest, ScanPicksTheGreaterVersionAndReusesTheCache) {
  std::string a = PlugInTestDir("versions/a") + "/QDE_Versioned.qpl", b = PlugInTestDir("versions/b") + "/QDE_Versioned.qpl";
  EXPECT_GT(CompareFileVersions(PlugInTestWide(b).c_str(), PlugInTestWide(a).c_str()), 0);
  // A file that cannot be read loses the comparison against one that can.
  EXPECT_EQ(CompareFileVersions(PlugInTestWide(a).c_str(), u"/nonexistent"), 1);
  // Holds a reference of its own on the library, so the init counter in its static data survives
  // when the manager unloads the file.
  TestPlugInHandle control(b);
  CPlugInManager& manager = StartManager({"versions/a", "versions/b"}, 0x0C, false);
  PlugIn* versioned = ManagerTestFind(manager, KIND_QDE, u"QDE_Versioned.qpl");
  ASSERT_NE(versioned, nullptr);
  EXPECT_EQ(std::u16string(versioned->GetPath()), PlugInTestWide(b));
  EXPECT_FALSE(versioned->IsLoaded());
  // The scan loaded the library once to ask for its information and then let it go, which is why
  // it is registered but not loaded.
  EXPECT_EQ(control.InitCalls(), 1);
  // A repeated scan of the same folders adds nothing.
  EXPECT_EQ(manager.ScanFolder(0x0C), 0);

  {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, (std::u16string(kManagerTestKey) + u"\\QDE_Versioned").c_str());
    std::unique_ptr<BYTE[]> text(key.QueryString(u"version"));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.get())), u"1.10.0.0000");
  }

  // The next start registers from the cache without loading the library.
  CPlugInManager& next = StartManager({"versions/a", "versions/b"}, 0x0C, false);
  PlugIn* cached = ManagerTestFind(next, KIND_QDE, u"QDE_Versioned.qpl");
  ASSERT_NE(cached, nullptr);
  // The count is still 1, so the information checked below came from the cache.
  EXPECT_EQ(control.InitCalls(), 1);
  ASSERT_NE(cached->GetInformation(), nullptr);
  EXPECT_EQ(ManagerTestText(cached, 3), u"TST");
  EXPECT_EQ(next.GetFormatCodeForExtension(u"TST"), int32_t(MakeFormatCode("TST\0")));
}

TEST_F(PlugInManagerTest, DecoderCacheOfAnOlderVersionIsStale) {
  std::string file = PlugInTestDir("versions/b") + "/QDE_Versioned.qpl";
  CPlugInManager& manager = StartManager({}, 0x0C, false);
  QDE_PlugIn decoder(&manager);
  decoder.SetPath(PlugInTestWide(file).c_str());
  // Size and time are arbitrary stamps. The cache check compares them with the stored ones and
  // does not look at the real file.
  decoder.SetFileSize(10);
  decoder.SetFileTime(20);
  ASSERT_EQ(decoder.Load(), 0);
  decoder.SetSortOrder(5);
  CDualRegKey& key = manager.GetCacheKey(KIND_QDE);
  ASSERT_TRUE(decoder.SaveInfoCache(key));

  QDE_PlugIn fresh(&manager);
  fresh.SetPath(decoder.GetPath());
  fresh.SetFileSize(10);
  fresh.SetFileTime(20);
  EXPECT_TRUE(fresh.LoadInfoCache(key));
  ASSERT_NE(fresh.GetInformation(), nullptr);
  EXPECT_EQ(fresh.GetInformation()->formats.size(), 1u);
  EXPECT_EQ(fresh.GetSortOrder(), 5);

  // Another file time: stale, but the sort order is taken over at once.
  QDE_PlugIn stale(&manager);
  stale.SetPath(decoder.GetPath());
  stale.SetFileSize(10);
  stale.SetFileTime(21);
  EXPECT_FALSE(stale.LoadInfoCache(key));
  EXPECT_EQ(stale.GetSortOrder(), 5);
  EXPECT_EQ(stale.GetInformation(), nullptr);

  // A value written with the general cache version 100 is stale for decoders.
  DWORD size = 0;
  // Cache values are named by the full path. The call without a buffer fetches the size for the
  // second one.
  key.QueryBinary(decoder.GetPath(), nullptr, &size);
  std::vector<uint8_t> bytes(size);
  key.QueryBinary(decoder.GetPath(), bytes.data(), &size);
  uint16_t version = 100;
  // The header block is a 2-byte length and 18 bytes of data. The version is the last two of
  // these, at offset 16.
  memcpy(&bytes[2 + 16], &version, 2);
  key.SetBinary(decoder.GetPath(), bytes.data(), size);
  EXPECT_FALSE(fresh.LoadInfoCache(key));

  // A value cut inside a block is refused as a whole.
  bytes.resize(bytes.size() - 5);
  // Version 200 goes back in, so that the cut is left as the reason for the refusal.
  version = 200;
  memcpy(&bytes[2 + 16], &version, 2);
  key.SetBinary(decoder.GetPath(), bytes.data(), DWORD(bytes.size()));
  EXPECT_FALSE(fresh.LoadInfoCache(key));
  // This object had information from its first, successful load; a failed load drops it.
  EXPECT_EQ(fresh.GetInformation(), nullptr);
}

TEST_F(PlugInManagerTest, OtherKindsLoadAndCacheTheirRecords) {
  std::string file = PlugInTestDir("kinds") + "/QKinds.qpl";
  // Only decoders and encoders asked for: the file serves the encoder kind, not the decoder kind.
  TestPlugInHandle control(file);
  CPlugInManager& manager = StartManager({"kinds"}, 0x0C, false);
  EXPECT_EQ(ManagerTestFind(manager, KIND_QDE, u"QKinds.qpl"), nullptr);
  PlugIn* encoder = ManagerTestFind(manager, KIND_QEN, u"QKinds.qpl");
  ASSERT_NE(encoder, nullptr);
  EXPECT_EQ(ManagerTestText(encoder, 3), u"PNG JPG");  // "qelc" hidden while show-all is 0
  EXPECT_EQ(ManagerTestText(encoder, 2), u"Encoders");
  // The decoder kind's answer (entry point missing) is cached as well.
  DWORD size = 0;
  EXPECT_EQ(manager.GetCacheKey(KIND_QDE).QueryBinary(PlugInTestWide(file).c_str(), nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 20u);  // the header block alone

  // Replaces the manager, so the references and pointers taken from the one above are no longer
  // valid from here on.
  CPlugInManager& every = StartManager({"kinds"}, 0xFF, false);
  PlugIn* archive = ManagerTestFind(every, KIND_QAR, u"QKinds.qpl");
  PlugIn* command = ManagerTestFind(every, KIND_QCX, u"QKinds.qpl");
  ASSERT_NE(archive, nullptr);
  ASSERT_NE(command, nullptr);
  ASSERT_NE(ManagerTestFind(every, KIND_QCA, u"QKinds.qpl"), nullptr);
  ASSERT_NE(ManagerTestFind(every, KIND_QPN, u"QKinds.qpl"), nullptr);
  EXPECT_EQ(ManagerTestText(archive, 3), u"ZIP RAR");
  EXPECT_EQ(ManagerTestText(archive, 0), u"QKinds");
  EXPECT_EQ(ManagerTestText(archive, 4), PlugInTestWide(PlugInTestDir("kinds")));
  // The second item came from the plug-in as a shorter record. Byte 235 is the last one taken from
  // it, and from 236 on the 276 bytes are filled with zeros.
  const std::vector<uint8_t>& shortForm = command->GetInformation()->items[1];
  ASSERT_EQ(shortForm.size(), 276u);
  EXPECT_EQ(shortForm[235], 0xBB);
  EXPECT_EQ(shortForm[236], 0);
  EXPECT_TRUE(command->GetFlags() & PLUGIN_FLAG_HAS_DIALOG);
  EXPECT_EQ(command->ShowPlugInDialog(nullptr), 42);

  // Every kind reads its records back from the cache the way they were stored.
  const PlugInKindIndex kinds[] = {KIND_QAR, KIND_QCX, KIND_QCA, KIND_QEN, KIND_QPN};
  // Copies, not pointers, because the next StartManager call destroys the plug-ins they come from.
  std::vector<PlugInInformation> loaded;
  for (PlugInKindIndex kind : kinds) loaded.push_back(*ManagerTestFind(every, kind, u"QKinds.qpl")->GetInformation());
  CPlugInManager& cached = StartManager({"kinds"}, 0xFF, false);
  for (size_t i = 0; i < loaded.size(); ++i) {
    SCOPED_TRACE(kinds[i]);
    PlugIn* fromCache = ManagerTestFind(cached, kinds[i], u"QKinds.qpl");
    ASSERT_NE(fromCache, nullptr);
    ASSERT_NE(fromCache->GetInformation(), nullptr);
    EXPECT_EQ(memcmp(fromCache->GetInformation()->fixed, loaded[i].fixed, 64), 0);
    EXPECT_EQ(fromCache->GetInformation()->items, loaded[i].items);
    EXPECT_EQ(fromCache->GetInformation()->formats.size(), loaded[i].formats.size());
  }
  EXPECT_EQ(ManagerTestText(ManagerTestFind(cached, KIND_QAR, u"QKinds.qpl"), 3), u"ZIP RAR");
}

TEST_F(PlugInManagerTest, PlugInsOrderBySortOrderThenFileName) {
  // No test folder and an empty kind mask, so the list holds nothing but what is added below.
  CPlugInManager& manager = StartManager({}, 0, false);
  auto make = [&](LPCWSTR path, uint16_t order) {
    // The manager takes the object over; the test does not delete it.
    QDE_PlugIn* plugIn = new QDE_PlugIn(&manager);
    plugIn->SetPath(path);
    plugIn->SetSortOrder(order);
    manager.AddPlugIn(KIND_QDE, plugIn);
    return plugIn;
  };
  PlugIn* b = make(u"/x/b.qpl", 0x8000);
  PlugIn* a = make(u"/y/A.qpl", 0x8000);
  PlugIn* first = make(u"/z/z.qpl", 1);
  PlugIn* a2 = make(u"/w/a.qpl", 0x8000);
  // A null plug-in is ignored, and the count stays at 4.
  manager.AddPlugIn(KIND_QDE, nullptr);
  PlugInSnapshot snapshot;
  manager.CopyPlugIns(KIND_QDE, snapshot);
  ASSERT_EQ(snapshot.GetCount(), 4);
  // Order 1 wins over any name. A.qpl and a.qpl are equal without regard to case and keep the
  // order in which they were added, so the folder plays no part. b.qpl comes last although it was
  // added first.
  EXPECT_EQ(snapshot[0], first);
  EXPECT_EQ(snapshot[1], a);
  EXPECT_EQ(snapshot[2], a2);
  EXPECT_EQ(snapshot[3], b);
  // Numbers the plug-ins by position from 0, so the third one gets 2 in place of 0x8000.
  manager.RenumberPlugIns();
  EXPECT_EQ(a2->GetSortOrder(), 2);
}
