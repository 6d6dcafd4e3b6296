// Start-up and shutdown of the editor in the test's process: the services in order, the frame and
// its panes, the registry marks a run leaves, and the layout of the panes.
#include "AdvancedOptions.h"
#include "AppFixture.h"
#include "PropertyWnd.h"
#include "AppContext.h"
#include "AppServices.h"
#include "EditCommandSink.h"
#include "LayerTimeScale.h"
#include "MediaFrameCacheManager.h"
#include "ProduceParameters.h"
#include "CustomWnd.h"
#include "DpiScale.h"
#include "DualRegKey.h"
#include "TDocument.h"
#include "WndLayoutManager.h"

namespace {

// Gives the child's rectangle in the parent's client coordinates, so the layout checks hold
// wherever the frame stands on the screen. ScreenToClient converts both corners of the rectangle.
CRect WindowRectIn(CWnd* parent, HWND child) {
  CRect r;
  ::GetWindowRect(child, &r);
  parent->ScreenToClient(&r);
  return r;
}

}  // namespace

class Startup : public AppFixture {};

TEST_F(Startup, TheFrameComesUpMaximisedWithItsPanesAndTheRunIsMarked) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsZoomed());  // no placement stored yet
  // The mark is 1 while the editor runs and goes to 0 only when it has stopped, as the end of this
  // test checks. A run that dies on the way therefore leaves 1 behind.
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 1u);
  // The whole list is compared, so a second pause fails the test just as a wrong length does.
  EXPECT_EQ(m_app->m_pauses, (std::vector<DWORD>{1000}));
  WCHAR className[64] = {};
  ::GetClassNameW(frame->m_hWnd, className, 64);
  EXPECT_EQ(std::u16string(className), u"OrvaneMontrix3MainWindow");
  // With no title given, the first top-level window of that class is found, and it has to be this
  // frame.
  EXPECT_EQ(::FindWindowW(u"OrvaneMontrix3MainWindow", nullptr), frame->m_hWnd);
  ASSERT_NE(m_app->GetDocument(), nullptr);

  struct {
    CWnd* pane;
    const char16_t* className;
    int id;
    bool visible;
  } panes[] = {{frame->GetLibraryWnd(), u"OrvaneMXLibrary", 2000, true},
               {frame->GetCanvasWnd(), u"OrvaneMXCanvas", 1999, true},
               {frame->GetEditWnd(), u"OrvaneMXEdit", 2002, true},
               {frame->GetCaptionWnd(), u"OrvaneMXCaption", 2109, false},
               {frame->GetPropertyWnd(), u"OrvaneMXProperty", 2112, false}};
  for (const auto& p : panes) {
    ASSERT_NE(p.pane, nullptr);
    ::GetClassNameW(p.pane->m_hWnd, className, 64);
    EXPECT_EQ(std::u16string(className), p.className);
    EXPECT_EQ(p.pane->GetDlgCtrlID(), p.id);
    // IsWindowVisible also needs each parent to be visible, so the true rows hold only once the
    // frame itself is shown.
    EXPECT_EQ(p.pane->IsWindowVisible() != FALSE, p.visible) << (const char*)CStringA(p.className);
  }

  // The layout at 100 %: edit pane 350 high above the 17-pixel scroll bar, library 456 wide.
  CRect client;
  frame->GetClientRect(&client);
  CRect edit = WindowRectIn(frame, frame->GetEditWnd()->m_hWnd);
  // The panes are stacked from the bottom: the edit pane ends 17 above the client's bottom and
  // starts 350 higher, at client.bottom - 367. Library and canvas end at that same edge and meet
  // at x = 456.
  EXPECT_EQ(edit.bottom, client.bottom - 17);
  EXPECT_EQ(edit.Height(), 350);
  CRect library = WindowRectIn(frame, frame->GetLibraryWnd()->m_hWnd);
  EXPECT_EQ(library, CRect(0, 1, 456, edit.top));
  CRect canvas = WindowRectIn(frame, frame->GetCanvasWnd()->m_hWnd);
  EXPECT_EQ(canvas, CRect(456, 1, client.right, edit.top));
  CRect bar = WindowRectIn(frame, frame->GetTimelineScrollBar().m_hWnd);
  EXPECT_EQ(bar, CRect(105, client.bottom - 17, client.right, client.bottom));
  EXPECT_TRUE(frame->GetTimelineScrollBar().IsWindowVisible());

  // The services the start-up made are the application context's, and none was asked for in vain.
  CAppContext* context = CAppContext::GetCurrent();
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context->Get(AppOptions), nullptr);
  EXPECT_NE(context->Get(AppLanguage), nullptr);
  EXPECT_NE(context->Get(AppVideoEngine), nullptr);
  EXPECT_NE(context->Get(AppEditCommandSink), nullptr);
  EXPECT_NE(context->Get(AppProduceCompositor), nullptr);
  EXPECT_NE(context->Get(AppLayerTimeScale), nullptr);
  EXPECT_NE(context->Get(AppFrameCache), nullptr);
  EXPECT_NE(context->Get(AppTipWindow), nullptr);
  EXPECT_EQ(context->Get(AppOpenDocument).get(), m_app->GetDocument());
  std::shared_ptr<HWND> mainWindow = context->Get(AppMainWindow);
  ASSERT_NE(mainWindow, nullptr);
  EXPECT_EQ(*mainWindow, frame->m_hWnd);
  // Compared with an empty list instead of asking for its size, so a failure prints the names.
  EXPECT_EQ(context->GetMissingServices(), std::vector<std::u16string>{});

  // Stop has to come before the checks below, which look at what the run leaves behind. The
  // context pointer taken above must not be used after it.
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(CAppContext::GetCurrent(), nullptr) << "the context went with the application";
  EXPECT_EQ(RegistryDword(u"ExitUnexpected"), 0u);  // a clean exit
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  DWORD size = 0;
  // The caller owns the returned array and frees it with delete[], which does nothing for null.
  BYTE* file = key.QueryString(u"AutoSaveFile", &size);
  // Three results count as empty: no value, at most two bytes (no more than a terminator), or a
  // first UTF-16 unit of zero. The size is tested first, so the bytes are read only when there are
  // more than two.
  EXPECT_TRUE(!file || size <= 2 || (file[0] == 0 && file[1] == 0));
  delete[] file;
}
