// The watermark page's two previews: both show the group's picture from the start (the second
// whole, at the group's opacity), the first follows the cell buttons and the second the slider,
// and a picture chosen in the Open dialog or restored by "Reset to Default" reaches both.
#include <functional>

#include "OptionsDlgTestUtil.h"
#include "ShellDialogs.h"
#include "WatermarkOptions.h"
#include "atlconv.h"
#include "atlimage.h"

namespace {

// Adds picture files and a page pointer to the shared fixture. Tests write a picture, put its path
// in the group, and then look at both previews from inside the running dialog.
class WatermarkPreviewTest : public OptionsDlgTest {
 protected:
  // The answerer may hold references to locals of a test body that has already ended, so it is
  // removed before anything else is torn down.
  void TearDown() override {
    ShellSetDialogAnswerer(nullptr);
    OptionsDlgTest::TearDown();
  }
  // A w x h opaque red PNG in the test's folder.
  CString WritePicture(const char* name, int w, int h) {
    CImage image;
    EXPECT_TRUE(image.Create(w, h, 32, CImage::createAlphaChannel));
    // Each pixel is addressed through GetPixelAddress, so the order in which the image keeps its
    // rows does not matter. The top byte FF makes it opaque.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *(DWORD*)image.GetPixelAddress(x, y) = 0xFFFF0000u;
    CString path = CString(CA2W((m_folder + "/" + name).c_str()));
    EXPECT_EQ(image.Save(path), S_OK);
    return path;
  }
  // This changes the group in memory only, so it must follow ReopenStore, which would throw the
  // path away. The lock ends with the function, before a dialog is opened.
  void SetGroupPath(const CString& path) {
    std::unique_ptr<COptionsLock> lock;
    Group<CWatermarkOptions>(g_testOptions->GetWatermarkOptions(), lock)->SetWatermarkPath(path);
  }
  void OnWatermarkPage(std::vector<std::function<bool()>> steps) {
    // OnPage puts its own step in front of this one, so the page is already showing when the
    // pointer is taken. It is cleared afterwards because the dialog is gone by then.
    steps.insert(steps.begin(), [this] {
      m_page = &m_dlg->GetWatermarkPage();
      return true;
    });
    OnPage(COptionDlg::PageWatermark, std::move(steps));
    m_page = nullptr;
  }

  CWatermarkOptionDlg* m_page = nullptr;
};

// Position 6 and opacity 30 differ from the defaults, so finding them in the previews shows that
// they came from the group.
TEST_F(WatermarkPreviewTest, PreviewsStartFromTheGroupAndFollowTheCellsAndTheSlider) {
  Store(u"WatermarkPosition", 6);
  Store(u"WatermarkOpacity", 30);
  ReopenStore();
  CString picture = WritePicture("start.png", 60, 30);
  SetGroupPath(picture);
  OnWatermarkPage({[&] {
                     CMXTextPosWnd& position = m_page->GetPositionPreview();
                     CMXTextPosWnd& opacity = m_page->GetOpacityPreview();
                     for (CMXTextPosWnd* preview : {&position, &opacity}) {
                       EXPECT_EQ(preview->GetImagePath(), picture);
                       // The width proves that the picture itself was loaded and not just its path
                       // copied.
                       EXPECT_EQ(preview->GetImage().GetWidth(), 60);
                     }
                     EXPECT_EQ(position.GetMode(), 0);
                     EXPECT_EQ(position.GetPosition(), 6);
                     EXPECT_EQ(opacity.GetMode(), 1);
                     EXPECT_EQ(opacity.GetOpacity(), 30);
                     POINT pt = CentreOf(m_page->GetCellButton(2).m_hWnd);
                     CUserTestDriver::Click(pt.x, pt.y);
                     return true;
                   },
                   [&] {
                     CMXTextPosWnd& position = m_page->GetPositionPreview();
                     EXPECT_EQ(position.GetPosition(), 2);
                     // The 30 x 15 marker sits at the top right of the preview, in the picture's red.
                     position.UpdateWindow();
                     CRect rc;
                     position.GetClientRect(&rc);
                     // The 60 x 30 picture is drawn at half size, 2 pixels from the edges. Its
                     // centre is therefore 2 + 15 from the right and 2 + 7 from the top.
                     EXPECT_EQ(CUserTestDriver::Pixel(position.m_hWnd, rc.right - 2 - 15, 2 + 7) & 0xFFFFFF,
                               0xFF0000u);
                     // The mirrored point at the top left must not be red, which rules out a
                     // picture that fills the whole width.
                     EXPECT_NE(CUserTestDriver::Pixel(position.m_hWnd, 2 + 15, 2 + 7) & 0xFFFFFF, 0xFF0000u);
                     CRect slider;
                     m_page->GetSlider().GetWindowRect(&slider);
                     CUserTestDriver::Click(slider.left + slider.Width() * 3 / 4, slider.CenterPoint().y);
                     return true;
                   },
                   [&] {
                     // The exact value depends on the slider's layout, so the test asks for a rise
                     // above 30 and for the preview to agree with the page.
                     EXPECT_GT(m_page->GetOpacity(), 30);
                     EXPECT_EQ(m_page->GetOpacityPreview().GetOpacity(), m_page->GetOpacity());
                     return true;
                   }});
}

TEST_F(WatermarkPreviewTest, AChosenPictureAndTheResetPictureReachBothPreviews) {
  // The browse button is enabled only while the watermark is on.
  Store(u"EnableWatermark", 1);
  ReopenStore();
  SetGroupPath(WritePicture("old.png", 20, 20));
  CString chosen = WritePicture("new.png", 50, 40);
  bool answered = false;
  ShellSetDialogAnswerer([&](HWND h, int) {
    answered = true;
    ShellDialogAnswer(h, chosen, TRUE);
  });
  int waited = 0;
  OnWatermarkPage({[&] {
                     POINT pt = CentreOf(m_page->GetBrowseButton().m_hWnd);
                     CUserTestDriver::Click(pt.x, pt.y);
                     return true;
                   },
                   [&] {
                     // Gives up after 40 tries, so a dialog that never opens fails with the
                     // message below.
                     ++waited;
                     return answered || waited > 40;
                   },
                   [&] {
                     EXPECT_TRUE(answered) << "the Open dialog did not open";
                     for (CMXTextPosWnd* preview : {&m_page->GetPositionPreview(), &m_page->GetOpacityPreview()}) {
                       EXPECT_EQ(preview->GetImagePath(), chosen);
                       EXPECT_EQ(preview->GetImage().GetWidth(), 50);
                     }
                     // "Reset to Default": the group's default picture and opacity.
                     {
                       std::unique_ptr<COptionsLock> lock;
                       // The inner block releases the lock before the page's reset handler runs.
                       Group<CWatermarkOptions>(g_testOptions->GetWatermarkOptions(), lock)->ResetToDefaults();
                     }
                     m_page->OnResetToDefault();
                     for (CMXTextPosWnd* preview : {&m_page->GetPositionPreview(), &m_page->GetOpacityPreview()})
                       EXPECT_EQ(preview->GetImagePath(), CWatermarkOptions::GetDefaultWatermarkPath());
                     // The opacity returns to 100, while the mode must still be the one the second
                     // preview began with.
                     EXPECT_EQ(m_page->GetOpacityPreview().GetOpacity(), 100);
                     EXPECT_EQ(m_page->GetOpacityPreview().GetMode(), 1);
                     return true;
                   }});
}

}  // namespace
