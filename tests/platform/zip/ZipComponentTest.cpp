// The zip component as the editor drives it: found by ProgID, methods by name, one array argument
// per call; packing and unpacking checked with libzip, and the archives it must refuse.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <atlbase.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ManagedZipLib.h"
#include "WinReg.h"
#include "Utf.h"
#include "support/TestFuzzSeed.h"
#include "support/TestTempFolder.h"

namespace {

// Drives the zip component mainly as a script host would: Call looks a method up by name and
// invokes it with a single array argument. The component answers through two plain functions,
// whose addresses Register hands over as 64-bit numbers. Such functions carry no context, so they
// record into globals that SetUp clears before each test. Packing and unpacking need Register to
// have come first on the same object. Test archives are built with libzip and packed ones listed
// with it, so the component is not judged by its own reading.
int g_saves = 0;
std::vector<std::pair<std::string, int>> g_finished;

void SaveCallback() { ++g_saves; }
// A null path is recorded as an empty string, so a failure without a project compares as ("", 0).
void FinishedCallback(const char* path, int32_t success) { g_finished.emplace_back(path ? path : "", success); }

std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text); }

// The stream is a temporary that is destroyed at the end of the statement, so the file is flushed
// and closed before the caller goes on to use it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A VARIANT holding an array, freed with the object.
struct CArrayArgument {
  VARIANT value;
  // Starts as VT_EMPTY, which the destructor can clear even if no array was ever stored.
  CArrayArgument() { VariantInit(&value); }
  ~CArrayArgument() { VariantClear(&value); }
};

// By default the type says only VT_ARRAY and does not name VT_I8, although the elements are of
// that type.
void MakeI8Array(CArrayArgument& argument, const std::vector<LONGLONG>& values, VARTYPE vt = VT_ARRAY, LONG low = 0) {
  argument.value.vt = vt;
  argument.value.parray = SafeArrayCreateVector(VT_I8, low, ULONG(values.size()));
  for (LONG i = 0; i < LONG(values.size()); ++i) {
    // Positions count from the array's lower bound: with `low` = 1 the first value goes to index
    // 1.
    LONG at = low + i;
    LONGLONG v = values[size_t(i)];
    SafeArrayPutElement(argument.value.parray, &at, &v);
  }
}

void MakeStringArray(CArrayArgument& argument, const std::vector<std::string>& texts) {
  argument.value.vt = VT_ARRAY | VT_BSTR;
  argument.value.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
  for (LONG i = 0; i < LONG(texts.size()); ++i) {
    std::u16string wide = Wide(texts[size_t(i)]);
    BSTR text = SysAllocString(wide.c_str());
    // For strings the BSTR itself is passed, not its address as with the numbers above. The array
    // stores a copy, so the local string is still ours to free.
    SafeArrayPutElement(argument.value.parray, &i, text);
    SysFreeString(text);
  }
}

std::vector<LONGLONG> Callbacks() {
  // Ten elements: the two callback addresses, a 0, and then from element 3 on the element's own
  // index.
  return {LONGLONG(reinterpret_cast<intptr_t>(&SaveCallback)), LONGLONG(reinterpret_cast<intptr_t>(&FinishedCallback)),
          0, 3, 4, 5, 6, 7, 8, 9};
}

std::vector<std::string> EntryNames(const std::string& archivePath) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
  // An archive that cannot be opened gives an empty list, which a comparison with expected names
  // then reports.
  if (!archive) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.emplace_back(zip_get_name(archive, i, 0));
  // Closes the archive without writing anything back.
  zip_discard(archive);
  return names;
}

void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, text] : entries) {
    // The last 0 leaves the text with the caller. libzip reads it only in zip_close, so the
    // entries must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0) << name;
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class ZipComponent : public ::testing::Test {
 protected:
  // The component reads its setting from the registry: a registry of the tests' own.
  static void SetUpTestSuite() {
    // The process id keeps test programs running at the same time from sharing one registry.
    s_registry = std::filesystem::temp_directory_path() / ("orvane-zip-registry-" + std::to_string(getpid()));
    setenv("ORVANE_REGISTRY", (s_registry / "registry.sqlite").c_str(), 1);
  }
  static void TearDownTestSuite() {
    // With an error code the removal reports failure through it and does not throw out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(s_registry, ignored);
  }
  static inline std::filesystem::path s_registry;
  void SetUp() override {
    g_saves = 0;
    g_finished.clear();
    CLSID clsid{};
    // Goes through the ProgID as a caller would, and only then compares the class id with the one
    // in the header.
    ASSERT_EQ(CLSIDFromProgID(MANAGED_ZIP_PROGID, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ManagedZipLib);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&m_zip)),
              S_OK);
  }
  HRESULT Call(const char16_t* method, CArrayArgument& argument) {
    // GetIDsOfNames takes pointers to writable text, so the literal is copied first.
    std::u16string name(method);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = m_zip->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    // An unknown method ends here with the lookup's error, and Invoke is not reached.
    if (FAILED(hr)) return hr;
    // One positional argument and no named ones. The parameters only point at the caller's
    // VARIANT, which must therefore outlive the call.
    DISPPARAMS params{&argument.value, nullptr, 1, 0};
    return m_zip->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
  HRESULT Register() {
    CArrayArgument argument;
    MakeI8Array(argument, Callbacks());
    return Call(u"Register", argument);
  }
  HRESULT Uncompress(const std::string& archive, const std::string& destination) {
    CArrayArgument argument;
    // The order matters: the archive comes first, then the folder to unpack into.
    MakeStringArray(argument, {archive, destination});
    return Call(u"OnUncompress", argument);
  }

  CTestTempFolder m_folder{"orvane-zip-test"};
  // Declared after the folder, so it is destroyed first and the component is released while the
  // folder object still exists.
  CComPtr<IDispatch> m_zip;
};

}  // namespace

TEST_F(ZipComponent, MethodsAreFoundByNameAndRegisterTakesOnlyTheCallbackArray) {
  std::u16string unknown(u"Delete");
  LPOLESTR names[] = {unknown.data()};
  // Starts at a value other than DISPID_UNKNOWN, so the check below proves that the failed lookup
  // wrote to it.
  DISPID id = 0;
  EXPECT_EQ(m_zip->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  std::vector<LONGLONG> good = Callbacks();
  std::vector<LONGLONG> shortArray(good.begin(), good.begin() + 9);
  std::vector<LONGLONG> wrongIndex = good;
  // From element 3 on the array must hold its own indexes, so a 0 in place of 5 has to be noticed.
  wrongIndex[5] = 0;
  std::vector<LONGLONG> noCallback = good;
  noCallback[1] = 0;
  struct Case {
    const char* what;
    std::vector<LONGLONG> values;
    VARTYPE vt;
    LONG low;
    bool accepted;
  } cases[] = {{"the array as the editor builds it", good, VT_ARRAY, 0, true},
               {"typed VT_I8 as well", good, VT_ARRAY | VT_I8, 0, true},
               {"nine elements", shortArray, VT_ARRAY, 0, false},
               {"element 5 not its index", wrongIndex, VT_ARRAY, 0, false},
               {"no import callback", noCallback, VT_ARRAY, 0, false},
               {"lower bound 1", good, VT_ARRAY, 1, false},
               {"not an array", good, VT_I8, 0, false}};
  for (const Case& c : cases) {
    CArrayArgument argument;
    MakeI8Array(argument, c.values, VT_ARRAY, c.low);
    if (!(c.vt & VT_ARRAY)) {
      // The array is freed while the type still says VT_ARRAY. Storing llVal first would overwrite
      // the pointer in the same union, and the array could no longer be reached.
      VariantClear(&argument.value);
      argument.value.vt = VT_I8;
      argument.value.llVal = 1;
    } else {
      // Only the label changes; the array underneath holds VT_I8 elements in either case.
      argument.value.vt = c.vt;
    }
    EXPECT_EQ(SUCCEEDED(Call(u"Register", argument)), c.accepted) << c.what;
  }
  // Nothing registered on a fresh object: the other methods refuse without calling anything.
  CComPtr<IDispatch> fresh;
  ASSERT_EQ(CoCreateInstance(CLSID_ManagedZipLib, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&fresh)),
            S_OK);
  // The loop has registered callbacks on the old object, so Uncompress, which works on m_zip,
  // needs the new one to show the unregistered state.
  m_zip = fresh;
  EXPECT_FALSE(SUCCEEDED(Uncompress(m_folder.File("a.zip"), m_folder.Path())));
  EXPECT_TRUE(g_finished.empty());
}

TEST_F(ZipComponent, PacksTheProjectAndItsMediaAndUnpacksThemElsewhere) {
  std::filesystem::create_directories(m_folder.File("media/other"));
  WriteFile(m_folder.File("trip.mtxpx"), "{\"project\": 1}");
  WriteFile(m_folder.File("media/clip.mp4"), std::string(100000, 'v'));
  WriteFile(m_folder.File("media/other/clip.mp4"), "second of the same name");
  WriteFile(m_folder.File("media/Sound ä.wav"), "wave");
  ASSERT_EQ(Register(), S_OK);
  {
    CArrayArgument argument;
    // The archive to write comes first, then the project, then the media. Of the four media paths
    // one does not exist and one repeats the file name clip.mp4.
    MakeStringArray(argument, {m_folder.File("trip.zip"), m_folder.File("trip.mtxpx"), m_folder.File("media/clip.mp4"),
                               m_folder.File("media/other/clip.mp4"), m_folder.File("media/gone.png"),
                               m_folder.File("media/Sound ä.wav")});
    EXPECT_EQ(Call(u"OnCompress", argument), S_OK);
  }
  EXPECT_EQ(g_saves, 1) << "the project is rewritten as a normal one after packing";
  // Entries carry file names without folders. The second clip.mp4 and the missing picture are left
  // out without failing the call, so five source paths give three entries.
  EXPECT_EQ(EntryNames(m_folder.File("trip.zip")), (std::vector<std::string>{"trip.mtxpx", "clip.mp4", "Sound ä.wav"}));

  std::filesystem::create_directories(m_folder.File("unpacked"));
  EXPECT_EQ(Uncompress(m_folder.File("trip.zip"), m_folder.File("unpacked")), S_OK);
  ASSERT_EQ(g_finished.size(), 1u);
  EXPECT_EQ(g_finished[0], std::make_pair(m_folder.File("unpacked/trip.mtxpx"), 1));
  EXPECT_EQ(ReadFile(m_folder.File("unpacked/trip.mtxpx")), "{\"project\": 1}");
  // The content shows which of the two files named clip.mp4 was packed: the first in the list.
  EXPECT_EQ(ReadFile(m_folder.File("unpacked/clip.mp4")), std::string(100000, 'v'));
  EXPECT_EQ(ReadFile(m_folder.File("unpacked/Sound ä.wav")), "wave");
}

TEST_F(ZipComponent, AFailedPackLeavesTheOlderArchiveAndStillRestoresTheProject) {
  MakeArchive(m_folder.File("old.zip"), {{"old.mtxpx", "old"}});
  ASSERT_EQ(Register(), S_OK);
  CArrayArgument argument;
  // The project does not exist, so the pack fails although its target already holds a good
  // archive.
  MakeStringArray(argument, {m_folder.File("old.zip"), m_folder.File("missing.mtxpx")});
  EXPECT_FALSE(SUCCEEDED(Call(u"OnCompress", argument)));
  // The save callback runs after a failed pack too, exactly once.
  EXPECT_EQ(g_saves, 1);
  EXPECT_EQ(EntryNames(m_folder.File("old.zip")), (std::vector<std::string>{"old.mtxpx"}));
}

TEST_F(ZipComponent, EntriesThatWouldLandOutsideTheDestinationRefuseTheWholeArchive) {
  struct Case {
    const char* name;
    // What counts is whether the path ever climbs above its start: "sub/../../x" goes one down and
    // two up, while the dots in "a..b" are just part of a name. Backslashes count as separators
    // too.
    bool contained;
  } names[] = {{"p.mtxpx", true},       {"sub/p.mtxpx", true},     {"a..b/c", true},     {"../p.mtxpx", false},
               {"sub/../../x", false},  {"/etc/x", false},         {"\\x", false},       {"sub\\..\\..\\x", false},
               {"C:\\x", false},        {"..", false},             {"", false}};
  for (const Case& c : names) EXPECT_EQ(ZipEntryNameIsContained(c.name), c.contained) << c.name;

  // A folder one level down, so that "../escaped.txt" would land in dest, still within the test's
  // own folder, where its absence can be checked.
  const std::string dest = m_folder.File("dest/inner");
  std::filesystem::create_directories(dest);
  // The bad entry comes last, so unpacking entry by entry without checking all the names first
  // would already have left two files behind.
  MakeArchive(m_folder.File("bad.zip"), {{"good.mtxpx", "p"}, {"media.png", "m"}, {"../escaped.txt", "x"}});
  ASSERT_EQ(Register(), S_OK);
  EXPECT_FALSE(SUCCEEDED(Uncompress(m_folder.File("bad.zip"), dest)));
  ASSERT_EQ(g_finished.size(), 1u);
  EXPECT_EQ(g_finished[0].second, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dest)) << "nothing of a refused archive is unpacked";
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("dest/escaped.txt")));

  // An archive without a project leaves nothing and reports no success; a damaged one fails.
  MakeArchive(m_folder.File("noproject.zip"), {{"sub/readme.txt", "r"}});
  EXPECT_FALSE(SUCCEEDED(Uncompress(m_folder.File("noproject.zip"), dest)));
  EXPECT_TRUE(std::filesystem::is_empty(dest));
  // The bytes open like a zip entry, but no archive follows them.
  WriteFile(m_folder.File("damaged.zip"), "PK\3\4 not really");
  EXPECT_FALSE(SUCCEEDED(Uncompress(m_folder.File("damaged.zip"), dest)));
  ASSERT_EQ(g_finished.size(), 3u);
  // With no project to name, the callback still comes, with an empty path and 0.
  EXPECT_EQ(g_finished[1], std::make_pair(std::string(), 0));
  EXPECT_EQ(g_finished[2], std::make_pair(std::string(), 0));
}

TEST_F(ZipComponent, AnImportThatFailsLeavesNothingAndEntriesMustFitTheirBounds) {
  const std::string dest = m_folder.File("dest");
  std::filesystem::create_directories(dest);
  // Stands in the destination before any import, to show that cleaning up removes only what the
  // import itself wrote.
  WriteFile(m_folder.File("dest/kept.txt"), "the user's own");
  ASSERT_EQ(Register(), S_OK);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    DWORD maxEntryMegabytes;  // the setting, 0 for none
    bool imported;
  } cases[] = {
      // A damaged entry after good ones: the good ones are gone again.
      {"damaged.zip", {{"p.mtxpx", "p"}, {"a.png", "a"}, {"b.png", std::string(300000, 'b')}}, 0, false},
      // 3 MB of zeros: more than a bound of 2 MB, within one of 4 MB.
      {"big.zip", {{"p.mtxpx", "p"}, {"zeros.bin", std::string(3 << 20, '\0')}}, 2, false},
      {"big.zip", {{"p.mtxpx", "p"}, {"zeros.bin", std::string(3 << 20, '\0')}}, 4, true},
  };
  const std::u16string key = u"Software\\Qel Systems\\ManagedZipLib";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " with a bound of " << c.maxEntryMegabytes << " MB");
    MakeArchive(m_folder.File(c.name), c.entries);
    if (std::string(c.name) == "damaged.zip") {
      // The last entry's packed data is spoilt (its local header's name, then the extra field).
      std::string bytes = ReadFile(m_folder.File(c.name));
      // The first match is in the entry's local header, since the archive's directory, which
      // repeats the name, stands at the end of the file.
      const size_t name = bytes.find("b.png");
      ASSERT_NE(name, std::string::npos);
      // The two bytes before the name are the length of the extra field, low byte first: 1C 00
      // would mean 28 bytes to skip after the five of the name.
      const size_t data = name + 5 + (uint8_t(bytes[name - 2]) | uint8_t(bytes[name - 1]) << 8);
      // Inverts ten bytes in place, so the sizes and offsets in the archive stay right and only
      // the packed data is wrong.
      for (size_t i = data + 2; i < data + 12; ++i) bytes[i] = char(~bytes[i]);
      WriteFile(m_folder.File(c.name), bytes);
    }
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    DWORD value = c.maxEntryMegabytes;
    // Written for each case, also when it is 0, so no bound is carried over from the case before.
    // The component was created in SetUp, so it has to read the setting at the import, not at its
    // creation.
    RegSetValueExW(handle, u"MaxEntrySizeMB", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
    // SetUp clears the list once per test, not once per case, and the count below expects a single
    // call.
    g_finished.clear();
    const std::string bytes = ReadFile(m_folder.File(c.name));
    WriteFuzzSeed("zip_import", c.name, bytes.data(), bytes.size());
    EXPECT_EQ(SUCCEEDED(Uncompress(m_folder.File(c.name), dest)), c.imported);
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_EQ(g_finished[0].second, c.imported ? 1 : 0);
    std::set<std::string> left;
    // A set, because a directory is listed in no particular order.
    for (const auto& item : std::filesystem::directory_iterator(dest)) left.insert(item.path().filename().string());
    // The cases share the destination and only the last one imports. A refused case placed after
    // it would find the imported files still there.
    if (c.imported)
      EXPECT_EQ(left, (std::set<std::string>{"kept.txt", "p.mtxpx", "zeros.bin"}));
    else
      EXPECT_EQ(left, (std::set<std::string>{"kept.txt"}));
    EXPECT_EQ(ReadFile(m_folder.File("dest/kept.txt")), "the user's own");
  }
}
