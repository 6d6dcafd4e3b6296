// CCustomMsgBox on template 316, run modally: button sets and their places, results of clicks,
// Enter, Escape and the close button, localised texts, sizes by height level and DPI, the frame
// and icon painting, and dragging by the title band.
#include "CustomMsgBox.h"

#include "DialogTestUtil.h"
#include "SkinTables.h"
#include "../support/TestBitmap.h"

namespace {

// Every button id the layout step looks up, so that buttons outside the current set are checked to
// be hidden as well as the expected ones to be shown.
const UINT kAllButtons[] = {IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDABORT, IDIGNORE};

class CustomMsgBoxTest : public DialogTest {
 protected:
  // Runs the box with the steps; the fallback ends it with 99.
  INT_PTR Run(CCustomMsgBox& box, std::vector<std::function<bool()>> steps, bool* fellBack = nullptr) {
    // First wait until the modal loop has shown the box.
    steps.insert(steps.begin(), [&box] { return box.m_hWnd != nullptr && box.IsWindowVisible(); });
    // The steps must be set up before DoModal, which does not return until the box ends. The
    // fallback checks the handle because it could fire while the box has no window. Its result,
    // 99, is not a button id from the list above, so it cannot pass for an answer.
    CDialogSteps timed(std::move(steps), [&box] {
      if (box.m_hWnd != nullptr) box.EndDialog(99);
    });
    INT_PTR result = box.DoModal();
    if (fellBack != nullptr) *fellBack = timed.FellBack();
    // Fails the test when the box ended with the right result but before its steps were through.
    EXPECT_TRUE(timed.Done());
    return result;
  }
  // Returns a step instead of clicking at once, because the button has no window until DoModal has
  // created the box. The box is captured by reference and must outlive the step; the id is copied.
  static std::function<bool()> Click(CCustomMsgBox& box, UINT id) {
    return [&box, id] {
      POINT pt = CentreOf(box.GetButton(id)->m_hWnd);
      CUserTestDriver::Click(pt.x, pt.y);
      return true;
    };
  }
  // Child rectangles are read in screen coordinates and mapped to the box's client area, so the
  // expected places do not depend on where the box opens.
  static CRect ClientRectOf(CCustomMsgBox& box, CWnd* pChild) {
    CRect rc;
    pChild->GetWindowRect(&rc);
    box.ScreenToClient(&rc);
    return rc;
  }
};

// Each set is run once per button it shows, with a new box each time, since a click ends the modal
// run. Sets 7 and -1 expect a lone OK button, the same as set 0.
TEST_F(CustomMsgBoxTest, EachButtonSetShowsItsButtonsInTheirSlotsAndReturnsTheClickedOne) {
  struct {
    int set;
    std::vector<UINT> shown;  // left to right
  } cases[] = {
      {0, {IDOK}},          {1, {IDOK, IDCANCEL}},           {2, {IDYES, IDNO}},  {3, {IDYES, IDNO, IDCANCEL}},
      {4, {IDABORT, IDRETRY, IDIGNORE}}, {5, {IDRETRY, IDCANCEL}}, {7, {IDOK}}, {-1, {IDOK}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.set);
    for (size_t pick = 0; pick < c.shown.size(); ++pick) {
      CCustomMsgBox box(&m_owner);
      box.SetMessage(u"Orvane Montrix", u"Save the project?", c.set, 0);
      bool checked = false;
      auto layout = [&] {
        CRect client;
        box.GetClientRect(&client);
        for (UINT id : kAllButtons) {
          bool expected = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
          EXPECT_EQ(box.GetButton(id)->IsWindowVisible() != FALSE, expected) << id;
        }
        // Slots from the right: 76 wide, 23 high, 20 apart and 20 from the right and bottom.
        int right = client.right - 20;
        // Walks from the last button to the first, since the slots are filled from the right. In a
        // client area 450 wide, set 3 expects Cancel at 354 to 430, No at 258 to 334 and Yes at
        // 162 to 238, each 96 left of the one before. Testing before the decrement keeps the
        // unsigned index from wrapping below zero.
        for (size_t i = c.shown.size(); i-- > 0;) {
          CRect rc = ClientRectOf(box, box.GetButton(c.shown[i]));
          EXPECT_EQ(rc, CRect(right - 76, client.bottom - 43, right, client.bottom - 20)) << c.shown[i];
          right -= 96;
        }
        // Set at the end of the step so that the test fails if the layout checks were not reached.
        checked = true;
        return true;
      };
      EXPECT_EQ(Run(box, {layout, Click(box, c.shown[pick])}), (INT_PTR)c.shown[pick]);
      EXPECT_TRUE(checked);
    }
  }
}

// Set 2 has no Cancel button and set 0 has only OK, yet both ways out must give IDCANCEL rather
// than the id of a shown button.
TEST_F(CustomMsgBoxTest, EscapeAndTheCloseButtonCancelWhateverTheSet) {
  for (int set : {2, 3, 0}) {
    SCOPED_TRACE(set);
    CCustomMsgBox escape(&m_owner);
    escape.SetMessage(u"T", u"M", set, 2);
    EXPECT_EQ(Run(escape, {[] {
                CUserTestDriver::KeyPress(VK_ESCAPE);
                return true;
              }}),
              IDCANCEL);
    CCustomMsgBox close(&m_owner);
    close.SetMessage(u"T", u"M", set, 2);
    // The close button is looked up inside the step because its window exists only while the box
    // is open.
    EXPECT_EQ(Run(close, {[&close] {
                CWnd& button = close.GetCloseButton();
                EXPECT_NE(button.m_hWnd, nullptr);
                POINT pt = CentreOf(button.m_hWnd);
                CUserTestDriver::Click(pt.x, pt.y);
                return true;
              }}),
              IDCANCEL);
  }
}

// Several cases focus a button other than the first, such as No in set 2, so an Enter that simply
// took the first button would fail. Focus and key press are separate steps, which lets the modal
// loop run between them.
TEST_F(CustomMsgBoxTest, EnterAnswersWithTheFocusedButton) {
  struct {
    int set;
    UINT focus;
  } cases[] = {{2, IDNO}, {2, IDYES}, {4, IDIGNORE}, {3, IDCANCEL}, {1, IDOK}};
  for (auto& c : cases) {
    CCustomMsgBox box(&m_owner);
    box.SetMessage(u"T", u"M", c.set, 0);
    EXPECT_EQ(Run(box, {[&] {
                          box.GetButton(c.focus)->SetFocus();
                          return true;
                        },
                        [] {
                          CUserTestDriver::KeyPress(VK_RETURN);
                          return true;
                        }}),
              (INT_PTR)c.focus)
        << c.set << " " << c.focus;
  }
  // The first shown button has the focus when the box opens.
  CCustomMsgBox box(&m_owner);
  // No step moves the focus here, so Enter must answer with Yes, the leftmost button of set 3.
  box.SetMessage(u"T", u"M", 3, 0);
  EXPECT_EQ(Run(box, {[] {
              CUserTestDriver::KeyPress(VK_RETURN);
              return true;
            }}),
            IDYES);
}

// The file holds only three keys, so Yes, No and the close button take its texts while Cancel and
// Abort keep the English ones. Abort is not shown in set 3, which proves that hidden buttons are
// given their texts too.
TEST_F(CustomMsgBoxTest, TextsComeFromTheLanguageFileWithEnglishDefaults) {
  UseLanguageFile("[Common]\nIDS_YES=Oui\nIDS_NO=Non\nIDS_APP_CLOSE=Fermer\n");
  CCustomMsgBox box(&m_owner);
  box.SetMessage(u"Orvane Montrix", u"Cannot load one or more media files.", 3, 1);
  EXPECT_EQ(Run(box, {[&box] {
              CString text;
              box.GetWindowText(text);
              EXPECT_EQ(text, CString(u"Orvane Montrix"));
              box.GetButton(IDYES)->GetWindowText(text);
              EXPECT_EQ(text, CString(u"Oui"));
              box.GetButton(IDNO)->GetWindowText(text);
              EXPECT_EQ(text, CString(u"Non"));
              box.GetButton(IDCANCEL)->GetWindowText(text);
              EXPECT_EQ(text, CString(u"Cancel"));
              box.GetButton(IDABORT)->GetWindowText(text);
              EXPECT_EQ(text, CString(u"Abort"));
              EXPECT_EQ(box.GetCloseButton().GetText(), CString(u"Fermer"));
              EXPECT_EQ(box.GetButton(IDYES)->GetTheme(), xtpControlThemeVisualStudio2015);
              EXPECT_FALSE(box.GetButton(IDYES)->GetChecked());
              CCustomMsgBox* pBox = &box;
              // No button is clicked: the value given to EndDialog has to come back unchanged from
              // DoModal.
              pBox->EndDialog(IDNO);
              return true;
            }}),
            IDNO);
}

// Levels 0, 1 and 2 give heights of 180, 230 and 270 at 96 DPI, and level 3 gives the height of
// level 0. At 144 DPI each size is 1.5 times as large: 450 becomes 675, 180 becomes 270, and the
// close button's 26 becomes 39.
TEST_F(CustomMsgBoxTest, HeightLevelAndDpiGiveTheWindowSize) {
  struct {
    int dpi, level, cx, cy, band, closeCx, closeCy;
  } cases[] = {
      {96, 0, 450, 180, 30, 30, 26}, {96, 1, 450, 230, 30, 30, 26}, {96, 2, 450, 270, 30, 30, 26},
      {96, 3, 450, 180, 30, 30, 26}, {144, 0, 675, 270, 45, 45, 39},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    // The scale is set before the box is constructed, so the whole run uses one DPI. TearDown puts
    // 96 back.
    CDpiScale::OverrideDpi(c.dpi, c.dpi);
    CCustomMsgBox box(&m_owner);
    box.SetMessage(u"T", u"M", 0, 0);
    box.SetHeightLevel(c.level);
    EXPECT_EQ(Run(box, {[&] {
                CRect rc;
                box.GetWindowRect(&rc);
                EXPECT_EQ(rc.Size(), CSize(c.cx, c.cy));
                CRect owner;
                m_owner.GetWindowRect(&owner);
                // One pixel of slack, because a box 675 wide cannot sit exactly in the middle of
                // an owner 800 wide: the spare 125 pixels do not halve evenly.
                EXPECT_LE(std::abs(rc.CenterPoint().x - owner.CenterPoint().x), 1);
                EXPECT_LE(std::abs(rc.CenterPoint().y - owner.CenterPoint().y), 1);
                EXPECT_EQ(ClientRectOf(box, &box.GetCloseButton()).Size(), CSize(c.closeCx, c.closeCy));
                EXPECT_EQ(CCustomBaseDlg::GetTitleBandHeight(), c.band);
                // Frameless: the client area is the whole window.
                CRect client;
                box.GetClientRect(&client);
                EXPECT_EQ(client.Size(), rc.Size());
                box.EndDialog(IDOK);
                return true;
              }}),
              IDOK);
  }
}

TEST_F(CustomMsgBoxTest, FrameTitleBandAndIconArePainted) {
  // A 64 x 64 red icon in the skin's error image.
  SKINIMAGE* image = GetSkinImageMsgError();
  DWORD* bits = nullptr;
  image->Clear();
  image->bitmap = CreateTestDib(64, 64, &bits);
  ASSERT_NE(image->bitmap, nullptr);
  // The pixels are ARGB: opaque, with red 0xC8. PixelAt returns a COLORREF, whose red is in the
  // low byte, so the check below compares with RGB(0xC8, 0, 0).
  for (int i = 0; i < 64 * 64; ++i) bits[i] = 0xFFC80000;
  image->SetSize(64, 64);

  CCustomMsgBox box(&m_owner);
  box.SetMessage(u"Error", u"Something failed.", 0, 1);
  // The icon is already chosen by SetMessage, before the box has a window.
  EXPECT_EQ(box.GetIconBitmap(), image->bitmap);
  EXPECT_EQ(Run(box, {[&box] {
              HWND h = box.m_hWnd;
              CRect client;
              box.GetClientRect(&client);
              EXPECT_EQ(PixelAt(h, 0, 0), GetSkinColor90());                          // border
              EXPECT_EQ(PixelAt(h, client.right - 1, client.bottom - 1), GetSkinColor90());
              EXPECT_EQ(PixelAt(h, 3, 3), GetSkinColor91());                          // title band
              // The band is 30 high at 96 DPI, so row 29 is its last row and row 31 lies below it.
              EXPECT_EQ(PixelAt(h, 3, 29), GetSkinColor91());
              EXPECT_EQ(PixelAt(h, 3, 31), GetSkinColorDialogBk());                   // below it
              CRect icon = box.GetIconRect();
              EXPECT_EQ(icon, CRect(20, 45, 84, 109));
              EXPECT_EQ(PixelAt(h, icon.CenterPoint().x, icon.CenterPoint().y), RGB(0xC8, 0, 0));
              // The title is drawn in white within the band.
              bool white = false;
              // Both loops stop at the first pure white pixel. Blended glyph edges do not count,
              // so the search covers an area rather than one fixed point.
              for (int x = 8; x < 60 && !white; ++x)
                for (int y = 5; y < 25 && !white; ++y) white = PixelAt(h, x, y) == RGB(255, 255, 255);
              EXPECT_TRUE(white);
              box.EndDialog(IDOK);
              return true;
            }}),
            IDOK);
  // The image is reached through a global getter, so it is emptied again to keep this bitmap out
  // of later tests.
  image->Clear();
}

TEST_F(CustomMsgBoxTest, TitleBandDragsTheWindow) {
  CCustomMsgBox box(&m_owner);
  box.SetMessage(u"T", u"M", 0, 0);
  CRect before, after;
  POINT start = {};
  EXPECT_EQ(Run(box, {[&] {
                        box.GetWindowRect(&before);
                        // WM_NCHITTEST carries screen coordinates, hence the window's own corner
                        // is added. Answering HTCAPTION is what makes Windows treat that point as
                        // a title bar.
                        LRESULT band = box.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(before.left + 100, before.top + 29));
                        LRESULT below = box.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(before.left + 100, before.top + 31));
                        EXPECT_EQ(band, HTCAPTION);
                        EXPECT_EQ(below, HTCLIENT);
                        start = POINT{before.left + 100, before.top + 10};
                        // Press, moves and release are separate steps, so the message loop can
                        // handle each one before the next arrives.
                        CUserTestDriver::MouseDown(start.x, start.y);
                        return true;
                      },
                      [&] {
                        CUserTestDriver::MouseMove(start.x + 15, start.y + 10);
                        return true;
                      },
                      [&] {
                        CUserTestDriver::MouseMove(start.x + 30, start.y + 20);
                        return true;
                      },
                      [&] {
                        CUserTestDriver::MouseUp(start.x + 30, start.y + 20);
                        return true;
                      },
                      [&] {
                        // Read in a step of its own after the release, and before EndDialog, while
                        // the window still exists.
                        box.GetWindowRect(&after);
                        box.EndDialog(IDOK);
                        return true;
                      }}),
            IDOK);
  // The second move is measured from the start, not from the first move, so the total shift is 30
  // by 20.
  EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 20));
}

}  // namespace
