// The HTML control on the browser engine, on an X server of the test's own with pages from a
// loopback server: the first page shows inside, the next link goes to the shell (web addresses
// only), mode -1 keeps everything inside, long titles, the zoom at 144 dpi, unknown events.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer.h"
#include "ShellExtras.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "WebApp.h"
#include "support/TestXvfb.h"

namespace {

// Every DC of this program reports 144 dpi (read once, before the first drawing).
const bool g_dpi = [] {
  setenv("ORVANE_DPI", "144", 1);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  return true;
}();

std::mutex g_launchLock;
std::vector<std::u16string> g_launched;

std::vector<std::u16string> Launched() {
  std::lock_guard<std::mutex> hold(g_launchLock);
  return g_launched;
}

std::u16string TextOf(HWND window) {
  WCHAR text[1024] = {};
  ::GetWindowTextW(window, text, 1024);
  return text;
}

// Dispatches what arrives until the condition holds; the minute only guards against a page that
// never comes.
bool PumpUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    MSG msg;
    bool any = false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
      any = true;
    }
    if (!any) std::this_thread::yield();
  }
  return true;
}

std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title></head><body style='margin:0;background:#ff0000'>" + body +
         "</body></html>";
}

// Runs before any control is made (the suite below makes the first one): linking the control's
// library loads neither WebKit nor GTK, so programs that show no page do without them.
TEST(WebCtrlEngine, WebKitAndGtkWaitForTheFirstControl) {
  for (const char* library : {"libwebkit2gtk-4.1.so.0", "libgtk-3.so.0"}) {
    void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr) << library;
    if (loaded) dlclose(loaded);
  }
}

class WebCtrl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_xvfb = new CTestXvfb();
    if (!s_xvfb->Start("1024x768x24")) return;
    setenv("DISPLAY", s_xvfb->Display().c_str(), 1);
    s_server = new CLoopbackServer();
    const std::string link = "style='display:block;width:200px;height:100px;background:#0000ff'";
    s_server->Serve("/first", 200, Page("First", "<a id=mail href='mailto:someone@example.com' " + link +
                                                      ">mail</a><a href='/second' " + link + ">next</a>"),
                    "text/html");
    s_server->Serve("/second", 200, Page("Second", "second"), "text/html");
    s_server->Serve("/onward", 200, Page("Onward", "<script>onload = () => { location = '/second'; };</script>"),
                    "text/html");
    s_server->Serve("/long", 200, Page(std::string(300, 'x'), ""), "text/html");
    RegisterHtmlCtrlClass(nullptr);
  }
  // The X server stays: the browser engine keeps its connection for the whole process (losing it
  // ends the process), and the server ends by itself with its last client.
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  void SetUp() override {
    if (!s_server || !BrowserControlAvailable()) GTEST_SKIP() << "no X server or browser engine here";
    {
      std::lock_guard<std::mutex> hold(g_launchLock);
      g_launched.clear();
    }
    ShellSetLaunchHook([](const std::vector<std::u16string>& argv, const std::u16string&) {
      std::lock_guard<std::mutex> hold(g_launchLock);
      g_launched.push_back(argv.empty() ? std::u16string() : argv.back());
      return TRUE;
    });
    m_parent = ::CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
  }
  void TearDown() override {
    ShellSetLaunchHook(nullptr);
    if (m_parent) ::DestroyWindow(m_parent);
  }
  HWND Open(CWebApp& app, const char* path) {
    HWND host = app.CreateHostWindow(m_parent, SW_SHOW);
    if (!host) return nullptr;
    ::MoveWindow(host, 0, 0, 400, 300, TRUE);
    app.Navigate(s_server->UrlW(path).c_str());
    return host;
  }
  static CTestXvfb* s_xvfb;
  static CLoopbackServer* s_server;
  HWND m_parent = nullptr;
};

CTestXvfb* WebCtrl::s_xvfb = nullptr;
CLoopbackServer* WebCtrl::s_server = nullptr;

// Records the zoom the page got after each completed navigation.
class CZoomWatch : public CWebApp {
 public:
  CZoomWatch() : CWebApp(6) {}
  void OnNavigateComplete2(IDispatch* dispatch, VARIANT* url) override {
    CWebApp::OnNavigateComplete2(dispatch, url);
    VARIANT out;
    VariantInit(&out);
    static_cast<IWebBrowser2*>(GetBrowser())->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DODEFAULT, nullptr, &out);
    zooms.push_back(out.lVal);
  }
  std::vector<LONG> zooms;
};

}  // namespace

TEST_F(WebCtrl, TheFirstPageShowsInsideAndOnlyTheNextWebLinkGoesToTheShell) {
  CWebApp app(6);
  HWND host = Open(app, "/first");
  ASSERT_NE(host, nullptr);
  ASSERT_NE(app.GetBrowser(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return TextOf(host) == u"First"; }));
  EXPECT_EQ(app.GetNavigationState(), 1);
  // The page's pixels reach the window: the blue links over the red page.
  ASSERT_TRUE(PumpUntil([&] {
    ::UpdateWindow(host);
    return (CUserTestDriver::Pixel(host, 100, 250) & 0xFFFFFF) == 0xFF0000 &&
           (CUserTestDriver::Pixel(host, 100, 50) & 0xFFFFFF) == 0x0000FF;
  }));
  // A mail link is cancelled and not handed on; the web link goes to the shell, the page stays.
  CUserTestDriver::Click(100, 50);
  CUserTestDriver::Click(100, 150);
  ASSERT_TRUE(PumpUntil([&] { return !Launched().empty(); }));
  EXPECT_EQ(Launched(), (std::vector<std::u16string>{s_server->UrlW("/second")}));
  EXPECT_EQ(TextOf(host), u"First");
}

TEST_F(WebCtrl, ModeMinusOneKeepsEveryNavigationInside) {
  CWebApp app(6);
  app.SetNavigationMode(0);
  EXPECT_EQ(app.GetNavigationState(), -1);
  HWND host = Open(app, "/onward");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(host) == u"Second"; }));
  EXPECT_TRUE(Launched().empty());
  // Back to the default policy: the state starts over.
  app.SetNavigationMode(1);
  EXPECT_EQ(app.GetNavigationState(), 0);
}

TEST_F(WebCtrl, ATitleOf300CharactersGivesTheFirst259AndTheControlKnowsItsPage) {
  CWebApp app(6);
  HWND host = Open(app, "/long");
  ASSERT_TRUE(PumpUntil([&] { return !TextOf(host).empty(); }));
  EXPECT_EQ(TextOf(host), std::u16string(259, u'x'));
  BSTR url = nullptr;
  ASSERT_EQ(app.GetBrowser()->get_LocationURL(&url), S_OK);
  EXPECT_EQ(std::u16string(url), s_server->UrlW("/long"));
  SysFreeString(url);
}

TEST_F(WebCtrl, TheDpiZoomScalesTheBaseZoomAndCapsItAt200First) {
  CZoomWatch plain;
  plain.SetDpiZoom(1);
  HWND host = Open(plain, "/second");
  ASSERT_TRUE(PumpUntil([&] { return !plain.zooms.empty(); }));
  EXPECT_EQ(plain.zooms[0], 150);  // 100 at 144 dpi
  ::DestroyWindow(host);

  CZoomWatch large;
  large.SetDpiZoom(1);
  host = large.CreateHostWindow(m_parent, SW_SHOW);
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_I4;
  in.lVal = 250;
  static_cast<IWebBrowser2*>(large.GetBrowser())->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr);
  large.Navigate(s_server->UrlW("/second").c_str());
  ASSERT_TRUE(PumpUntil([&] { return !large.zooms.empty(); }));
  EXPECT_EQ(large.zooms[0], 300);  // capped to 200, then 144 dpi
}

TEST(WebCtrlEvents, UnknownDispidsAreAnsweredAndIgnored) {
  RegisterHtmlCtrlClass(nullptr);
  struct CRecorder : CWebApp {
    CRecorder() : CWebApp(6) {}
    void OnTitleChange(LPCWSTR title) override { titles.push_back(title); }
    std::vector<std::u16string> titles;
  } app;
  CEventSink* sink = new CEventSink(&app);
  BSTR title = SysAllocString(u"Seen");
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = title;
  DISPPARAMS one{&arg, nullptr, 1, 0}, none{nullptr, nullptr, 0, 0};
  for (DISPID id : {DISPID(0), DISPID(103), DISPID(259), DISPID(9999), DISPID(-1)})
    EXPECT_EQ(sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK) << id;
  EXPECT_TRUE(app.titles.empty());
  // A known id with too few arguments is answered too, and does nothing.
  EXPECT_EQ(sink->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sink->Invoke(DISPID_TITLECHANGE, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(app.titles, (std::vector<std::u16string>{u"Seen"}));
  LPOLESTR names[] = {title};
  DISPID id = 0;
  EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  sink->Release();
  SysFreeString(title);
}
