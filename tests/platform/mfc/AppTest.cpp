// The application object: AfxWinMain, the main frame, the Run loop with idle time, the
// PreTranslateMessage chain from a child up to the main window, and the quit when the main
// window goes.
#include <gtest/gtest.h>

#include <vector>

#include "support/TestClock.h"
#include "UserTestDriver.h"
#include "afx.h"

namespace {

// Records who saw the test message: 'c' for the child, 'f' for the frame and 'd' for the
// dispatched handler.
std::vector<char> g_order;

class CChildWnd : public CWnd {
public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_APP + 7) g_order.push_back('c');
    // FALSE leaves the message unhandled, so the walk goes on from the child to its parent frame.
    return FALSE;
  }
};

class CMainFrame : public CFrameWnd {
public:
  CChildWnd m_child;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_APP + 7) {
      g_order.push_back('f');
      return TRUE;  // eaten: never dispatched
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
  }

protected:
  // The handler exists to show a leak: a 'd' in the log would mean that the message was dispatched
  // although the frame had eaten it.
  afx_msg LRESULT OnApp7(WPARAM, LPARAM) {
    g_order.push_back('d');
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_MESSAGE(WM_APP + 7, OnApp7)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
  CTestApp() : CWinApp(u"TestApp") {}
  int m_nIdle = 0;
  int m_nExit = 0;
  // Both messages are posted before the loop starts and are taken in that order: the test message
  // first, then WM_CLOSE, which destroys the frame and ends the loop. The frame is created with
  // new because it deletes itself when its window goes; the child is a member and goes with it.
  BOOL InitInstance() override {
    CMainFrame* pFrame = new CMainFrame;
    if (!pFrame->Create(nullptr, u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100))) return FALSE;
    if (!pFrame->m_child.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), pFrame, 1)) return FALSE;
    // Closing the window stored here is what ends Run.
    m_pMainWnd = pFrame;
    pFrame->m_child.PostMessage(WM_APP + 7);
    pFrame->PostMessage(WM_CLOSE);
    return TRUE;
  }
  BOOL OnIdle(LONG lCount) override {
    ++m_nIdle;
    return CWinApp::OnIdle(lCount);
  }
  int ExitInstance() override {
    ++m_nExit;
    // The added 40 makes the exit code recognisable, so the test can tell that AfxWinMain returned
    // the value of ExitInstance.
    return CWinApp::ExitInstance() + 40;
  }
};

TEST(AppTest, RunLoopEndsWhenTheMainFrameCloses) {
  g_order.clear();
  CTestApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxGetThread(), &app);
  EXPECT_STREQ((const char*)CStringA(AfxGetAppName()), "TestApp");
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, nullptr, SW_SHOW), 40);
  EXPECT_EQ(g_order, (std::vector<char>{'c', 'f'}));
  EXPECT_EQ(app.m_nExit, 1);
  EXPECT_EQ(app.m_pMainWnd, nullptr);  // the frame deleted itself
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(AppTest, ResourceHandleDefaultsToTheInstance) {
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
  // A made-up handle is enough, since it is only stored and read back. It is reset to null before
  // the exception part.
  HINSTANCE h = (HINSTANCE)(UINT_PTR)0x1234;
  AfxSetResourceHandle(h);
  EXPECT_EQ(AfxGetResourceHandle(), h);
  AfxSetResourceHandle(nullptr);
  bool thrown = false;
  try {
    AfxThrowResourceException();
  } catch (CResourceException* e) {
    thrown = true;
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    // MFC exceptions are thrown as pointers, so the catcher must release them with Delete.
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

// An application that answers its own message boxes. DoMessageBox notes the prompt and type, then
// starts a timer before the base call, because that call blocks until a button is pressed. The
// timer callback runs inside the box's message loop, reads the caption and presses the button.
class CFrameApp : public CWinApp {
public:
  CFrameApp() : CWinApp(u"FrameApp") {}
  CString m_prompt, m_caption;
  UINT m_type = 0;
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override {
    m_prompt = lpszPrompt;
    m_type = nType;
    // Without a window the system picks the timer id, so the returned value is the one to kill.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      HWND box = CUserTestDriver::FindDialog();
      // The box may not be up yet; the timer keeps running and the next tick looks again.
      if (!box) return;
      ::KillTimer(nullptr, id);
      WCHAR caption[64] = {};
      ::GetWindowTextW(box, caption, 64);
      // The lambda must convert to a plain callback and so cannot capture. It finds the object
      // through AfxGetApp, which requires the current application to be a CFrameApp.
      static_cast<CFrameApp*>(AfxGetApp())->m_caption = caption;
      // Tries OK first; a yes/no box has no such button, so Yes is pressed instead.
      if (!CUserTestDriver::PressDialogButton(box, IDOK)) CUserTestDriver::PressDialogButton(box, IDYES);
    });
    int answer = CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    ::KillTimer(nullptr, timer);
    return answer;
  }
};

TEST(AppTest, LoadFrameTakesTitleIconAcceleratorsAndMenuFromTheResource) {
  CFrameApp app;
  CFrameWnd* frame = new CFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ((const char*)CStringA(title), "Frame Title");
  EXPECT_NE(frame->m_hAccelTable, nullptr);
  EXPECT_NE(frame->SendMessage(WM_GETICON, ICON_BIG, 0), 0);
  WNDCLASSW wc{};
  WCHAR className[256] = {};
  ::GetClassNameW(frame->m_hWnd, className, 256);
  ASSERT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), className, &wc));
  EXPECT_NE(wc.hIcon, nullptr);
  EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW), (UINT)(CS_HREDRAW | CS_VREDRAW));
  HMENU menu = ::GetMenu(frame->m_hWnd);
  ASSERT_NE(menu, nullptr);
  // The first menu item and the accelerator 'N' checked below carry the same command, 135, so both
  // routes lead to one handler.
  EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 0), 0), 135u);
  ACCEL entry{};
  ASSERT_EQ(::CopyAcceleratorTableW(frame->m_hAccelTable, &entry, 1), 1);
  EXPECT_EQ(entry.cmd, 135);
  EXPECT_EQ(entry.key, 'N');
  frame->DestroyWindow();  // deletes itself

  CFrameWnd* bare = new CFrameWnd;
  ASSERT_TRUE(bare->LoadFrame(4242, WS_OVERLAPPEDWINDOW));  // no resources of that id: a plain frame
  EXPECT_EQ(bare->m_hAccelTable, nullptr);
  EXPECT_EQ(::GetMenu(bare->m_hWnd), nullptr);
  bare->DestroyWindow();
}

TEST(AppTest, MessageBoxOfAStringIdRegistryKeyAndRestartFlags) {
  CTestClock clock;
  CFrameApp app;
  // The unsigned argument is a string resource id. The text is already loaded when DoMessageBox
  // sees it, as m_prompt shows.
  EXPECT_EQ(AfxMessageBox(100u), IDOK);
  EXPECT_STREQ((const char*)CStringA(app.m_prompt),
               "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
  EXPECT_EQ(app.m_type, (UINT)MB_OK);
  EXPECT_STREQ((const char*)CStringA(app.m_caption), "FrameApp");
  EXPECT_EQ(AfxMessageBox(u"Question?", MB_YESNO), IDYES);
  EXPECT_EQ(app.m_type, (UINT)MB_YESNO);

  EXPECT_EQ(app.m_pszRegistryKey, nullptr);
  // The key is also given as a string resource id, and the loaded text ends up in
  // m_pszRegistryKey.
  app.SetRegistryKey(150u);
  EXPECT_STREQ((const char*)CStringA(app.m_pszRegistryKey), "Qel Systems");
  EXPECT_STREQ((const char*)CStringA(app.m_pszProfileName), "FrameApp");
  app.m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
  // Restart and recovery are separate flags; only restart is set, so recovery must stay off.
  EXPECT_TRUE(app.SupportsRestartManager());
  EXPECT_FALSE(app.SupportsApplicationRecovery());
  app.EnableTaskbarInteraction(FALSE);
  EXPECT_FALSE(app.IsTaskbarInteractionEnabled());
  EXPECT_TRUE(AfxOleInit());
  AfxOleTerm(FALSE);
}

}  // namespace

// Checks which application AfxGetApp reports while a library with its own CWinApp comes and goes.
// The inner block ends the program's object before the second half, so that the library is then
// loaded with no application present.
TEST(AppTest, ALibrarysOwnApplicationLeavesTheProgramsInPlace) {
  using ModuleAppProc = CWinApp* (*)();
  {
    CWinApp program(u"Program");
    HMODULE module = LoadLibraryW(u"MfcAppModule.dll");
    ASSERT_NE(module, nullptr);
    auto moduleApp = reinterpret_cast<ModuleAppProc>(reinterpret_cast<void*>(GetProcAddress(module, "ModuleApp")));
    ASSERT_NE(moduleApp, nullptr);
    EXPECT_NE(moduleApp(), &program);
    EXPECT_EQ(AfxGetApp(), &program);
    FreeLibrary(module);
    // Unloading destroys the library's application, which must not clear the program's
    // registration.
    EXPECT_EQ(AfxGetApp(), &program);
  }
  // Without a program of its own the library's stands in while it is loaded.
  EXPECT_EQ(AfxGetApp(), nullptr);
  HMODULE module = LoadLibraryW(u"MfcAppModule.dll");
  ASSERT_NE(module, nullptr);
  auto moduleApp = reinterpret_cast<ModuleAppProc>(reinterpret_cast<void*>(GetProcAddress(module, "ModuleApp")));
  EXPECT_EQ(AfxGetApp(), moduleApp());
  FreeLibrary(module);
  // The library's object is gone with its module, so the registration has to be null again and not
  // a stale pointer.
  EXPECT_EQ(AfxGetApp(), nullptr);
}
