// CMXDialog: the custom frame's geometry at 100 % and 150 %, its painting, and the caption
// buttons driven by the non-client mouse messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../../platform/user/dialog/DialogTemplate.h"
#include "DpiScale.h"
#include "MXDialog.h"
#include "SkinLoader.h"
#include "UserTestDriver.h"
#include "../support/TestBitmap.h"

namespace {

// Gives the four preview images a two-state 16 x 16 strip when no skin was loaded.
void EnsureButtonImages() {
  for (SKINIMAGE* image : {GetSkinImagePreviewClose(), GetSkinImagePreviewMax(), GetSkinImagePreviewRestore(),
                           GetSkinImagePreviewMin()}) {
    // An image that already has a bitmap is left as it is, be it from a skin or from an earlier
    // test's SetUp, so repeated calls make no second bitmap.
    if (image->bitmap) continue;
    DWORD* bits = nullptr;
    image->bitmap = CreateTestDib(32, 16, &bits);
    std::memset(bits, 0xFF, 32 * 16 * 4);  // opaque white
    // The size given is that of the whole strip; with two states side by side each one is 32 / 2 =
    // 16 pixels wide.
    image->SetSize(32, 16);
    image->stateCount = 2;
    image->SetHorizontal(1);
  }
}

// COLORREF keeps red in its lowest byte, while the pixels read back keep blue there, so the two
// are swapped: RGB(0x20, 0x2B, 0x32), stored as 0x00322B20, becomes 0x202B32.
DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Logs the client rectangles the frame lays out and the system commands that reach it. Comparing a
// log with a whole list catches a command sent twice as well as a missing one.
class CTestFrameDialog : public CMXDialog {
 public:
  CTestFrameDialog() : CMXDialog(0) {}
  std::vector<UINT> m_commands;
  std::vector<CRect> m_layouts;
  int OffMonitor() const { return m_nOffMonitor; }
  const CFont& TitleFont() const { return m_fontTitle; }

 protected:
  void LayoutClient(const CRect& rcClient) override { m_layouts.push_back(rcClient); }
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    // The raw value is logged, because the sizing and moving test also checks the low four bits,
    // as in SC_SIZE + WMSZ_LEFT.
    m_commands.push_back(nID);
    // The low four bits do not belong to the command's identity, hence the mask. SC_CLOSE stops
    // here, so the dialog outlives a click on Close; the other commands go on to the base class,
    // so maximizing and restoring really happen.
    if ((nID & 0xFFF0) != SC_CLOSE) CMXDialog::OnSysCommand(nID, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrameDialog, CMXDialog)
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class MXDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pixel numbers in the tests hold for 96 DPI, so the scale is fixed before a window
    // exists.
    CDpiScale::OverrideDpi(96, 96);
    InitSkinColors();
    EnsureButtonImages();
    CUserTestDriver::ResetInput();
  }
  void TearDown() override {
    if (m_pDlg && m_pDlg->m_hWnd) m_pDlg->DestroyWindow();
    m_pDlg.reset();
    CUserTestDriver::PumpUntilIdle();
    CDpiScale::OverrideDpi(96, 96);
    CWnd::DeleteTempMap();
  }
  // Created from a template, then placed at 100, 100 in 400 x 300 and shown (which paints).
  void Create() {
    CDialogTemplate t(DS_SETFONT | WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                          WS_MAXIMIZEBOX,
                      0, 0, 200, 120, u"Preview");
    m_pDlg = std::make_unique<CTestFrameDialog>();
    ASSERT_TRUE(m_pDlg->CreateIndirect(t.Get(), nullptr));
    // The template's 200 x 120 are dialog units, so the size in pixels is set here.
    // SWP_FRAMECHANGED makes the window work out its non-client area again.
    m_pDlg->SetWindowPos(nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_FRAMECHANGED);
    m_pDlg->ShowWindow(SW_SHOW);
    m_pDlg->UpdateWindow();
  }
  // A non-client message at a point relative to the window's top-left corner.
  LRESULT Nc(UINT msg, UINT hit, int x, int y) {
    CRect rc;
    m_pDlg->GetWindowRect(&rc);
    // Non-client mouse messages carry screen coordinates: 380, 15 on a window at 100, 100 goes out
    // as 480, 115. The hit code is the caller's choice and is not derived from the point, so the
    // two must be chosen to match.
    return m_pDlg->SendMessage(msg, hit, MAKELPARAM(rc.left + x, rc.top + y));
  }
  CRect ButtonRect(int id) { return m_pDlg->GetCaptionButton(id).GetRect(); }
  std::unique_ptr<CTestFrameDialog> m_pDlg;  // made after the skin colours, as in the program
};

TEST_F(MXDialogTest, FrameGeometryAndPaintingAt100Percent) {
  Create();
  CRect win, client;
  m_pDlg->GetWindowRect(&win);
  m_pDlg->GetClientRect(&client);
  CPoint origin(0, 0);
  m_pDlg->ClientToScreen(&origin);
  EXPECT_EQ(origin.y - win.top, 36);
  EXPECT_EQ(origin.x - win.left, 2);
  EXPECT_EQ(win.right - (origin.x + client.Width()), 2);
  EXPECT_EQ(win.bottom - (origin.y + client.Height()), 2);
  ASSERT_FALSE(m_pDlg->m_layouts.empty());
  // What the insets leave of 400 x 300: 400 - 2 - 2 = 396 wide and 300 - 36 - 2 = 262 high.
  EXPECT_EQ(m_pDlg->m_layouts.back(), CRect(0, 0, 396, 262));

  // Buttons from the top-right corner, inset by 2: Close, Maximize (Restore in its place), Minimize.
  ASSERT_EQ(m_pDlg->GetCaptionButtonCount(), 4);
  // Each button is 32 x 32. Close ends at 400 - 2 = 398 and starts at 366, where Maximize ends;
  // Minimize follows from 334 down to 302.
  EXPECT_EQ(ButtonRect(0), CRect(366, 2, 398, 34));
  EXPECT_EQ(ButtonRect(1), CRect(334, 2, 366, 34));
  EXPECT_EQ(ButtonRect(2), ButtonRect(1));
  EXPECT_EQ(ButtonRect(3), CRect(302, 2, 334, 34));
  EXPECT_EQ(m_pDlg->GetCaptionButton(0).GetTooltip(), CString(u"Close"));
  EXPECT_EQ(m_pDlg->GetCaptionButton(3).GetTooltip(), CString(u"Minimize"));
  EXPECT_TRUE(m_pDlg->GetCaptionButton(1).GetVisible());
  EXPECT_FALSE(m_pDlg->GetCaptionButton(2).GetVisible());
  const struct {
    POINT pt;
    int id;
  } hits[] = {{{370, 10}, 0}, {{340, 10}, 1}, {{310, 10}, 3}, {{10, 10}, -1}, {{370, 40}, -1}};
  // Buttons 1 and 2 share a rectangle, so the hit at 340 must go to the visible one, 1. The last
  // point lies in Close's columns but below its bottom edge at 34.
  for (auto& h : hits) EXPECT_EQ(m_pDlg->HitTestCaptionButton(h.pt), h.id) << h.pt.x << "," << h.pt.y;

  // Outer band in colour 86, the frame line inside it, the caption in colour 3.
  std::vector<DWORD> px;
  int w = 0, h = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(m_pDlg->m_hWnd, false, px, w, h));
  ASSERT_EQ(w, 400);
  // Rows follow one another from the top, w pixels each; the mask drops the alpha byte so that the
  // value compares with Rgb().
  auto at = [&](int x, int y) { return px[(size_t)y * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 150), Rgb(GetSkinColor86()));
  EXPECT_EQ(at(1, 150), Rgb(GetSkinColorFrameBorder()));
  EXPECT_EQ(at(399, 150), Rgb(GetSkinColor86()));
  EXPECT_EQ(at(200, 299), Rgb(GetSkinColor86()));
  EXPECT_EQ(at(200, 298), Rgb(GetSkinColorFrameBorder()));
  EXPECT_EQ(at(100, 20), Rgb(GetSkinColorCaptionButtonBk()));
  EXPECT_EQ(at(382, 18), 0xFFFFFFu);  // the Close picture, centred in its button

  // TRUE in answer to a deactivation lets the change of activation go ahead.
  EXPECT_EQ(m_pDlg->SendMessage(WM_NCACTIVATE, FALSE, 0), TRUE);
  EXPECT_EQ(m_pDlg->SendMessage(WM_ERASEBKGND, 0, 0), 0);
  LOGFONTW lf{};
  ASSERT_TRUE(const_cast<CFont&>(m_pDlg->TitleFont()).GetLogFont(&lf));
  // A positive lfHeight is the height of the character cell; a negative one would mean the height
  // of the characters without internal leading.
  EXPECT_EQ(lf.lfHeight, 18);
  EXPECT_EQ(CString(lf.lfFaceName), CString(u"Tahoma"));
}

TEST_F(MXDialogTest, CloseAnswersOnlyAReleaseOnItself) {
  Create();
  Nc(WM_NCLBUTTONDOWN, HTCLOSE, 380, 15);
  EXPECT_TRUE(m_pDlg->GetCaptionButton(0).GetPressed());
  EXPECT_EQ(m_pDlg->GetActiveCaptionButton(), 0);
  Nc(WM_NCLBUTTONUP, HTMINBUTTON, 310, 15);  // released outside
  EXPECT_TRUE(m_pDlg->m_commands.empty());
  EXPECT_EQ(m_pDlg->GetActiveCaptionButton(), -1);
  EXPECT_FALSE(m_pDlg->GetCaptionButton(0).GetPressed());
  Nc(WM_NCLBUTTONUP, HTCLOSE, 380, 15);  // a release without a press
  EXPECT_TRUE(m_pDlg->m_commands.empty());
  Nc(WM_NCLBUTTONDOWN, HTCLOSE, 380, 15);
  Nc(WM_NCLBUTTONUP, HTCLOSE, 381, 16);
  EXPECT_EQ(m_pDlg->m_commands, std::vector<UINT>{SC_CLOSE});
  // Minimize sends its own command.
  m_pDlg->m_commands.clear();
  Nc(WM_NCLBUTTONDOWN, HTMINBUTTON, 310, 15);
  Nc(WM_NCLBUTTONUP, HTMINBUTTON, 310, 15);
  EXPECT_EQ(m_pDlg->m_commands, std::vector<UINT>{SC_MINIMIZE});
}

TEST_F(MXDialogTest, HoverMarksOneButtonAndLatch) {
  Create();
  Nc(WM_NCMOUSEMOVE, HTMINBUTTON, 310, 15);
  EXPECT_EQ(m_pDlg->GetActiveCaptionButton(), 3);
  EXPECT_TRUE(m_pDlg->GetCaptionButton(3).GetHover());
  // Going straight from one button to the next, with no caption in between, must still clear the
  // first one's hover.
  Nc(WM_NCMOUSEMOVE, HTMAXBUTTON, 340, 15);
  EXPECT_EQ(m_pDlg->GetActiveCaptionButton(), 1);
  EXPECT_FALSE(m_pDlg->GetCaptionButton(3).GetHover());
  Nc(WM_NCMOUSEMOVE, HTCAPTION, 100, 15);
  EXPECT_EQ(m_pDlg->GetActiveCaptionButton(), -1);
  EXPECT_FALSE(m_pDlg->GetCaptionButton(1).GetHover());
  m_pDlg->LatchMaximizeButton();
  EXPECT_TRUE(m_pDlg->GetCaptionButton(1).GetLatched());
  EXPECT_FALSE(m_pDlg->GetCaptionButton(2).GetLatched());
}

TEST_F(MXDialogTest, MaximizeSwapsInRestoreAndDoubleClickRestores) {
  Create();
  Nc(WM_NCLBUTTONDOWN, HTMAXBUTTON, 340, 15);
  Nc(WM_NCLBUTTONUP, HTMAXBUTTON, 340, 15);
  ASSERT_EQ(m_pDlg->m_commands, std::vector<UINT>{SC_MAXIMIZE});
  ASSERT_TRUE(m_pDlg->IsZoomed());
  // RDW_UPDATENOW paints the frame before the call returns, so the checks below see the buttons as
  // laid out for the maximized window.
  m_pDlg->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_FALSE(m_pDlg->GetCaptionButton(1).GetVisible());
  EXPECT_TRUE(m_pDlg->GetCaptionButton(2).GetVisible());
  EXPECT_EQ(ButtonRect(2), ButtonRect(1));
  // The 8 pixels outside the monitor are left out of the client area and the buttons.
  CRect win;
  m_pDlg->GetWindowRect(&win);
  int overhang = -win.left;
  ASSERT_GT(overhang, 0);
  CPoint origin(0, 0);
  m_pDlg->ClientToScreen(&origin);
  // Maximized, the side inset is the overhang alone, 8 and not 8 + 2, while the top keeps its 36
  // below the overhang.
  EXPECT_EQ(origin.x - win.left, 8);
  EXPECT_EQ(origin.y - win.top, 36 + 8);
  EXPECT_EQ(ButtonRect(0).right, win.Width() - overhang - 2);
  EXPECT_EQ(ButtonRect(0).top, overhang + 2);
  // The buttons have moved with the new size, so the click point is taken from the current
  // rectangle. HTMAXBUTTON serves both buttons; the visible one decides that SC_RESTORE is sent.
  CRect r = ButtonRect(2);
  Nc(WM_NCLBUTTONDOWN, HTMAXBUTTON, r.left + 5, r.top + 5);
  Nc(WM_NCLBUTTONUP, HTMAXBUTTON, r.left + 5, r.top + 5);
  EXPECT_EQ(m_pDlg->m_commands.back(), (UINT)SC_RESTORE);
  EXPECT_FALSE(m_pDlg->IsZoomed());
  // A double click on the caption maximises, and on the maximised window restores.
  m_pDlg->m_commands.clear();
  Nc(WM_NCLBUTTONDBLCLK, HTCAPTION, 100, 15);
  EXPECT_TRUE(m_pDlg->IsZoomed());
  Nc(WM_NCLBUTTONDBLCLK, HTCAPTION, 100, 20);
  EXPECT_FALSE(m_pDlg->IsZoomed());
  EXPECT_EQ(m_pDlg->m_commands, (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE}));
  // Lays the buttons out for the restored size, so that 380, 15 lies on Close again (366 to 398).
  m_pDlg->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  Nc(WM_NCLBUTTONDBLCLK, HTCLOSE, 380, 15);  // on a button: nothing
  EXPECT_EQ(m_pDlg->m_commands.size(), 2u);
}

TEST_F(MXDialogTest, SystemMovesAndSizesOnlyFromCaptionAndEdges) {
  Create();
  struct {
    UINT hit;
    int x, y;
    std::vector<UINT> commands;
  } cases[] = {
      {HTLEFT, 0, 150, {SC_SIZE + WMSZ_LEFT}},
      {HTBOTTOMRIGHT, 399, 299, {SC_SIZE + WMSZ_BOTTOMRIGHT}},
      {HTCAPTION, 100, 15, {SC_MOVE | HTCAPTION}},
      {HTBORDER, 100, 33, {}},        // caption band, but not HTCAPTION: no move
      {HTCLOSE, 380, 15, {}},         // a button: pressed, no system action
  };
  for (auto& c : cases) {
    m_pDlg->m_commands.clear();
    Nc(WM_NCLBUTTONDOWN, c.hit, c.x, c.y);
    EXPECT_EQ(m_pDlg->m_commands, c.commands) << c.hit;
    // Ends the press that the HTCLOSE case leaves on the button, so no state is carried into
    // another case.
    Nc(WM_NCLBUTTONUP, HTNOWHERE, 0, 0);
  }
}

TEST_F(MXDialogTest, MovingOffTheMonitorRepaintsWhole) {
  Create();
  m_pDlg->SetWindowPos(nullptr, -50, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CRect rc;
  m_pDlg->GetWindowRect(&rc);
  // The message is sent by hand because SetWindowPos does not send WM_MOVING; its lParam points to
  // the window's rectangle in screen coordinates.
  m_pDlg->SendMessage(WM_MOVING, 0, (LPARAM)&rc);
  EXPECT_EQ(m_pDlg->OffMonitor(), 1);
  m_pDlg->SetWindowPos(nullptr, 50, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_pDlg->GetWindowRect(&rc);
  m_pDlg->SendMessage(WM_MOVING, 0, (LPARAM)&rc);
  EXPECT_EQ(m_pDlg->OffMonitor(), 0);
}

TEST_F(MXDialogTest, GeometryAt150Percent) {
  // Comes after SetUp's 96 and before Create, so the window is built at 144 DPI; TearDown puts 96
  // back.
  CDpiScale::OverrideDpi(144, 144);
  Create();
  CRect win;
  m_pDlg->GetWindowRect(&win);
  CPoint origin(0, 0);
  m_pDlg->ClientToScreen(&origin);
  // The 36 of 100 % times 1.5 is 54, made of the buttons' bottom edge (34 to 51) and the border (2
  // to 3).
  EXPECT_EQ(origin.y - win.top, 51 + 3);
  EXPECT_EQ(origin.x - win.left, 3);
  EXPECT_EQ(ButtonRect(0).Width(), 48);
  EXPECT_EQ(ButtonRect(0).Height(), 48);
  // The window itself stays 400 pixels wide, so Close runs from 349 to 397: only the 3 pixel
  // border and the 48 pixel button have grown.
  EXPECT_EQ(ButtonRect(0), CRect(400 - 3 - 48, 3, 400 - 3, 51));
  EXPECT_EQ(ButtonRect(3).right, ButtonRect(1).left);
}

}  // namespace
