// The sign-in dialog on the browser engine, on an X server of the test's own, against the video
// site on a loopback HTTPS server whose authority the program trusts through the CA-file setting.
// The screen reports 144 dpi, so every page shows zoomed by 1.5.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ExDisp.h"
#include "LoopbackServer.h"
#include "LoopbackVideoSite.h"
#include "OleAuto.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "YoutubeLoginDlg.h"
#include "produce/signin/SigninSupport.h"

namespace {


// ExecWB gets no input value, so the browser only reports its current zoom percentage in out. The
// result is 0 while the control or its browser does not exist yet, which lets a caller poll from
// the moment the dialog starts.
LONG Zoom(CYoutubeWebCtrl* control) {
  if (control == nullptr || control->GetBrowser() == nullptr) return 0;
  VARIANT out;
  VariantInit(&out);
  static_cast<IWebBrowser2*>(control->GetBrowser())->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DODEFAULT, nullptr, &out);
  return out.lVal;
}

class YoutubeLoginDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a display both static pointers stay null, and SetUp takes a null s_site as the sign
    // to skip each test.
    if (!EnsureTestDisplay()) return;
    s_site = new CLoopbackVideoSite();
    s_other = new CLoopbackServer();
    // The CA file comes from the site that plays the authorization server; it is set here, before
    // a test body creates a dialog that connects to it.
    setenv("ORVANE_NET_CA_FILE", s_site->Server().CaFile().c_str(), 1);
  }
  // The X server stays: the browser engine keeps its connection for the whole process.
  static void TearDownTestSuite() {
    // After an early return from the set-up both pointers are null, and deleting null does
    // nothing.
    delete s_other;
    s_other = nullptr;
    delete s_site;
    s_site = nullptr;
  }
  void SetUp() override {
    if (!s_site || !BrowserControlAvailable()) GTEST_SKIP() << "no X server or browser engine here";
    // The site is shared by the whole suite, so a consent answer or a detour set by an earlier
    // test would otherwise carry over into the next one.
    s_site->Set(CLoopbackVideoSite::SBehaviour());
    m_settings = YoutubeUploadSettings::Defaults();
    // The authorization endpoint is the loopback site itself. It decides where the dialog
    // navigates and also which origin's titles may end the sign-in.
    m_settings.auth = YoutubeEndpoint::Parse(Utf8ToUtf16(s_site->Authority()).c_str());
    m_settings.api = m_settings.auth;
  }
  static CLoopbackVideoSite* s_site;
  static CLoopbackServer* s_other;
  YoutubeUploadSettings m_settings;
};

CLoopbackVideoSite* YoutubeLoginDlgTest::s_site = nullptr;
CLoopbackServer* YoutubeLoginDlgTest::s_other = nullptr;

TEST_F(YoutubeLoginDlgTest, AGrantEndsWithTheCodeAndPagesAreZoomedByTheDpi) {
  CYoutubeLoginDlg dialog(m_settings);
  LONG zoom = 0;
  // The single step returns false each time, so it is polled until the dialog ends by itself. The
  // largest reading is kept because Zoom gives 0 before the browser exists. At 144 dpi the
  // expected value is 144 / 96 = 1.5, reported as 150.
  CModalSteps steps(dialog, {[&] {
                      zoom = std::max(zoom, Zoom(dialog.GetWebCtrl()));
                      return false;  // watches until the dialog ends
                    }});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(steps.TimedOut());
  EXPECT_EQ(Utf16ToUtf8(dialog.GetCode().GetString()), "4/granted-code");
  EXPECT_EQ(zoom, 150);
  // The consent page was asked for with the query of the installed-application flow.
  bool asked = false;
  for (const SLoopbackRequest& request : s_site->Server().Requests()) {
    if (request.path != "/o/oauth2/auth") continue;
    // The flag makes sure that the query was compared at least once; with no consent request in
    // the list the loop alone would pass.
    asked = true;
    EXPECT_EQ(request.query, "scope=https://" + s_site->Authority() +
                                 "/auth/youtube&redirect_uri=urn:ietf:wg:oauth:2.0:oob&response_type=code&client_id=" +
                                 Utf16ToUtf8(m_settings.strClientId.GetString()));
  }
  EXPECT_TRUE(asked);
}

TEST_F(YoutubeLoginDlgTest, ADenialClosesAsCancelled) {
  CLoopbackVideoSite::SBehaviour behaviour;
  behaviour.consent = "deny";
  s_site->Set(behaviour);
  CYoutubeLoginDlg dialog(m_settings);
  // With an empty step list nothing is clicked: the site's "deny" answer must close the dialog,
  // and steps serves only to tell a real close from a time-out.
  CModalSteps steps(dialog, {});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(steps.TimedOut());
  EXPECT_TRUE(dialog.GetCode().IsEmpty());
}

// The forged title stays up for 300 ms before the script moves on to the approval page. If the
// dialog accepted titles from any origin, it would end with the code "forged" instead of the one
// granted by the site.
TEST_F(YoutubeLoginDlgTest, ATitleFromAnotherOriginIsIgnored) {
  // The other site's page claims a code, then goes on to the real outcome.
  s_other->Serve("/claim", 200,
                 "<html><head><title>Success code=forged</title><script>setTimeout(function(){location.href='" +
                     s_site->Server().Url("/o/oauth2/approval?decision=grant") +
                     "';},300);</script></head><body></body></html>",
                 "text/html");
  CLoopbackVideoSite::SBehaviour behaviour;
  behaviour.detour = s_other->Url("/claim");
  s_site->Set(behaviour);
  CYoutubeLoginDlg dialog(m_settings);
  CModalSteps steps(dialog, {});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Utf16ToUtf8(dialog.GetCode().GetString()), "4/granted-code");
  bool visited = false;
  // Without this check the test would also pass if the detour were not taken and the forged title
  // never shown.
  for (const SLoopbackRequest& request : s_other->Requests()) visited = visited || request.path == "/claim";
  EXPECT_TRUE(visited);
}

TEST_F(YoutubeLoginDlgTest, EnterAndEscapeLeaveItOpenAndTheCloseBoxCancels) {
  CLoopbackVideoSite::SBehaviour behaviour;
  // The "wait" answer gives no outcome, so the dialog stays open until the last step closes it.
  behaviour.consent = "wait";
  s_site->Set(behaviour);
  CYoutubeLoginDlg dialog(m_settings);
  bool stayed = false;
  DWORD shown = 0;
  CModalSteps steps(dialog, {[&] { return dialog.GetWebCtrl() && dialog.GetWebCtrl()->GetBrowser() != nullptr; },
                             [&] {
                               // The consent page fills the dialog: its blue at known points.
                               HWND host = dialog.GetWebCtrl()->GetHostWindow();
                               ::UpdateWindow(host);
                               CRect client;
                               ::GetClientRect(host, &client);
                               // The mask drops the top byte and leaves the colour. One point lies
                               // near the bottom edge and the other near the left edge, so a page
                               // that fills just part of the host fails. Returning false makes the
                               // step run again until the page is painted, and shown keeps the
                               // last colour for the check after the dialog.
                               shown = CUserTestDriver::Pixel(host, client.Width() / 2, client.Height() - 10) & 0xFFFFFF;
                               if (shown != 0x2A6EF0 ||
                                   (CUserTestDriver::Pixel(host, 5, client.Height() / 2) & 0xFFFFFF) != 0x2A6EF0)
                                 return false;
                               if (const char* folder = getenv("ORVANE_SHOT_DIR"))
                                 CUserTestDriver::SavePng(dialog.m_hWnd, std::string(folder) + "/youtube-signin.png");
                               return true;
                             },
                             [&] {
                               ::SetForegroundWindow(dialog.m_hWnd);
                               // The dialog is brought to the front first, so that the keys go to
                               // it. The next step, not this one, looks at whether it stayed open.
                               CUserTestDriver::KeyPress(VK_RETURN);
                               CUserTestDriver::KeyPress(VK_ESCAPE);
                               return true;
                             },
                             [&] {
                               stayed = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
                               // The close is posted rather than sent, so this step returns before
                               // the dialog handles it.
                               dialog.PostMessage(WM_CLOSE);
                               return true;
                             }});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(shown, 0x2A6EF0u) << "the consent page was not seen";
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(steps.TimedOut());
}

// The control alone: the first outcome is final, and "=" at the title's start is no code.
TEST_F(YoutubeLoginDlgTest, OnlyTheFirstOutcomeCounts) {
  // Records each title before passing it to the base class, so the test also sees the titles that
  // the control ignores and can wait for the last one.
  struct CRecorder : CYoutubeWebCtrl {
    using CYoutubeWebCtrl::CYoutubeWebCtrl;
    std::vector<std::u16string> titles;
    void OnTitleChange(LPCWSTR title) override {
      titles.push_back(title ? title : u"");
      CYoutubeWebCtrl::OnTitleChange(title);
    }
  };
  // The page starts with the "=" title, then changes it every 60 ms: a first code, a second code,
  // a late denial and "Done", which marks the end for the loop below.
  s_site->Server().Serve("/titles", 200,
                         "<html><head><title>=Success code=zero</title><script>"
                         "var t=['Success code=first','Success code=second','Denied error=late','Done'],i=0;"
                         "setInterval(function(){if(i<t.length)document.title=t[i++];},60);"
                         "</script></head><body></body></html>",
                         "text/html");
  // This window is never shown; it only gives the control a target whose messages can be counted.
  HWND notify = ::CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND parent = ::CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                  nullptr);
  RegisterHtmlCtrlClass(nullptr);
  CRecorder control(m_settings.auth, notify);
  control.SetNavigationMode(0);
  ASSERT_NE(control.CreateHostWindow(parent, SW_SHOW), nullptr);
  control.Navigate(s_site->Server().UrlW("/titles").c_str());
  int codes = 0, closes = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Ends at the "Done" title or after 60 seconds, so a page that fails to load cannot hang the
  // test.
  while ((control.titles.empty() || control.titles.back() != u"Done") && std::chrono::steady_clock::now() < giveUp) {
    MSG msg;
    bool any = false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == notify && msg.message == WM_MX_YOUTUBE_CODE) ++codes;
      if (msg.hwnd == notify && msg.message == WM_CLOSE) ++closes;
      // Messages for notify are counted and dropped. Dispatching a WM_CLOSE to it would destroy
      // the window through the default window procedure.
      if (msg.hwnd != notify) ::DispatchMessageW(&msg);
      any = true;
    }
    if (!any) std::this_thread::yield();
  }
  // Stops here if no title arrived, because back() on an empty vector is undefined.
  ASSERT_FALSE(control.titles.empty());
  EXPECT_EQ(control.titles.back(), u"Done");
  EXPECT_EQ(Utf16ToUtf8(control.GetCode().GetString()), "first");
  EXPECT_EQ(control.IsCodeReceived(), 1);
  EXPECT_EQ(control.IsAccessDenied(), 0);
  // One message for four outcome-like titles: the second code adds none, and the late denial posts
  // no WM_CLOSE.
  EXPECT_EQ(codes, 1);
  EXPECT_EQ(closes, 0);
  ::DestroyWindow(parent);
  ::DestroyWindow(notify);
}

// The origin check needs no window or page, so the control gets a null notify window. Scheme, host
// and port must all match: letter case and an explicit 443 make no difference, while another port,
// a longer host that merely begins with the right name, or the right address inside a query is
// refused.
TEST(YoutubeWebCtrlOrigin, OnlyTheAuthorizationOriginCounts) {
  CYoutubeWebCtrl control(YoutubeEndpoint::Parse(u"accounts.example.org"), nullptr);
  struct SCase {
    const char16_t* url;
    bool counts;
  };
  const SCase cases[] = {
      {u"https://accounts.example.org/o/oauth2/approval?x=1", true},
      {u"https://ACCOUNTS.example.org:443/approval", true},
      {u"http://accounts.example.org/approval", false},
      {u"https://accounts.example.org:8443/approval", false},
      {u"https://accounts.example.org.evil.test/approval", false},
      {u"https://evil.test/?https://accounts.example.org/", false},
      {u"", false},
  };
  for (const SCase& c : cases) EXPECT_EQ(control.IsAuthorizationOrigin(c.url), c.counts) << Utf16ToUtf8(c.url);
}

}  // namespace
