// Pictures of the produce windows, drawn headless and saved as PNG ($ORVANE_SHOT_DIR when set,
// else the test's folder), checked at known pixels: backgrounds, the banner, frames, the bar's fill
// and the buttons' and labels' texts.
#include <cstdlib>

#include "DlgProduceDetailedSetting.h"
#include "DlgProduceDimensionWarning.h"
#include "DlgProduceProcess.h"
#include "ExportToZipDlg.h"
#include "ImportFromZippedDlg.h"
#include "ProduceResource.h"
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "atlimage.h"

namespace {

// Plain ints, so that Near can subtract two channels and get a negative difference without
// wrapping.
struct Rgb {
  int r, g, b;
};

Rgb Of(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

class CShot {
 public:
  bool Load(const CString& path) { return SUCCEEDED(m_image.Load(path)) && !m_image.IsNull(); }
  // The picture stores a pixel as blue, green, red, hence the reversed indexes. The point is not
  // checked against the picture's size; callers must keep it inside.
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const BYTE*>(m_image.GetPixelAddress(x, y));
    return Rgb{p[2], p[1], p[0]};
  }
  int Width() const { return m_image.GetWidth(); }
  int Height() const { return m_image.GetHeight(); }
  // Pixels inside the rectangle much lighter than the colour: drawn text.
  int LightPixels(const CRect& rc, int above) const {
    // The rectangle is first clipped to the picture, so a control that reaches over the edge is
    // counted only where there are pixels. Right and bottom are exclusive. A pixel counts when the
    // mean of its channels is above the limit: (160, 150, 146) gives 456 / 3 = 152, which passes
    // 150 but not 200.
    int count = 0;
    for (int y = std::max(0, (int)rc.top); y < std::min(Height(), (int)rc.bottom); ++y)
      for (int x = std::max(0, (int)rc.left); x < std::min(Width(), (int)rc.right); ++x) {
        Rgb p = At(x, y);
        if ((p.r + p.g + p.b) / 3 > above) ++count;
      }
    return count;
  }

 private:
  CImage m_image;
};

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 6) {
  // Each channel is judged by itself and the limit is included: with a tolerance of 6, a wanted 35
  // accepts 29 to 41.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") instead of (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

class ProduceScreenshotsTest : public ProduceTest {
 protected:
  std::string ShotPath(const std::string& name) {
    const char* dir = std::getenv("ORVANE_SHOT_DIR");
    // A variable that is set but empty counts as not set; otherwise the path would begin at the
    // root.
    return (dir != nullptr && *dir ? std::string(dir) : Folder("shots")) + "/" + name + ".png";
  }
  // Saves the window (after its pending paints) and loads the picture back.
  bool Take(CWnd& wnd, const std::string& name, CShot& shot) {
    // Without this the picture could show the window before its last changes were painted.
    CUserTestDriver::PumpUntilIdle();
    const std::string path = ShotPath(name);
    // The checks read the saved file and not the window, so they judge the same picture a person
    // would look at. If saving fails, nothing is loaded.
    return CUserTestDriver::SavePng(wnd.m_hWnd, path) && shot.Load(U16(path));
  }
  // A child's rectangle in its top-level window's coordinates.
  static CRect RectIn(CWnd& top, CWnd& child) {
    // GetWindowRect answers in screen coordinates. Taking off the top window's client origin gives
    // the coordinates used in the picture: a child at (100, 80) in a window whose client area
    // starts at (60, 50) lies at (40, 30).
    CRect rc;
    child.GetWindowRect(&rc);
    top.ScreenToClient(&rc);
    return rc;
  }
};

TEST_F(ProduceScreenshotsTest, EachWizardPage) {
  CProduceWizard wizard;
  CShot welcome, save;
  // The picture and the rectangles have to belong to the same page, so all checks of the welcome
  // page are done before Next is clicked at the end of this step.
  RunModal(wizard, {[&] {
             EXPECT_TRUE(Take(wizard, "wizard-welcome", welcome));
             const CRect page = RectIn(wizard, wizard.GetWelcomePage());
             // The page's background beside its title, and below its last row.
             EXPECT_TRUE(Near(welcome.At(page.left + 10, page.top + 10), Of(GetSkinColorPanelBk())));
             EXPECT_TRUE(Near(welcome.At(page.right - 10, page.bottom - 10), Of(RGB(0x20, 0x2B, 0x32))));
             // The banner left of the page, as its picture shows it over the dialog's background.
             SKINIMAGE* banner = GetSkinImageAppBanner();
             EXPECT_NE(banner->bitmap, nullptr);
             // An ASSERT cannot be used in a function that returns bool, so the step leaves by
             // hand before the null bitmap is used.
             if (banner->bitmap == nullptr) return true;
             // The sample point, counted from the banner's own top left corner.
             const int bx = 40, by = 40;
             // The banner's pixel (premultiplied) over the dialog's background.
             BITMAPINFO info = {};
             info.bmiHeader.biSize = sizeof(info.bmiHeader);
             info.bmiHeader.biWidth = banner->GetSize().cx;
             // A negative height asks for the rows from top to bottom, so row 40 of the buffer is
             // row 40 of the picture.
             info.bmiHeader.biHeight = -banner->GetSize().cy;
             info.bmiHeader.biPlanes = 1;
             // With four bytes to a pixel the rows need no padding, which the size of the buffer
             // and the offset below rely on.
             info.bmiHeader.biBitCount = 32;
             std::vector<BYTE> bits(static_cast<size_t>(banner->GetSize().cx) * banner->GetSize().cy * 4);
             HDC screen = ::GetDC(nullptr);
             ::GetDIBits(screen, banner->bitmap, 0, banner->GetSize().cy, bits.data(), &info, DIB_RGB_COLORS);
             ::ReleaseDC(nullptr, screen);
             const BYTE* src = &bits[(static_cast<size_t>(by) * banner->GetSize().cx + bx) * 4];
             const Rgb under = Of(GetSkinColorDialogBk());
             const int a = src[3];
             // The colours already carry their alpha, so only the background is scaled. With a
             // source of 60, an alpha of 102 and a background of 50 the result is 60 + 50 * 153 /
             // 255 = 90. Alpha 255 leaves the source alone and alpha 0 the background.
             Rgb expected{src[2] + under.r * (255 - a) / 255, src[1] + under.g * (255 - a) / 255,
                          src[0] + under.b * (255 - a) / 255};
             // The banner begins at (1, 30) in the dialog, so its pixel (40, 40) is found at (41,
             // 70).
             EXPECT_TRUE(Near(welcome.At(1 + bx, 30 + by), expected, 8));
             // Guards the check above: at a transparent point the expected colour would equal the
             // background, and the test would pass with no banner drawn at all.
             EXPECT_FALSE(Near(expected, under)) << "a pixel the banner draws on";
             // The line over the button bar, and the buttons' texts.
             EXPECT_TRUE(Near(welcome.At(welcome.Width() / 2, welcome.Height() - 60), Of(GetSkinColorGroupBoxBk())));
             // Text is only counted as light pixels, so the check does not depend on the font or
             // on the exact shape of the letters.
             EXPECT_GT(welcome.LightPixels(RectIn(wizard, wizard.GetNextButton()), 150), 10);
             EXPECT_GT(welcome.LightPixels(RectIn(wizard, wizard.GetCancelButton()), 150), 10);
             EXPECT_GT(welcome.LightPixels(RectIn(wizard, wizard.GetWelcomePage().GetValueStatic(IDC_WELCOME_SIZE)), 120),
                       5);
             ClickOn(wizard.GetNextButton());
             return true;
           },
                    [&] { return wizard.GetPageIndex() == 1; },
                    [&] {
                      EXPECT_TRUE(Take(wizard, "wizard-save", save));
                      const CRect page = RectIn(wizard, wizard.GetSavePage());
                      EXPECT_TRUE(Near(save.At(page.left + 10, page.top + 10), Of(GetSkinColorPanelBk())));
                      EXPECT_GT(save.LightPixels(RectIn(wizard, wizard.GetNextButton()), 150), 10);
                      EXPECT_GT(save.LightPixels(RectIn(wizard, wizard.GetSavePage().GetNameEdit()), 120), 10)
                          << "the name Untitled.mp4";
                      // Ends the modal run without producing anything.
                      wizard.EndDialog(IDCANCEL);
                      return true;
                    }});
}

TEST_F(ProduceScreenshotsTest, DetailedSettingsWithCustomAndTheWarning) {
  WithProduce([](CProduceOptions& o) { o.SetOutputVideoFrameSize(u"1920x1080"); });
  CDlgProduceDetailedSetting dlg;
  // The dialog runs without the wizard here, so the test fills its choices itself, after the reset
  // and before the dialog opens.
  ResetParameterChoices(dlg.m_choices);
  dlg.m_choices.strFileExt = u"MP4";
  dlg.m_choices.frameSize.values = {u"1280x720", u"1920x1080"};
  // -1 is no row of the list. Together with the stored size this has to bring up the custom
  // fields, which the visible width edit shows.
  dlg.m_choices.frameSize.nDefault = -1;
  dlg.m_choices.videoBitrate.values = {u"5000", u"30000"};
  CShot detailed, warning;
  RunModal(dlg, {[&] {
             EXPECT_TRUE(Take(dlg, "detailed-custom", detailed));
             EXPECT_TRUE(Near(detailed.At(8, detailed.Height() - 8), Of(GetSkinColorDialogBk())));
             EXPECT_TRUE(Near(detailed.At(8, 8), Of(GetSkinColor91()))) << "the title band";
             EXPECT_TRUE(dlg.GetWidthEdit().IsWindowVisible());
             EXPECT_GT(detailed.LightPixels(RectIn(dlg, dlg.GetWidthEdit()), 120), 5) << "the custom width";
             EXPECT_GT(detailed.LightPixels(RectIn(dlg, dlg.GetOKButton()), 150), 5);
             // OK does not close the dialog yet: the warning opens on top of it, and the next step
             // waits for that window.
             ClickOn(dlg.GetOKButton());
             return true;
           },
                 [&] { return CUserTestDriver::FindDialog(u"Warning") != nullptr; },
                 [&] {
                   // FromHandle is enough here, since only plain CWnd functions are called on the
                   // box.
                   CWnd* box = CWnd::FromHandle(CUserTestDriver::FindDialog(u"Warning"));
                   EXPECT_TRUE(Take(*box, "dimension-warning", warning));
                   EXPECT_TRUE(Near(warning.At(8, warning.Height() - 8), Of(GetSkinColorDialogBk())));
                   CWnd* message = box->GetDlgItem(IDC_DIMENSION_MESSAGE);
                   EXPECT_GT(warning.LightPixels(RectIn(*box, *message), 140), 50);
                   // Cancelling the warning leads back to Detailed Settings, which is still open
                   // and is ended by the next step.
                   CUserTestDriver::PressDialogButton(box->m_hWnd, IDC_DIMENSION_CANCEL);
                   return true;
                 },
                 [&] {
                   dlg.EndDialog(IDCANCEL);
                   return true;
                 }});
}

TEST_F(ProduceScreenshotsTest, TheProgressDialogInItsStates) {
  CDlgProduceProcess dlg;
  ASSERT_TRUE(dlg.CreateDlg(&m_owner));
  dlg.ShowWindow(SW_SHOW);
  ProduceJob job;
  // The job is empty and StartTask is never called, so nothing is rendered; the states come only
  // from the messages sent below.
  dlg.SetProduceJob(job);
  struct State {
    int32_t state;
    int progress;
    const char* name;
  } states[] = {{2, 50, "process-rendering"}, {3, 50, "process-failed"}, {7, 100, "process-complete"}};
  for (const State& s : states) {
    // SendMessage returns after the dialog has handled the message, so both the state and the
    // progress are in place when the picture is taken. The text behind the pointer has to live
    // only for the call.
    dlg.SendMessage(WM_MX_PRODUCE_STATE, static_cast<WPARAM>(s.state), reinterpret_cast<LPARAM>(u""));
    dlg.SendMessage(WM_MX_UPLOAD_PROGRESS, static_cast<WPARAM>(s.progress), 0);
    CShot shot;
    ASSERT_TRUE(Take(dlg, s.name, shot));
    const CRect bar = RectIn(dlg, dlg.GetProgressBar());
    // Four pixels inside the left end is filled at 50 as well as at 100.
    EXPECT_TRUE(Near(shot.At(bar.left + 4, bar.CenterPoint().y), Rgb{35, 113, 193})) << s.name << ": the bar's fill";
    // At 50 the right end must still be empty, which proves that the fill follows the progress. At
    // 100 it is filled, so this check is left out.
    if (s.progress < 100) {
      EXPECT_FALSE(Near(shot.At(bar.right - 4, bar.CenterPoint().y), Rgb{35, 113, 193})) << s.name;
    }
    EXPECT_TRUE(Near(shot.At(6, shot.Height() - 6), Of(GetSkinColorDialogBk()))) << s.name;
    EXPECT_GT(shot.LightPixels(RectIn(dlg, dlg.GetStatusLabel()), 140), 20) << s.name << ": the label";
    EXPECT_GT(shot.LightPixels(RectIn(dlg, dlg.GetActionButton()), 150), 5) << s.name << ": the button";
    if (s.state == 7) {
      EXPECT_TRUE(dlg.GetResultLink().IsWindowVisible());
    }
  }
  // This dialog is modeless, so no modal loop ends it and the test has to destroy it itself.
  dlg.DestroyWindow();
}

TEST_F(ProduceScreenshotsTest, BothZipDialogs) {
  CExportToZipDlg exportDlg;
  CShot exported;
  RunModal(exportDlg, {[&] {
             EXPECT_TRUE(Take(exportDlg, "zip-export", exported));
             EXPECT_TRUE(Near(exported.At(8, exported.Height() - 8), Of(GetSkinColorDialogBk())));
             EXPECT_TRUE(Near(exported.At(8, 8), Of(GetSkinColor91())));
             // The limit of 200 is higher than for the other labels, so grey text would not count
             // as white.
             EXPECT_GT(exported.LightPixels(RectIn(exportDlg, exportDlg.m_stcPathLabel), 200), 20) << "white label";
             EXPECT_GT(exported.LightPixels(RectIn(exportDlg, exportDlg.m_btnOK), 150), 5);
             exportDlg.EndDialog(IDCANCEL);
             return true;
           }});
  // Created after the first modal run has ended, so the two dialogs are never open together.
  CImportFromZippedDlg importDlg;
  CShot imported;
  RunModal(importDlg, {[&] {
             EXPECT_TRUE(Take(importDlg, "zip-import", imported));
             EXPECT_TRUE(Near(imported.At(8, imported.Height() - 8), Of(GetSkinColorDialogBk())));
             // This label is held only to a limit of 140, so text darker than white passes here.
             EXPECT_GT(imported.LightPixels(RectIn(importDlg, importDlg.m_stcZipLabel), 140), 20);
             EXPECT_GT(imported.LightPixels(RectIn(importDlg, importDlg.m_btnCancel), 150), 5);
             importDlg.EndDialog(IDCANCEL);
             return true;
           }});
}

}  // namespace
