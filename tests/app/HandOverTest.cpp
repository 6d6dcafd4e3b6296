// Files reaching the running editor from outside its windows: a second start of the program with
// a command line, the command line of this start, and a recording handed off by the recorder
// through the named mapping and event.
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "AppFixture.h"
#include "EngineMediaWriter.h"
#include "MediaInfoManager.h"
#include "ProjectFile.h"

extern char** environ;

namespace {

// A valid project of its own, saved by a document of the test.
bool WriteProject(const std::string& path, COptions* options) {
  CTDocument document(options);
  document.InitNew();
  return WriteProjectFile(document, CString(Utf8ToUtf16(path).c_str()), 0, 0);
}

}  // namespace

class HandOver : public AppFixture {
 protected:
  // Runs the program as a second start with these arguments, answering this process's windows
  // while it waits; the second start's exit status.
  int SecondStart(std::vector<std::string> arguments, std::vector<std::function<bool()>> steps = {}) {
    std::string program = ProgramFolder() + "/orvane-montrix";
    std::vector<char*> argv{program.data()};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    std::unique_ptr<CTimerSteps> answers;
    if (!steps.empty()) answers = std::make_unique<CTimerSteps>(std::move(steps), [] {});
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
      PumpApp();
      usleep(1000);
    }
    return status;
  }
  CMediaInfoManager* Bin() { return Document()->GetMediaInfoManager(); }
};

TEST_F(HandOver, ASecondStartWithMediaImportsThemWithoutAQuestion) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 10, testmedia::HalvesPainter(30, 220)));
  Document()->SetModified(1);  // no save question for media
  int status = SecondStart({Path("clip.mp4")});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;  // it ends without a window
  EXPECT_EQ(Bin()->GetCount(0), 1);
  EXPECT_TRUE(Bin()->ContainsPath(WidePath("clip.mp4")));
  Document()->SetModified(0);
}

TEST_F(HandOver, AProjectFirstThenItsMediaAndCancellingTheQuestionRefusesBoth) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WriteProject(Path("handed.mtxpx"), m_app->GetOptions()));
  ASSERT_TRUE(testmedia::WriteVideo(Path("a.mp4"), 64, 48, 10, testmedia::HalvesPainter(30, 220)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("b.wav"), 0.5, 330, 0.4));
  CTDocument* before = Document();
  before->SetModified(1);
  SecondStart({Path("a.mp4"), Path("handed.mtxpx"), Path("b.wav")}, {Press(IDCANCEL)});
  EXPECT_EQ(Document(), before);  // nothing opened, nothing imported
  EXPECT_EQ(Bin()->GetCount(0), 0);
  SecondStart({Path("a.mp4"), Path("handed.mtxpx"), Path("b.wav")}, {Press(IDNO)});
  ASSERT_NE(Document(), before);
  EXPECT_EQ(Document()->GetFilePath(), WidePath("handed.mtxpx"));
  EXPECT_EQ(Bin()->GetCount(0), 2);
  EXPECT_TRUE(Frame()->IsZoomed());  // brought to the front maximised
}

TEST_F(HandOver, ARecordingSignalledBeforeTheMonitorStartsIsImported) {
  ASSERT_TRUE(testmedia::WriteVideo(Path("take.mp4"), 64, 48, 10, testmedia::HalvesPainter(90, 160)));
  // The recorder writes and signals while the editor is still starting.
  HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, MONTRIX_HANDOFF_SIZE,
                                        MONTRIX_HANDOFF_MAPPING);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<WCHAR*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  std::u16string take = Utf8ToUtf16(Path("take.mp4"));
  std::copy(take.begin(), take.end(), view);
  view[take.size()] = 0;
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, MONTRIX_HANDOFF_EVENT);
  ::SetEvent(event);
  ASSERT_TRUE(Start());
  // The monitor posts it to the window; the UI thread imports it. Its thread runs on real time:
  // the waits below end on their conditions, bounded by real time only against a monitor that
  // never acts, however slowly a loaded machine schedules it.
  WaitUntil([&] { return Bin()->GetCount(0) != 0; }, [] {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    CUserTestDriver::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(Bin()->GetCount(0), 1);
  EXPECT_EQ(::WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT);  // reset by the reader
  // A path that fills the mapping without a terminator is read as its first 1024 characters.
  std::fill(view, view + MONTRIX_HANDOFF_SIZE / 2, u'x');
  view[0] = u'/';
  ::SetEvent(event);
  WaitUntil([&] { return ::WaitForSingleObject(event, 0) != WAIT_OBJECT_0; }, [] { ::Sleep(1); });
  CString boxTitle;
  CTimerSteps steps({Press(IDOK, &boxTitle)}, [] {});  // "cannot load" for a file that is not there
  WaitUntil([&] { return !boxTitle.IsEmpty(); }, [] {
    CUserTestDriver::PumpFor(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  EXPECT_EQ(boxTitle, CString(u"Orvane Montrix 3"));
  EXPECT_EQ(Bin()->GetCount(0), 1);
  ::UnmapViewOfFile(view);
  ::CloseHandle(event);
  ::CloseHandle(mapping);
}
