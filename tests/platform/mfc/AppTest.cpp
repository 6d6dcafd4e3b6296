// The application object: AfxWinMain, the main frame, the Run loop with idle time, the
// PreTranslateMessage chain from a child up to the main window, and the quit when the main
// window goes.
#include <gtest/gtest.h>

#include <vector>

#include "afx.h"

namespace {

std::vector<char> g_order;

class CChildWnd : public CWnd {
public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_APP + 7) g_order.push_back('c');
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
  BOOL InitInstance() override {
    CMainFrame* pFrame = new CMainFrame;
    if (!pFrame->Create(nullptr, u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100))) return FALSE;
    if (!pFrame->m_child.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), pFrame, 1)) return FALSE;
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
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace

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
    EXPECT_EQ(AfxGetApp(), &program);
  }
  // Without a program of its own the library's stands in while it is loaded.
  EXPECT_EQ(AfxGetApp(), nullptr);
  HMODULE module = LoadLibraryW(u"MfcAppModule.dll");
  ASSERT_NE(module, nullptr);
  auto moduleApp = reinterpret_cast<ModuleAppProc>(reinterpret_cast<void*>(GetProcAddress(module, "ModuleApp")));
  EXPECT_EQ(AfxGetApp(), moduleApp());
  FreeLibrary(module);
  EXPECT_EQ(AfxGetApp(), nullptr);
}
