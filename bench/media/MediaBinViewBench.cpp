// The media bin's thumbnail view with 1,000 items (the bin's default capacity) in a 1920 x 1080
// pane, headless on the program's skin: one full repaint, and one scroll step (a line down or up,
// which repaints at once). The peer is the frame budget of a 60 Hz display: 8 ms for each on one
// core leaves the other half of the 16.7 ms frame to the rest of the editor.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DpiScale.h"
#include "HookTable.h"
#include "MediaBinThumView.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "MediaItemLook.h"
#include "SkinLoader.h"
#include "Utf.h"
#include "WndLayoutManager.h"
#include "afxwin.h"
#include "support/TestAppContext.h"

namespace {

constexpr int kItems = 1000, kWidth = 1920, kHeight = 1080;

// A ready video item with a thumbnail of the size the bin shows (one picture for all).
class CBenchItem : public CMediaInfo {
 public:
  CBenchItem(const CString& path, int id, HBITMAP picture) : CMediaInfo(path), m_hPicture(picture) {
    m_nMediaId = id;
    m_nState = StateReady;
    m_nChecked = 1;
    m_nMediaType = 1;
    m_dDuration = 12.5;
  }
  HBITMAP GetThumbnail() override { return m_hPicture; }
  int32_t GetThumbnailWidth() override { return 160; }
  int32_t GetThumbnailHeight() override { return 90; }
  void RenderDragImage(HDC, int, int) override {}
  CString GetInfoText() override { return GetFileName(); }

 private:
  HBITMAP m_hPicture;
};

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

struct BinScene {
  std::string folder;
  CTestAppContext context;
  CMediaInfoManager bin;
  CWnd frame;
  CMediaBinWnd pane;
  HBITMAP picture = nullptr;

  BinScene() {
    char pattern[] = "/tmp/orvane-bench-bin-XXXXXX";
    folder = mkdtemp(pattern);
    setenv("ORVANE_REGISTRY", (folder + "/registry.sqlite").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    CDpiScale::OverrideDpi(96, 96);
    context.UseOptions();
    SetSkinRootFolder(CString(Utf8ToUtf16(ProgramFolder() + "/theme").c_str()));
    InitSkin(0);
    context.SetValue(AppMediaItemLook, MediaItemLookFromSkin());
    CWndLayoutManager::GetInstance()->Load();
    InitHookTable();

    HDC screen = ::GetDC(nullptr);
    picture = ::CreateCompatibleBitmap(screen, 160, 90);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, picture);
    for (int y = 0; y < 90; y += 10) {
      RECT band{0, y, 160, y + 10};
      HBRUSH brush = ::CreateSolidBrush(RGB(20 * (y / 10), 120, 200 - 15 * (y / 10)));
      ::FillRect(dc, &band, brush);
      ::DeleteObject(brush);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);

    CMediaInfoVector items;
    for (int i = 0; i < kItems; ++i) {
      CString name;
      name.Format(u"/media/holiday clip %04d.mp4", i);
      items.push_back(CRefHandle<CMediaInfo>(new CBenchItem(name, i + 1, picture)));
    }
    bin.AddItems(items);
    frame.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                   nullptr, nullptr);
    pane.Create(AfxRegisterWndClass(0), u"Media", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), &frame,
                2049);
    pane.SetModel(&bin);
    pane.MoveWindow(0, 0, kWidth, kHeight);
    pane.Layout(CRect(0, 0, kWidth, kHeight));
    pane.UpdateWindow();
  }
  ~BinScene() {
    bin.SetBinWindow(nullptr);
    pane.DestroyWindow();
    frame.DestroyWindow();
    bin.StopWorkers();
    ::DeleteObject(picture);
    CWndLayoutManager::DestroyInstance();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  CMediaBinSubWnd* View() { return pane.GetCurrentView(); }
};

BinScene& Scene() {
  static BinScene* scene = new BinScene;  // lives for the run; the window system goes with the process
  return *scene;
}

void BM_ThumbViewPaint(benchmark::State& state) {
  CMediaBinSubWnd* view = Scene().View();
  CRect client;
  view->GetClientRect(&client);
  for (auto _ : state) view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  state.counters["view_w"] = client.Width();
  state.counters["view_h"] = client.Height();
  state.counters["items"] = Scene().bin.GetCount(0);
}
BENCHMARK(BM_ThumbViewPaint)->Unit(benchmark::kMillisecond);

void BM_ThumbViewScrollStep(benchmark::State& state) {
  CMediaBinSubWnd* view = Scene().View();
  view->ScrollTo(0);
  bool down = true;
  for (auto _ : state) {
    view->SendMessage(WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
    down = !down;
  }
  state.counters["content_h"] = view->GetContentHeight();
}
BENCHMARK(BM_ThumbViewScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("ORVANE_HEADLESS", "1", 1);
  benchmark::Initialize(&argc, argv);
  Scene();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
