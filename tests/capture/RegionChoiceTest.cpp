// The panel's region choice: the size list, the edits, spins and aspect lock against the region
// window, the list following drags of the region window, and the region's restore at start-up.
#include <vector>

#include "CaptureTestSupport.h"
#include "CommCtrl.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"

using namespace Capture;

namespace {

// Rows on a 1920 x 1080 screen.
enum Row { FullScreen, Custom, Size1440, Size1280, Size854, Size1024, Size640 };

class RegionChoice : public CaptureTest {
 protected:
  void TearDown() override {
    if (m_dialog && m_dialog->m_hWnd) m_dialog->DestroyWindow();
    m_dialog.reset();
    CaptureTest::TearDown();
  }
  void Open() {
    MakeApp();
    m_dialog = std::make_unique<CQELSCDlg>();
    ASSERT_TRUE(m_dialog->Create(IDD_QELSC_DIALOG));
    m_dialog->ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
  }
  // A custom region stored at this rectangle.
  void StoreCustom(RECT rc) {
    SetDword(u"ScreenCaptureIsFullScreen", 0);
    SetDword(u"ScreenCaptureDimensionSel", Custom);
    SetDword(u"ScreenCaptureLastSrcX", (DWORD)rc.left);
    SetDword(u"ScreenCaptureLastSrcY", (DWORD)rc.top);
    SetDword(u"ScreenCaptureLastRecordWidth", (DWORD)(rc.right - rc.left));
    SetDword(u"ScreenCaptureLastRecordHeight", (DWORD)(rc.bottom - rc.top));
  }
  // The row chosen in the list as the list reports it.
  void Choose(int row) {
    m_dialog->m_cmbRegionSize.SetCurSel(row);
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CMB_REGION_SIZE, CBN_SELCHANGE),
                          (LPARAM)m_dialog->m_cmbRegionSize.m_hWnd);
    CUserTestDriver::PumpUntilIdle();
  }
  RECT Region() { return m_dialog->GetRegionWnd().GetWindowRect(); }
  int Row() { return m_dialog->m_cmbRegionSize.GetCurSel(); }
  CRecordOptions* Record() {
    m_ref = m_app->GetOptions()->GetRecordOptions();
    m_access = std::make_unique<COptionsAccess<CRecordOptions>>(m_ref);
    return m_access->Get();
  }
  void Release() {
    m_access.reset();
    m_ref = CLockedOptionsRef();
  }
  int FullScreenOption() {
    int v = Record()->GetIsFullScreen();
    Release();
    return v;
  }
  // Types a value into a size edit and moves the focus on.
  void Type(CWnd& edit, const char16_t* text) {
    edit.SetFocus();
    CUserTestDriver::PumpUntilIdle();  // the edit left behind applies its own change first
    edit.SetWindowText(u"");
    CUserTestDriver::TypeText(text);
    CUserTestDriver::PumpUntilIdle();
    m_dialog->m_cmbRegionSize.SetFocus();
    CUserTestDriver::PumpUntilIdle();
  }
  std::unique_ptr<CQELSCDlg> m_dialog;
  CLockedOptionsRef m_ref;
  std::unique_ptr<COptionsAccess<CRecordOptions>> m_access;
};

}  // namespace

TEST_F(RegionChoice, ListChoicesPlaceTheRegionWindow) {
  StoreCustom(RECT{1620, 100, 1720, 200});
  Open();
  EXPECT_EQ(Region(), (RECT{1620, 100, 1720, 200}));
  EXPECT_EQ(Row(), Custom);
  EXPECT_TRUE(m_dialog->m_btnLockRatio.IsWindowVisible());
  EXPECT_TRUE(m_dialog->m_editWidth.IsWindowEnabled());
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsMoveHandleShown());
  // A fixed size 300 pixels from the right end: moved left to end at the bounds' right edge.
  Choose(Size1280);
  EXPECT_EQ(Region(), (RECT{640, 100, 1920, 820}));
  EXPECT_EQ(Row(), Size1280);
  EXPECT_FALSE(m_dialog->m_btnLockRatio.IsWindowVisible());
  EXPECT_FALSE(m_dialog->m_editWidth.IsWindowEnabled());
  EXPECT_EQ(TextOf(&m_dialog->m_editWidth), CString(u"1280"));
  EXPECT_EQ(Record()->GetLastRecordWidth(), 1280);
  EXPECT_EQ(Record()->GetDimensionSel(), Size1280);
  Release();
  EXPECT_EQ(FullScreenOption(), 0);
  // Full screen: the monitor, no move handle, the option set.
  Choose(FullScreen);
  EXPECT_EQ(Region(), (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(FullScreenOption(), 1);
  EXPECT_FALSE(m_dialog->GetRegionWnd().IsMoveHandleShown());
  EXPECT_EQ(m_dialog->GetCaptureRect(), CRect(0, 0, 1920, 1080));
  // Custom keeps the rectangle and offers the lock.
  Choose(Custom);
  EXPECT_EQ(Region(), (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(FullScreenOption(), 0);
  EXPECT_TRUE(m_dialog->m_btnLockRatio.IsWindowVisible());
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsMoveHandleShown());
}

TEST_F(RegionChoice, TheListFollowsTheRegionWindowsSize) {
  StoreCustom(RECT{100, 100, 500, 400});
  Open();
  Choose(Size640);
  // Sized to exactly 1280 x 720: that row; to a size of no row: Custom, with the previous row's ratio.
  const RECT exact{100, 100, 1380, 820};
  m_dialog->GetRegionWnd().SetRegionRect(&exact);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Row(), Size1280);
  EXPECT_EQ(TextOf(&m_dialog->m_editHeight), CString(u"720"));
  const RECT odd{100, 100, 1000, 700};
  m_dialog->GetRegionWnd().SetRegionRect(&odd);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Row(), Custom);
  EXPECT_DOUBLE_EQ(m_dialog->GetRegionWnd().GetRatio(), 1280.0 / 720.0);
  EXPECT_EQ(TextOf(&m_dialog->m_editWidth), CString(u"900"));
  // The full monitor's size is full screen: the frame loses its move handle.
  const RECT all{0, 0, 1920, 1080};
  m_dialog->GetRegionWnd().SetRegionRect(&all);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Row(), FullScreen);
  EXPECT_EQ(FullScreenOption(), 1);
  EXPECT_FALSE(m_dialog->GetRegionWnd().IsMoveHandleShown());
}

TEST_F(RegionChoice, DraggingTheCornerUpdatesTheEdits) {
  StoreCustom(RECT{100, 100, 500, 400});
  Open();
  CTimerSteps steps({[&] {
                       CUserTestDriver::MouseMove(545, 445);
                       return true;
                     },
                     [&] {
                       CUserTestDriver::MouseUp(595, 495);
                       return true;
                     }},
                    [] { CUserTestDriver::MouseUp(595, 495); });
  CUserTestDriver::MouseDown(495, 395);
  for (int i = 0; i < 100 && !steps.Done(); ++i) CUserTestDriver::PumpFor(20);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Region(), (RECT{100, 100, 600, 500}));
  EXPECT_EQ(TextOf(&m_dialog->m_editWidth), CString(u"500"));
  EXPECT_EQ(TextOf(&m_dialog->m_editHeight), CString(u"400"));
  EXPECT_EQ(Row(), Custom);
}

TEST_F(RegionChoice, EditsAndSpinsApplyCustomSizes) {
  StoreCustom(RECT{100, 100, 500, 400});
  Open();
  struct Case {
    const char* what;
    bool width;
    const char16_t* text;
    RECT expected;
  };
  const Case cases[] = {{"wider than the bounds: cut to them, moved to their left", true, u"5000", {0, 100, 1920, 400}},
                        {"narrower than the minimum", true, u"10", {0, 100, 40, 400}},
                        {"empty: the minimum", true, u"", {0, 100, 40, 400}},
                        {"a height", false, u"500", {0, 100, 40, 600}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Type(c.width ? (CWnd&)m_dialog->m_editWidth : (CWnd&)m_dialog->m_editHeight, c.text);
    EXPECT_EQ(Region(), c.expected);
  }
  // Enter in the edit applies too.
  m_dialog->m_editWidth.SetFocus();
  m_dialog->m_editWidth.SetWindowText(u"");
  CUserTestDriver::TypeText(u"640");
  CUserTestDriver::PumpUntilIdle();
  MSG enter{m_dialog->m_editWidth.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}, 0};
  EXPECT_TRUE(m_dialog->PreTranslateMessage(&enter));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Region(), (RECT{0, 100, 640, 600}));
  // The spins step by one and stop at the minimum.
  NMUPDOWN up{{m_dialog->m_spinWidth.m_hWnd, (UINT_PTR)IDC_SPIN_WIDTH, UDN_DELTAPOS}, 0, 1};
  m_dialog->SendMessage(WM_NOTIFY, IDC_SPIN_WIDTH, (LPARAM)&up);
  EXPECT_EQ(Region(), (RECT{0, 100, 641, 600}));
  Type(m_dialog->m_editHeight, u"40");
  EXPECT_EQ(TextOf(&m_dialog->m_editHeight), CString(u"40"));
  EXPECT_EQ(Region(), (RECT{0, 100, 641, 140}));
  NMUPDOWN down{{m_dialog->m_spinHeight.m_hWnd, (UINT_PTR)IDC_SPIN_HEIGHT, UDN_DELTAPOS}, 0, -1};
  m_dialog->SendMessage(WM_NOTIFY, IDC_SPIN_HEIGHT, (LPARAM)&down);
  EXPECT_EQ(Region(), (RECT{0, 100, 641, 140}));
  EXPECT_EQ(TextOf(&m_dialog->m_editHeight), CString(u"40"));
}

TEST_F(RegionChoice, LockedRatioKeepsTheShapeOrFallsBack) {
  StoreCustom(RECT{0, 0, 1600, 900});
  Open();
  m_dialog->GetRegionWnd().SetMonitors({RECT{0, 0, 1920, 800}});
  // The lock takes the ratio of the current size.
  CRect lock;
  m_dialog->m_btnLockRatio.GetWindowRect(&lock);
  CUserTestDriver::Click(lock.CenterPoint().x, lock.CenterPoint().y);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(m_dialog->IsRatioLocked());
  EXPECT_DOUBLE_EQ(m_dialog->GetRegionWnd().GetRatio(), 16.0 / 9.0);
  Type(m_dialog->m_editWidth, u"800");
  EXPECT_EQ(CRect(Region()).Size(), CSize(800, 450));
  // 1600 wide needs 900 high, more than the bounds' 800: the previous size comes back.
  Type(m_dialog->m_editWidth, u"1600");
  EXPECT_EQ(CRect(Region()).Size(), CSize(800, 450));
  EXPECT_EQ(TextOf(&m_dialog->m_editWidth), CString(u"800"));
  // Below the minimum height: 40 high at the ratio.
  Type(m_dialog->m_editHeight, u"10");
  EXPECT_EQ(CRect(Region()).Size(), CSize(71, 40));
}

TEST_F(RegionChoice, StartUpRestoresTheStoredRegion) {
  struct Case {
    const char* what;
    RECT stored;
    RECT expected;
    int fullScreen;
  };
  const Case cases[] = {{"on the monitor", {200, 150, 840, 630}, {200, 150, 840, 630}, 0},
                        {"on no monitor (the size then reports full screen)", {3000, 150, 3640, 630}, {0, 0, 1920, 1080}, 1},
                        {"past the screen's end", {1500, 150, 1900, 1100}, {0, 0, 1920, 1080}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreCustom(c.stored);
    Open();
    EXPECT_EQ(Region(), c.expected);
    EXPECT_EQ(FullScreenOption(), c.fullScreen);
    m_dialog->DestroyWindow();
    m_dialog.reset();
    m_app.reset();
  }
  // Closing keeps the region for the next start.
  StoreCustom(RECT{200, 150, 840, 630});
  Open();
  const RECT moved{300, 200, 1000, 600};
  m_dialog->GetRegionWnd().SetRegionRect(&moved);
  CUserTestDriver::PumpUntilIdle();
  m_dialog->SendMessage(WM_CLOSE);
  CRecordOptions* record = Record();
  EXPECT_EQ(record->GetLastSrcX(), 300);
  EXPECT_EQ(record->GetLastRecordWidth(), 700);
  EXPECT_EQ(record->GetLastRecordHeight(), 400);
  EXPECT_EQ(record->GetDimensionSel(), Custom);
  Release();
}

TEST_F(RegionChoice, MovingThePanelOntoTheRegionLinksThem) {
  StoreCustom(RECT{100, 100, 500, 400});
  Open();
  m_dialog->SetWindowPos(nullptr, 480, 380, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Record()->GetWndLinkedRegionWnd(), 1);
  Release();
  m_dialog->SetWindowPos(nullptr, 1000, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Record()->GetWndLinkedRegionWnd(), 0);
  Release();
}
