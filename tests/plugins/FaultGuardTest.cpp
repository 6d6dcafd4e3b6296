// Faults inside plug-in calls: the guard returns to the host, the file goes into quarantine or the
// plug-in is reported or disabled, and a plug-in is never released while a call is inside it.
#include <signal.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Dib.h"
#include "DualRegKey.h"
#include "FaultGuard.h"
#include "Image.h"
#include "PlugInTestSupport.h"
#include "QDE_PlugIn.h"

namespace {

// These numbers are handed to the test plug-in through SetMode and have to agree with the ones it
// checks for. 5 has no name here; the progressive test passes it directly to get a row outside the
// picture.
enum { FAULT_MODE_NORMAL = 0, FAULT_MODE_CRASH_DECODE = 1, FAULT_MODE_CRASH_OPEN = 2, FAULT_MODE_CRASH_INIT = 3,
       FAULT_MODE_BLOCK_DECODE = 4, FAULT_MODE_HUGE_DEPTH = 6, FAULT_MODE_GREY16_AT_1BIT = 7,
       FAULT_MODE_HUGE_PAGE_COUNT = 8 };

// An unmapped address that is not null (the undefined-behaviour checker stops on null stores), read
// through a volatile pointer so that the compiler cannot see the store faults.
int* volatile g_faultGuardNowhere = reinterpret_cast<int*>(uintptr_t(16));

void FaultGuardWriteTestFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  fputs("TSTD test image", file);
  fclose(file);
}

// The error-handler test writes 0 before it starts a manager, so that a fault is settled by the
// plug-in's own handler and not by blaming the file.
void FaultGuardSetQuarantine(DWORD enable) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2\\Quarantine");
  key.SetDWORD(u"enable", enable);
}

// Looks a decoder up by file name, ignoring case, and returns null when none matches. The cast
// holds because only KIND_QDE plug-ins are copied. The snapshot ends with this function, so use
// the pointer only while the manager keeps the plug-in.
QDE_PlugIn* FaultGuardDecoder(CPlugInManager& manager, LPCWSTR name) {
  PlugInSnapshot snapshot;
  manager.CopyPlugIns(KIND_QDE, snapshot);
  for (int i = 0; i < snapshot.GetCount(); ++i)
    if (lstrcmpiW(snapshot[i]->GetFileName(), name) == 0) return static_cast<QDE_PlugIn*>(snapshot[i]);
  return nullptr;
}

}  // namespace

// The result of KernelGuardedCall tells three endings apart: 0 when the function ran to its end,
// the signal number when it faulted, and -1 when a C++ exception tried to leave it. Signal numbers
// are positive, so -1 cannot be mistaken for one.
TEST(KernelFaultGuard, ReturnsTheSignalOnTheFaultingThreadOnly) {
  int value = 0;
  EXPECT_EQ(KernelGuardedCall([](void* v) { *static_cast<int*>(v) = 7; }, &value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(KernelGuardedCall(
                [](void*) { *g_faultGuardNowhere = 1; },
                nullptr),
            SIGSEGV);
  EXPECT_EQ(KernelGuardedCall([](void*) { throw std::runtime_error("escaped"); }, nullptr), -1);
  // A fault in an inner guard returns to the inner guard; the outer call carries on.
  EXPECT_EQ(KernelGuardedCall(
                [](void* v) {
                  *static_cast<int*>(v) = KernelGuardedCall([](void*) { raise(SIGFPE); }, nullptr);
                },
                &value),
            0);
  // The outer function stores the inner result only after the inner guard has returned, so finding
  // SIGFPE here proves that the outer call went on.
  EXPECT_EQ(value, SIGFPE);
  EXPECT_FALSE(KernelIsInGuardedCall());
  // Another thread's faults are caught on that thread, while this one is not inside a guard.
  int other = 0;
  // raise delivers the signal to the calling thread, here the worker. The join orders its write
  // before the read below, so a plain int is enough.
  std::thread worker([&] { other = KernelGuardedCall([](void*) { raise(SIGBUS); }, nullptr); });
  worker.join();
  EXPECT_EQ(other, SIGBUS);
}

class PlugInFaultTest : public PlugInHostTest {};

TEST_F(PlugInFaultTest, CrashInsideDecodeQuarantinesTheFileAndTheNextOpenIsRefused) {
  // A second reference to the same library file the host loads. The mode set and the call counts
  // read through it are therefore those of the host's plug-in.
  TestPlugInHandle control(PlugInTestDir("crash") + "/QDE_Crash.qpl");
  ASSERT_TRUE(control.IsLoaded());
  control.SetMode(FAULT_MODE_CRASH_DECODE);
  CPlugInManager& manager = StartManager({"crash"}, 0x0C, false);
  FaultGuardWriteTestFile(Path("bad.tst"));
  FaultGuardWriteTestFile(Path("good.tst"));

  Image image(WidePath("bad.tst").c_str(), &manager);
  ImageDecodeParams params;
  EXPECT_FALSE(image.DecodePage(params));
  EXPECT_LT(image.GetResult(), 0);
  // Exactly one entry: only the file being decoded when the crash came is listed, under its full
  // path.
  std::vector<std::u16string> listed = m_quarantine->GetQuarantinedFiles();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], WidePath("bad.tst"));

  // The file is blamed, not the plug-in: it stays enabled and opens other files.
  QDE_PlugIn* decoder = FaultGuardDecoder(manager, u"QDE_Crash.qpl");
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(decoder->IsEnabled());
  // From here on the plug-in no longer crashes. good.tst decodes, and when bad.tst is refused
  // below, the list is the reason and not a second fault.
  control.SetMode(FAULT_MODE_NORMAL);
  Image good(WidePath("good.tst").c_str(), &manager);
  EXPECT_TRUE(good.DecodePage(params));

  // Taken before both further tries on bad.tst. If the count is unchanged at the end, neither the
  // Image nor the direct OpenImage call got as far as the plug-in.
  int opens = control.OpenCalls();
  Image again(WidePath("bad.tst").c_str(), &manager);
  EXPECT_EQ(again.Open(), -6);
  std::u16string path = WidePath("bad.tst");
  // The path alone is filled in. That is enough, because the refusal comes before any bytes are
  // needed.
  ImageOpenRecord record{};
  record.path = path.c_str();
  uint64_t handle = 0;
  EXPECT_EQ(decoder->OpenImage(&record, &handle), QDE_E_QUARANTINED);
  EXPECT_EQ(control.OpenCalls(), opens);

  // The list survives in the registry, in another letter case too.
  PlugInQuarantine later;
  // A separate object that has seen no crash itself, so the entry can only come from the stored
  // list.
  later.Create();
  std::u16string upper = path;
  CharUpperW(upper.data());
  EXPECT_TRUE(later.IsQuarantinedPath(upper.c_str()));
}

TEST_F(PlugInFaultTest, CrashWhileOpeningQuarantinesThatFile) {
  TestPlugInHandle control(PlugInTestDir("crash") + "/QDE_Crash.qpl");
  control.SetMode(FAULT_MODE_CRASH_OPEN);
  CPlugInManager& manager = StartManager({"crash"}, 0x0C, false);
  FaultGuardWriteTestFile(Path("open.tst"));
  QDE_PlugIn* decoder = FaultGuardDecoder(manager, u"QDE_Crash.qpl");
  ASSERT_NE(decoder, nullptr);
  std::u16string path = WidePath("open.tst");
  std::vector<uint8_t> bytes = {'T', 'S', 'T', 'D'};
  ImageOpenRecord record{};
  record.path = path.c_str();
  // The record only points at the bytes and the path, so both have to outlive the OpenImage calls
  // below.
  record.data = bytes.data();
  record.byteCount = 4;
  uint64_t handle = 0;
  EXPECT_EQ(decoder->OpenImage(&record, &handle), QDE_E_OPEN_FAULT);
  // After a fault while opening, the handle stays 0, so the caller has nothing to close.
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(m_quarantine->IsQuarantinedPath(path.c_str()));
  // The mode would still crash the plug-in. The different code shows that the second attempt is
  // stopped before it enters the plug-in.
  EXPECT_EQ(decoder->OpenImage(&record, &handle), QDE_E_QUARANTINED);
}

// With quarantine off, each plug-in's error handling decides its own fate: the one without a
// handler stays enabled, the other is disabled. In neither case may a file be listed.
TEST_F(PlugInFaultTest, ErrorHandlerAnswersDecideWithoutQuarantine) {
  FaultGuardSetQuarantine(0);
  struct {
    const char* set;
    LPCWSTR name;
    bool staysEnabled;
  } cases[] = {{"nohandler", u"QDE_NoHandler.qpl", true}, {"disable", u"QDE_Disable.qpl", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.set);
    TestPlugInHandle control(PlugInTestDir(c.set) + "/" + PlugInNarrow(c.name, CP_UTF8));
    control.SetMode(FAULT_MODE_CRASH_DECODE);
    CPlugInManager& manager = StartManager({c.set}, 0x0C, false);
    FaultGuardWriteTestFile(Path("file.tst"));
    // Counted after the manager has started, so that calls made during start-up do not disturb the
    // comparison below.
    int freesBefore = control.FreeCalls();
    Image image(WidePath("file.tst").c_str(), &manager);
    ImageDecodeParams params;
    EXPECT_FALSE(image.DecodePage(params));
    EXPECT_TRUE(m_quarantine->GetQuarantinedFiles().empty());
    QDE_PlugIn* decoder = FaultGuardDecoder(manager, c.name);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->IsEnabled(), c.staysEnabled);
    if (!c.staysEnabled) {
      // Disabled and released without its _Free; later calls answer at once.
      EXPECT_FALSE(decoder->IsLoaded());
      EXPECT_EQ(control.FreeCalls(), freesBefore);
      int opens = control.OpenCalls();
      ImageInfoRecord info{};
      // The wrapper object outlives the library it released. Calls on it answer with a code of
      // their own and do not reach for entry points that are gone.
      EXPECT_EQ(decoder->GetImageInfo(1, &info), QDE_E_UNAVAILABLE);
      Image later(WidePath("file.tst").c_str(), &manager);
      EXPECT_EQ(later.Open(), -6);
      EXPECT_EQ(control.OpenCalls(), opens);
    }
    m_manager.reset();
  }
}

TEST_F(PlugInFaultTest, CrashInsideInitEndsTheLoadAndReleasesTheLibrary) {
  TestPlugInHandle control(PlugInTestDir("crash") + "/QDE_Crash.qpl");
  control.SetMode(FAULT_MODE_CRASH_INIT);
  CPlugInManager& manager = StartManager({}, 0x0C, false);
  // The manager was started without plug-ins and this decoder is built by hand, so the test sees
  // the result of Load directly.
  QDE_PlugIn decoder(&manager);
  decoder.SetPath(PlugInTestWide(PlugInTestDir("crash") + "/QDE_Crash.qpl").c_str());
  EXPECT_EQ(decoder.Load(), 3);
  EXPECT_FALSE(decoder.IsLoaded());
  EXPECT_FALSE(decoder.HasRequiredEntryPoints());
  // The same object is loaded again. A load that failed with 3 must leave nothing behind that
  // blocks a later one, and the entry points are looked up afresh.
  control.SetMode(FAULT_MODE_NORMAL);
  EXPECT_EQ(decoder.Load(), 0);
  EXPECT_TRUE(decoder.IsInfoKnown());
}

TEST_F(PlugInFaultTest, UnloadWaitsForACallInsideThePlugIn) {
  std::string file = PlugInTestDir("block") + "/QDE_Block.qpl";
  TestPlugInHandle control(file);
  control.SetMode(FAULT_MODE_BLOCK_DECODE);
  // All three are manual-reset events and start unset. Once set they stay set, so exited can still
  // be polled after the call has long finished. The decode reports through entered, is held until
  // release, and leaves its trace in exited.
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE exited = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  control.Get<void (*)(HANDLE, HANDLE, HANDLE)>("TestPlugIn_SetBlockEvents")(entered, release, exited);
  CPlugInManager& manager = StartManager({}, 0x0C, false);
  QDE_PlugIn decoder(&manager);
  decoder.SetPath(PlugInTestWide(file).c_str());
  ASSERT_EQ(decoder.Load(), 0);
  // Comes after the mode and the events have been set, because those go through this handle. If it
  // were kept, its reference would hold the library in memory and an early unload would go
  // unnoticed.
  control.Release();  // the host's reference alone keeps the library now

  std::thread caller([&] {
    PageDecodeParams params{};
    PageDecodeOutput output{};
    EXPECT_EQ(decoder.PageDecode(1, &params, &output), 0);
    // The DIB of a successful decode belongs to the caller, who frees it with GlobalFree.
    if (output.dib) GlobalFree(output.dib);
  });
  // Unload must not start before the decode is really inside the plug-in, or there would be
  // nothing to wait for.
  ASSERT_EQ(WaitForSingleObject(entered, 30000), WAIT_OBJECT_0);
  std::atomic<bool> unloadStarted{false};
  bool exitedBeforeUnloadEnded = false;
  std::thread unloader([&] {
    // Set just before Unload, so the main thread sets release only once the unloader is running.
    // The check holds whether or not Unload is already waiting by then.
    unloadStarted = true;
    decoder.Unload();
    // A timeout of 0 only polls: it asks whether the decode had already left at the moment Unload
    // returned.
    exitedBeforeUnloadEnded = WaitForSingleObject(exited, 0) == WAIT_OBJECT_0;
  });
  while (!unloadStarted) std::this_thread::yield();
  SetEvent(release);
  caller.join();
  unloader.join();
  EXPECT_TRUE(exitedBeforeUnloadEnded);
  EXPECT_FALSE(decoder.IsLoaded());
  // Closed only after both threads have been joined, since the plug-in uses these handles until
  // its call ends.
  CloseHandle(entered);
  CloseHandle(release);
  CloseHandle(exited);
}

TEST_F(PlugInFaultTest, ProgressivePlugInRowsAreCheckedAndWritten) {
  std::string file = PlugInTestDir("progressive") + "/QDE_Progressive.qpl";
  TestPlugInHandle control(file);
  control.SetMode(FAULT_MODE_NORMAL);
  CPlugInManager& manager = StartManager({"progressive"}, 0x0C, false);
  FaultGuardWriteTestFile(Path("rows.tst"));
  Image whole(WidePath("rows.tst").c_str(), &manager);
  ImageDecodeParams params;
  ASSERT_TRUE(whole.DecodePage(params));
  Image banded(WidePath("rows.tst").c_str(), &manager);
  // 1 means that decoding in steps has begun. The step functions below rely on it.
  ASSERT_EQ(banded.BeginDecode(params), 1);
  int rectCount = 0;
  RECT rect;
  // One row is asked for, so one rectangle comes back, covering rows 0 up to but not including 1.
  // Progress runs to 10000; one row of two gives 5000.
  ASSERT_TRUE(banded.DecodeStep(1, &rectCount, &rect));
  EXPECT_EQ(rectCount, 1);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.bottom, 1);
  EXPECT_EQ(banded.GetDecodeProgress(), 5000);
  ASSERT_TRUE(banded.DecodeStep(1));
  // false keeps the rows decoded so far as the page. true, used after the failure below, throws
  // them away, so HasPageData answers false.
  banded.EndDecode(false);
  CDIBHandle a = whole.GetPageDIB(), b = banded.GetPageDIB();
  ASSERT_FALSE(b.IsNull());
  // Decoding in steps must give the same bytes as decoding in one go.
  for (int row = 0; row < 2; ++row) EXPECT_EQ(memcmp(a->GetScanLine(row), b->GetScanLine(row), 12), 0) << row;

  // A row placed outside the picture ends the step with -2.
  control.SetMode(5);
  Image broken(WidePath("rows.tst").c_str(), &manager);
  ASSERT_EQ(broken.BeginDecode(params), 1);
  EXPECT_FALSE(broken.DecodeStep(1));
  EXPECT_EQ(broken.GetResult(), -2);
  broken.EndDecode(true);
  EXPECT_FALSE(broken.HasPageData(0));
}

TEST_F(PlugInFaultTest, RecordsOutsideTheirBoundsAreRefused) {
  std::string file = PlugInTestDir("nohandler") + "/QDE_NoHandler.qpl";
  TestPlugInHandle control(file);
  CPlugInManager& manager = StartManager({"nohandler"}, 0x0C, false);
  FaultGuardWriteTestFile(Path("bounds.tst"));

  // A page whose bits per sample times samples per pixel leaves 32 bits has no page.
  control.SetMode(FAULT_MODE_HUGE_DEPTH);
  Image deep(WidePath("bounds.tst").c_str(), &manager);
  EXPECT_EQ(deep.GetBitDepth(), 0);
  EXPECT_EQ(deep.GetWidth(), 0);

  // A DIB whose bit count does not match its private grey-16 code is refused, whole and by bands.
  control.SetMode(FAULT_MODE_GREY16_AT_1BIT);
  ImageDecodeParams params;
  // Each path gets its own Image, so a refusal on one cannot influence the result of the other.
  Image whole(WidePath("bounds.tst").c_str(), &manager);
  EXPECT_FALSE(whole.DecodePage(params));
  EXPECT_TRUE(whole.GetPageDIB().IsNull());
  Image banded(WidePath("bounds.tst").c_str(), &manager);
  EXPECT_NE(banded.BeginDecode(params), 1);
  banded.EndDecode(true);
  EXPECT_FALSE(banded.HasPageData(0));

  // A page count whose thousandths leave 32 bits: the rows are handed out, the progress held.
  control.SetMode(FAULT_MODE_HUGE_PAGE_COUNT);
  Image many(WidePath("bounds.tst").c_str(), &manager);
  ASSERT_EQ(many.BeginDecode(params), 1);
  EXPECT_TRUE(many.DecodeStep(1000));
  // Progress is held at its top value, 10000, instead of wrapping round.
  EXPECT_EQ(many.GetDecodeProgress(), 10000);
  many.EndDecode(false);

  // The same file and plug-in work again, which shows that refusing a bad record neither
  // quarantines the file nor disables the plug-in, unlike a crash.
  control.SetMode(FAULT_MODE_NORMAL);
  Image good(WidePath("bounds.tst").c_str(), &manager);
  EXPECT_EQ(good.GetBitDepth(), 24);
  EXPECT_TRUE(good.DecodePage(params));
}
