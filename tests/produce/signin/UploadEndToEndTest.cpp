// The whole upload road as a person takes it: the produce wizard with the YouTube type, the
// sign-in on the loopback site's consent page, the upload page, the render, the upload and the
// watch link, with the settings in the editor's key and the site's authority trusted through the
// CA-file setting. The bytes the site received are the produced file's.
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "DlgProduceProcess.h"
#include "DualRegKey.h"
#include "LoopbackVideoSite.h"
#include "produce/ProduceTestSupport.h"
#include "ProduceUploadYoutubePage.h"
#include "ProduceWizard.h"
#include "SkinTables.h"
#include "YoutubeUploadRoute.h"
#include "produce/signin/SigninSupport.h"

namespace {

// The wizard's child page that holds the control.
HWND PageWithControl(CWnd& wizard, int id) {
  for (HWND child = ::GetWindow(wizard.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::GetDlgItem(child, id) != nullptr) return child;
  return nullptr;
}

class UploadEndToEndTest : public ProduceTest {
 protected:
  void SetUp() override {
    if (!EnsureTestDisplay() || !BrowserControlAvailable()) GTEST_SKIP() << "no X server or browser engine here";
    ProduceTest::SetUp();
    m_site = std::make_unique<CLoopbackVideoSite>();
    ASSERT_TRUE(m_site->Started());
    setenv("ORVANE_NET_CA_FILE", m_site->Server().CaFile().c_str(), 1);
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kProduceTestKey);
    for (const char16_t* name : {u"YoutubeAuthHost", u"YoutubeTokenHost", u"YoutubeApiHost", u"YoutubeWatchHost"})
      key.SetString(name, U16(m_site->Authority()));
    RegisterYoutubeUploadRoute(m_app);
  }
  void TearDown() override {
    if (m_site) m_site->OnUploadReceived(nullptr);
    ProduceTest::TearDown();
    m_site.reset();
    unsetenv("ORVANE_NET_CA_FILE");
  }
  std::unique_ptr<CLoopbackVideoSite> m_site;
};

TEST_F(UploadEndToEndTest, TheWizardSignsInRendersUploadsAndShowsTheWatchLink) {
  ASSERT_TRUE(TwoClipProject(160, 120));
  const std::string out = Folder("out");
  WithGeneric([&](CGenericOptions& o) { o.SetOutputFolder(U16(out)); });

  CProduceWizard wizard;
  HWND page = nullptr;
  auto item = [&](int id) { return CWnd::FromHandle(::GetDlgItem(page, id)); };
  CModalSteps steps(
      wizard,
      {[&] { return wizard.m_hWnd != nullptr && wizard.IsWindowVisible(); },
       [&] {
         ChooseItem(wizard.GetWelcomePage().GetTypeCombo(), 1);
         return true;
       },
       [&] { return wizard.GetWelcomePage().GetOutputTypeId() == u"YouTube"; }, ClickStep(wizard.GetNextButton()),
       [&] { return wizard.GetPageIndex() == 1; }, ClickStep(wizard.GetNextButton()),
       // The sign-in runs on the consent page; the wizard is on the upload page once it is done.
       [&] { return CUserTestDriver::FindDialog(u"YouTube - Login") != nullptr; },
       [&] {
         page = PageWithControl(wizard, IDC_UPLOAD_TITLE);
         return page != nullptr && ::IsWindowVisible(page) && CUserTestDriver::FindDialog(u"YouTube - Login") == nullptr &&
                ::GetActiveWindow() == wizard.m_hWnd;
       },
       [&] {
         item(IDC_UPLOAD_TITLE)->SetFocus();
         CUserTestDriver::TypeText(u"Harbour \"at dawn\"");
         return true;
       },
       [&] {
         ChooseItem(*static_cast<CComboBox*>(item(IDC_UPLOAD_CATEGORY)), 11);
         return true;
       },
       [&] {
         item(IDC_UPLOAD_KEYWORDS)->SetFocus();
         CUserTestDriver::TypeText(u"sea,boats");
         return true;
       },
       [&] {
         // The filled page: its panel and the labels' background at known points.
         ::UpdateWindow(page);
         const COLORREF panel = GetSkinColorPanelBk();
         const DWORD corner = CUserTestDriver::Pixel(page, 2, 2) & 0xFFFFFF;
         EXPECT_EQ(corner, (DWORD)((GetRValue(panel) << 16) | (GetGValue(panel) << 8) | GetBValue(panel)));
         if (const char* folder = getenv("ORVANE_SHOT_DIR"))
           CUserTestDriver::SavePng(wizard.m_hWnd, std::string(folder) + "/youtube-upload-page.png");
         ClickOn(wizard.GetNextButton());
         return true;
       }});
  const INT_PTR result = wizard.DoModal();
  ASSERT_FALSE(steps.TimedOut()) << "stopped before step " << steps.Next();
  ASSERT_EQ(result, IDOK);
  ProduceJob job;
  wizard.GetProduceJob(job);
  ASSERT_EQ(job.nKind, ProduceJobFileAndUpload);
  EXPECT_EQ(job.uploadInfo.strCode, CString(u"4/granted-code"));
  EXPECT_EQ(job.uploadInfo.strCategoryId, CString(u"22"));

  // The upload is held once its body is in, until the window has been seen uploading.
  std::mutex lock;
  std::condition_variable changed;
  bool received = false, release = false;
  m_site->OnUploadReceived([&] {
    std::unique_lock<std::mutex> hold(lock);
    received = true;
    changed.notify_all();
    changed.wait_for(hold, std::chrono::seconds(60), [&] { return release; });
  });
  CDlgProduceProcess dialog;
  ASSERT_TRUE(dialog.CreateDlg(&m_owner));
  dialog.ShowWindow(SW_SHOW);
  dialog.SetProduceJob(job);
  dialog.StartTask();
  const bool uploading = PumpUntil([&] {
    std::lock_guard<std::mutex> hold(lock);
    return received;
  });
  EXPECT_TRUE(uploading);
  // The server can hold the whole body before the uploader's last progress report is posted.
  EXPECT_TRUE(PumpUntil([&] { return dialog.GetProgressBar().GetPos() == 100; }));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(dialog.GetState(), ProduceStateUploading);
  EXPECT_EQ(dialog.GetStatusLabel().GetText(), CString(u"Step 2 of 2: Uploading"));
  EXPECT_EQ(dialog.GetProgressBar().GetPos(), 100);
  if (const char* folder = getenv("ORVANE_SHOT_DIR"))
    CUserTestDriver::SavePng(dialog.m_hWnd, std::string(folder) + "/youtube-uploading.png");
  {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
    changed.notify_all();
  }
  EXPECT_TRUE(PumpUntil([&] { return dialog.GetState() == ProduceStateComplete || dialog.GetState() == 5; }));
  dialog.WaitForTasks();
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(dialog.GetState(), ProduceStateComplete);
  EXPECT_EQ(dialog.GetStatusLabel().GetText(), CString(u"Complete"));
  EXPECT_EQ(U8(dialog.GetWatchLink()), "https://" + m_site->Authority() + "/watch?v=vid_42-X");

  // The site received the produced file, byte for byte.
  const std::string produced = ReadFile(U8(job.settings.outputPath));
  ASSERT_FALSE(produced.empty());
  std::string uploaded;
  for (const SLoopbackRequest& request : m_site->Server().Requests())
    if (request.path == "/upload/youtube/v3/videos" && request.query.find("upload_id=") != std::string::npos)
      uploaded = request.body;
  EXPECT_EQ(uploaded.size(), produced.size());
  EXPECT_TRUE(uploaded == produced);
  dialog.DestroyWindow();
}

}  // namespace
