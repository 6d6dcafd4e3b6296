// orvane-skindemo [--screenshot <file.png>]
// Opens a window painted with the dark skin from "<program folder>/theme": the four states of the
// play button, a close caption button (normal and hovered) and a line of text in a theme font.
// With --screenshot it pumps until the window is painted, saves the whole window as PNG and
// exits: 0 when saved, 2 when the skin images are missing, 3 when the picture is one colour
// (nothing drawn), 4 when the file cannot be written.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "../support/DemoSupport.h"
#include "MXCaptionButton.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "afxwin.h"

namespace {

const WCHAR kClass[] = u"OrvaneSkinDemo";
const int kWidth = 520, kHeight = 260;

CMXCaptionButton g_close, g_closeHover;

void DrawStrip(HDC dc, const SKINIMAGE* img, int x, int y) {
  if (!img || !img->bitmap) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, img->bitmap);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  int states = img->stateCount > 0 ? img->stateCount : 1;
  int w = img->horizontal ? img->width / states : img->width;
  int h = img->horizontal ? img->height : img->height / states;
  // Each state apart, with a gap, so all of them show.
  for (int i = 0; i < states; ++i) {
    int sx = img->horizontal ? i * w : 0, sy = img->horizontal ? 0 : i * h;
    AlphaBlend(dc, x + i * (w + 12), y, w, h, mem, sx, sy, w, h, bf);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = CreateSolidBrush(GetSkinColorDialogBk());
  FillRect(dc, &client, back);
  DeleteObject(back);
  // A caption band with the caption buttons at its right end.
  RECT band{0, 0, client.right, 40};
  HBRUSH bandBrush = CreateSolidBrush(GetSkinColorCaptionButtonBk());
  FillRect(dc, &band, bandBrush);
  DeleteObject(bandBrush);
  g_closeHover.MoveTo(POINT{client.right - 84, 4});
  g_close.MoveTo(POINT{client.right - 40, 4});
  g_closeHover.Draw(dc, ps.rcPaint);
  g_close.Draw(dc, ps.rcPaint);

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSkinColorCaptionText());
  HGDIOBJ oldFont = SelectObject(dc, SkinFontTahoma16 ? AfxSafeHandle(SkinFontTahoma16) : GetStockObject(DEFAULT_GUI_FONT));
  RECT title{12, 0, client.right - 100, 40};
  DrawTextW(dc, u"Orvane skin demo", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  DrawStrip(dc, GetSkinImagePlayerPlay(), 24, 70);
  DrawStrip(dc, GetSkinImagePlayerPause(), 24, 130);
  SelectObject(dc, SkinFontTahoma14 ? AfxSafeHandle(SkinFontTahoma14) : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSkinColorTitleText());
  RECT text{24, 200, client.right - 24, client.bottom - 8};
  DrawTextW(dc, u"Play and pause in their four states: normal, hover, pressed, disabled.", -1, &text,
            DT_LEFT | DT_TOP | DT_WORDBREAK);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// True when the window shows more than one colour.
bool Drawn(HWND hwnd) {
  std::vector<DWORD> px;
  int w, h;
  if (!CUserTestDriver::ReadPixels(hwnd, true, px, w, h) || px.empty()) return false;
  std::set<DWORD> colours(px.begin(), px.end());
  std::printf("orvane-skindemo: %dx%d client, %zu colours\n", w, h, colours.size());
  return colours.size() > 1;
}

// Flat parts of the picture in their colours: the caption band between the title and the
// caption buttons, and the background below the text.
bool Painted(HWND hwnd) {
  std::vector<DWORD> px;
  int w = 0, h = 0;
  if (!CUserTestDriver::ReadPixels(hwnd, false, px, w, h) || px.empty()) return false;
  RECT client;
  GetClientRect(hwnd, &client);
  return DemoRegionIs(hwnd, hwnd, RECT{client.right - 200, 2, client.right - 110, 38}, GetSkinColorCaptionButtonBk(), 2,
                      px, w, h, "orvane-skindemo: caption band") &&
         DemoRegionIs(hwnd, hwnd, RECT{4, client.bottom - 6, client.right - 4, client.bottom - 1}, GetSkinColorDialogBk(),
                      2, px, w, h, "orvane-skindemo: background");
}

}  // namespace

int main(int argc, char** argv) {
  const char* screenshot = nullptr;
  if (!DemoParseScreenshot(argc, argv, "orvane-skindemo", screenshot)) return 1;
  SetSkinRootFolder(CString((LPCWSTR)(DemoProgramFolder() + u"/theme").c_str()));
  InitSkin(0);
  const SKINIMAGE* play = GetSkinImagePlayerPlay();
  const SKINIMAGE* close = GetSkinImageCaptionClose();
  if (!play->bitmap || !close->bitmap) {
    std::fprintf(stderr, "orvane-skindemo: no skin images in %s\n", Utf16ToUtf8(std::u16string(GetSkinThemeFolder())).c_str());
    return 2;
  }

  WNDCLASSW wc{};
  wc.lpfnWndProc = DemoProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  RECT r{0, 0, kWidth, kHeight};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND hwnd = CreateWindowExW(0, kClass, u"Orvane skin demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  CWnd* owner = CWnd::FromHandle(hwnd);
  g_close.Initialise(owner, 1, GetSkinColorCaptionButtonBk(), GetSkinColorCloseHoverBk(), GetSkinColorClosePressedBk(),
                     u"Close", TRUE);
  g_close.SetImage(close->bitmap, close->GetSize(), close->stateCount, close->horizontal);
  g_closeHover.Initialise(owner, 2, GetSkinColorCaptionButtonBk(), GetSkinColorCloseHoverBk(),
                          GetSkinColorClosePressedBk(), u"Close", TRUE);
  g_closeHover.SetImage(close->bitmap, close->GetSize(), close->stateCount, close->horizontal);
  g_closeHover.SetHover(TRUE);
  UpdateWindow(hwnd);

  int result = 0;
  if (screenshot) {
    CUserTestDriver::PumpUntilIdle(2000);
    CUserTestDriver::PumpFor(200);  // a presented window gets its first frame
    if (!Drawn(hwnd)) {
      std::fprintf(stderr, "orvane-skindemo: the window is one colour\n");
      result = 3;
    } else if (!Painted(hwnd)) {
      result = 5;
    } else if (!CUserTestDriver::SavePng(hwnd, screenshot, false)) {
      std::fprintf(stderr, "orvane-skindemo: cannot write %s\n", screenshot);
      result = 4;
    } else {
      std::printf("orvane-skindemo: saved %s\n", screenshot);
    }
    DestroyWindow(hwnd);
  } else {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  ReleaseSkin();
  return result;
}
