// The tooltip ("tooltips_class32"): a top-most popup that shows the text of the tool under the
// mouse after the initial delay, hides it after the auto-pop delay or when the mouse leaves, and
// shows the next tool after the reshow delay. Tools learn of the mouse through TTM_RELAYEVENT or
// by being subclassed (TTF_SUBCLASS). Tracking tips (TTF_TRACK) are placed by the owner.
#include <algorithm>
#include <string>
#include <vector>

#include "CommCtrl.h"
#include "ControlPrivate.h"
#include "WinResource.h"

namespace {

// Shows and hides one popup on behalf of many registered tools. Mouse messages enter through
// Relay, sent by the owner or by SubclassProc; HitTool finds the tool and MouseAt decides whether
// to wait, keep or close. The show timer then leads to Show, which fetches the text, measures,
// places and displays the tip, and Pop is the way back to hidden. The tool indices current,
// pending and popped in CToolTip tie these steps together. Notifications are sent synchronously,
// so an owner may change the tools or destroy the tip in the middle of Show.
const UINT_PTR kShowTimer = 1;
const UINT_PTR kPopTimer = 2;
const UINT_PTR kLeaveTimer = 3;
// In milliseconds. Moves over windows that relay nothing are never reported, so the cursor is
// polled while a tip is shown or waiting.
const UINT kLeavePoll = 100;
// Holds the window procedure that was replaced; its presence also marks a window as already
// subclassed.
const char16_t kProcProp[] = u"OrvaneToolTipProc";
// Holds the tip window that receives the relayed mouse messages.
const char16_t kToolTipOwnerProp[] = u"OrvaneToolTipOwner";

// One registered tool, identified by hwnd and id together. Its text has one source at a time: the
// owner (callback), a string resource (resourceId) or the stored copy (text). With TTF_IDISHWND
// the id is itself a window handle and the whole window is the tool, so rect plays no part in hit
// testing.
struct CTool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::u16string text;
  bool callback = false;
  UINT resourceId = 0;  // text from a string resource
  LPARAM lParam = 0;
};

// State of one tip window. The three indices point into tools and use -1 for none, so removing a
// tool has to renumber them.
struct CToolTip {
  std::vector<CTool> tools;
  bool active = true;
  int initial = -1, autopop = -1, reshow = -1;  // -1: derived from the double-click time
  // Negative means one line without a limit; from 0 up the text wraps at this width.
  int maxWidth = -1;
  COLORREF bk = CLR_DEFAULT, fg = CLR_DEFAULT;
  RECT margin{};
  std::u16string title;
  UINT icon = 0;
  HFONT font = nullptr;
  int current = -1;  // index of the tool whose tip is shown
  int pending = -1;  // index of the tool waiting for its delay
  int popped = -1;   // auto-popped tool: no tip again until the mouse leaves it
  // Set while the owner steers the tip; mouse movement, clicks and leave polling are then ignored.
  bool tracking = false;
  POINT trackPos{};
  // The text as it was when the tip was shown, so painting never has to ask the owner.
  std::u16string shownText;
  // When a shown tip was last hidden; MouseAt uses it to choose the shorter reshow delay.
  ULONGLONG lastPop = 0;
};

CToolTip* TipData(HWND hwnd) { return CtlData<CToolTip>(hwnd); }

// Gives the set delay, or one derived from the double-click time. With 500 ms that is 500 before
// showing, 5000 until auto-pop and 100 for the next tool.
int Delay(const CToolTip& t, int which) {
  int base = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t.initial >= 0 ? t.initial : base;
    case TTDT_AUTOPOP: return t.autopop >= 0 ? t.autopop : base * 10;
    case TTDT_RESHOW: return t.reshow >= 0 ? t.reshow : base / 5;
  }
  return 0;
}

// Accepts the older, shorter structure as well. It has no lParam, so that field needs a separate
// size check wherever it is used.
bool SizeOk(const TTTOOLINFOW* ti) { return ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE; }

int FindTool(const CToolTip& t, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < t.tools.size(); ++i)
    if (t.tools[i].hwnd == hwnd && t.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// A missing or too short structure counts as not found, so after a result >= 0 the caller may read
// ti.
int FindTool(const CToolTip& t, const TTTOOLINFOW* ti) { return SizeOk(ti) ? FindTool(t, ti->hwnd, ti->uId) : -1; }

HWND ToolWindow(const CTool& tool) { return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd; }

// The tool under a client point of a window.
int HitTool(const CToolTip& t, HWND hwnd, POINT client) {
  // The first match wins, so where rectangles overlap the tool added earlier gets the tip.
  for (size_t i = 0; i < t.tools.size(); ++i) {
    const CTool& tool = t.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == hwnd) return static_cast<int>(i);
    } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, client)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void SetText(CTool& tool, LPWSTR text, HINSTANCE hinst) {
  // Compared first because the callback marker is a special pointer value, not a string that could
  // be read.
  tool.callback = text == LPSTR_TEXTCALLBACKW;
  tool.resourceId = 0;
  tool.text.clear();
  if (tool.callback) return;
  // The null test is needed because a null pointer also passes IS_INTRESOURCE.
  if (text && IS_INTRESOURCE(text)) {
    tool.resourceId = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text));
    tool.hinst = hinst;
  } else if (text) {
    tool.text = text;
  }
}

void Fill(TTTOOLINFOW* ti, const CTool& tool) {
  ti->uFlags = tool.flags;
  ti->hwnd = tool.hwnd;
  ti->uId = tool.id;
  ti->rect = tool.rect;
  ti->hinst = tool.hinst;
  // A plain text is handed out as a pointer into the stored tool, so it is good only until that
  // tool's text changes or the tool list is altered.
  ti->lpszText = tool.callback       ? LPSTR_TEXTCALLBACKW
                 : tool.resourceId   ? MAKEINTRESOURCEW(tool.resourceId)
                                     : const_cast<LPWSTR>(tool.text.c_str());
  // Written only when the caller's structure is long enough to have the field.
  if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) ti->lParam = tool.lParam;
}

LRESULT NotifyTool(HWND tip, const CTool& tool, UINT code, NMHDR* nm) {
  nm->hwndFrom = tip;
  nm->idFrom = tool.id;
  nm->code = code;
  // An owner that is gone counts as having answered 0.
  if (!tool.hwnd || !IsWindow(tool.hwnd)) return 0;
  return SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(nm));
}

// The text to show now, asking the owner for callback tools.
std::u16string ToolText(HWND tip, CToolTip& t, int index) {
  // Works on a copy, since the notification below may let the owner change the list.
  CTool tool = t.tools[static_cast<size_t>(index)];
  if (tool.resourceId) {
    // Zeroed first, so a string that cannot be loaded gives an empty text and therefore no tip.
    WCHAR buf[1024] = {};
    LoadStringW(tool.hinst, tool.resourceId, buf, 1024);
    return buf;
  }
  if (!tool.callback) return tool.text;
  NMTTDISPINFOW di{};
  // The owner can answer in three ways: write into szText, point lpszText at its own string, or
  // give a resource id together with hinst.
  di.lpszText = di.szText;
  di.uFlags = tool.flags;
  di.lParam = tool.lParam;
  NotifyTool(tip, tool, TTN_GETDISPINFOW, &di.hdr);
  CToolTip* live = TipData(tip);
  // The tip may have been destroyed or the list shortened during the call, so both are checked
  // before the index is used again.
  if (!live || index >= static_cast<int>(live->tools.size())) return std::u16string();
  std::u16string text;
  if (di.hinst && di.lpszText && IS_INTRESOURCE(di.lpszText)) {
    WCHAR buf[1024] = {};
    LoadStringW(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)), buf, 1024);
    text = buf;
  } else if (di.lpszText == di.szText) {
    size_t n = 0;
    while (n < 80 && di.szText[n]) ++n;  // the owner's buffer is 80 units; never read past it
    text.assign(di.szText, n);
  } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKW) {
    text = di.lpszText;
  }
  // The owner asks for its answer to be kept; the tool becomes a plain text tool and is not asked
  // again.
  if (di.uFlags & TTF_DI_SETITEM) {
    CTool& stored = live->tools[static_cast<size_t>(index)];
    stored.callback = false;
    stored.text = text;
  }
  return text;
}

// Used both for measuring and for drawing; different flags in the two places would cut off or
// misplace the text.
UINT TextFormat(HWND hwnd, const CToolTip& t) {
  UINT f = DT_LEFT | DT_NOCLIP;
  if (CtlStyle(hwnd) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  f |= t.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE;
  return f;
}

HFONT Font(const CToolTip& t) { return t.font ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE TipSize(HWND hwnd, const CToolTip& t, const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ of = SelectObject(dc, Font(t));
  // 10000 stands for no limit. With a maximum width, DT_CALCRECT wraps at it and grows the height
  // instead.
  RECT r{0, 0, t.maxWidth >= 0 ? t.maxWidth : 10000, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat(hwnd, t) | DT_CALCRECT);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (!t.title.empty()) {
    RECT tr{0, 0, 10000, 0};
    DrawTextW(dc, t.title.c_str(), static_cast<int>(t.title.size()), &tr, DT_SINGLELINE | DT_CALCRECT);
    // The title may widen the tip, and adds its own height plus a gap of 4, which PaintTip leaves
    // as well.
    w = std::max<int>(w, tr.right);
    h += tr.bottom + 4;
  }
  SelectObject(dc, of);
  ReleaseDC(hwnd, dc);
  bool balloon = (CtlStyle(hwnd) & TTS_BALLOON) != 0;
  int padX = balloon ? 8 : 4, padY = balloon ? 6 : 2;
  // Text plus padding, one pixel of border on each side, and the margins. A text of 100 by 16
  // without margins makes a plain tip of 110 by 22 or a balloon of 118 by 30.
  return SIZE{w + 2 * padX + 2 + t.margin.left + t.margin.right, h + 2 * padY + 2 + t.margin.top + t.margin.bottom};
}

// Cancels a waiting tip and hides a shown one. It may be called at any time; with nothing shown it
// merely stops the timers and clears pending. The leave timer is left running because CheckLeave
// stops it by itself.
void Pop(HWND hwnd, CToolTip& t) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  t.pending = -1;
  if (t.current < 0) return;
  int was = t.current;
  // Cleared before the window is hidden and the owner told, so that calls coming back in find no
  // tip shown.
  t.current = -1;
  t.tracking = false;
  t.lastPop = UserTicks();
  ShowWindow(hwnd, SW_HIDE);
  // TTN_POP goes out last, when the state is already settled.
  if (was < static_cast<int>(t.tools.size())) {
    NMHDR nm{};
    NotifyTool(hwnd, t.tools[static_cast<size_t>(was)], TTN_POP, &nm);
  }
}

void Show(HWND hwnd, CToolTip& t, int index) {
  // Windows timers repeat, so the show timer has to be stopped by hand once it has fired.
  KillTimer(hwnd, kShowTimer);
  t.pending = -1;
  if (index < 0 || index >= static_cast<int>(t.tools.size())) return;
  std::u16string text = ToolText(hwnd, t, index);
  // The window is checked first: if the owner destroyed it while supplying the text, t must not be
  // touched.
  if (!TipData(hwnd) || index >= static_cast<int>(t.tools.size())) return;
  if (text.empty()) return;  // nothing to say: no tip
  const CTool tool = t.tools[static_cast<size_t>(index)];  // a copy: the owner may change the tools
  t.current = index;
  t.shownText = text;
  SIZE sz = TipSize(hwnd, t, text);
  POINT at;
  if (tool.flags & TTF_TRACK) {
    at = t.trackPos;
    // Keeps the tip just below the tracked point; TTF_ABSOLUTE uses the point exactly.
    if (!(tool.flags & TTF_ABSOLUTE)) at.y += 2;
  } else if (tool.flags & TTF_CENTERTIP) {
    RECT r = tool.rect;
    // A window tool is measured by its window on the screen, while a rectangle tool's client
    // coordinates have to be mapped to the screen.
    if (tool.flags & TTF_IDISHWND) GetWindowRect(ToolWindow(tool), &r);
    else MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // Centred below the tool: for a tool from 100 to 200 and a tip 60 wide, x is 120.
    at = POINT{(r.left + r.right - sz.cx) / 2, r.bottom + 2};
  } else {
    GetCursorPos(&at);
    at.y += 20;  // below the arrow cursor
  }
  if (!(tool.flags & TTF_ABSOLUTE)) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The inner max keeps the bounds in order for a tip wider than the screen, which then starts
    // at 0.
    at.x = std::clamp<LONG>(at.x, 0, std::max<LONG>(0, sw - sz.cx));
    // A tip that would run off the bottom flips above the cursor. Cursor at 1070, screen height
    // 1080, tip 22 high: 1090 does not fit, so it moves to 1044 and ends 4 pixels above the
    // cursor.
    if (at.y + sz.cy > sh) at.y = std::max<LONG>(0, at.y - sz.cy - 24);
  }
  NMHDR nm{};
  // Sized and placed while still hidden, so the owner finds the final rectangle during TTN_SHOW
  // and can move it.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, sz.cx, sz.cy, SWP_NOACTIVATE);
  // TTN_SHOW returning non-zero means the owner placed the tip itself.
  NotifyTool(hwnd, tool, TTN_SHOW, &nm);
  if (!TipData(hwnd)) return;
  // SWP_NOMOVE and SWP_NOSIZE preserve whatever the owner did to the window during TTN_SHOW.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);  // shown painted
  // A tracking tip gets no timers; it stays until the owner ends it.
  if (!(tool.flags & TTF_TRACK)) {
    SetTimer(hwnd, kPopTimer, static_cast<UINT>(std::max(Delay(t, TTDT_AUTOPOP), 10)), nullptr);
    SetTimer(hwnd, kLeaveTimer, kLeavePoll, nullptr);
  }
}

// The mouse is over tool `hit` (-1: none).
void MouseAt(HWND hwnd, CToolTip& t, int hit) {
  if (t.tracking) return;
  // Once the mouse is anywhere else the dismissed tool is forgotten, so coming back to it shows
  // its tip again.
  if (hit != t.popped) t.popped = -1;
  if (hit < 0) {
    Pop(hwnd, t);
    return;
  }
  // Moving about within the same tool neither restarts its delay nor brings back a dismissed tip.
  if (hit == t.current || hit == t.pending || hit == t.popped) return;
  // Worked out before Pop, which clears current and resets lastPop. With a reshow delay of 100,
  // reaching another tool 40 ms after the last tip closed means waiting 100 ms rather than the
  // initial delay.
  bool reshow = t.current >= 0 || UserTicks() - t.lastPop < static_cast<ULONGLONG>(Delay(t, TTDT_RESHOW));
  Pop(hwnd, t);
  if (!t.active) return;
  // Without TTS_ALWAYSTIP a tip starts only while this thread has an active window.
  if (!(CtlStyle(hwnd) & TTS_ALWAYSTIP) && !GetActiveWindow()) return;
  t.pending = hit;
  SetTimer(hwnd, kShowTimer, static_cast<UINT>(std::max(Delay(t, reshow ? TTDT_RESHOW : TTDT_INITIAL), 10)), nullptr);
  // Started already during the wait, so that leaving the tool cancels a tip not yet shown.
  SetTimer(hwnd, kLeaveTimer, kLeavePoll, nullptr);
}

void Relay(HWND hwnd, CToolTip& t, const MSG* m) {
  if (!m) return;
  switch (m->message) {
    case WM_MOUSEMOVE: {
      POINT client{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
      MouseAt(hwnd, t, HitTool(t, m->hwnd, client));
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOUSEWHEEL:
      if (!t.tracking) {
        Pop(hwnd, t);
        // The wheel hides the tip without marking the tool, so the next move may start it again.
        if (m->message != WM_MOUSEWHEEL) {
          POINT client{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
          t.popped = HitTool(t, m->hwnd, client);  // a click dismisses the tip of that tool
        }
      }
      break;
  }
}

// Polls the cursor so that leaving a tool's window ends its tip.
void CheckLeave(HWND hwnd, CToolTip& t) {
  // Stops its own timer once there is nothing to watch.
  if (t.tracking || (t.current < 0 && t.pending < 0)) {
    KillTimer(hwnd, kLeaveTimer);
    return;
  }
  POINT pt;
  GetCursorPos(&pt);
  HWND under = WindowFromPoint(pt);
  int hit = -1;
  // The tool to stay on, whether its tip is shown or still waiting.
  int keep = t.current >= 0 ? t.current : t.pending;
  if (under == hwnd) {
    // Over the tip itself: a transparent tool keeps it.
    if (keep >= 0 && (t.tools[static_cast<size_t>(keep)].flags & TTF_TRANSPARENT)) return;
  } else if (under) {
    POINT client = pt;
    ScreenToClient(under, &client);
    hit = HitTool(t, under, client);
  }
  // hit is still -1 over the tip itself or a window without a tool, and MouseAt then closes the
  // tip. On the same tool nothing happens.
  if (hit != keep) MouseAt(hwnd, t, hit);
}

// Declared early because Subclass installs it and Unsubclass compares against it.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void Subclass(HWND tip, HWND w) {
  // A window is hooked once, by the first tip that asks. Hooking it again would store SubclassProc
  // as its own predecessor, and forwarding would never end.
  if (!w || !IsWindow(w) || GetPropW(w, kProcProp)) return;
  LONG_PTR prev = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  SetPropW(w, kProcProp, reinterpret_cast<HANDLE>(prev));
  SetPropW(w, kToolTipOwnerProp, reinterpret_cast<HANDLE>(tip));
}

void Unsubclass(HWND tip, HWND w) {
  // Only the tip that hooked the window may unhook it.
  if (!w || !IsWindow(w) || reinterpret_cast<HWND>(GetPropW(w, kToolTipOwnerProp)) != tip) return;
  auto old = reinterpret_cast<WNDPROC>(GetPropW(w, kProcProp));
  // Writing the old procedure back here would cut off the later one. kProcProp stays in place
  // because SubclassProc still needs it for forwarding.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)) != SubclassProc) {
    RemovePropW(w, kToolTipOwnerProp);  // someone subclassed after us: stay in the chain, relay nothing
    return;
  }
  SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropW(w, kProcProp);
  RemovePropW(w, kToolTipOwnerProp);
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Fetched first: the relay or the cleanup below may remove the property, and the message must
  // still reach the old procedure.
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kProcProp));
  HWND tip = reinterpret_cast<HWND>(GetPropW(hwnd, kToolTipOwnerProp));
  if (tip && IsWindow(tip) &&
      ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN)) {
    DWORD pos = GetMessagePos();
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(GetMessageTime());
    m.pt = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    // Sent, not posted, so m can live on the stack and a click hides the tip before the window
    // handles it.
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // This is the window's last message, so the properties are removed and the procedure is put back
  // before forwarding.
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kToolTipOwnerProp);
    RemovePropW(hwnd, kProcProp);
    if (old) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

void PaintTip(HWND hwnd, CToolTip& t, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  COLORREF bk = t.bk != CLR_DEFAULT ? t.bk : GetSysColor(COLOR_INFOBK);
  COLORREF fg = t.fg != CLR_DEFAULT ? t.fg : GetSysColor(COLOR_INFOTEXT);
  HBRUSH b = CreateSolidBrush(bk);
  bool balloon = (CtlStyle(hwnd) & TTS_BALLOON) != 0;
  if (balloon) {
    // The balloon is a rounded box; the corners outside it keep the dialog colour.
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(118, 118, 118));
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, b);
    RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, 12, 12);
    // The brush and pen must be deselected before they can be deleted.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
  } else {
    HBRUSH border = CreateSolidBrush(RGB(118, 118, 118));
    // Filling everything and then an area one pixel smaller leaves the border.
    FillRect(dc, &rc, border);
    DeleteObject(border);
    RECT in = rc;
    InflateRect(&in, -1, -1);
    FillRect(dc, &in, b);
  }
  DeleteObject(b);
  // These paddings must match those in TipSize, which made room for them.
  int padX = balloon ? 8 : 4, padY = balloon ? 6 : 2;
  // Undoes the sum in TipSize: in a plain tip of 110 by 22 without margins, the text gets 5 to 105
  // across and 3 to 19 down.
  RECT tr{rc.left + 1 + padX + t.margin.left, rc.top + 1 + padY + t.margin.top, rc.right - 1 - padX - t.margin.right,
          rc.bottom - 1 - padY - t.margin.bottom};
  HGDIOBJ of = SelectObject(dc, Font(t));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fg);
  if (!t.title.empty()) {
    RECT hr = tr;
    // Measured first so that hr.bottom is the title's real end, from which the text below is
    // placed.
    DrawTextW(dc, t.title.c_str(), static_cast<int>(t.title.size()), &hr, DT_SINGLELINE | DT_CALCRECT);
    DrawTextW(dc, t.title.c_str(), static_cast<int>(t.title.size()), &hr, DT_SINGLELINE);
    tr.top = hr.bottom + 4;
  }
  DrawTextW(dc, t.shownText.c_str(), static_cast<int>(t.shownText.size()), &tr, TextFormat(hwnd, t));
  SelectObject(dc, of);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CToolTip* t = TipData(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Just a cast: lParam is a tool structure for some messages only, and those check its size
  // before reading it.
  auto* ti = reinterpret_cast<TTTOOLINFOW*>(lParam);
  switch (msg) {
    case WM_NCCREATE: {
      CtlCreateData<CToolTip>(hwnd);
      // Always a top-most tool popup, whatever the creator asked.
      DWORD style = (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & ~(WS_CHILD | WS_VISIBLE | WS_BORDER)) | WS_POPUP;
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style));
      SetWindowLongW(hwnd, GWL_EXSTYLE,
                     static_cast<LONG>(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_DESTROY:
      // Unhooks the tool windows while the list still exists; WM_NCDESTROY frees it.
      for (const CTool& tool : t->tools)
        if (tool.flags & TTF_SUBCLASS) Unsubclass(hwnd, ToolWindow(tool));
      return 0;
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, t);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd, t](HDC dc) { PaintTip(hwnd, *t, dc); });
    // A click on the tip must not take the activation away from the window being used.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      // The mouse on the tip itself ends it, unless the tool lets it through.
      if (t->current >= 0 && !(t->tools[static_cast<size_t>(t->current)].flags & TTF_TRANSPARENT) && !t->tracking)
        Pop(hwnd, *t);
      return 0;
    case WM_TIMER:
      switch (wParam) {
        case kShowTimer: Show(hwnd, *t, t->pending); return 0;
        case kPopTimer:
          // Noted before Pop clears current, so the tip does not return while the mouse rests on
          // the tool.
          t->popped = t->current;
          Pop(hwnd, *t);
          return 0;
        case kLeaveTimer: CheckLeave(hwnd, *t); return 0;
      }
      break;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);

    case TTM_ADDTOOLW: {
      if (!SizeOk(ti)) return FALSE;
      CTool tool;
      tool.flags = ti->uFlags;
      tool.hwnd = ti->hwnd;
      tool.id = ti->uId;
      tool.rect = ti->rect;
      tool.hinst = ti->hinst;
      tool.lParam = ti->cbSize >= TTTOOLINFOW_V2_SIZE ? ti->lParam : 0;
      // Strings are copied, so the caller's buffer may go away after this message.
      SetText(tool, ti->lpszText, ti->hinst);
      t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) Subclass(hwnd, ToolWindow(tool));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      int i = FindTool(*t, ti);
      if (i < 0) return 0;
      // Closed before the erase, while the index still leads to the tool that should hear TTN_POP.
      if (i == t->current || i == t->pending) Pop(hwnd, *t);
      CTool gone = t->tools[static_cast<size_t>(i)];
      t->tools.erase(t->tools.begin() + i);
      // Later tools move down by one. After removing index 2, an index of 5 becomes 4 and an index
      // of 2 becomes -1.
      for (int* idx : {&t->current, &t->pending, &t->popped})
        if (*idx > i) --*idx;
        else if (*idx == i) *idx = -1;
      HWND w = ToolWindow(gone);
      // Several tools can share a window, so the hook stays until the last subclassing tool there
      // is gone.
      bool stillUsed = std::any_of(t->tools.begin(), t->tools.end(),
                                   [&](const CTool& o) { return (o.flags & TTF_SUBCLASS) && ToolWindow(o) == w; });
      if ((gone.flags & TTF_SUBCLASS) && !stillUsed) Unsubclass(hwnd, w);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      int i = FindTool(*t, ti);
      if (i < 0) return 0;
      CTool& tool = t->tools[static_cast<size_t>(i)];
      SetText(tool, ti->lpszText, ti->hinst);
      if (i == t->current) {
        int keep = i;
        Show(hwnd, *t, keep);  // new size and text at the same place rules
      }
      return 0;
    }
    case TTM_GETTEXTW: {
      int i = FindTool(*t, ti);
      if (i < 0 || !ti->lpszText) return 0;
      // wParam is the buffer's size in units; an old caller that gives none has the documented 80.
      size_t cap = wParam ? static_cast<size_t>(wParam) : 80;
      const CTool& tool = t->tools[static_cast<size_t>(i)];
      // A callback tool reports an empty text here; the owner is not asked.
      std::u16string text = tool.callback ? std::u16string() : tool.text;
      if (tool.resourceId) {
        WCHAR buf[1024] = {};
        LoadStringW(tool.hinst, tool.resourceId, buf, 1024);
        text = buf;
      }
      // Leaves room for the terminator: a capacity of 80 takes at most 79 units. cap is at least 1
      // here, so the subtraction cannot wrap.
      size_t n = std::min(text.size(), cap - 1);
      std::copy(text.begin(), text.begin() + static_cast<long>(n), ti->lpszText);
      ti->lpszText[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLINFOW: {
      int i = FindTool(*t, ti);
      if (i < 0) return FALSE;
      Fill(ti, t->tools[static_cast<size_t>(i)]);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      int i = FindTool(*t, ti);
      if (i < 0) return 0;
      CTool& tool = t->tools[static_cast<size_t>(i)];
      bool wasSub = tool.flags & TTF_SUBCLASS;
      // hwnd and id are the search key and therefore stay as they are.
      tool.flags = ti->uFlags;
      tool.rect = ti->rect;
      tool.hinst = ti->hinst;
      if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) tool.lParam = ti->lParam;
      SetText(tool, ti->lpszText, ti->hinst);
      // Hooks the window only when the flag is newly set.
      if (!wasSub && (tool.flags & TTF_SUBCLASS)) Subclass(hwnd, ToolWindow(tool));
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      int i = FindTool(*t, ti);
      if (i >= 0) t->tools[static_cast<size_t>(i)].rect = ti->rect;
      return 0;
    }
    case TTM_HITTESTW: {
      auto* ht = reinterpret_cast<TTHITTESTINFOW*>(lParam);
      if (!ht) return FALSE;
      int i = HitTool(*t, ht->hwnd, ht->pt);
      if (i < 0) return FALSE;
      // The hit alone can be asked for by leaving cbSize at 0; the details are filled in only for
      // a valid size.
      if (ht->ti.cbSize >= TTTOOLINFOW_V1_SIZE) Fill(&ht->ti, t->tools[static_cast<size_t>(i)]);
      return TRUE;
    }
    case TTM_ENUMTOOLSW:
      // wParam is a plain index, so a caller lists the tools by counting up until FALSE.
      if (wParam >= t->tools.size() || !SizeOk(ti)) return FALSE;
      Fill(ti, t->tools[wParam]);
      return TRUE;
    case TTM_GETCURRENTTOOLW:
      if (t->current < 0) return FALSE;
      // Without a valid structure the message still answers whether a tip is shown.
      if (SizeOk(ti)) Fill(ti, t->tools[static_cast<size_t>(t->current)]);
      return TRUE;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_RELAYEVENT: Relay(hwnd, *t, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) Pop(hwnd, *t);
      return 0;
    case TTM_POP: Pop(hwnd, *t); return 0;
    case TTM_POPUP: {
      POINT pt;
      GetCursorPos(&pt);
      HWND under = WindowFromPoint(pt);
      int hit = -1;
      if (under) {
        ScreenToClient(under, &pt);
        hit = HitTool(*t, under, pt);
      }
      // With no tool under the cursor, the waiting or shown one is used; it is picked before Pop
      // clears both.
      if (hit < 0) hit = t->pending >= 0 ? t->pending : t->current;
      if (hit >= 0 && t->active) {
        Pop(hwnd, *t);
        Show(hwnd, *t, hit);
      }
      return 0;
    }
    case TTM_UPDATE:
      if (t->current >= 0) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as a signed 16-bit value, so -1 packed into the low word stays negative and brings
      // back the derived delay.
      int v = static_cast<SHORT>(LOWORD(lParam));
      if (v < 0) v = -1;
      switch (wParam) {
        case TTDT_AUTOMATIC:
          // Sets all three in the proportions Delay uses: 400 gives 400, 4000 and 80.
          t->initial = v;
          t->autopop = v < 0 ? -1 : v * 10;
          t->reshow = v < 0 ? -1 : v / 5;
          break;
        case TTDT_INITIAL: t->initial = v; break;
        case TTDT_AUTOPOP: t->autopop = v; break;
        case TTDT_RESHOW: t->reshow = v; break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return Delay(*t, static_cast<int>(wParam));
    case TTM_SETMAXTIPWIDTH: {
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_SETTIPBKCOLOR:
      t->bk = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      t->fg = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    // Resolves the default, so the caller gets the colour really painted.
    case TTM_GETTIPBKCOLOR: return t->bk != CLR_DEFAULT ? t->bk : GetSysColor(COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR: return t->fg != CLR_DEFAULT ? t->fg : GetSysColor(COLOR_INFOTEXT);
    case TTM_SETMARGIN:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) t->margin = *r;
      return 0;
    case TTM_GETMARGIN:
      if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = t->margin;
      return 0;
    case TTM_SETTITLEW: {
      auto* title = reinterpret_cast<LPCWSTR>(lParam);
      t->icon = static_cast<UINT>(wParam);
      // A null title becomes empty, which TipSize and PaintTip take as no title line.
      t->title = title ? title : u"";
      return TRUE;
    }
    case TTM_TRACKACTIVATE: {
      int i = FindTool(*t, ti);
      if (!wParam) {
        // Switching off ends only a tracking tip; one shown by the mouse is left alone.
        if (t->tracking) Pop(hwnd, *t);
        return 0;
      }
      if (i < 0 || !(t->tools[static_cast<size_t>(i)].flags & TTF_TRACK)) return 0;
      Pop(hwnd, *t);
      // Set after Pop, which would clear it when closing a shown tip.
      t->tracking = true;
      Show(hwnd, *t, i);
      // Show gives up on an empty text; the flag must not stay set then, or the mouse would go on
      // being ignored.
      if (t->current < 0) t->tracking = false;
      return 0;
    }
    case TTM_TRACKPOSITION:
      // Stored even while hidden, so an owner can set the position before activating the tip.
      t->trackPos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (t->tracking && t->current >= 0) {
        const CTool& tool = t->tools[static_cast<size_t>(t->current)];
        POINT at = t->trackPos;
        // The same offset as in Show, so the tip does not jump at the first move.
        if (!(tool.flags & TTF_ABSOLUTE)) at.y += 2;
        SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return 0;
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void UserRegisterToolTipClass() { UserRegisterControlClass(TOOLTIPS_CLASSW, ToolTipProc, CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW); }
