// Pictures of the running editor as a person sees it, written to shots/ beside the test program:
// the main window with a clip on the timeline, the Filters page, the Transitions page (and its
// hover preview running) and the produce wizard. Each is checked where it shows the theme's
// pictures: the buttons show their icons' own pixels, each library tile its own picture, the
// preview a frame of the transition between the two photos. One start of the editor for all of
// them; on an X display (EditorShotsOnDisplay) the pixels are read back from the server as well.
#include <cstring>
#include <filesystem>

#include "AppFixture.h"
#include "CaptionButtonManager.h"
#include "EditToolbarWnd.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "ImageFilterLibraryWnd.h"
#include "LibraryWnd.h"
#include "MediaBinSubWnd.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "PlayerToolBarWnd.h"
#include "SkinLoader.h"
#include "ProduceWizard.h"
#include "TabPageItem.h"
#include "Timeline.h"
#include "TransitionItemList.h"
#include "TransitionLibraryWnd.h"
#include "TransitionLibrarySubWnd.h"
#include "atlimage.h"
#include "support/DisplayedPixel.h"
#include "support/TestBuild.h"

namespace {

// A picture of the built theme at 100 %: straight B, G, R, A, top row first.
struct ThemePicture {
  int w = 0, h = 0;
  std::vector<uint8_t> bgra;
  bool Load(const std::string& file) {
    CImage image;
    const std::string path = TestProgramDir() + "/theme/Dark/100/" + file;
    if (FAILED(image.Load(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(path).c_str())))) return false;
    const int bytes = image.GetBPP() / 8;
    if (bytes < 3) return false;
    w = image.GetWidth();
    h = image.GetHeight();
    bgra.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
        std::memcpy(p, row + x * bytes, 3);
        p[3] = bytes == 4 ? row[x * bytes + 3] : 255;
      }
    }
    return true;
  }
  const uint8_t* At(int x, int y) const { return &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
  DWORD Argb(int x, int y) const {
    const uint8_t* p = At(x, y);
    return 0xFF000000u | (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
  }
};

bool Close(DWORD a, DWORD b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

std::string Hex(DWORD c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", unsigned(c & 0xFFFFFF));
  return text;
}

// How many of the points of a picture drawn at `origin` of the window's client area show the
// picture's own colour: the points of a grid where the picture is at least half opaque, laid over
// the colour `under` where it is not wholly so.
struct Shown {
  int points = 0, matching = 0;
  std::string first;  // the first mismatch, for the failure message
};
Shown PictureShown(HWND hwnd, POINT origin, const ThemePicture& picture, RECT part, int step, int tolerance = 6,
                   DWORD under = 0) {
  Shown shown;
  for (int y = part.top; y < part.bottom; y += step)
    for (int x = part.left; x < part.right; x += step) {
      const uint8_t* p = picture.At(x, y);
      if (p[3] < 128) continue;
      DWORD want = 0xFF000000u;
      for (int c = 0, shift = 0; c < 3; ++c, shift += 8)
        want |= DWORD((p[c] * p[3] + ((under >> shift) & 0xFF) * (255 - p[3]) + 127) / 255) << shift;
      ++shown.points;
      const DWORD got = DisplayedPixel(hwnd, origin.x + x - part.left, origin.y + y - part.top, tolerance);
      if (Close(got, want, tolerance))
        ++shown.matching;
      else if (shown.first.empty())
        shown.first = "at " + std::to_string(x) + "," + std::to_string(y) + ": " + Hex(got) + " instead of " + Hex(want);
    }
  return shown;
}

std::string ShotFolder() {
  const std::string folder = TestProgramDir() + "/shots";
  std::filesystem::create_directories(folder);
  return folder;
}

// A button picture: its file, its number of states side by side, and the state the button shows.
struct ButtonPicture {
  CWnd* button;
  const char* file;
  int states, state;
};

void ExpectButtonsShowTheirIcons(const std::vector<ButtonPicture>& buttons) {
  for (const ButtonPicture& b : buttons) {
    SCOPED_TRACE(b.file);
    ThemePicture strip;
    ASSERT_TRUE(strip.Load(b.file));
    const int w = strip.w / b.states;
    CRect client;
    b.button->GetClientRect(&client);
    const POINT origin{(client.Width() - w) / 2, (client.Height() - strip.h) / 2};
    const DWORD plate = CUserTestDriver::Pixel(b.button->m_hWnd, 0, 0);
    const Shown shown =
        PictureShown(b.button->m_hWnd, origin, strip, RECT{w * b.state, 0, w * (b.state + 1), strip.h}, 1, 8, plate);
    EXPECT_GT(shown.points, 10) << "an icon of a few pixels only";
    EXPECT_EQ(shown.matching, shown.points) << shown.first;
  }
}

}  // namespace

class EditorShots : public AppFixture {
 protected:
  CEditWnd* Pane() const { return dynamic_cast<CEditWnd*>(Frame()->GetEditWnd()); }
  CLibraryWnd* Library() const { return dynamic_cast<CLibraryWnd*>(Frame()->GetLibraryWnd()); }
  void Redraw() {
    Frame()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpApp();
  }
  void ShowTab(int position) {
    Library()->SelectTab(position);
    PumpApp();
    Redraw();
  }
  // Every library tile in view shows its own picture at the tile's place.
  void ExpectTilesShowTheirPictures(HWND page, const std::vector<std::pair<RECT, std::string>>& tiles) {
    CRect client;
    ::GetClientRect(page, &client);
    int seen = 0;
    for (const auto& [rect, file] : tiles) {
      if (rect.bottom > client.bottom) continue;
      SCOPED_TRACE(file);
      ThemePicture picture;
      ASSERT_TRUE(picture.Load(file));
      const Shown shown = PictureShown(page, POINT{rect.left, rect.top}, picture, RECT{0, 0, picture.w, picture.h}, 15);
      EXPECT_EQ(shown.matching, shown.points) << shown.first;
      ++seen;
    }
    EXPECT_GE(seen, 4) << "tiles in view";
  }
};

TEST_F(EditorShots, MainWindowLibraryPagesAndProduceWizard) {
  // The skin is loaded once a process, and the filter list of an earlier start of the editor in
  // this process took its filter pictures with it when it went: this start reads them again.
  LoadSkinImages();
  ASSERT_TRUE(Start());
  ASSERT_TRUE(testmedia::WriteVideo(Path("bars.mp4"), 160, 90, 60, [](int, uint8_t* bgra, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bgra + (size_t(y) * size_t(w) + size_t(x)) * 4;
        const int bar = x * 4 / w;
        p[0] = bar == 0 ? 220 : 40, p[1] = bar == 1 ? 200 : 60, p[2] = bar >= 2 ? 210 : 50, p[3] = 255;
      }
  }));
  std::vector<CString> files{WidePath("bars.mp4")};
  ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
  Document()->InsertDroppedFiles(files, POINT{0, 100000});
  PumpApp();
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_TRUE(WaitUntil([&] { return media->GetCount(0) == 1 && media->GetItemAt(0)->IsReady(); },
                        [] { CUserTestDriver::PumpFor(20); }));
  CTimeline::GetInstance()->SetZoomLevel(40);  // the clip some hundred pixels wide
  PumpApp();
  CMontrixFrame* frame = Frame();
  ASSERT_NE(Pane(), nullptr);
  const std::string shots = ShotFolder();

  // The main window on the media page: the transport and the editing tools show their icons.
  ShowTab(0);
  CPlayerToolBarWnd* player = Pane()->GetPlayerToolBar();
  CEditToolbarWnd* tools = Pane()->GetEditToolbarWnd();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(tools, nullptr);
  auto round = [&](int id, const char* file) {
    CWnd& b = player->GetButton(id);
    return ButtonPicture{&b, file, 4, b.IsWindowEnabled() ? 0 : 2};
  };
  auto flat = [&](int id, const char* file) {
    CWnd& b = tools->GetButton(id);
    return ButtonPicture{&b, file, 2, b.IsWindowEnabled() ? 0 : 1};
  };
  ExpectButtonsShowTheirIcons({
      round(IDC_PLAYER_PLAY, "Player_Play.png"),
      round(IDC_PLAYER_PREVIOUS_FRAME, "Player_Previous_Frame.png"),
      round(IDC_PLAYER_NEXT_FRAME, "Player_Next_Frame.png"),
      round(IDC_PLAYER_PREVIOUS_MEDIA, "Player_Previous_Media.png"),
      round(IDC_PLAYER_NEXT_MEDIA, "Player_Next_Media.png"),
      flat(IDC_EDIT_UNDO, "Track_Undo.png"),
      flat(IDC_EDIT_SPLIT, "Track_Split.png"),
      flat(IDC_EDIT_CUT, "Track_Cut.png"),
      flat(IDC_EDIT_SEEK_PLAYHEAD, "Track_SeekPlayhead.png"),
  });
  {
    // The bin's thumbnail is a picture of the clip: its blue, green and red bars.
    auto* bin = DYNAMIC_DOWNCAST(CMediaBinWnd, Library()->GetPageWindow(CTabPageItem::KindMedia));
    ASSERT_NE(bin, nullptr);
    CMediaBinSubWnd* view = bin->GetCurrentView();
    const RECT item = media->GetItemAt(0)->GetThumbnailItemRect();
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(CUserTestDriver::ReadPixels(view->m_hWnd, true, pixels, w, h));
    int bars[3] = {};
    for (int y = std::max<int>(item.top, 0); y < std::min<int>(item.bottom, h); ++y)
      for (int x = std::max<int>(item.left, 0); x < std::min<int>(item.right, w); ++x) {
        const DWORD p = pixels[size_t(y) * size_t(w) + size_t(x)];
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        bars[0] += b > 180 && r < 90 && g < 100;
        bars[1] += g > 160 && r < 90 && b < 90;
        bars[2] += r > 170 && g < 100 && b < 90;
      }
    for (int bar = 0; bar < 3; ++bar) EXPECT_GT(bars[bar], 100) << "bar " << bar;
  }
  EXPECT_TRUE(CUserTestDriver::SavePng(frame->m_hWnd, shots + "/editor-main.png"));

  // The Filters page: every tile in view is its filter's picture.
  ShowTab(5);
  auto* filters = dynamic_cast<CImageFilterLibraryWnd*>(Library()->GetPageWindow(CTabPageItem::KindFilters));
  ASSERT_NE(filters, nullptr);
  {
    static const char* const kFiles[] = {"BlackWhite", "RGB",     "Exposure", "PhotoEffect", "Blur",
                                         "TonalLift",  "Sharpen", "Vibrance", "Vignette",    "WhiteBalance"};
    std::vector<std::pair<RECT, std::string>> tiles;
    const std::vector<FILTER_ITEM>& items = *CImageFilterRender::GetItems();
    ASSERT_EQ(items.size(), std::size(kFiles));
    for (size_t i = 0; i < items.size(); ++i) {
      RECT r = items[i].m_rcItem;
      ::OffsetRect(&r, 1, 1);
      tiles.push_back({r, std::string("Filters/ImageFilter_") + kFiles[i] + ".png"});
    }
    ExpectTilesShowTheirPictures(filters->GetSubWnd()->m_hWnd, tiles);
  }
  EXPECT_TRUE(CUserTestDriver::SavePng(frame->m_hWnd, shots + "/editor-filters.png"));

  // The Transitions page: every tile in view is its transition's picture.
  ShowTab(3);
  auto* transitions = dynamic_cast<CTransitionLibraryWnd*>(Library()->GetPageWindow(CTabPageItem::KindTransitions));
  ASSERT_NE(transitions, nullptr);
  CTransitionLibrarySubWnd* grid = transitions->GetSubWnd();
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  {
    static const char* const kFiles[] = {"SlideLeft", "SlideRight", "Barn",      "Insert", "DepositUp",
                                         "Blinds",    "Checkerboard", "Skew",    "Fold",   "RoundZoom",
                                         "Fade",      "ZigZag",       "Pixelate"};
    std::vector<std::pair<RECT, std::string>> tiles;
    ASSERT_EQ(list->GetCount(), int(std::size(kFiles)));
    for (int i = 0; i < list->GetCount(); ++i)
      tiles.push_back({list->GetItem(i)->GetThumbnailRect(), std::string("Transitions/Trans_") + kFiles[i] + ".png"});
    ExpectTilesShowTheirPictures(grid->m_hWnd, tiles);
  }
  EXPECT_TRUE(CUserTestDriver::SavePng(frame->m_hWnd, shots + "/editor-transitions.png"));

  // Resting on Fade starts its preview: a frame part way is the two photos mixed, pixel by pixel.
  {
    const int fade = 10;
    CRect client;
    grid->GetClientRect(&client);
    for (int i = 0; i < 100 && list->GetItemRect(fade).bottom > client.bottom; ++i)
      grid->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(grid->GetScrollBar().m_hWnd));
    PumpApp();
    const RECT item = list->GetItemRect(fade);
    CPoint centre((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    grid->ClientToScreen(&centre);
    CUserTestDriver::MouseMove(centre.x, centre.y);
    PumpApp();
    CTestClock::Advance(500);
    PumpApp();
    ASSERT_TRUE(grid->IsPreviewRunning());
    ASSERT_EQ(grid->GetPreviewIndex(), fade);
    ThemePicture from, to, tile;
    ASSERT_TRUE(from.Load("Transitions/Trans_From.png"));
    ASSERT_TRUE(to.Load("Transitions/Trans_To.png"));
    ASSERT_TRUE(tile.Load("Transitions/Trans_Fade.png"));
    const RECT thumb = list->GetItem(fade)->GetThumbnailRect();
    // Each frame shown: how many sampled pixels lie between the photos' and how many of those
    // where the photos differ are neither of them; and whether it is still the tile (made at build
    // time), shown until the preview's first frame.
    struct Frame {
      int points = 0, between = 0, mixed = 0, asTile = 0;
    };
    auto look = [&] {
      grid->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      CUserTestDriver::PumpUntilIdle();
      Frame f;
      for (int y = 5; y < from.h; y += 10)
        for (int x = 5; x < from.w; x += 10) {
          const DWORD got = DisplayedPixel(grid->m_hWnd, thumb.left + x, thumb.top + y, 255);
          const DWORD a = from.Argb(x, y), b = to.Argb(x, y), t = tile.Argb(x, y);
          bool inside = true, apart = false, same = true;
          for (int shift = 0; shift <= 16; shift += 8) {
            const int g = int((got >> shift) & 0xFF), lo = int(std::min((a >> shift) & 0xFF, (b >> shift) & 0xFF)),
                      hi = int(std::max((a >> shift) & 0xFF, (b >> shift) & 0xFF));
            inside = inside && g >= lo - 4 && g <= hi + 4;
            apart = apart || (hi - lo > 60 && g > lo + 15 && g < hi - 15);
            same = same && std::abs(g - int((t >> shift) & 0xFF)) <= 2;
          }
          ++f.points;
          f.between += inside;
          f.mixed += apart;
          f.asTile += same;
        }
      return f;
    };
    // The preview's thread paces itself by the clock: the clock moves from one wait to the next
    // until a frame part way shows (a run lasts 1.5 s), each frame shown on the way checked.
    Frame frame;
    int frames = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 4000 && (frames == 0 || frame.mixed <= frame.points / 10)) {
      ASSERT_TRUE(CTestClock::AdvanceToNextWait());
      frame = look();
      if (frame.asTile == frame.points) continue;
      ++frames;
      ASSERT_EQ(frame.between, frame.points) << "every pixel lies between the from and the to photo's, frame " << frames;
    }
    ASSERT_GT(frames, 0) << "the preview drew no frame of its own";
    EXPECT_GT(frame.mixed, frame.points / 10) << "and where the photos differ a frame part way is neither of them";
    EXPECT_TRUE(CUserTestDriver::SavePng(grid->m_hWnd, shots + "/editor-transition-preview.png"));
    CUserTestDriver::MouseMove(5, 5);
    PumpApp();
  }

  // The produce wizard from the title band's button: the banner at its place, its first page.
  {
    bool shown = false;
    CTimerSteps steps(
        {[&] {
          HWND box = CUserTestDriver::FindDialog();
          auto* wizard = box ? DYNAMIC_DOWNCAST(CProduceWizard, CWnd::FromHandlePermanent(box)) : nullptr;
          if (!wizard || !wizard->IsWindowVisible()) return false;
          shown = true;
          wizard->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          ThemePicture banner;
          EXPECT_TRUE(banner.Load("App_Banner.png"));
          // The strip left of the first page shows the banner's left part.
          const Shown seen = PictureShown(wizard->m_hWnd, POINT{1, 30}, banner, RECT{0, 0, 210, banner.h}, 7, 8);
          EXPECT_GT(seen.points, 100);
          EXPECT_EQ(seen.matching, seen.points) << seen.first;
          EXPECT_TRUE(CUserTestDriver::SavePng(wizard->m_hWnd, shots + "/produce-wizard.png"));
          wizard->EndDialog(IDCANCEL);
          return true;
        }},
        [] {
          if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
        });
    CRect window;
    frame->GetWindowRect(&window);
    const CPoint at = window.TopLeft() + CCaptionButtonManager::GetInstance()->GetButtonRect(14).CenterPoint();
    CUserTestDriver::MouseMove(at.x, at.y);
    CUserTestDriver::Click(at.x, at.y);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(steps.FellBack());
    EXPECT_TRUE(shown);
  }
}
