// orvane-controlsdemo [--screenshot <file.png>]
// Opens a window with one of each standard control (button, check box, radio buttons, group box,
// static, edit, list box, combo box, scroll bar) and common control (trackbar, up-down with its
// buddy, progress bar). With --screenshot it pumps until the window is painted, checks a few
// pixels, saves the whole window as PNG and exits: 0 when saved, 3 when the picture is one
// colour, 4 when the file cannot be written, 5 when a control did not paint as expected.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../support/DemoSupport.h"
#include "CommCtrl.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

namespace {

// Both the registration in main and the CreateWindowExW call use this name, so they stay in step.
const WCHAR kClass[] = u"OrvaneControlsDemo";
const int kWidth = 560, kHeight = 400;

// The control's id travels in the menu parameter, which Win32 reads as the identifier when the
// window is a child. The font is sent explicitly because a new control otherwise draws with the
// old system font.
HWND Make(HWND parent, LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int w, int h, int id,
          DWORD ex = 0) {
  HWND h2 = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(h2, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return h2;
}

// Handles that Build fills in for use after it returns: WndProc compares against the scroll bar,
// and the screenshot check in main samples the others. They stay null until WM_CREATE has been
// handled.
struct CDemo {
  HWND progress = nullptr, trackbar = nullptr, scroll = nullptr, spinEdit = nullptr;
};
CDemo g_demo;

void Build(HWND hwnd) {
  Make(hwnd, u"Button", u"Options", BS_GROUPBOX, 12, 10, 250, 120, 100);
  HWND check = Make(hwnd, u"Button", u"Show waveform", BS_AUTOCHECKBOX | WS_TABSTOP, 24, 32, 200, 20, 101);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  // WS_GROUP on the first radio button alone puts both into one group, so a click on either clears
  // the other.
  HWND fit = Make(hwnd, u"Button", u"Fit to frame", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 24, 60, 200, 20, 102);
  Make(hwnd, u"Button", u"Fill frame", BS_AUTORADIOBUTTON, 24, 86, 200, 20, 103);
  SendMessageW(fit, BM_SETCHECK, BST_CHECKED, 0);

  Make(hwnd, u"Static", u"Clip name:", SS_LEFT, 280, 16, 80, 18, 110);
  Make(hwnd, u"Edit", u"Sunset.mp4", ES_AUTOHSCROLL | WS_TABSTOP, 364, 12, 180, 22, 111, WS_EX_CLIENTEDGE);
  Make(hwnd, u"Button", u"Render", BS_PUSHBUTTON | WS_TABSTOP, 444, 44, 100, 28, IDOK);

  HWND list = Make(hwnd, u"ListBox", nullptr, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 280, 84, 130, 96, 120,
                   WS_EX_CLIENTEDGE);
  for (LPCWSTR item : {u"Video 1", u"Video 2", u"Video 3", u"Audio 1", u"Audio 2", u"Music", u"Captions", u"Effects"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The index counts from zero and the list does not sort, so this selects "Video 2".
  SendMessageW(list, LB_SETCURSEL, 1, 0);

  // The height of 160 takes in the dropped-down list; the closed field gets its height from the
  // font.
  HWND combo = Make(hwnd, u"ComboBox", nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 420, 84, 124, 160, 121);
  for (LPCWSTR item : {u"1920 x 1080", u"1280 x 720", u"640 x 360"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);

  g_demo.scroll = Make(hwnd, u"ScrollBar", nullptr, SBS_VERT, 524, 120, 17, 200, 130);
  // Range 0 to 99, page 20, position 30. A page of 20 makes 99 - 20 + 1 = 80 the highest position
  // the thumb can reach.
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 99, 20, 30, 0};
  SetScrollInfo(g_demo.scroll, SB_CTL, &si, TRUE);

  Make(hwnd, u"Static", u"Opacity", SS_LEFT, 24, 150, 80, 18, 140);
  g_demo.trackbar = Make(hwnd, TRACKBAR_CLASSW, nullptr, TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 20, 170, 240, 32, 141);
  // A trackbar starts with the range 0 to 100, so this gives a tick at each ten and puts the thumb
  // set below at 40.
  SendMessageW(g_demo.trackbar, TBM_SETTICFREQ, 10, 0);
  SendMessageW(g_demo.trackbar, TBM_SETPOS, TRUE, 40);

  Make(hwnd, u"Static", u"Duration (s):", SS_LEFT, 280, 200, 90, 18, 150);
  g_demo.spinEdit = Make(hwnd, u"Edit", u"", ES_NUMBER | WS_TABSTOP, 374, 196, 80, 22, 151, WS_EX_CLIENTEDGE);
  // The position 0, 0 does not last: UDS_ALIGNRIGHT moves the up-down to its buddy's right edge
  // once the buddy is set.
  HWND spin = Make(hwnd, UPDOWN_CLASSW, nullptr, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 18, 22, 152);
  // The buddy comes before the position, because UDS_SETBUDDYINT writes the number into the edit
  // when the position is set. The edit, created empty, then reads 25.
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(g_demo.spinEdit), 0);
  SendMessageW(spin, UDM_SETRANGE32, 0, 60);
  SendMessageW(spin, UDM_SETPOS32, 0, 25);

  Make(hwnd, u"Static", u"Rendering 65%", SS_LEFT, 24, 240, 200, 18, 160);
  g_demo.progress = Make(hwnd, PROGRESS_CLASSW, nullptr, PBS_SMOOTH, 20, 262, 480, 20, 161);
  // With the default range of 0 to 100, 65 fills about 312 of the 480 pixels. The check in main
  // samples x = 100, so a value below about 21 would make it fail.
  SendMessageW(g_demo.progress, PBM_SETPOS, 65, 0);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: Build(hwnd); return 0;
    case WM_VSCROLL:
      // The scroll bar control follows its own notifications.
      if (reinterpret_cast<HWND>(lParam) == g_demo.scroll) {
        // SIF_ALL also fetches nTrackPos, the full 32-bit drag position; the message itself
        // carries only 16 bits of it.
        SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(g_demo.scroll, SB_CTL, &si);
        int pos = si.nPos;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: --pos; break;
          case SB_LINEDOWN: ++pos; break;
          case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
          case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        }
        // Nothing above limits the position: a page up from 10 gives -10, and the scroll bar
        // itself holds it to its range. Codes without a case, such as SB_ENDSCROLL, set the old
        // position again.
        SetScrollPos(g_demo.scroll, SB_CTL, pos, TRUE);
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const char* shot = nullptr;
  // The option needs a file name after it; as the last argument it is ignored and the window opens
  // for normal use.
  for (int i = 1; i < argc; ++i)
    if (!strcmp(argv[i], "--screenshot") && i + 1 < argc) shot = argv[++i];

  // The common control classes have to exist before the main window does, since Build creates the
  // trackbar, up-down and progress bar from inside CreateWindowExW.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour can stand in for a brush when 1 is added, which keeps colour index 0 apart
  // from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, kClass, u"Orvane controls", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 80, 80, kWidth,
                              kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);

  if (shot) {
    CUserTestDriver::PumpUntilIdle(2000);
    std::vector<DWORD> px;
    int w = 0, h = 0;
    if (!CUserTestDriver::ReadPixels(hwnd, false, px, w, h)) return 3;
    std::set<DWORD> colours(px.begin(), px.end());
    if (colours.size() < 2) return 3;
    // The progress bar's fill, the trackbar's thumb and the scroll bar's thumb.
    RECT th{};
    // The thumb is asked for its rectangle, so the sample follows the thumb if the position set in
    // Build changes.
    SendMessageW(g_demo.trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    DWORD fill = DemoChildPixel(hwnd, g_demo.progress, 100, 10, px, w, h);
    DWORD thumb = DemoChildPixel(hwnd, g_demo.trackbar, (th.left + th.right) / 2, (th.top + th.bottom) / 2, px, w, h);
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof(sbi);
    GetScrollBarInfo(g_demo.scroll, OBJID_CLIENT, &sbi);
    DWORD sb = DemoChildPixel(hwnd, g_demo.scroll, 8, (sbi.xyThumbTop + sbi.xyThumbBottom) / 2, px, w, h);
    // The comparison is exact, so a change to one of these theme colours has to be made here too.
    // It comes before saving, so a failed check leaves no new picture.
    if (fill != 0x06B025 || thumb != 0x007AD9 || sb != 0xCDCDCD) {
      fprintf(stderr, "controls not painted: progress %06X trackbar %06X scroll bar %06X\n", fill, thumb, sb);
      return 5;
    }
    if (!CUserTestDriver::SavePng(hwnd, shot)) return 4;
    printf("saved %s (%dx%d, %zu colours)\n", shot, w, h, colours.size());
    DestroyWindow(hwnd);
    return 0;
  }

  MSG msg;
  // GetMessageW gives 0 for the WM_QUIT posted on WM_DESTROY and -1 on an error; both end the
  // loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
