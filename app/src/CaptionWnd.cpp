/*
 * Hosts the caption editor and an options button, and carries style choices from the popup to the
 * editor. The popup sends messages here; RelayStyle writes each value to the shared caption
 * options and then passes it to the editor, as a preview or as a recorded change. While the popup
 * is open a thread hook is active, and focus moving outside the popup saves the options and closes
 * it. In the other direction, the editor's layout reports text that is too tall, and the pane
 * paints a warning above it.
 */
#include "CaptionWnd.h"

#include "AfxGdi.h"
#include "AppNames.h"
#include "CaptionEditOptionDialog.h"
#include "CaptionMessages.h"
#include "CaptionServices.h"
#include "CaptionOptions.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "HookTable.h"
#include "OptionAccess.h"
#include "SkinLoader.h"
#include "SkinTables.h"

namespace {

int PaneSx(int v) { return CDpiScale::ScaleXStep(v); }
int PaneSy(int v) { return CDpiScale::ScaleYStep(v); }

// Runs f on the global caption style under its group's lock.
template <class F>
void WithCaptionStyle(F&& f) {
  WithOptions<CCaptionOptions>(COptions::SlotCaption, f);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCaptionWnd, CCustomWnd)

BEGIN_MESSAGE_MAP(CCaptionWnd, CCustomWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MX_CAPTION_OVERHEIGHT, OnOverHeight)
ON_MESSAGE(WM_MX_FOCUS_CHANGED, OnFocusChanged)
ON_MESSAGE(WM_MX_CAPTION_BOLD, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_ITALIC, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_UNDERLINE, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_FONT, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_TEXTCOLOR, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_BKGCOLOR, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_OPACITY, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_SIZE, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_ALIGNMENT, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_FONT, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_TEXTCOLOR, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_BKGCOLOR, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_OPACITY, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_SIZE, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_ALIGNMENT, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_BEGIN_CHANGE, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_APPLY_POSITION, OnStyleMessage)
ON_MESSAGE(WM_MX_CAPTION_SET_POSITION, OnStyleMessage)
END_MESSAGE_MAP()

CCaptionWnd::CCaptionWnd() : m_pPopup(nullptr), m_nLastOpacityAlpha(255), m_nOverHeight(0) {}

CCaptionWnd::~CCaptionWnd() = default;

int CCaptionWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Children are created only if they do not exist yet, with no size; OnSize gives them their
  // places. A button that fails to appear does not stop the pane from opening.
  if (!m_btnOptions.m_hWnd) {
    CString text = AppText(u"CaptionWnd", u"IDS_CAPTION_EDIT_OPTIONS", u"Edit Options");
    if (m_btnOptions.Create(text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_CAPTION_OPTIONS_BUTTON)) {
      SKINIMAGE* image = SkinImageAt(119);
      // Without a skin image the button simply keeps its text.
      if (image && image->bitmap)
        m_btnOptions.SetImage(image->bitmap, image->GetSize(), image->stateCount, image->horizontal,
                              GetSkinColorButtonBk(), GetSkinColorButtonHoverBk(), GetSkinColorButtonPressedBk(),
                              GetSkinColorButtonCheckedBk(), GetSkinColorButtonBorder(), text);
    }
  }
  if (!m_editWnd.m_hWnd) m_editWnd.CreateEditor(this, CRect(0, 0, 0, 0), IDC_CAPTION_EDIT);
  return CCustomWnd::OnCreate(lpCreateStruct);
}

void CCaptionWnd::OnDestroy() {
  // Done while the pane's window still exists, so the popup does not outlive the window it reports
  // to and the hook is taken off.
  ClosePopup();
  CCustomWnd::OnDestroy();
}

void CCaptionWnd::OnSize(UINT nType, int cx, int cy) {
  CCustomWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  // Works upwards from the bottom edge. Unscaled, a pane 300 high puts the button at 273 and the
  // editor at 28 with a height of 273 - 10 - 28 = 235. In a very low pane that height would be
  // negative and is held at 0.
  int buttonTop = client.bottom - PaneSy(5) - PaneSy(22);
  if (m_btnOptions.m_hWnd) m_btnOptions.MoveWindow(client.left + PaneSx(18), buttonTop, PaneSx(39), PaneSy(22));
  if (m_editWnd.m_hWnd) {
    int top = client.top + PaneSy(28);
    m_editWnd.MoveWindow(client.left + PaneSx(17), top, client.Width() - PaneSx(34), std::max(0, buttonTop - PaneSy(10) - top));
  }
}

BOOL CCaptionWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 memory(&paint, &client);
  memory.FillSolidRect(&client, SkinColorAt(89));
  if (m_nOverHeight) {
    // The former font goes back before the memory context ends, because a font still selected
    // there could not be released properly.
    CFont* oldFont = SkinFontTahoma14 ? memory.SelectObject(SkinFontTahoma14) : nullptr;
    memory.SetTextColor(RGB(198, 169, 9));
    memory.SetBkMode(TRANSPARENT);
    CString warning = AppText(u"CaptionWnd", u"IDS_CAPTION_OVERHEIRGHT",
                              u"*The text has exceeded the height of Caption box.");
    // Right and bottom are coordinates: the line sits in the strip above the editor.
    CRect line(client.left + PaneSx(17), 0, PaneSx(350), PaneSy(28));
    memory.DrawText(warning, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont) memory.SelectObject(oldFont);
  }
}

LRESULT CCaptionWnd::OnOverHeight(WPARAM wParam, LPARAM) {
  int flag = wParam ? 1 : 0;
  // The editor sends this after each layout, so on nearly every keystroke; repainting only on a
  // change avoids needless work.
  if (flag != m_nOverHeight) {
    m_nOverHeight = flag;
    Invalidate(FALSE);
    UpdateWindow();
  }
  return 1;
}

BOOL CCaptionWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_CAPTION_OPTIONS_BUTTON && HIWORD(wParam) == BN_CLICKED) {
    OpenStylePopup();
    return TRUE;
  }
  return CCustomWnd::OnCommand(wParam, lParam);
}

void CCaptionWnd::OpenStylePopup() {
  CRect client;
  GetClientRect(&client);
  // The popup's corner is a screen position, so the client rectangle is converted before it is
  // used.
  ClientToScreen(&client);
  auto* popup = new CCaptionEditOptionDialog;
  popup->SetCorner(client.left + PaneSx(33), client.bottom - PaneSy(10));
  popup->SetNotifyWindow(m_hWnd);
  // With a selection, a button shows whether the style covers all of it; otherwise it shows the
  // style at the caret. This is set before the popup's window is created.
  if (m_editWnd.HasSelection()) {
    popup->SetBold(m_editWnd.IsSelectionBold());
    popup->SetItalic(m_editWnd.IsSelectionItalic());
    popup->SetUnderline(m_editWnd.IsSelectionUnderline());
  } else {
    popup->SetBold(m_editWnd.IsBoldAtCaret());
    popup->SetItalic(m_editWnd.IsItalicAtCaret());
    popup->SetUnderline(m_editWnd.IsUnderlineAtCaret());
  }
  // The popup is deleted here only when its window could not be created. After that it is ended
  // through Close.
  if (!popup->CreatePopup(this)) {
    delete popup;
    return;
  }
  // The popup is current before it fills: each fill sends its apply message back here.
  m_pPopup = popup;
  m_hPopupWnd = popup->m_hWnd;
  // The values are copied once before the fills. Each fill makes RelayStyle write to the options,
  // and the later fills must not depend on that.
  CCaptionStyleValues style = GetCaptionStyleValues();
  popup->SetFontName(style.fontName);
  popup->SetBkgColor(style.backgroundColour);
  popup->SetFontSize(style.fontSize);
  popup->SetTextColor(style.textColour);
  popup->SetOpacity(style.opacity);
  popup->SetAlignment(style.alignment);
  popup->SetPosition(style.position);
  popup->ShowWindow(SW_SHOW);
  popup->SetFocus();
  // The hook goes in last, after the popup has taken the focus, so the focus change of opening it
  // happens before the hook is on.
  SetPopup(popup);
}

// Null only clears the two fields and leaves the hook alone; ClosePopup is what takes it off.
void CCaptionWnd::SetPopup(ICaptionStylePopup* popup) {
  m_pPopup = popup;
  m_hPopupWnd = popup ? popup->GetPopupWindow() : nullptr;
  if (!popup) return;
  SetHookTargetWindow(m_hWnd);
  // The call flips the hook's state, so without the test a second popup would switch it off.
  if (!IsHookInstalled(HOOK_ENTRY_CBT)) ToggleThreadHook(HOOK_ENTRY_CBT);
}

void CCaptionWnd::ClosePopup() {
  // Read before the fields are cleared, as the pointer is still needed for Close.
  ICaptionStylePopup* popup = GetPopup();
  bool wasOpen = m_pPopup != nullptr;
  // Cleared ahead of Close, because closing can move the focus and bring a focus message back
  // here. That message then finds no popup and does not close it a second time.
  m_pPopup = nullptr;
  m_hPopupWnd = nullptr;
  if (!wasOpen) return;
  if (popup) popup->Close();
  if (IsHookInstalled(HOOK_ENTRY_CBT)) ToggleThreadHook(HOOK_ENTRY_CBT);
}

LRESULT CCaptionWnd::OnFocusChanged(WPARAM wParam, LPARAM) {
  HWND gaining = (HWND)wParam;
  HWND popup = m_hPopupWnd;
  // No gaining window, as when the focus goes to none, leaves the popup open.
  if (!gaining || !GetPopup()) return 1;
  // Climbs from the window gaining the focus. GetParent also returns the owner of a popup window,
  // so a dialog owned by the style popup counts as inside it.
  for (HWND w = gaining; w; w = ::GetParent(w))
    if (w == popup) return 1;
  // RelayStyle only sets values in the options; they are saved here, once, when the user leaves
  // the popup.
  WithCaptionStyle([](CCaptionOptions& style) { style.Save(); });
  ClosePopup();
  return 1;
}

LRESULT CCaptionWnd::OnStyleMessage(WPARAM wParam, LPARAM) {
  // One handler serves the whole group of style messages, so the message number is taken from the
  // one MFC is processing.
  const MSG* message = GetCurrentMessage();
  if (message) RelayStyle(message->message, wParam);
  return 1;
}

// The options are changed before the editor is called, since the editor reads size and alignment
// from the shared style when it lays out. An APPLY message previews a value; its SET partner also
// records it in the document.
void CCaptionWnd::RelayStyle(UINT message, WPARAM wParam) {
  CCaptionEditWnd& editor = m_editWnd;
  const int value = (int)wParam;
  // For the two font messages wParam is the address of a string. It must stay valid until this
  // copy is made, so they have to be sent, not posted.
  const CString name = (message == WM_MX_CAPTION_APPLY_FONT || message == WM_MX_CAPTION_SET_FONT) && wParam
                           ? CString(reinterpret_cast<const WCHAR*>(wParam))
                           : CString();
  ICaptionStylePopup* popup = GetPopup();
  // Colours are asked from the popup instead of taken from wParam; without a popup they become 0,
  // which is black.
  COLORREF textColour = popup ? popup->GetTextColor() : 0;
  COLORREF bkgColour = popup ? popup->GetBkgColor() : 0;
  switch (message) {
    case WM_MX_CAPTION_BOLD: editor.SetBold(value); break;
    case WM_MX_CAPTION_ITALIC: editor.SetItalic(value); break;
    case WM_MX_CAPTION_UNDERLINE: editor.SetUnderline(value); break;
    case WM_MX_CAPTION_APPLY_FONT:
    case WM_MX_CAPTION_SET_FONT:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetFontType(name); });
      if (message == WM_MX_CAPTION_APPLY_FONT)
        editor.ApplyFontName(name);
      else
        editor.CommitFontName(name);
      break;
    case WM_MX_CAPTION_APPLY_TEXTCOLOR:
    case WM_MX_CAPTION_SET_TEXTCOLOR:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetTextColor(textColour); });
      if (message == WM_MX_CAPTION_APPLY_TEXTCOLOR)
        editor.ApplyTextColor(textColour);
      else
        editor.CommitTextColor(textColour);
      break;
    case WM_MX_CAPTION_APPLY_BKGCOLOR:
    case WM_MX_CAPTION_SET_BKGCOLOR:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetBkgColor(bkgColour); });
      if (message == WM_MX_CAPTION_APPLY_BKGCOLOR)
        editor.ApplyBkgColor(bkgColour);
      else
        editor.CommitBkgColor(bkgColour);
      break;
    case WM_MX_CAPTION_APPLY_OPACITY: {
      // A slider dragged over the same value passes it on once.
      int alpha = value * 255 / 100;
      // Percent 50 becomes 127 and 49 becomes 124, so from 0 to 100 an equal alpha means an equal
      // percent. The field starts at 255, so a first value of 100 counts as no change.
      if (alpha == m_nLastOpacityAlpha) break;
      m_nLastOpacityAlpha = alpha;
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetOpacity(value); });
      editor.ApplyOpacity(value);
      break;
    }
    case WM_MX_CAPTION_SET_OPACITY:
      // The final value is committed even when it equals the last preview, since the preview
      // recorded nothing. Storing it also stops a repeated preview of the same value.
      m_nLastOpacityAlpha = value * 255 / 100;
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetOpacity(value); });
      editor.CommitOpacity(value);
      break;
    case WM_MX_CAPTION_APPLY_SIZE:
    case WM_MX_CAPTION_SET_SIZE:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetFontSize(value); });
      if (message == WM_MX_CAPTION_APPLY_SIZE)
        editor.ApplyFontSize(value);
      else
        editor.CommitFontSize(value);
      break;
    case WM_MX_CAPTION_APPLY_ALIGNMENT:
    case WM_MX_CAPTION_SET_ALIGNMENT:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetAlignmentPreset(value); });
      if (message == WM_MX_CAPTION_APPLY_ALIGNMENT)
        editor.ApplyAlignment(value);
      else
        editor.CommitAlignment(value);
      break;
    case WM_MX_CAPTION_APPLY_POSITION:
    case WM_MX_CAPTION_SET_POSITION:
      WithCaptionStyle([&](CCaptionOptions& style) { style.SetPosition(value); });
      if (message == WM_MX_CAPTION_APPLY_POSITION)
        editor.ApplyPosition(value);
      else
        editor.CommitPosition(value);
      break;
    case WM_MX_CAPTION_BEGIN_CHANGE: editor.BeginStyleChange(); break;
    default: break;
  }
}
