// The library pane in the running editor: the media page is the bin's window, the Import Media
// button imports through its dialog (files the bin holds are skipped), and clicking the selected
// tab has the frame hide and show the page container.
#include "EngineMediaWriter.h"
#include "LibraryWnd.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "TabPage.h"
#include "TabPageItem.h"
#include "TabPageItemContainerWnd.h"
#include "TabPageTitle.h"
#include "app/AppFixture.h"

namespace {

class EditorLibrary : public AppFixture {
 protected:
  CLibraryWnd* Library() { return DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd()); }
  void ClickAt(CWnd* window, CPoint client) {
    CTestClock::Advance(1000);
    window->ClientToScreen(&client);
    CUserTestDriver::Click(client.x, client.y);
    CUserTestDriver::PumpUntilIdle();
  }
};

}  // namespace

TEST_F(EditorLibrary, ImportButtonAndContainerToggle) {
  ASSERT_TRUE(Start());
  CLibraryWnd* library = Library();
  ASSERT_NE(library, nullptr);
  auto* pane = DYNAMIC_DOWNCAST(CMediaBinWnd, library->GetPageWindow(1));
  ASSERT_NE(pane, nullptr);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  EXPECT_EQ(media->GetBinWindow(), pane->m_hWnd);
  EXPECT_TRUE(pane->IsWindowVisible());

  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  auto import = [&](const char16_t* names) {
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, names, TRUE);
    });
    CRect button;
    pane->m_btnImport.GetClientRect(&button);
    ClickAt(&pane->m_btnImport, button.CenterPoint());
    return answer.Count();
  };
  EXPECT_EQ(import(u"\"clip.mp4\" \"tone.wav\""), 1);
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_EQ(import(u"\"clip.mp4\""), 1);  // held already: skipped
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_TRUE(WaitUntil(
      [&] { return media->GetItemAt(0)->IsReady() && media->GetItemAt(1)->IsReady(); },
      [] { CUserTestDriver::PumpFor(20); }));

  // The selected tab clicked: the frame narrows the pane to the strip and hides the container.
  CTabPage* host = library->GetTabPage();
  CTabPageTitle* strip = host->GetTitle();
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  CRect pane1;
  library->GetWindowRect(&pane1);
  EXPECT_EQ(pane1.Width(), CWndLayoutManager::GetInstance()->GetTabPageTitleWidth());
  EXPECT_FALSE(host->GetContainer()->IsWindowVisible());
  // Clicked again: shown at the library width, the media page back.
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  library->GetWindowRect(&pane1);
  EXPECT_EQ(pane1.Width(), CWndLayoutManager::GetInstance()->GetLibraryWidth(Frame()->IsZoomed()));
  EXPECT_TRUE(host->GetContainer()->IsWindowVisible());
  EXPECT_TRUE(pane->IsWindowVisible());
}
