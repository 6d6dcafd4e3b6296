// What a run leaves for the next one: the editor as a child process ended cleanly, killed or
// crashed (with its report), the recovery question answered Yes, No or closed, and the autosave
// timer on the test clock.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "AdvancedOptions.h"
#include "AppFixture.h"
#include "OptionAccess.h"
#include "Shlwapi.h"
#include "WndLayoutManager.h"

extern char** environ;


class Recovery : public AppFixture {
 protected:
  // The editor as a program of its own on this test's folders; returns its process once its main
  // window exists.
  pid_t StartEditor() {
    std::string program = ProgramFolder() + "/orvane-montrix";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
    for (;;) {  // a condition: the window of this process appears (not one of a run still ending)
      if (HWND frame = ::FindWindowW(MONTRIX_MAIN_WINDOW_CLASS, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(frame, &owner);
        if (owner == (DWORD)pid) {
          m_frame = frame;
          return pid;
        }
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) return 0;
      usleep(5000);
    }
  }
  // The process's end; one that has not ended after a minute of real time is killed, so that a
  // fault shows as a failed check rather than a hung test program.
  HWND m_frame = nullptr;  // the main window of the last editor started
  int WaitFor(pid_t pid) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) != 0; }, [] { usleep(5000); })) {
      ADD_FAILURE() << "process " << pid << " did not end";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return status;
  }
};

TEST_F(Recovery, CleanKilledAndCrashedRunsLeaveTheirMarks) {
  // A copy the last autosave recorded: a clean exit clears the name, the others keep it.
  SetRegistryString(u"AutoSaveFile", u"seen.autosave.mtxpx");
  pid_t editor = StartEditor();
  ASSERT_GT(editor, 0);
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 1u);
  EXPECT_TRUE(::PostMessageW(m_frame, WM_CLOSE, 0, 0));
  int status = WaitFor(editor);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 0u);
  EXPECT_EQ(RegistryString(u"AutoSaveFile"), CString());

  SetRegistryString(u"AutoSaveFile", u"seen.autosave.mtxpx");
  editor = StartEditor();
  ASSERT_GT(editor, 0);
  kill(editor, SIGKILL);
  status = WaitFor(editor);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 1u);
  EXPECT_EQ(RegistryString(u"AutoSaveFile"), CString(u"seen.autosave.mtxpx"));

  editor = StartEditor();
  ASSERT_GT(editor, 0);
  kill(editor, SIGSEGV);  // reaches the crash filter as a fault would, on whichever thread, whatever it does
  status = WaitFor(editor);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 1u);
  EXPECT_EQ(RegistryString(u"AutoSaveFile"), CString(u"seen.autosave.mtxpx"));
  std::string reports = Path("temp/OrvaneCrashDumps/OrvaneMontrix3");
  ASSERT_TRUE(std::filesystem::is_directory(reports));
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(reports)) {
    ++count;
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("Orvane Montrix 3_3.0.0.0_", 0), 0u) << name;
    EXPECT_NE(name.find("_" + std::to_string(editor) + "_"), std::string::npos) << name;
    std::stringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    EXPECT_NE(text.str().find("Process: " + std::to_string(editor)), std::string::npos);
  }
  EXPECT_EQ(count, 1);
}

class RecoveryQuestion : public AppFixture {
 protected:
  // A copy of a project made by an autosave, left as a crashed run leaves it.
  void LeaveAutoSaveCopy() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->AutoSave(TRUE));
    m_copy = m_app->GetAutoSaveFilePath();
    ASSERT_FALSE(m_copy.IsEmpty());
    std::filesystem::copy_file(Utf16ToUtf8(m_copy.GetString()), Path("kept.mtxpx"));
    CString name = RegistryString(u"AutoSaveFile");
    Stop();  // a clean exit deletes it and clears the marks: a crash would not have
    std::filesystem::copy_file(Path("kept.mtxpx"), Utf16ToUtf8(m_copy.GetString()));
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
    key.SetDWORD(u"ExitUnexpected", 1);
    SetRegistryString(u"AutoSaveFile", name);
  }
  CString m_copy;
};

TEST_F(RecoveryQuestion, YesOpensTheCopyAsTheProject) {
  LeaveAutoSaveCopy();
  CString title;
  ASSERT_TRUE(Start({Press(IDYES, &title)}));
  EXPECT_EQ(title, CString(u"Orvane Montrix 3"));
  ASSERT_NE(Document(), nullptr);
  EXPECT_TRUE(Document()->IsAutoSave());
  EXPECT_EQ(Document()->GetFilePath(), m_copy);
  EXPECT_EQ(m_app->GetCommandLineInfo()->hasFiles, 0);  // consumed by the start-up
  // An autosave copy is always asked about when the window closes.
  CTimerSteps steps({Press(IDNO)}, [] {});
  Stop();
}

TEST_F(RecoveryQuestion, NoDeletesTheCopyAndClosingTheBoxKeepsIt) {
  LeaveAutoSaveCopy();
  ASSERT_TRUE(Start({[] {
    HWND box = CUserTestDriver::FindDialog();
    if (!box) return false;
    ::SendMessageW(box, WM_CLOSE, 0, 0);  // the box closed without an answer
    return true;
  }}));
  EXPECT_TRUE(::PathFileExistsW(m_copy));
  EXPECT_FALSE(Document()->IsAutoSave());
  Stop();
  // ExitUnexpected is 0 again after that clean exit: a crash leaves it at 1.
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  key.SetDWORD(u"ExitUnexpected", 1);
  SetRegistryString(u"AutoSaveFile", m_copy.Mid(m_copy.ReverseFind(u'/') + 1));
  ASSERT_TRUE(Start({Press(IDNO)}));
  EXPECT_FALSE(::PathFileExistsW(m_copy));
  EXPECT_TRUE(::PathFileExistsW(WidePath("kept.mtxpx")));  // nothing else
}

TEST_F(RecoveryQuestion, NoQuestionWithoutACopyOrAfterACleanExit) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  key.SetDWORD(u"ExitUnexpected", 1);
  SetRegistryString(u"AutoSaveFile", u"missing.autosave.mtxpx");
  ASSERT_TRUE(Start());  // no steps: a question would wait for ever and fail the test
  EXPECT_EQ(CUserTestDriver::FindDialog(), nullptr);
}

TEST_F(RecoveryQuestion, TheTimerAutosavesEveryIntervalAndReportsAFailureOnce) {
  ASSERT_TRUE(Start());
  CString name = Document()->GetAutoSaveFileName();
  CUserTestDriver::PumpFor(2 * 60000 + 10);
  CString copy = m_app->GetAutoSaveFilePath();
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_EQ(RegistryString(u"AutoSaveFile"), name);
  // A folder in the way of the copy: the failure is said once, not at every interval.
  std::string path = Utf16ToUtf8(copy.GetString());
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  // The steps give up after a few real seconds, and stepping two minutes of the clock can take
  // longer than that on a slow build: they start just before the next interval, and their
  // fallback closes a box they missed, so that the test fails instead of hanging.
  CUserTestDriver::PumpFor(2 * 60000 - 200);
  int boxes = 0;
  {
    CTimerSteps steps({[&] {
                         HWND box = CUserTestDriver::FindDialog();
                         if (!box) return false;
                         ++boxes;
                         return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                       }},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) CUserTestDriver::PressDialogButton(box, IDOK);
                      });
    CUserTestDriver::PumpFor(400);
  }
  EXPECT_EQ(boxes, 1);
  CUserTestDriver::PumpFor(2 * 60000 + 10);  // fails again, silently
  EXPECT_EQ(CUserTestDriver::FindDialog(), nullptr);
  EXPECT_FALSE(m_app->AutoSave(FALSE));
}
