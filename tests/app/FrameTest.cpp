// The main frame: pane layout at several window sizes and options, the sizing-edge and toggle
// messages, the window region, the menus' texts and the help links, the message-check timer,
// and the reactions to the document's notifications with a recording viewer.
#include "AppFixture.h"
#include "CustomWnd.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "PropertySubWnd.h"
#include "PropertyWnd.h"
#include "TDocument.h"
#include "TTrack.h"
#include "ShellExtras.h"
#include <fstream>
#include "UpdateNotificationData.h"
#include "TestViewer.h"

namespace {

// GetWindowRect gives screen coordinates; converting them to the parent's client area lets the
// panes be compared with each other and with Client(), wherever the window stands.
CRect RectIn(CWnd* parent, CWnd* child) {
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

// Only the stored options change here; the panes are not laid out again. The callers therefore
// resize the window afterwards.
void SetGeneric(DWORD showTabs, DWORD showProperties) {
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) {
    g.SetShowTabpageContainer(showTabs);
    g.SetShowPropertyWnd(showProperties);
  });
}

// Records what the frame asks of the track viewer.
class CRecordingViewer : public CTestViewer {
 public:
  std::vector<std::string> calls;
  // A rectangle without width counts as a request to redraw everything, so the default, all-zero
  // area is recorded as "redraw all" and {0, 10, 200, 40} as "redraw area".
  void Redraw(const RECT& r) override {
    calls.push_back(r.right > r.left ? "redraw area" : "redraw all");
  }
  void Invalidate(const RECT&) override { calls.push_back("invalidate"); }
  void RelayoutDocument() override { calls.push_back("relayout"); }
  void GetViewRect(RECT& rect) override { rect = RECT{0, 46, 800, 300}; }
};

}  // namespace

class FrameWindow : public AppFixture {
 protected:
  // A restored window of this client size.
  void Restore(int width, int height) {
    // The window is restored before it is measured, because a maximised window can have other
    // borders. The difference between window and client size is then added to the wanted client
    // size: with 16 pixels of borders across, a width of 1200 needs a window 1216 wide.
    Frame()->ShowWindow(SW_RESTORE);
    CRect window, client;
    Frame()->GetWindowRect(&window);
    Frame()->GetClientRect(&client);
    Frame()->SetWindowPos(nullptr, 0, 0, width + window.Width() - client.Width(),
                          height + window.Height() - client.Height(), SWP_NOZORDER);
  }
  CRect Client() {
    CRect c;
    Frame()->GetClientRect(&c);
    return c;
  }
};

TEST_F(FrameWindow, LayoutFollowsTheWindowAndTheOptions) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  // A client 450 high with the remembered 350: the edit pane is clamped to two thirds.
  Restore(1200, 600);
  ASSERT_EQ(Client().Height(), 600);
  EXPECT_EQ(RectIn(frame, frame->GetEditWnd()).Height(), 350);
  Restore(1200, 450);
  EXPECT_EQ(RectIn(frame, frame->GetEditWnd()).Height(), 300);  // two thirds of 450
  EXPECT_EQ(CWndLayoutManager::GetInstance()->GetEditHeight(TRUE), 350);  // clamped for this state only
  // Without the tab container the library is the tab-title column wide.
  SetGeneric(0, 0);
  // The height differs by a pixel or more from the one before, here and at 702 below, so that
  // SetWindowPos really changes the size and the layout runs with the new options.
  Restore(1200, 701);
  EXPECT_EQ(RectIn(frame, frame->GetLibraryWnd()).Width(), 160);
  // The properties pane takes ScaleX(320) on the right when shown.
  SetGeneric(1, 1);
  Restore(1200, 702);
  CRect properties = RectIn(frame, frame->GetPropertyWnd());
  EXPECT_TRUE(frame->GetPropertyWnd()->IsWindowVisible());
  EXPECT_EQ(properties.left, Client().right - CDpiScale::ScaleX(320));
  EXPECT_EQ(RectIn(frame, frame->GetCanvasWnd()).right, properties.left);
  // WM_MX_RELAYOUT_PANES toggles it and stores the option.
  EXPECT_EQ(frame->SendMessage(WM_MX_RELAYOUT_PANES), 1);
  EXPECT_FALSE(frame->GetPropertyWnd()->IsWindowVisible());
  EXPECT_EQ(RectIn(frame, frame->GetCanvasWnd()).right, Client().right);
  // This starts at 1, the opposite of the expected value, so the check passes only if the stored
  // option was really read as 0.
  DWORD shown = 1;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { shown = g.GetShowPropertyWnd(); });
  EXPECT_EQ(shown, 0u);
}

TEST_F(FrameWindow, WindowRegionOfTheMaximisedAndTheRestoredWindow) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  CRect window;
  frame->GetWindowRect(&window);
  // GetWindowRgn copies into a region that must already exist, hence the empty one made here. It
  // returns ERROR when the window has no region at all.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(::GetWindowRgn(frame->m_hWnd, region), ERROR);
  RECT box;
  ::GetRgnBox(region, &box);
  // The box is relative to the window's own corner, not the screen. While maximised, the region
  // leaves out 8 pixels at the left and the bottom but none at the top.
  EXPECT_EQ(box.left, 8);
  EXPECT_EQ(box.top, 0);
  // For a window 1936 wide this is 1936 - 8 + 2 = 1930.
  EXPECT_EQ(box.right, window.Width() - 6);  // 8 in, then 2 added
  EXPECT_EQ(box.bottom, window.Height() - 8);
  Restore(900, 700);
  frame->GetWindowRect(&window);
  ::GetWindowRgn(frame->m_hWnd, region);
  ::GetRgnBox(region, &box);
  EXPECT_EQ(box.left, 0);
  // The restored window has no inset, but the same 2 pixels are still added to the right edge.
  EXPECT_EQ(box.right, window.Width() + 2);
  EXPECT_EQ(box.bottom, window.Height());
  ::DeleteObject(region);
}

TEST_F(FrameWindow, SizingEdgeMessagesMoveThePaneBoundaries) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  Restore(1200, 800);
  CRect edit = RectIn(frame, frame->GetEditWnd());
  // A negative y moves the boundary up, making the edit pane 30 pixels taller. Passing the address
  // of a local is fine because SendMessage returns only after the message was handled.
  EDGE_DRAG_DELTA delta{0, -30};
  EXPECT_EQ(frame->SendMessage(WM_MX_EDIT_SPLITTER_MOVED, 0, (LPARAM)&delta), 1);
  CRect moved = RectIn(frame, frame->GetEditWnd());
  EXPECT_EQ(moved.top, edit.top - 30);
  EXPECT_EQ(RectIn(frame, frame->GetLibraryWnd()).bottom, moved.top);
  EXPECT_EQ(RectIn(frame, frame->GetCanvasWnd()).bottom, moved.top);
  // Remembered for both window states.
  EXPECT_EQ(CWndLayoutManager::GetInstance()->GetEditHeight(TRUE), moved.Height());
  EXPECT_EQ(CWndLayoutManager::GetInstance()->GetEditHeight(FALSE), moved.Height());
  CRect library = RectIn(frame, frame->GetLibraryWnd());
  // Unlike the edit boundary, which takes a pointer to a structure, this message carries the
  // distance itself in LPARAM: 25 pixels to the right.
  EXPECT_EQ(frame->SendMessage(WM_MX_LIBRARY_SPLITTER_MOVED, 0, 25), 1);
  EXPECT_EQ(RectIn(frame, frame->GetLibraryWnd()).right, library.right + 25);
  EXPECT_EQ(RectIn(frame, frame->GetCanvasWnd()).left, library.right + 25);
  // Hiding the tab container narrows the library to the tab titles.
  EXPECT_EQ(frame->SendMessage(WM_MX_TOGGLE_LIBRARY, 0), 1);
  EXPECT_EQ(RectIn(frame, frame->GetLibraryWnd()).Width(), 160);
  EXPECT_EQ(frame->SendMessage(WM_MX_TOGGLE_LIBRARY, 0), 0);  // already so
}

TEST_F(FrameWindow, MenusCarryTheirLocalisedTextsAndOnlyWebLinksReachTheShell) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  WCHAR text[128] = {};
  frame->GetEditMenu().GetMenuString(164, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(CString(text), CString(u"Copy\tCtrl+C"));
  frame->GetEditMenu().GetMenuString(168, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(CString(text), CString(u"Delete\tDelete"));
  frame->GetHelpMenu().GetMenuString(190, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(CString(text), CString(u"Qe&l Products"));
  // GetMenuState answers -1 for an item that is not in the menu, so this proves that the entry is
  // gone rather than merely greyed.
  EXPECT_EQ(::GetMenuState(frame->GetHelpMenu().m_hMenu, 192, MF_BYCOMMAND), (UINT)-1);  // removed
  frame->GetDisplayScaleMenu().GetMenuString(10009, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(CString(text), CString(u"50%"));
  // The recent-projects entry stays a submenu and is greyed while the list is empty.
  EXPECT_EQ(::GetSubMenu(frame->GetFileMenu().m_hMenu, 2), frame->GetRecentProjectsMenu().m_hMenu);
  EXPECT_TRUE(::GetMenuState(frame->GetFileMenu().m_hMenu, ID_FILE_RECENT_PROJECTS, MF_BYCOMMAND) & MF_GRAYED);
  frame->GetFileMenu().GetMenuString(2, text, 128, MF_BYPOSITION);
  EXPECT_EQ(CString(text), CString(u"Recent Projects"));

  // A language file can change a link; a changed link that is no web address is not opened.
  static std::vector<std::string> launched;
  // The list is static so that the hook can reach it without a capture; it therefore outlives the
  // test and must be emptied in case the test is run again in the same process.
  launched.clear();
  ShellSetLaunchHook([](const std::vector<std::u16string>& argv, const std::u16string&) {
    launched.push_back(Utf16ToUtf8(argv.back()));
    return TRUE;
  });
  frame->SendMessage(WM_COMMAND, ID_HELP_CONTENTS, 0);
  ASSERT_EQ(launched.size(), 1u);
  // rfind with start position 0 can match only at the very beginning, so this is a test for the
  // prefix.
  EXPECT_EQ(launched[0].rfind("https://", 0), 0u);
  std::filesystem::create_directories(ProgramFolder() + "/Languages");
  std::string ini = ProgramFolder() + "/Languages/montrix.ini";
  // A language file that is already there is neither overwritten nor deleted; this part of the
  // test is then skipped.
  bool hadIni = std::filesystem::exists(ini);
  if (!hadIni) {
    // One link is replaced by a shell command and the other by a web address. Both commands are
    // sent below, but only the second may be launched, giving two entries together with the help
    // contents opened before.
    std::ofstream(ini) << "[Menu]\nIDS_QELVCANVAS_HELP_CUSTOMER_SUPPORT=/bin/sh -c reboot\n"
                       << "IDS_QELVCANVAS_HELP_QEL_PRODUCTS=http://example.invalid/products\n";
    frame->SendMessage(WM_COMMAND, ID_HELP_CUSTOMER_SUPPORT, 0);
    frame->SendMessage(WM_COMMAND, ID_HELP_PRODUCTS, 0);
    // The file goes before the assertion, which leaves the test when it fails and would otherwise
    // let the changed links affect later runs.
    std::filesystem::remove(ini);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1], "http://example.invalid/products");
  }
  ShellSetLaunchHook(nullptr);
}

TEST_F(FrameWindow, TheMessageCheckRunsEveryFifteenMinutesOrEveryMinuteWhenTesting) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  CDualRegKey testing;
  testing.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems");
  testing.SetDWORD(u"LCEnableTesting", 1);
  // The timer is armed again after each change of the registry value, so that the interval follows
  // the new setting.
  frame->ArmMessageCheckTimer();
  MSG msg;
  bool fired = false;
  // The test clock jumps a full minute, 60000 ms, without any real waiting.
  CTestClock::Advance(60000);
  // The filter takes only timer messages of the frame and removes them without dispatching, so the
  // check itself does not run. Other timers may be among them, which is why the identifier is
  // compared.
  while (::PeekMessageW(&msg, frame->m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
    if (msg.wParam == TIMER_MESSAGE_CHECK) fired = true;
  EXPECT_TRUE(fired);
  testing.SetDWORD(u"LCEnableTesting", 0);
  frame->ArmMessageCheckTimer();
  CTestClock::Advance(60000);
  fired = false;
  while (::PeekMessageW(&msg, frame->m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
    if (msg.wParam == TIMER_MESSAGE_CHECK) fired = true;
  EXPECT_FALSE(fired);
  // One minute of the fifteen has already passed without the timer firing; the remaining 900000 -
  // 60000 = 840000 ms complete the interval.
  CTestClock::Advance(900000 - 60000);
  while (::PeekMessageW(&msg, frame->m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
    if (msg.wParam == TIMER_MESSAGE_CHECK) fired = true;
  EXPECT_TRUE(fired);
}

TEST_F(FrameWindow, NotificationsReachTheViewerAsTheirKindSays) {
  ASSERT_TRUE(Start());
  CTDocument* document = Document();
  CRecordingViewer viewer;
  document->SetViewer(&viewer);
  // Each row gives a notification kind, the area it carries and the viewer calls expected, in
  // order. An empty list means that the viewer must not be touched, which also holds for the
  // unknown kind 99.
  struct {
    int32_t kind;
    RECT area;
    std::vector<std::string> calls;
  } cases[] = {
      {1, {}, {"redraw all"}},
      {2, {}, {}},                             // the timeline scale's own observers
      {3, {}, {"relayout", "redraw all"}},
      {7, {}, {"relayout", "redraw all"}},
      {11, {0, 10, 200, 40}, {"redraw area"}},
      {13, {}, {"relayout", "redraw all"}},
      {28, {0, -5, 200, 40}, {"redraw area"}},
      {24, {}, {}},                            // never sent: nothing
      {99, {}, {}},
  };
  for (const auto& c : cases) {
    // Cleared for every row, so that calls of an earlier kind cannot count for this one.
    viewer.calls.clear();
    CUpdateNotificationData data(c.kind);
    data.m_rcArea = c.area;
    document->Notify(&data);
    EXPECT_EQ(viewer.calls, c.calls) << "kind " << c.kind;
  }
  // Without a viewer nothing happens for any kind.
  document->SetViewer(nullptr);
  // Kind 13 is used because it asks for both a relayout and a redraw when a viewer is set. There
  // is nothing to compare here: the check is that Notify returns without using the null viewer.
  CUpdateNotificationData data(13);
  document->Notify(&data);
}

TEST_F(FrameWindow, PropertiesPaneFollowsTheSelection) {
  ASSERT_TRUE(Start());
  CTDocument* document = Document();
  CPropertyWnd* pane = Frame()->GetPropertyWnd();
  ASSERT_NE(pane, nullptr);
  // The style bit is read instead of calling IsWindowVisible, which also demands that all parents
  // are visible and would report false for every page if the pane itself were hidden.
  auto shown = [](CWnd* wnd) { return (wnd->GetStyle() & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(&pane->GetHint()));
  std::vector<CRefHandle<CMediaInfo>> items{CRefHandle<CMediaInfo>(new CImageInfo(u"/media/photo.png"))};
  // The clip is created below with the same number, 7, which ties it to this image.
  items[0]->SetMediaId(7);
  document->GetMediaInfoManager()->AddItems(items);
  CTElementHandle track, clip;
  document->CreateTrack(track, 0);
  document->AddChild(track);
  document->CreateElement(clip, track.Get(), 7);
  clip->SetBegin(CTimeStamp(0, 0));
  clip->SetEnd(CTimeStamp(5, 0));
  static_cast<CTTrack*>(track.Get())->AddChild(clip);
  // Setting the flag is followed by an explicit notification, here and when it is cleared, and the
  // pane is checked only after that.
  clip->SetSelected(1);
  document->NotifySelectionChanged(1);
  // Page and hint take turns: with the clip selected the page is shown and the hint hidden, and
  // clearing the selection must bring the hint back.
  EXPECT_TRUE(shown(pane->FindPage(1)));
  EXPECT_FALSE(shown(&pane->GetHint()));
  clip->SetSelected(0);
  document->NotifySelectionChanged(1);
  EXPECT_FALSE(shown(pane->FindPage(1)));
  EXPECT_TRUE(shown(&pane->GetHint()));
}
