// The dialog manager: the dialog class, DefDlgProcW, dialogs from templates, the modal loop,
// IsDialogMessageW navigation and the dialog-item helpers.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ControlPrivate.h"
#include "DialogPrivate.h"
#include "WinGdi.h"

// Messages and styles of the standard buttons and edits, which have headers of their own.
#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif
#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif
#ifndef BM_CLICK
#define BM_CLICK 0x00F5
#endif
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000L
#endif
#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x00000001L
#endif
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x00000080L
#endif

namespace {

// State kept beside a dialog window. It is shared so that the modal loop and the creation code can
// still read ended and result after the window is destroyed and its map entry is gone.
struct CDialogInfo {
  HFONT font = nullptr;
  // True only for a font made from the template. A font that arrives by WM_SETFONT belongs to its
  // sender and must not be deleted here.
  bool ownFont = false;
  SIZE base{0, 0};        // dialog base units
  UINT defId = 0;         // DM_SETDEFID / the template's default push button
  HWND focus = nullptr;   // control to get the focus back on activation
  bool modal = false;
  // Set by EndDialog, which only hides the window; the modal loop sees the flag and destroys it.
  bool ended = false;
  // Stays 0 if a modal dialog is destroyed without EndDialog, and the modal loop then returns 0.
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;  // disabled by DialogBox, enabled again by EndDialog
};

// Guards the map, not the fields of the entries found in it.
std::mutex g_dialogsLock;
std::map<HWND, std::shared_ptr<CDialogInfo>> g_dialogs;

// Queries pass create as false and must accept null. With create true a live window gets an entry
// on demand, starting with the units of the system font; null then means that the window is gone.
std::shared_ptr<CDialogInfo> DialogInfo(HWND hDlg, bool create) {
  std::lock_guard<std::mutex> guard(g_dialogsLock);
  auto it = g_dialogs.find(hDlg);
  if (it != g_dialogs.end()) return it->second;
  if (!create || !IsWindow(hDlg)) return nullptr;
  auto info = std::make_shared<CDialogInfo>();
  info->base = UserDialogBaseUnits(nullptr);
  g_dialogs[hDlg] = info;
  return info;
}

void ForgetDialog(HWND hDlg) {
  std::shared_ptr<CDialogInfo> info;
  {
    std::lock_guard<std::mutex> guard(g_dialogsLock);
    auto it = g_dialogs.find(hDlg);
    if (it == g_dialogs.end()) return;
    info = it->second;
    g_dialogs.erase(it);
  }
  // Deleted after the lock is released and the entry is out of the map, so a later lookup cannot
  // hand out this font.
  if (info->ownFont && info->font) DeleteObject(info->font);
}

DWORD DlgStyle(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }
DWORD DlgExStyle(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)); }
// A null window answers 0, so callers can test flags without checking the handle first.
// IsDialogMessageW passes the key and the message, which lets a control answer for that one key.
UINT DlgCode(HWND h, WPARAM wParam = 0, LPARAM lParam = 0) {
  return h ? static_cast<UINT>(SendMessageW(h, WM_GETDLGCODE, wParam, lParam)) : 0;
}
// True for a push button with or without the default look, but not for radio buttons or check
// boxes.
bool IsPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }
// Looks at the window's own style bits only; a hidden or disabled parent is not noticed here.
bool Usable(HWND h) { return (DlgStyle(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }
bool IsContainer(HWND h) { return (DlgExStyle(h) & WS_EX_CONTROLPARENT) != 0; }

// The controls of a dialog in tab order: children in z-order, the children of a visible and
// enabled WS_EX_CONTROLPARENT child in its place (the container itself is not a stop).
void CollectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (IsContainer(h)) {
      // A hidden or disabled container takes its whole subtree out of the list. Plain controls are
      // listed whatever their state, so callers filter them with Usable.
      if (Usable(h)) CollectControls(h, out);
      continue;
    }
    out.push_back(h);
  }
}

// The list entry that is hCtl or contains it (a combo box's edit), or -1.
int IndexOf(const std::vector<HWND>& list, HWND hCtl) {
  for (HWND h = hCtl; h; h = GetParent(h)) {
    auto it = std::find(list.begin(), list.end(), h);
    if (it != list.end()) return static_cast<int>(it - list.begin());
    // For a window that is not a child GetParent may return its owner, so the climb stops here and
    // does not leave the dialog.
    if (!(DlgStyle(h) & WS_CHILD)) break;
  }
  return -1;
}

HWND FirstTabStop(HWND hDlg) { return GetNextDlgTabItem(hDlg, nullptr, FALSE); }

// Moves the default-button look to the push button getting the focus, or back to the dialog's
// default button when the focus goes to anything else.
void CheckDefaultButton(HWND hDlg, HWND hNew) {
  auto info = DialogInfo(hDlg, false);
  UINT defId = info ? info->defId : 0;
  std::vector<HWND> controls;
  CollectControls(hDlg, controls);
  HWND current = nullptr;
  // The present default is found by asking the buttons, not from defId, because focus may have
  // moved the look to another button.
  for (HWND h : controls)
    if (DlgCode(h) & DLGC_DEFPUSHBUTTON) {
      current = h;
      break;
    }
  HWND wanted = nullptr;
  if (hNew && IsPushButton(DlgCode(hNew)))
    wanted = hNew;
  else if (defId)
    wanted = GetDlgItem(hDlg, static_cast<int>(defId));
  // defId may name a control that is not a push button; the dialog then shows no default.
  if (wanted && !IsPushButton(DlgCode(wanted))) wanted = nullptr;
  // Nothing is sent when the right button already has the look, which avoids a needless repaint.
  if (current == wanted) return;
  if (current) SendMessageW(current, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  if (wanted) SendMessageW(wanted, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Focus to a control as the dialog manager gives it: the default look follows, and an edit
// reached by keyboard has its text selected.
void DialogSetFocus(HWND hDlg, HWND hCtl, bool selectText) {
  if (!hCtl) return;
  UINT code = DlgCode(hCtl);
  // The range 0 to -1 selects the whole text.
  if (selectText && (code & DLGC_HASSETSEL)) SendMessageW(hCtl, EM_SETSEL, 0, -1);
  CheckDefaultButton(hDlg, hCtl);
  SetFocus(hCtl);
  // Looked up after SetFocus, whose handlers may have destroyed the dialog; the lookup is then
  // null and nothing is recorded.
  if (auto info = DialogInfo(hDlg, false)) info->focus = hCtl;
}

// Tab into a radio group (from outside it) lands on its checked button.
HWND CheckedRadioOfGroup(HWND hDlg, HWND hCtl, HWND hFrom) {
  // A control that is not a radio button, or is already checked, is taken as it is. Otherwise the
  // first walk round the group looks for hFrom and the second for the checked button. In a group
  // A, B (checked), C, Tab from outside reaches A and is moved on to B.
  if (!(DlgCode(hCtl) & DLGC_RADIOBUTTON) || SendMessageW(hCtl, BM_GETCHECK, 0, 0)) return hCtl;
  HWND h = hCtl;
  do {
    if (h == hFrom) return hCtl;  // moving inside the group
    h = GetNextDlgGroupItem(hDlg, h, FALSE);
  } while (h && h != hCtl);
  do {
    if (Usable(h) && (DlgCode(h) & DLGC_RADIOBUTTON) && SendMessageW(h, BM_GETCHECK, 0, 0)) return h;
    h = GetNextDlgGroupItem(hDlg, h, FALSE);
  } while (h && h != hCtl);
  return hCtl;
}

void SaveFocus(HWND hDlg) {
  HWND focus = GetFocus();
  // Focus outside the dialog leaves the earlier record as it was.
  if (focus && IsChild(hDlg, focus))
    if (auto info = DialogInfo(hDlg, true)) info->focus = focus;
}

void RestoreFocus(HWND hDlg) {
  auto info = DialogInfo(hDlg, true);
  HWND target = info ? info->focus : nullptr;
  // The remembered control may since have been destroyed, moved elsewhere, hidden or disabled; the
  // first tab stop then takes its place.
  if (!target || !IsWindow(target) || !IsChild(hDlg, target) || !Usable(target)) target = FirstTabStop(hDlg);
  if (target)
    DialogSetFocus(hDlg, target, false);
  else if (GetFocus() != hDlg)
    SetFocus(hDlg);  // no control to take it: keys still reach the dialog
}

// For these messages the dialog procedure's return value is itself the answer, such as a brush or
// a comparison. For others it only says whether the message was handled, and the answer is in
// DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
  switch (msg) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
      return true;
  }
  return false;
}

// Runs when there is no dialog procedure or when it returned zero for the message.
LRESULT DefaultDialogMessage(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Sent to the dialog itself so that its procedure can supply the background brush; the
      // WM_CTLCOLORDLG case below is the fallback.
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
      if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT rc;
      GetClientRect(hDlg, &rc);
      FillRect(dc, &rc, brush);
      return 1;
    }
    case WM_CTLCOLORDLG: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      // A disabled Cancel button blocks closing. A dialog with no Cancel button still gets the
      // IDCANCEL command, with a null control handle.
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Posted, not sent, so WM_CLOSE has returned before the procedure acts on the command.
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        SaveFocus(hDlg);
      else if (!HIWORD(wParam))
        RestoreFocus(hDlg);
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(hDlg);
      return 0;
    case WM_SHOWWINDOW:
      if (!wParam) SaveFocus(hDlg);
      return DefWindowProcW(hDlg, msg, wParam, lParam);
    case WM_NEXTDLGCTL: {
      HWND target;
      // The message has two forms: with a nonzero low word of lParam, wParam is the control to
      // focus; otherwise wParam is the direction, nonzero meaning backwards.
      if (LOWORD(lParam)) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        HWND focus = GetFocus();
        // Focus in another window counts as no focus, so the search starts at an end of the tab
        // order.
        if (focus && focus != hDlg && !IsChild(hDlg, focus)) focus = nullptr;
        target = GetNextDlgTabItem(hDlg, focus == hDlg ? nullptr : focus, wParam != 0);
        if (target) target = CheckedRadioOfGroup(hDlg, target, focus);
      }
      // A handle from the sender that is not inside this dialog is ignored.
      if (target && target != hDlg && IsChild(hDlg, target)) DialogSetFocus(hDlg, target, true);
      return 0;
    }
    case DM_GETDEFID: {
      auto info = DialogInfo(hDlg, false);
      // The id is in the low word and DC_HASDEFID in the high word, so 0 can stand for "no
      // default".
      return info && info->defId ? MAKELRESULT(info->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      auto info = DialogInfo(hDlg, true);
      if (!info) return FALSE;
      UINT old = info->defId;
      info->defId = static_cast<UINT>(wParam);
      HWND oldBtn = old ? GetDlgItem(hDlg, static_cast<int>(old)) : nullptr;
      HWND newBtn = wParam ? GetDlgItem(hDlg, static_cast<int>(wParam)) : nullptr;
      // The look is taken only from a button that has it now, and given below only to a plain push
      // button, so other controls get no style message.
      if (oldBtn && oldBtn != newBtn && (DlgCode(oldBtn) & DLGC_DEFPUSHBUTTON))
        SendMessageW(oldBtn, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      if (newBtn && (DlgCode(newBtn) & DLGC_UNDEFPUSHBUTTON)) SendMessageW(newBtn, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case DM_REPOSITION: {
      if (DlgStyle(hDlg) & WS_CHILD) return 0;
      RECT rc;
      GetWindowRect(hDlg, &rc);
      MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
      GetMonitorInfoW(MonitorFromWindow(hDlg, MONITOR_DEFAULTTONEAREST), &mi);
      // The right limit is applied first and the left one last, so a dialog wider than the work
      // area keeps its left edge visible. With a work area from 0 to 1920 and a width of 400, a
      // left edge of 1800 becomes 1520.
      int x = std::max<int>(mi.rcWork.left, std::min<int>(rc.left, mi.rcWork.right - (rc.right - rc.left)));
      int y = std::max<int>(mi.rcWork.top, std::min<int>(rc.top, mi.rcWork.bottom - (rc.bottom - rc.top)));
      SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFONT: {
      auto info = DialogInfo(hDlg, true);
      // The handle already in use changes nothing, ownership included. A new one replaces and
      // frees a template font and has the base units measured again.
      if (info && info->font != reinterpret_cast<HFONT>(wParam)) {
        if (info->ownFont && info->font) DeleteObject(info->font);
        info->font = reinterpret_cast<HFONT>(wParam);
        info->ownFont = false;
        info->base = UserDialogBaseUnits(info->font);
      }
      return 0;
    }
    case WM_GETFONT: {
      auto info = DialogInfo(hDlg, false);
      return reinterpret_cast<LRESULT>(info ? info->font : nullptr);
    }
    case WM_INITDIALOG:
      return 0;
    case WM_NCDESTROY: {
      // The window gets its last message here, so default handling comes first and the dialog's
      // state and own font go after it.
      LRESULT r = DefWindowProcW(hDlg, msg, wParam, lParam);
      ForgetDialog(hDlg);
      return r;
    }
  }
  return DefWindowProcW(hDlg, msg, wParam, lParam);
}

// Indexed by the class ordinal minus 0x80, so the order is fixed: 0x80 is Button, 0x82 Static,
// 0x85 ComboBox.
const char16_t* const kOrdinalClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

HFONT CreateTemplateFont(const DialogTemplateInfo& t) {
  LOGFONTW lf{};
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  if (t.pointSize == 0x7FFF) {  // the system's message font
    // A negative height asks for the character height without internal leading. Nine points at 96
    // dpi give 9 * 96 / 72 = 12, so -12.
    lf.lfHeight = -MulDiv(9, dpi, 72);
    std::u16string face = u"Segoe UI";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
  } else {
    lf.lfHeight = -MulDiv(t.pointSize, dpi, 72);
    // Weight, italic and character set are used from an extended template only; a plain one gets
    // defaults.
    lf.lfWeight = t.bExtended ? t.weight : FW_NORMAL;
    lf.lfItalic = t.bExtended ? t.italic : 0;
    lf.lfCharSet = t.bExtended ? t.charset : DEFAULT_CHARSET;
    // Longer names are cut to leave one element for the terminator, which the zeroed structure
    // supplies.
    size_t n = std::min<size_t>(t.typeface.size(), LF_FACESIZE - 1);
    std::copy(t.typeface.begin(), t.typeface.begin() + n, lf.lfFaceName);
  }
  return CreateFontIndirectW(&lf);
}

// Where a top-level dialog goes: DS_CENTER, DS_CENTERMOUSE, else relative to the owner's client
// area (DS_ABSALIGN: the screen), kept inside the monitor's work area.
void PlaceTopLevel(const DialogTemplateInfo& t, HWND owner, RECT& rc) {
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  POINT origin{0, 0};
  if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &origin);
  HMONITOR mon;
  if (t.style & DS_CENTERMOUSE) {
    POINT pt;
    GetCursorPos(&pt);
    mon = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
    // Subtracting rc.left and rc.top cancels the template position, so the middle of the dialog
    // lands on the pointer.
    OffsetRect(&rc, pt.x - w / 2 - rc.left, pt.y - h / 2 - rc.top);
  } else {
    OffsetRect(&rc, origin.x, origin.y);
    mon = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST) : MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
  }
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(mon, &mi);
  const RECT& work = mi.rcWork;
  // Tested after the placement above, so with both styles set the dialog is centred, but on the
  // monitor under the pointer.
  if (t.style & DS_CENTER) {
    rc.left = work.left + (work.right - work.left - w) / 2;
    rc.top = work.top + (work.bottom - work.top - h) / 2;
  }
  // As in DM_REPOSITION, the left and top limits win when the dialog is larger than the work area.
  rc.left = std::max<LONG>(work.left, std::min<LONG>(rc.left, work.right - w));
  rc.top = std::max<LONG>(work.top, std::min<LONG>(rc.top, work.bottom - h));
  rc.right = rc.left + w;
  rc.bottom = rc.top + h;
}

UString FieldName(const ResourceField& f) {
  // 0xFFFF followed by a number is the form in which a template gives a resource ordinal in place
  // of a title.
  if (f.bOrdinal) return UString{static_cast<char16_t>(0xFFFF), static_cast<char16_t>(f.wOrdinal)};
  return f.text;
}

bool ReadTemplate(HINSTANCE hInstance, LPCWSTR name, DialogTemplateInfo* info) {
  HRSRC res = FindResourceW(hInstance, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL data = LoadResource(hInstance, res);
  const void* p = LockResource(data);
  if (!p) return false;
  if (!KernelReadDialogTemplate(p, SizeofResource(hInstance, res), info)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

// A child window cannot own a dialog, so its nearest ancestor that is not a child is used. Null
// stays null.
HWND ModalOwner(HWND hWndParent) {
  HWND owner = hWndParent;
  while (owner && (DlgStyle(owner) & WS_CHILD)) owner = GetParent(owner);
  return owner;
}

// A mnemonic key: statics pass to the next control, push buttons are clicked, other buttons get
// the focus and are clicked, anything else gets the focus.
bool HandleMnemonic(HWND hDlg, char16_t key) {
  // Letters a to z are compared in upper case; other characters go unchanged.
  if (key >= u'a' && key <= u'z') key = static_cast<char16_t>(key - u'a' + u'A');
  std::vector<HWND> controls;
  CollectControls(hDlg, controls);
  if (controls.empty()) return false;
  int start = IndexOf(controls, GetFocus());
  int n = static_cast<int>(controls.size());
  for (int k = 1; k <= n; ++k) {
    // The search begins after the focused control and ends with it. With focus at index 2 of 5 the
    // order is 3, 4, 0, 1, 2; with no focus start is -1 and the first index is 0.
    HWND h = controls[(start + k + n) % n];
    if (!Usable(h)) continue;
    UINT code = DlgCode(h);
    // In such a static an ampersand is plain text, so it has no mnemonic.
    if ((code & DLGC_STATIC) && (DlgStyle(h) & SS_NOPREFIX)) continue;
    if (CtlMnemonic(CtlWindowText(h)) != key) continue;
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(hDlg, h, FALSE);
      if (next) DialogSetFocus(hDlg, next, true);
      // The key counts as used even when no control follows the label.
      return true;
    }
    if (IsPushButton(code)) {
      // Clicked without a focus change made here, unlike the other buttons below.
      SendMessageW(h, BM_CLICK, 0, 0);
    } else if (code & DLGC_BUTTON) {
      DialogSetFocus(hDlg, h, false);
      SendMessageW(h, BM_CLICK, 0, 0);
    } else {
      DialogSetFocus(hDlg, h, true);
    }
    return true;
  }
  return false;
}

void SendCommand(HWND hDlg, int id) {
  HWND ctl = GetDlgItem(hDlg, id);
  // A disabled button refuses its command with a beep. A missing one does not: the command goes
  // out with a null control handle, so Enter and Escape work in dialogs without those buttons.
  if (ctl && !IsWindowEnabled(ctl)) {
    MessageBeep(0);
    return;
  }
  SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

}  // namespace

// ---- the class ----

void UserRegisterDialogClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = DefDlgProcW;
  // These extra bytes hold the DWLP_ slots that DefDlgProcW reads and writes, such as the dialog
  // procedure and the message result.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_DIALOGW;
  if (!RegisterClassExW(&wc)) return;
  // "#32770" is also the atom 0x8002 (WC_DIALOG).
  auto lock = UserLock();
  for (auto& c : UserState().classes)
    if (c->name == WC_DIALOGW) c->atom = 0x8002;
}

SIZE UserDialogBaseUnits(HFONT hFont) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, hFont ? static_cast<HGDIOBJ>(hFont) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE sz{0, 0};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The 52 letters divided by 26 give twice the average width, and adding 1 before halving rounds
  // it. A total of 338 gives 13, then (13 + 1) / 2 = 7.
  SIZE base{(sz.cx / 26 + 1) / 2, tm.tmHeight};
  // At least 1 in each direction, so a failed measurement does not shrink the whole dialog to
  // nothing.
  if (base.cx <= 0) base.cx = 1;
  if (base.cy <= 0) base.cy = 1;
  return base;
}

LONG WINAPI GetDialogBaseUnits() {
  // Measured on the first call and kept for the life of the process.
  static const SIZE base = UserDialogBaseUnits(nullptr);
  return MAKELONG(base.cx, base.cy);
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT rc) {
  // Does not create an entry, so a window that has no dialog state fails here.
  auto info = DialogInfo(hDlg, false);
  if (!info || !rc) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
  // height. With a base of 7 by 16, 50 units across become 88 pixels (87.5 rounded) and 14 down
  // become 28.
  rc->left = MulDiv(rc->left, info->base.cx, 4);
  rc->right = MulDiv(rc->right, info->base.cx, 4);
  rc->top = MulDiv(rc->top, info->base.cy, 8);
  rc->bottom = MulDiv(rc->bottom, info->base.cy, 8);
  return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  if (proc) {
    // Cleared first, so a procedure that handles a message without setting a result answers 0 and
    // not the value left by an earlier message.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(hDlg, msg, wParam, lParam);
    // Zero from a direct-answer message falls through to the defaults, as when no brush was
    // returned. WM_INITDIALOG is the exception: its zero tells the creator to leave the focus
    // alone.
    if (ReturnsDirectly(msg) && (r || msg == WM_INITDIALOG)) return r;
    // The procedure may have destroyed the dialog, and the result slot goes with the window.
    if (r) return IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
    if (!IsWindow(hDlg)) return 0;
  }
  return DefaultDialogMessage(hDlg, msg, wParam, lParam);
}

// ---- creation ----

HWND UserCreateDialogFromInfo(HINSTANCE hInstance, const DialogTemplateInfo& t, HWND hWndParent, DLGPROC proc,
                              LPARAM param, bool bModal) {
  if (hWndParent && !IsWindow(hWndParent)) return nullptr;
  DWORD style = t.style;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // Such a dialog sits inside another one: it loses its caption, and WS_EX_CONTROLPARENT lets
  // CollectControls of the outer dialog walk into it.
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  // With both WS_CHILD and WS_POPUP set the dialog is treated as top-level: it can have a menu and
  // is placed on a monitor.
  bool child = (style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  if (bModal) child = false;

  HFONT font = nullptr;
  if (style & DS_SETFONT) font = CreateTemplateFont(t);
  // Measured before the window exists, because its size in pixels depends on the font. Without
  // DS_SETFONT the system font is used.
  SIZE base = UserDialogBaseUnits(font);

  RECT rc{MulDiv(t.x, base.cx, 4), MulDiv(t.y, base.cy, 8), 0, 0};
  rc.right = rc.left + MulDiv(t.cx, base.cx, 4);
  rc.bottom = rc.top + MulDiv(t.cy, base.cy, 8);
  HMENU menu = nullptr;
  if (!child && (t.menu.bOrdinal || !t.menu.text.empty())) {
    menu = LoadMenuW(hInstance, t.menu.bOrdinal ? MAKEINTRESOURCEW(t.menu.wOrdinal) : t.menu.text.c_str());
    if (!menu) {
      if (font) DeleteObject(font);
      return nullptr;
    }
  }
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, menu != nullptr, exStyle);
  // The template gives the size of the client area, so the frame, caption and menu are added to
  // it. The position stays as given.
  rc.right += frame.right - frame.left;
  rc.bottom += frame.bottom - frame.top;
  if (!child) PlaceTopLevel(t, ModalOwner(hWndParent), rc);

  LPCWSTR cls = WC_DIALOG;
  if (t.windowClass.bOrdinal)
    cls = MAKEINTATOM(t.windowClass.wOrdinal);
  else if (!t.windowClass.text.empty())
    cls = t.windowClass.text.c_str();

  // Created hidden whatever the template says; it is shown below, once the controls exist and
  // WM_INITDIALOG has run.
  HWND hDlg = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, rc.left, rc.top,
                              rc.right - rc.left, rc.bottom - rc.top, hWndParent, menu, hInstance, nullptr);
  if (!hDlg) {
    if (menu) DestroyMenu(menu);
    if (font) DeleteObject(font);
    return nullptr;
  }
  UserTrace("CreateDialog %p (%d items)", static_cast<void*>(hDlg), static_cast<int>(t.items.size()));
  auto info = DialogInfo(hDlg, true);
  if (!info) {  // destroyed while being created
    if (font) DeleteObject(font);
    return nullptr;
  }
  info->modal = bModal;
  info->base = base;
  // Set only after the window exists, so the procedure does not see WM_CREATE and the other
  // messages sent during creation.
  if (proc) SetWindowLongPtrW(hDlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) {
    SendMessageW(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!IsWindow(hDlg)) return nullptr;
    // Set after the message because the default WM_SETFONT handling marks the font as not owned,
    // and because the procedure may have handled the message itself and left the fields unset.
    info->font = font;
    info->ownFont = true;
    info->base = base;
  }

  for (const DialogItemInfo& item : t.items) {
    LPCWSTR itemClass;
    if (item.windowClass.bOrdinal) {
      WORD ord = item.windowClass.wOrdinal;
      // The six standard ordinals become class names; other numbers are passed on as atoms.
      itemClass = (ord >= 0x80 && ord <= 0x85) ? kOrdinalClasses[ord - 0x80] : MAKEINTATOM(ord);
    } else {
      itemClass = item.windowClass.text.c_str();
    }
    UString title = FieldName(item.title);
    std::vector<BYTE> creation;
    if (!item.creationData.empty()) {
      // The block starts with a word that gives its size, the word itself included: 4 bytes of
      // data make a block of 6. The size is capped at what a word can hold.
      WORD size = static_cast<WORD>(std::min<size_t>(item.creationData.size() + 2, 0xFFFF));
      creation.resize(size);
      std::memcpy(creation.data(), &size, 2);
      std::memcpy(creation.data() + 2, item.creationData.data(), size - 2u);
    }
    // Here right and bottom hold the width and height, not edges, and are passed to
    // CreateWindowExW as such.
    RECT irc{MulDiv(item.x, base.cx, 4), MulDiv(item.y, base.cy, 8), MulDiv(item.cx, base.cx, 4),
             MulDiv(item.cy, base.cy, 8)};
    HWND hCtl = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, title.c_str(),
                                (item.style | WS_CHILD) & ~WS_POPUP, irc.left, irc.top, irc.right, irc.bottom, hDlg,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), hInstance,
                                creation.empty() ? nullptr : creation.data());
    // Creating a control runs window procedures, which may destroy the dialog, so it is checked
    // before the result is used.
    if (!IsWindow(hDlg)) return nullptr;
    if (!hCtl) {
      // With this style a control that cannot be created is left out; without it the whole dialog
      // fails.
      if (t.style & DS_NOFAILCREATE) continue;
      UserTrace("CreateDialog: control %u failed", static_cast<unsigned>(item.id));
      DestroyWindow(hDlg);
      return nullptr;
    }
    // Template order is z-order (and so tab order): each control goes below the ones before it.
    SetWindowPos(hCtl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (font) SendMessageW(hCtl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The first default push button in template order sets the id for Enter. An id already set by
    // DM_SETDEFID is kept.
    if (!info->defId && (DlgCode(hCtl) & DLGC_DEFPUSHBUTTON)) info->defId = item.id;
  }

  HWND first = FirstTabStop(hDlg);
  LRESULT init = SendMessageW(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hDlg)) return nullptr;
  // Nonzero leaves the focus to the dialog manager. Zero means the procedure chose it, so the
  // present focus is only recorded for later activation.
  if (init) {
    // Controls made during WM_INITDIALOG count too.
    first = FirstTabStop(hDlg);
    if (first) {
      first = CheckedRadioOfGroup(hDlg, first, nullptr);
      DialogSetFocus(hDlg, first, true);
    }
  } else if (HWND focus = GetFocus(); focus && IsChild(hDlg, focus)) {
    info->focus = focus;
  }
  // A dialog ended during WM_INITDIALOG is not shown at all.
  if ((style & WS_VISIBLE) && !info->ended && IsWindow(hDlg)) {
    ShowWindow(hDlg, SW_SHOWNORMAL);
    if (style & DS_SETFOREGROUND) SetForegroundWindow(hDlg);
    UpdateWindow(hDlg);
  }
  return IsWindow(hDlg) ? hDlg : nullptr;
}

HWND UserCreateDialogIndirect(HINSTANCE hInstance, const void* tpl, SIZE_T cb, HWND hWndParent, DLGPROC proc,
                              LPARAM param) {
  DialogTemplateInfo info;
  if (!tpl || !KernelReadDialogTemplate(tpl, cb, &info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return UserCreateDialogFromInfo(hInstance, info, hWndParent, proc, param, false);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW tpl, HWND hWndParent, DLGPROC proc,
                                       LPARAM param) {
  // The caller passes no size, so 0x10000 bytes is given as the upper limit for the template
  // reader.
  return UserCreateDialogIndirect(hInstance, tpl, 0x10000, hWndParent, proc, param);
}

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR name, HWND hWndParent, DLGPROC proc, LPARAM param) {
  DialogTemplateInfo info;
  if (!ReadTemplate(hInstance, name, &info)) return nullptr;
  return UserCreateDialogFromInfo(hInstance, info, hWndParent, proc, param, false);
}

// ---- modal ----

INT_PTR UserDialogBoxFromInfo(HINSTANCE hInstance, const DialogTemplateInfo& t, HWND hWndParent, DLGPROC proc,
                              LPARAM param, WPARAM idleCode) {
  if (hWndParent && !IsWindow(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HWND owner = ModalOwner(hWndParent);
  bool disabled = false;
  // An owner that is already disabled is left alone, so closing this dialog does not enable a
  // window that something else had disabled.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabled = true;
  }
  DialogTemplateInfo modal = t;
  // A modal dialog is made a popup whatever its template says, on a copy because the caller's
  // template is const.
  modal.style &= ~WS_CHILD;
  modal.style |= WS_POPUP;
  HWND hDlg = UserCreateDialogFromInfo(hInstance, modal, owner, proc, param, true);
  if (!hDlg) {
    if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    return -1;
  }
  auto info = DialogInfo(hDlg, true);
  if (disabled) {
    if (info->ended)
      EnableWindow(owner, TRUE);  // EndDialog came in WM_INITDIALOG, before we could tell it
    else
      info->disabledOwner = owner;
  }
  bool idleMessages = !(t.style & DS_NOIDLEMSG);
  MSG msg;
  while (!info->ended && IsWindow(hDlg)) {
    // Looks without removing, to learn whether the queue is empty before GetMessageW blocks.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // A dialog whose template lacks WS_VISIBLE is shown the first time the queue runs empty.
      // Showing it may bring new messages, so the queue is looked at again.
      if (!IsWindowVisible(hDlg)) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
        if (t.style & DS_SETFOREGROUND) SetForegroundWindow(hDlg);
        UpdateWindow(hDlg);
        continue;
      }
      if (idleMessages && owner) SendMessageW(owner, WM_ENTERIDLE, idleCode, reinterpret_cast<LPARAM>(hDlg));
      // The owner's WM_ENTERIDLE handler may have ended or destroyed the dialog, and GetMessageW
      // could then wait with nothing left to wake it.
      if (info->ended || !IsWindow(hDlg)) break;
    }
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must see it too
      info->result = -1;
      break;
    }
    // IsDialogMessageW dispatches what belongs to the dialog itself, so only messages for other
    // windows are dispatched here.
    if (!IsDialogMessageW(hDlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  INT_PTR result = info->result;
  // The owner is enabled before the dialog is destroyed, so that it can take the activation. After
  // EndDialog this has already been done and disabledOwner is null.
  if (info->disabledOwner && IsWindow(info->disabledOwner)) EnableWindow(info->disabledOwner, TRUE);
  info->disabledOwner = nullptr;
  if (IsWindow(hDlg)) DestroyWindow(hDlg);
  return result;
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW tpl, HWND hWndParent, DLGPROC proc,
                                       LPARAM param) {
  DialogTemplateInfo info;
  if (!tpl || !KernelReadDialogTemplate(tpl, 0x10000, &info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return UserDialogBoxFromInfo(hInstance, info, hWndParent, proc, param, MSGF_DIALOGBOX);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR name, HWND hWndParent, DLGPROC proc, LPARAM param) {
  DialogTemplateInfo info;
  if (!ReadTemplate(hInstance, name, &info)) return -1;
  return UserDialogBoxFromInfo(hInstance, info, hWndParent, proc, param, MSGF_DIALOGBOX);
}

// Records the result, enables the owner and hides the dialog, but does not destroy it. This lets a
// dialog procedure call it and go on using its window until the modal loop takes over.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR result) {
  auto info = DialogInfo(hDlg, true);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = result;
  HWND owner = GetWindow(hDlg, GW_OWNER);
  if (info->disabledOwner) {
    if (IsWindow(info->disabledOwner)) EnableWindow(info->disabledOwner, TRUE);
    info->disabledOwner = nullptr;
  }
  // Read before hiding, which may itself change the active window.
  bool wasActive = GetActiveWindow() == hDlg;
  SetWindowPos(hDlg, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (wasActive && owner && IsWindow(owner)) SetActiveWindow(owner);
  PostMessageW(hDlg, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

// ---- keyboard ----

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG msg) {
  if (!hDlg || !msg || !IsWindow(hDlg)) return FALSE;
  if (msg->hwnd != hDlg && !IsChild(hDlg, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  UINT code = 0;
  bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (keyboard) {
    code = DlgCode(target, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // The control claims this key for itself, so navigation is skipped and the message goes to the
    // normal dispatch at the end.
    if (code & DLGC_WANTMESSAGE) keyboard = false;
  }
  if (keyboard && msg->message == WM_KEYDOWN) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        SendMessageW(hDlg, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        HWND focus = GetFocus();
        if (!focus || focus == hDlg) break;
        // Left and Up go backwards, Right and Down forwards, within the group of the focused
        // control.
        HWND next = GetNextDlgGroupItem(hDlg, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        if (next && next != focus) {
          UINT nextCode = DlgCode(next);
          DialogSetFocus(hDlg, next, true);
          // Arrow keys also select in a radio group, but a button that is checked by now is not
          // clicked a second time.
          if ((nextCode & DLGC_RADIOBUTTON) && !SendMessageW(next, BM_GETCHECK, 0, 0))
            SendMessageW(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN: {
        HWND focus = GetFocus();
        // A focused push button takes Enter before the dialog's default button does. If it is
        // disabled the key is used up and nothing is sent.
        if (focus && IsChild(hDlg, focus) && IsPushButton(DlgCode(focus))) {
          if (IsWindowEnabled(focus))
            SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
          return TRUE;
        }
        LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
        // A dialog without a default id gets IDOK.
        SendCommand(hDlg, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
        return TRUE;
      }
      case VK_ESCAPE:
        SendCommand(hDlg, IDCANCEL);
        return TRUE;
      default:
        break;
    }
  }
  if (keyboard && msg->message == WM_SYSCHAR && msg->wParam > u' ') {
    if (HandleMnemonic(hDlg, static_cast<char16_t>(msg->wParam))) return TRUE;
  }
  // Mnemonics work without Alt while the focused control does not want characters, as on a button.
  // Space and control characters are left out.
  if (keyboard && msg->message == WM_CHAR && !(code & DLGC_WANTCHARS) && msg->wParam > u' ') {
    if (HandleMnemonic(hDlg, static_cast<char16_t>(msg->wParam))) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) return nullptr;
  std::vector<HWND> controls;
  CollectControls(hDlg, controls);
  int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  int start = hCtl ? IndexOf(controls, hCtl) : -1;
  // Puts the start just outside the range: n - 1 steps forward to 0, and 0 steps back to n - 1.
  if (start < 0) start = bPrevious ? 0 : n - 1;  // from the ends
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the left side positive for the remainder. With n = 5, start = 1 and k =
    // 3, going back gives (1 - 3 + 10) % 5 = 3.
    int i = bPrevious ? (start - k + n * 2) % n : (start + k) % n;
    HWND h = controls[static_cast<size_t>(i)];
    if ((DlgStyle(h) & WS_TABSTOP) && Usable(h)) return h;
  }
  // With no usable tab stop the answer is the control itself, or the listed control that contains
  // it, and null if there is neither.
  return hCtl && IndexOf(controls, hCtl) >= 0 ? controls[static_cast<size_t>(IndexOf(controls, hCtl))] : nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) return nullptr;
  // A group is made of direct siblings, so the search uses the control's own parent, which may be
  // a container inside the dialog.
  HWND parent = hCtl ? GetParent(hCtl) : hDlg;
  if (!parent || (parent != hDlg && !IsChild(hDlg, parent))) return nullptr;
  if (!hCtl) hCtl = GetWindow(hDlg, GW_CHILD);
  if (!hCtl) return nullptr;
  std::vector<HWND> siblings;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
  auto it = std::find(siblings.begin(), siblings.end(), hCtl);
  if (it == siblings.end()) return nullptr;
  size_t pos = static_cast<size_t>(it - siblings.begin());
  // The group runs from the nearest WS_GROUP at or before hCtl up to the next WS_GROUP.
  size_t first = pos;
  while (first > 0 && !(DlgStyle(siblings[first]) & WS_GROUP)) --first;
  // Starts after hCtl, so that its own WS_GROUP does not end the group it opens.
  size_t last = pos + 1;
  while (last < siblings.size() && !(DlgStyle(siblings[last]) & WS_GROUP)) ++last;
  size_t count = last - first;
  for (size_t k = 1; k < count; ++k) {
    // Wraps inside the group. With first = 2, count = 3 and pos = 2, forward gives 2 + 1 % 3 = 3
    // and backward 2 + (3 - 1) % 3 = 4.
    size_t i = bPrevious ? first + (pos - first + count - k) % count : first + (pos - first + k) % count;
    if (Usable(siblings[i])) return siblings[i];
  }
  // No other member is usable, so the control is its own neighbour.
  return hCtl;
}

// ---- items ----

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SetWindowTextW(h, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int id, LPWSTR buffer, int cchMax) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) {
    // A missing control still leaves the caller with a terminated, empty string.
    if (buffer && cchMax > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(std::max(0, GetWindowTextW(h, buffer, cchMax)));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL bSigned) {
  // The longest text, -2147483648, needs 11 characters and a terminator.
  char buf[16];
  if (bSigned)
    snprintf(buf, sizeof(buf), "%d", static_cast<int>(value));
  else
    snprintf(buf, sizeof(buf), "%u", value);
  UString text(buf, buf + std::strlen(buf));
  return SetDlgItemTextW(hDlg, id, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL bSigned) {
  // Becomes TRUE only after the whole text has been read, because a returned 0 may be either a
  // failure or the number 0.
  if (translated) *translated = FALSE;
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return 0;
  UString s = CtlWindowText(h);
  size_t i = 0, end = s.size();
  while (i < end && s[i] == u' ') ++i;
  while (end > i && s[end - 1] == u' ') --end;
  bool negative = false;
  // Without bSigned the minus sign stays in the text and fails the digit test below.
  if (bSigned && i < end && s[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= end) return 0;
  unsigned long long v = 0;
  for (; i < end; ++i) {
    if (s[i] < u'0' || s[i] > u'9') return 0;
    v = v * 10 + static_cast<unsigned>(s[i] - u'0');
    // Tested after each digit, so v cannot overflow however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // The negative range is one larger: -2147483648 is accepted and 2147483648 is not.
  if (bSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  // Negated as unsigned, which is defined for 0x80000000 too. For "-5" the result is 0xFFFFFFFB.
  return negative ? static_cast<UINT>(0u - static_cast<UINT>(v)) : static_cast<UINT>(v);
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SendMessageW(h, msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int id, UINT check) {
  HWND h = GetDlgItem(hDlg, id);
  if (!h) return FALSE;
  SendMessageW(h, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int id) {
  // A missing control gives 0, the same answer as an unchecked button.
  return static_cast<UINT>(SendDlgItemMessageW(hDlg, id, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
  if (!IsWindow(hDlg)) return FALSE;
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(h);
    // Both ends of the range are included. With 10 to 12 and checkId 11, controls 10 and 12 are
    // cleared; a checkId outside the range clears them all. Only direct children are visited.
    if (id >= firstId && id <= lastId)
      SendMessageW(h, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
