// The update list file, its repository (status refresh, cleaning, offers) and the product records.
#include <filesystem>

#include "PrivateValues.h"
#include "ProductList.h"
#include "ServiceTestSupport.h"
#include "UpdateRepository.h"
#include "XmlUpdateSerializer.h"

namespace {

namespace fs = std::filesystem;

UpdateEntry Entry(const char16_t* pid, const char16_t* id, const char16_t* version, int status) {
  UpdateEntry e;
  e.pid = pid;
  e.id = id;
  e.version = version;
  e.status = status;
  e.title = u"T";
  e.downloadUrl = u"https://d/" + std::u16string(id);
  e.date = u"2024-05-01";
  return e;
}

// Pins the exact output, tabs and CRLF line ends included. Spaces, &, <, > and both quote marks
// become three-digit decimal references, while other text, such as the two Japanese characters,
// goes out as plain UTF-8.
TEST(XmlUpdateSerializer, WritesTheFileByteForByte) {
  UpdateEntry e = Entry(u"montrix", u"u1", u"210", 2);
  e.title = u"A & B";
  e.contentUrl = u"c<d>";
  e.url = u"'q\"";
  e.reminder = 1714608000;
  e.changeLogUrl = u"http://h/\u65e5\u5fd7";
  UpdateEntry empty = Entry(u"p", u"u2", u"1", 0);
  // The writer does not check for required fields: it still emits this entry, with an empty
  // download-url element. The loss shows up when the text is read back.
  empty.downloadUrl.clear();
  std::string out;
  ASSERT_TRUE(XmlUpdateSerializer().Write({e, empty}, out));
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<updates>\r\n"
            "\t<update>\r\n"
            "\t\t<pid>montrix</pid>\r\n"
            "\t\t<id>u1</id>\r\n"
            "\t\t<title>A&#032;&#038;&#032;B</title>\r\n"
            "\t\t<content-url>c&#060;d&#062;</content-url>\r\n"
            "\t\t<download-url>https://d/u1</download-url>\r\n"
            "\t\t<date>2024-05-01</date>\r\n"
            "\t\t<url>&#039;q&#034;</url>\r\n"
            "\t\t<version>210</version>\r\n"
            "\t\t<status>2</status>\r\n"
            "\t\t<reminder>1714608000</reminder>\r\n"
            "\t\t<change-log-url>http://h/\xE6\x97\xA5\xE5\xBF\x97</change-log-url>\r\n"
            "\t</update>\r\n"
            "\t<update>\r\n"
            "\t\t<pid>p</pid>\r\n\t\t<id>u2</id>\r\n\t\t<title>T</title>\r\n\t\t<content-url></content-url>\r\n"
            "\t\t<download-url></download-url>\r\n\t\t<date>2024-05-01</date>\r\n\t\t<url></url>\r\n"
            "\t\t<version>1</version>\r\n\t\t<status>0</status>\r\n\t\t<reminder>0</reminder>\r\n"
            "\t\t<change-log-url></change-log-url>\r\n"
            "\t</update>\r\n"
            "</updates>\r\n");
  std::vector<UpdateEntry> back;
  ASSERT_TRUE(XmlUpdateSerializer().Read(out, back));
  ASSERT_EQ(back.size(), 1u);  // the second has no download address, which is required
  EXPECT_EQ(back[0].title, u"A & B");
  EXPECT_EQ(back[0].contentUrl, u"c<d>");
  EXPECT_EQ(back[0].url, u"'q\"");
  EXPECT_EQ(back[0].changeLogUrl, u"http://h/\u65e5\u5fd7");
  EXPECT_EQ(back[0].reminder, 1714608000);
  EXPECT_EQ(back[0].status, 2);
}

// The reader takes fields in a fixed order, steps over elements it does not know, and drops an
// update that lacks a required value without failing the whole read.
TEST(XmlUpdateSerializer, ReadsByItsRules) {
  // The root is named list here, not updates as the writer has it, and the read still succeeds.
  std::string xml =
      "<list>"
      "<update><pid>a</pid><id>1</id><title>t</title><download-url>d</download-url><date>x</date>"
      "<version>5</version><status>7</status></update>"  // status out of range: 0; optional ones empty
      "<other><pid>no</pid></other>"
      "<update><id>2</id><pid>a</pid><title>t</title><download-url>d</download-url><date>x</date>"
      "<version>5</version><status>1</status></update>"  // id before pid: dropped
      "<update><pid>b</pid><id>3</id><extra>skip</extra><title>t</title><download-url>d</download-url>"
      "<date>x</date><version>5</version><status>2</status><change-log-url>c</change-log-url></update>"
      "<update><pid>c</pid><id>4</id><title></title><download-url>d</download-url><date>x</date>"
      "<version>5</version><status>1</status></update>"  // empty title: dropped
      "</list>";
  std::vector<UpdateEntry> entries;
  ASSERT_TRUE(XmlUpdateSerializer().Read(xml, entries));
  // Four update elements go in and those with ids 1 and 3 come out, in file order. The unknown
  // elements, one beside the updates and one inside an update, do no harm.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, u"1");
  EXPECT_EQ(entries[0].status, 0);
  EXPECT_EQ(entries[0].reminder, 0);
  EXPECT_EQ(entries[0].contentUrl, u"");
  EXPECT_EQ(entries[1].id, u"3");
  EXPECT_EQ(entries[1].changeLogUrl, u"c");
  EXPECT_EQ(entries[1].reminder, 0);  // status 2 without a reminder: due at once

  std::vector<UpdateEntry> none;
  EXPECT_FALSE(XmlUpdateSerializer().Read("no markup", none));
  EXPECT_TRUE(none.empty());
  // The length is given because the text holds a NUL: 4 characters, the NUL, 8 more and the
  // literal's own terminator make 14. Built without it, the string would already stop at the first
  // NUL and the case would test nothing. The unclosed update behind the NUL must not turn the
  // result into a failure.
  EXPECT_TRUE(XmlUpdateSerializer().Read(std::string("<u/>\0<update>", 14), none));  // ends at the NUL
}

// Runs a real repository over a temporary service folder. The repository gets plain pointers to
// m_file and m_products and a mutex handle that the fixture closes, so those must outlive it;
// m_folder is declared first and is therefore destroyed last.
class UpdateRepositoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetUpdateFolder(m_updateFolder));
    EXPECT_EQ(Utf16ToUtf8(m_updateFolder), m_folder.UpdateFolder());
    m_file = std::make_unique<UpdateRepositoryFile>(m_updateFolder);
    m_mutex = OpenUpdateFileMutex();
    ASSERT_NE(m_mutex, nullptr);
    m_repository = std::make_unique<UpdateRepository>(m_file.get(), &m_products, std::make_unique<XmlUpdateSerializer>(),
                                                      m_mutex);
  }
  void TearDown() override {
    // The repository goes before the mutex is closed, since it was given that handle and must not
    // be left holding a closed one.
    m_repository.reset();
    CloseHandle(m_mutex);
  }
  std::string Manifest() const { return m_folder.UpdateFolder() + "/manifest.xml"; }
  void Touch(const std::string& relative) { WriteFileBytes(m_folder.UpdateFolder() + "/" + relative, "x"); }
  bool Exists(const std::string& relative) const { return fs::exists(m_folder.UpdateFolder() + "/" + relative); }

  CServiceTestFolder m_folder;
  std::u16string m_updateFolder;
  std::unique_ptr<UpdateRepositoryFile> m_file;
  ProductList m_products;
  HANDLE m_mutex = nullptr;
  std::unique_ptr<UpdateRepository> m_repository;
};

// One Load does three things checked here in turn: it recomputes statuses against the installed
// builds, writes the list back when a status changed, and publishes entries in the user's
// registry. The five entries each stand for a different status case.
TEST_F(UpdateRepositoryTest, LoadRefreshesStatusesAgainstInstalledBuildsAndSavesThem) {
  InstallProduct(u"montrix", u"Software\\Qel Systems\\Orvane Montrix\\30", 150);
  InstallProduct(u"capture", u"Software\\Qel Systems\\Orvane Capture\\30", 300);
  // A record whose installation data cannot be read: its entry is never offered, yet published.
  std::u16string broken = u"Software\\Qel Systems\\qelIDReachline2\\20\\Products\\broken";
  SetMachineString(broken, u"name", u"Broken");
  SetMachineString(broken, u"reg_path", u"Software\\Broken");
  SetMachineDword(broken, u"conly", 0);
  SManifestEntry brokenEntry;
  brokenEntry.pid = "broken";
  brokenEntry.id = "b-1";
  brokenEntry.version = "900";
  // The defaults describe montrix, id upd-1, version 200, which the later checks rely on.
  SManifestEntry newer;  // 200 > 150, status 0 becomes 1
  newer.status = 0;
  SManifestEntry same;
  same.pid = "capture";
  same.id = "cap-300";
  same.version = "300";  // not newer: 0
  same.status = 3;
  SManifestEntry gone;
  gone.pid = "gone";
  gone.id = "g";
  gone.status = 1;  // no such product: 0
  // Also montrix 200 against build 150, so it is newer, but a status of 2 survives the refresh and
  // is not turned into 1.
  SManifestEntry kept;
  kept.id = "upd-2";
  kept.status = 2;
  kept.reminder = 5;
  WriteFileBytes(Manifest(), ManifestXml({newer, same, gone, kept, brokenEntry}));
  ASSERT_TRUE(m_repository->Load());
  std::vector<UpdateEntry> entries = m_repository->GetEntries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].status, 1);
  EXPECT_EQ(entries[1].status, 0);
  EXPECT_EQ(entries[2].status, 0);
  EXPECT_EQ(entries[3].status, 2);
  EXPECT_EQ(entries[4].status, 0);
  // Publishing needs just the record's reg_path, to which Reachline2 is appended, so it works even
  // though the installed build is unknown and the status stayed 0.
  EXPECT_EQ(UserString(u"Software\\Broken\\Reachline2", u"uv"), u"900");
  // A status changed, so the file was written back in the program's own format.
  std::vector<UpdateEntry> written;
  ASSERT_TRUE(XmlUpdateSerializer().Read(ReadFileBytes(Manifest()), written));
  EXPECT_EQ(written[0].status, 1);
  // Serializing the list in memory must give the very bytes on disk, so file and memory agree
  // after the refresh.
  std::string expected;
  XmlUpdateSerializer().Write(entries, expected);
  EXPECT_EQ(ReadFileBytes(Manifest()), expected);

  // The first entry of each product is published under its key, whatever its status.
  EXPECT_EQ(UserString(u"Software\\Qel Systems\\Orvane Montrix\\30\\Reachline2", u"uv"), u"200");
  EXPECT_EQ(UserString(u"Software\\Qel Systems\\Orvane Montrix\\30\\Reachline2", u"udu"),
            u"https://downloads.example/montrix-200");
  EXPECT_EQ(UserString(u"Software\\Qel Systems\\Orvane Capture\\30\\Reachline2", u"uv"), u"300");

  // Missing, empty and unparsable files keep what was loaded.
  for (const char* content : {"", "not xml at all"}) {
    // Load still returns true for these, so its result does not tell a caller whether the file
    // held a usable list.
    WriteFileBytes(Manifest(), content);
    ASSERT_TRUE(m_repository->Load());
    EXPECT_EQ(m_repository->GetEntries().size(), 5u);
  }
  fs::remove(Manifest());
  ASSERT_TRUE(m_repository->Load());
  EXPECT_EQ(m_repository->GetEntries().size(), 5u);
}

TEST_F(UpdateRepositoryTest, FindsByExactProductAndStoresByIdWithoutCase) {
  // With build 100 both versions, 200 and 300, are newer. That makes file order the deciding
  // factor: the earlier 200 is published, not the higher 300.
  InstallProduct(u"montrix", u"Software\\Qel Systems\\Orvane Montrix\\30", 100);
  SManifestEntry first;
  SManifestEntry second;
  second.id = "upd-2";
  second.version = "300";
  WriteFileBytes(Manifest(), ManifestXml({first, second}));
  m_repository->Load();
  // The first entry of the product is the one published (and offered).
  EXPECT_EQ(UserString(u"Software\\Qel Systems\\Orvane Montrix\\30\\Reachline2", u"uv"), u"200");
  UpdateEntry found;
  EXPECT_FALSE(m_repository->FindByProduct(u"Montrix", found));
  ASSERT_TRUE(m_repository->FindByProduct(u"montrix", found));
  EXPECT_EQ(found.id, u"upd-1");  // the first in file order
  // The id now differs from the stored upd-1 in case alone. StoreEntry must still find that entry
  // and replace it in place, which the status at index 0 shows.
  found.id = u"UPD-1";
  found.status = 3;
  EXPECT_TRUE(m_repository->StoreEntry(found));
  EXPECT_EQ(m_repository->GetEntries()[0].status, 3);
  UpdateEntry stranger = found;
  stranger.id = u"new";
  EXPECT_FALSE(m_repository->StoreEntry(stranger));  // nothing is added
  EXPECT_EQ(m_repository->GetEntries().size(), 2u);
  ASSERT_TRUE(m_repository->Save());
}

TEST_F(UpdateRepositoryTest, SaveReportsAListThatCannotBeWritten) {
  SManifestEntry one;
  WriteFileBytes(Manifest(), ManifestXml({one}));
  m_repository->Load();
  // The file has to go first, because create_directory fails where a regular file already has the
  // name.
  fs::remove(Manifest());
  fs::create_directory(Manifest());  // a folder in the file's place
  EXPECT_FALSE(m_repository->Save());
}

// Cleaning runs as part of Load and deletes unlisted files in the folder of a listed product. A
// product id becomes part of a path, so ids that would lead out of the update folder must not be
// cleaned.
TEST_F(UpdateRepositoryTest, CleaningKeepsListedIdsAndTheManifestAndRefusesHostileProducts) {
  // Files outside the update folder that hostile identifiers would reach.
  WriteFileBytes(m_folder.Folder() + "/outside/precious.txt", "keep me");
  WriteFileBytes(m_folder.ServiceFolder() + "/above.txt", "keep me");
  // The name linked looks like an ordinary subfolder, but it resolves to the outside folder.
  // Checking the text of the id for dots or slashes would not reveal that.
  fs::create_directory_symlink(m_folder.Folder() + "/outside", m_folder.UpdateFolder() + "/linked");
  std::string absolute = m_folder.Folder() + "/outside";
  std::vector<SManifestEntry> entries;
  for (const std::string& pid : {std::string("montrix"), std::string(".."), std::string("../.."), absolute,
                                 std::string("linked"), std::string("a\\..\\..")}) {
    SManifestEntry e;
    e.pid = pid;
    // The size is read before the push, so montrix gets keep-0, the name of the file expected to
    // survive, and the last entry gets keep-5.
    e.id = "keep-" + std::to_string(entries.size());
    entries.push_back(e);
  }
  Touch("montrix/keep-0");
  Touch("montrix/KEEP-0");  // differs only in case: goes
  // No entry lists this name. It survives as the manifest, whose name is matched without case,
  // unlike the ids.
  Touch("montrix/Manifest.XML");
  Touch("montrix/stale.bin");
  // A stale subfolder must go together with its contents, so deletion has to be recursive.
  Touch("montrix/old/inner.bin");
  Touch("other/untouched.bin");  // a product no longer listed is left alone
  WriteFileBytes(Manifest(), ManifestXml(entries));
  m_repository->Load();
  EXPECT_TRUE(Exists("montrix/keep-0"));
  EXPECT_TRUE(Exists("montrix/Manifest.XML"));
  EXPECT_FALSE(Exists("montrix/KEEP-0"));
  EXPECT_FALSE(Exists("montrix/stale.bin"));
  EXPECT_FALSE(Exists("montrix/old"));
  EXPECT_TRUE(Exists("other/untouched.bin"));
  EXPECT_TRUE(Exists("manifest.xml"));
  EXPECT_EQ(ReadFileBytes(m_folder.Folder() + "/outside/precious.txt"), "keep me");
  EXPECT_EQ(ReadFileBytes(m_folder.ServiceFolder() + "/above.txt"), "keep me");
  EXPECT_TRUE(fs::exists(m_folder.Folder() + "/registry.sqlite"));
}

TEST_F(UpdateRepositoryTest, FileLockHoldsTheNamedMutex) {
  {
    // State 0 means the mutex is held and 2 that the object holds nothing. After the move the
    // source must report 2, or both destructors would release the same mutex at the end of this
    // block.
    FileLock lock = LockFile(m_mutex);
    EXPECT_EQ(lock.GetState(), 0);
    FileLock moved(std::move(lock));
    EXPECT_EQ(moved.GetState(), 0);
    EXPECT_EQ(lock.GetState(), 2);
  }
  // A thread that does not own a mutex gets FALSE here. TRUE would mean the lock had left it held.
  EXPECT_EQ(ReleaseMutex(m_mutex), FALSE);  // released by the lock, once
  EXPECT_EQ(LockFile(nullptr).GetState(), 2);
}

// Tests the record functions without a repository. Unlike the other fixture, m_products is a
// registry path here, ending in a backslash so that a product id can be appended.
class ProductRecordsTest : public testing::Test {
 protected:
  CServiceTestFolder m_folder;
  const std::u16string m_products = u"Software\\Qel Systems\\qelIDReachline2\\20\\Products\\";
};

TEST_F(ProductRecordsTest, ReadsCompleteRecordsAndSkipsAnOverlongKeyOnly) {
  InstallProduct(u"alpha", u"Software\\A", 10);
  InstallProduct(u"beta", u"Software\\B", 20);
  SetMachineDword(m_products + u"beta", u"controlsUpdates", 1);
  uint64_t wide = 1;
  SetMachineValue(m_products + u"gamma", u"conly", REG_QWORD, &wide, 8);  // 8 bytes: not listed
  SetMachineString(m_products + u"gamma", u"name", u"G");
  SetMachineString(m_products + u"gamma", u"reg_path", u"Software\\G");
  SetMachineString(m_products + u"delta", u"name", u"D");  // no reg_path
  // An id of 32 characters is too long to be listed. Skipping it must not end the enumeration or
  // lose the other records.
  std::u16string longName(32, u'x');
  InstallProduct(longName, u"Software\\L", 1);
  std::vector<ProductRecord> records;
  ASSERT_TRUE(ReadProductRecords(records));
  // Of the five keys, alpha and beta remain: gamma has a value of the wrong size, delta lacks
  // reg_path and the last name is too long.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, u"alpha");
  EXPECT_EQ(records[0].regPath, u"Software\\A");
  EXPECT_FALSE(records[0].controlsUpdates);
  EXPECT_EQ(records[1].id, u"beta");
  EXPECT_TRUE(records[1].controlsUpdates);
  ProductRecord found;
  // The lookup in the records is exact about case, whereas CheckAppVersion below accepts MONTRIX
  // for montrix.
  EXPECT_FALSE(FindProductRecord(records, u"Alpha", found));
  EXPECT_TRUE(FindProductRecord(records, u"beta", found));
}

TEST_F(ProductRecordsTest, VersionComparison) {
  InstallProduct(u"montrix", u"Software\\M", 150);
  SetMachineString(m_products + u"nobuild", u"name", u"N");
  SetMachineString(m_products + u"nobuild", u"reg_path", u"Software\\N");
  SetMachineDword(m_products + u"nobuild", u"conly", 0);
  SetMachineString(u"Software\\N\\Reachline2", u"pid", u"nobuild");  // installed, no BuildNumber
  SetMachineString(m_products + u"broken", u"name", u"B");
  // Nothing is written under this path, so the product counts as not installed and even version
  // 999 is not newer. That differs from nobuild, which is installed without a build number and is
  // outdated by version 1.
  SetMachineString(m_products + u"broken", u"reg_path", u"Software\\Missing");
  SetMachineDword(m_products + u"broken", u"conly", 0);
  ProductList products;
  struct SCase {
    const char16_t* pid;
    const char16_t* version;
    bool newer;
  } cases[] = {
      {u"montrix", u"151", true},   {u"MONTRIX", u"151", true},  // identifiers match without case here
      {u"montrix", u"150", false},  {u"montrix", u"12a", false},  {u"montrix", u"  200x", true},
      {u"montrix", u"", false},     {u"montrix", u"abc", false},  {u"montrix", u"0", false},
      {u"nobuild", u"1", true},     {u"broken", u"999", false},   {u"unknown", u"999", false},
  };
  // Versions are compared as leading numbers: "  200x" counts as 200 and beats 150, "12a" does
  // not, and text without digits is not newer.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckAppVersion(products, c.pid, c.version), c.newer) << Utf16ToUtf8(c.pid) << " " << Utf16ToUtf8(c.version);
  }
}

}  // namespace
