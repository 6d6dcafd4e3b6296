// The title-bar button kinds: sizes, drawing, press, click and hover, and the two low-level mouse
// hooks that live while a title-bar popup is tracked.
#include "CaptionButton.h"

#include <algorithm>

#include "CaptionButtonManager.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TipHelpers.h"
#include "XTPPopupBar.h"

namespace {

int ButtonX(int v) { return CDpiScale::ScaleXStep(v); }
int ButtonY(int v) { return CDpiScale::ScaleYStep(v); }

// DT_VCENTER needs DT_SINGLELINE to work. DT_NOPREFIX draws an ampersand as a plain character,
// which is also how GetTextExtent counts it in MeasureText, so measured and drawn widths agree.
const UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;  // 0x824
const COLORREF kToggleCheckedBk = 15037229;

// A skin image is a strip of equal pictures, one per state, side by side or stacked. A horizontal
// 96 x 32 strip with 3 states gives 32 x 32. Without a bitmap the size is 0 x 0, which the layout
// methods take as "no image"; a state count below 1 is treated as 1 to avoid dividing by zero.
CSize StateSize(const SKINIMAGE* image) {
  if (!image || !image->bitmap) return CSize(0, 0);
  int n = std::max(1, image->stateCount);
  return image->horizontal ? CSize(image->width / n, image->height) : CSize(image->width, image->height / n);
}

// Needs the owner's window to exist already, otherwise the text measures 0 x 0. The old font is
// selected back before the DC is released.
CSize MeasureText(CWnd* owner, CFont* font, const CString& text) {
  if (!owner || !owner->m_hWnd) return CSize(0, 0);
  CDC* dc = owner->GetWindowDC();
  if (!dc) return CSize(0, 0);
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  CSize size = dc->GetTextExtent(text);
  if (old) dc->SelectObject(old);
  owner->ReleaseDC(dc);
  return size;
}

// The font, background mode and text colour are put back at the end, because the same DC goes on
// to draw other things.
void DrawButtonText(CDC* pDC, CFont* font, COLORREF colour, const CString& text, CRect rect) {
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  int mode = pDC->SetBkMode(TRANSPARENT);
  COLORREF oldColour = pDC->SetTextColor(colour);
  pDC->DrawText(text, &rect, kTextFormat);
  pDC->SetTextColor(oldColour);
  pDC->SetBkMode(mode);
  if (old) pDC->SelectObject(old);
}

void BlendState(CDC* pDC, const SKINIMAGE* image, int state, const CRect& target) {
  if (!image || !image->bitmap) return;
  CSize one = StateSize(image);
  // A state the strip does not have falls back to the first picture, so callers can ask for the
  // disabled state 2 of an image with a single state.
  if (state < 0 || state >= image->stateCount) state = 0;
  HDC mem = ::CreateCompatibleDC(pDC->m_hDC);
  HGDIOBJ old = ::SelectObject(mem, image->bitmap);
  // AC_SRC_ALPHA takes the transparency from each pixel and expects a 32-bit bitmap with
  // premultiplied colours; the constant 255 leaves that transparency unchanged. The picture is
  // drawn at its own size, and only the target's top left corner is used.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  int sx = image->horizontal ? state * one.cx : 0, sy = image->horizontal ? 0 : state * one.cy;
  ::AlphaBlend(pDC->m_hDC, target.left, target.top, one.cx, one.cy, mem, sx, sy, one.cx, one.cy, blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

CXTPTipWindow* FrameTip(CWnd* owner) {
  auto* frame = dynamic_cast<CMontrixFrame*>(owner);
  return frame ? frame->GetTipWindow() : nullptr;
}

void RedrawTitleBar() {
  // Sent, not posted, so the title bar has handled the message before the caller goes on, for
  // instance into a popup that blocks.
  if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_MX_REDRAW_TITLEBAR, 0, 0);
}

// Button rectangles are measured from the window's top left corner, not from the client area,
// while the hooks get screen points. With the window at (200, 100), a mouse at (260, 112) becomes
// (60, 12).
CPoint MainWindowRelative(POINT screen) {
  CPoint pt(screen);
  CRect window;
  if (CWnd* main = AfxGetMainWnd()) {
    main->GetWindowRect(&window);
    pt.Offset(-window.left, -window.top);
  }
  return pt;
}

// Runs for mouse events anywhere on the desktop while a menu title's popup is tracked. It only
// watches: every event is passed on to the next hook.
LRESULT CALLBACK MenuButtonMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    CPoint pt = MainWindowRelative(info->pt);
    CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
    manager->SetMenuTracking(TRUE);
    if (wParam == WM_MOUSEMOVE && manager->IsOverOtherMenuButton(pt)) {
      // The popup holds the mouse: the move to another menu title ends it, and that title's
      // popup opens next.
      int id = manager->HitTest(pt);
      // Only ids 5 to 8 lead to a switch; over another button the popup stays open.
      if (id >= 5 && id <= 8) {
        // Stored before EndMenu, because OnPress picks the id up as soon as the tracking call has
        // returned.
        manager->SetPendingMenuSwitch(id);
        ::EndMenu();
      }
    } else if (wParam == WM_LBUTTONDOWN || wParam == WM_LBUTTONUP || wParam == WM_RBUTTONDOWN) {
      CCaptionMenuButton* open = manager->GetOpenMenuButton();
      // A click outside the open title clears the open mark. A click on the title itself leaves
      // it, so that the press reaching OnPress finds the mark and closes the menu instead of
      // opening it again.
      if (open && !open->IsPointInside(pt)) {
        manager->SetOpenMenuButton(nullptr);
        if (wParam == WM_LBUTTONUP)
          if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_NCLBUTTONDOWN, HTCLIENT, 0);
      }
      manager->ResetButtonStates(TRUE);
      // Posted, so the redraw happens after the hook has returned; low-level hooks must be quick,
      // as the whole system's mouse input waits for them.
      if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_REDRAW_TITLEBAR, 0, 0);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Ends the system menu on a button press. The open flag survives only a left press on the icon (id
// 0), so that the icon's OnPress sees it and does not reopen the menu.
LRESULT CALLBACK SystemMenuMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && (wParam == WM_RBUTTONDOWN || wParam == WM_LBUTTONDOWN)) {
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
    if (wParam == WM_RBUTTONDOWN) {
      manager->SetSystemMenuOpen(FALSE);
    } else {
      CCaptionButton* icon = manager->FindButton(0);
      if (!icon || !icon->IsPointInside(MainWindowRelative(info->pt))) manager->SetSystemMenuOpen(FALSE);
    }
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CANCELMODE, 0, 0);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// Callers count on this returning only when the popup has closed, since they remove their mouse
// hook right after it. The popup bar is released whether or not the menu could be loaded.
void TrackTitleBarPopup(CMenu* menu, UINT flags, CPoint at, CWnd* target) {
  CXTPPopupBar* popup = CXTPPopupBar::CreatePopupBar(nullptr);
  if (popup->LoadMenu(menu)) CXTPCommandBars::TrackPopupMenu(popup, flags, at.x, at.y, target);
  popup->InternalRelease();
}

// ---- CCaptionButton ----

CCaptionButton::CCaptionButton()
    : m_typeTag(u"CAPTION_BUTTON"),
      m_pOwner(nullptr),
      m_bVisible(TRUE),
      m_bEnabled(TRUE),
      m_bHover(FALSE),
      m_bPressed(FALSE),
      m_nId(0),
      m_nMenuSelector(-1),
      m_pFont(nullptr) {
  m_rect.SetRectEmpty();
}

CCaptionButton::~CCaptionButton() = default;

// Stores the values and leaves m_rect empty; derived classes work out the size afterwards, since
// it depends on the text, font and image. The owner is held as a plain pointer and must outlive
// the button.
BOOL CCaptionButton::Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id,
                            BOOL visible, BOOL enabled, int menuSelector) {
  m_pOwner = owner;
  m_text = text;
  m_tooltipTitle = tooltipTitle;
  m_tooltipContent = tooltipContent;
  m_nId = id;
  m_bVisible = visible;
  m_bEnabled = enabled;
  m_nMenuSelector = menuSelector;
  m_pFont = SkinFontTahoma16;
  return TRUE;
}

void CCaptionButton::MoveTo(CPoint) {}

void CCaptionButton::OnPress() {
  m_bPressed = TRUE;
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  manager->SetOpenMenuButton(nullptr);
  // Id 0 is the icon, whose own OnPress still has to read this flag to tell a second press from a
  // first.
  if (m_nId != 0) manager->SetSystemMenuOpen(FALSE);
}

void CCaptionButton::OnClick() {
  // The owner handles the command before this call returns; the button's id travels in WPARAM.
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->SendMessage(WM_MX_TITLEBAR_BUTTON, (WPARAM)m_nId, 0);
}

void CCaptionButton::OnHover() { m_bHover = TRUE; }

void CCaptionButton::Draw(CDC*, const RECT&) {}

// Only redraws: the rectangles keep the size worked out for the earlier text.
void CCaptionButton::SetText(CString text) {
  m_text = text;
  RedrawTitleBar();
}

bool CCaptionButton::ClipMisses(const RECT& clip) const {
  // An empty clip rectangle means "draw everything", not "draw nothing".
  if (::IsRectEmpty(&clip)) return false;
  RECT both;
  return !::IntersectRect(&both, &clip, &m_rect);
}

// The reverse of MainWindowRelative, for the owner window: turns a button position into the screen
// point that popups and tips need.
CPoint CCaptionButton::OwnerScreenPoint(int x, int y) const {
  CRect window(0, 0, 0, 0);
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->GetWindowRect(&window);
  return CPoint(window.left + x, window.top + y);
}

void CCaptionButton::ShowTooltip(bool always) {
  CXTPTipWindow* tip = FrameTip(m_pOwner);
  if (!tip) return;
  // With nothing to say, the shared tip window is hidden so that a neighbouring button's tip does
  // not linger. With always set, the title is shown even if the content is empty.
  if (m_tooltipContent.IsEmpty() && !always) {
    HideTipWindow(tip);
    return;
  }
  ShowTipWindow(tip, OwnerScreenPoint(m_rect.left, m_rect.bottom), m_tooltipContent, m_tooltipTitle, 0, 1200, 4000);
}

// ---- CCaptionIconButton ----

CCaptionIconButton::CCaptionIconButton() : m_hIcon(nullptr) { m_typeTag = u"CAPTION_ICON"; }

CCaptionIconButton::~CCaptionIconButton() {
  // LoadImageW was called without LR_SHARED, so the icon belongs to this button and has to be
  // destroyed here.
  if (m_hIcon) ::DestroyIcon(m_hIcon);
}

BOOL CCaptionIconButton::CreateIcon(CWnd* owner, CString text, CString, int id, BOOL visible, BOOL enabled) {
  CCaptionButton::Create(owner, text, CString(), CString(), id, visible, enabled, -1);
  m_hIcon = (HICON)::LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128), IMAGE_ICON, ButtonX(16), ButtonY(16),
                                LR_DEFAULTCOLOR);
  // The margin is split evenly around the icon by Draw. If scaling leaves the values alone, the
  // button is 16 + 4 = 20 pixels square and the icon starts 2 pixels in.
  m_rect.SetRect(0, 0, ButtonX(16) + ButtonX(4), ButtonY(16) + ButtonX(4));
  return TRUE;
}

void CCaptionIconButton::MoveTo(CPoint topLeft) { m_rect.MoveToXY(topLeft.x, topLeft.y); }

void CCaptionIconButton::OnPress() {
  CCaptionButton::OnPress();
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  if (manager->IsSystemMenuOpen()) {  // a second press closes the menu
    manager->SetSystemMenuOpen(FALSE);
    return;
  }
  if (!m_pOwner || !m_pOwner->m_hWnd) return;
  // FALSE returns the window's own copy of the system menu, so enabling and graying the items
  // affects this window alone.
  CMenu* menu = m_pOwner->GetSystemMenu(FALSE);
  if (!menu) return;
  BOOL maximized = m_pOwner->IsZoomed();
  UINT on = MF_BYCOMMAND | MF_ENABLED, off = MF_BYCOMMAND | MF_GRAYED | MF_DISABLED;
  // A maximised window can only be restored; a restored one can be maximised, sized and moved.
  menu->EnableMenuItem(SC_RESTORE, maximized ? on : off);
  for (UINT item : {SC_MAXIMIZE, SC_SIZE, SC_MOVE}) menu->EnableMenuItem(item, maximized ? off : on);
  // The hook has to be in place before tracking starts, because the tracking call blocks until the
  // menu is gone. The flag is set before it too, as the hook may clear it meanwhile.
  HHOOK hook = ::SetWindowsHookExW(WH_MOUSE_LL, SystemMenuMouseHook, AfxGetInstanceHandle(), 0);
  manager->SetSystemMenuOpen(TRUE);
  TrackTitleBarPopup(menu, 0, OwnerScreenPoint(m_rect.left, m_rect.bottom), m_pOwner);
  if (hook) ::UnhookWindowsHookEx(hook);
}

void CCaptionIconButton::Draw(CDC* pDC, const RECT& clip) {
  if (ClipMisses(clip) || !m_hIcon) return;
  ::DrawIconEx(pDC->m_hDC, m_rect.left + ButtonX(4) / 2, m_rect.top + ButtonX(4) / 2, m_hIcon, ButtonX(16), ButtonY(16), 0, nullptr,
               DI_NORMAL);
}

// ---- CCaptionMenuButton ----

CCaptionMenuButton::CCaptionMenuButton() {
  m_typeTag = u"CAPTION_MENU";
  m_rcBackground.SetRectEmpty();
  m_rcText.SetRectEmpty();
}

BOOL CCaptionMenuButton::CreateMenuButton(CWnd* owner, CString text, CString tooltipContent, int id, BOOL visible,
                                          BOOL enabled, int menuSelector) {
  CCaptionButton::Create(owner, text, CString(), tooltipContent, id, visible, enabled, menuSelector);
  CSize t = MeasureText(owner, m_pFont, m_text);
  // The background and text rectangles are cut from the outer one. Unscaled, a 40 x 16 text gives
  // a 58 x 24 button; the background is inset by 2, and the text by 9 and 4, which leaves exactly
  // 40 x 16.
  m_rect.SetRect(0, 0, t.cx + ButtonX(18), t.cy + ButtonY(8));
  m_rcBackground = m_rect;
  m_rcBackground.DeflateRect(ButtonX(2), ButtonY(2));
  m_rcText = m_rect;
  m_rcText.DeflateRect(ButtonX(18) / 2, ButtonY(8) / 2);
  return TRUE;
}

void CCaptionMenuButton::MoveTo(CPoint topLeft) {
  // Moves by the difference, so the inner rectangles keep their place within the button.
  CPoint by(topLeft.x - m_rect.left, topLeft.y - m_rect.top);
  m_rect.OffsetRect(by);
  m_rcBackground.OffsetRect(by);
  m_rcText.OffsetRect(by);
}

// Maps the selector to one of the frame's menus. Null stands for an owner that is not the main
// frame, an unknown selector or a menu without a handle, and callers then open nothing.
CMenu* CCaptionMenuButton::GetMenu() const {
  auto* frame = dynamic_cast<CMontrixFrame*>(m_pOwner);
  if (!frame) return nullptr;
  CMenu* menu = nullptr;
  switch (m_nMenuSelector) {
    case 131: menu = &frame->GetFileMenu(); break;
    case 132: menu = &frame->GetEditMenu(); break;
    case 133: menu = &frame->GetToolsMenu(); break;
    case 134: menu = &frame->GetHelpMenu(); break;
    default: return nullptr;
  }
  return menu->m_hMenu ? menu : nullptr;
}

void CCaptionMenuButton::ShowPopup() {
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  CMenu* menu = GetMenu();
  if (!menu) return;
  m_pOwner->SetForegroundWindow();
  // Marked as open before the redraw, so the title is painted highlighted, and before tracking, so
  // the hook can tell clicks on this title from clicks elsewhere.
  manager->SetOpenMenuButton(this);
  RedrawTitleBar();
  TrackTitleBarPopup(menu, TPM_RIGHTBUTTON, OwnerScreenPoint(m_rcBackground.left - 1, m_rcBackground.bottom),
             AfxGetMainWnd());
}

void CCaptionMenuButton::OnPress() {
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  // The base OnPress is not called, because it would clear the open mark before this test could
  // see it.
  if (manager->GetOpenMenuButton() == this) {  // a second press only clears the open mark
    manager->SetOpenMenuButton(nullptr);
    return;
  }
  if (!GetMenu()) return;
  manager->SetMenuTracking(TRUE);
  // One hook serves the first popup and those opened by the loop below, so it is removed only
  // after the loop.
  HHOOK hook = ::SetWindowsHookExW(WH_MOUSE_LL, MenuButtonMouseHook, AfxGetInstanceHandle(), 0);
  ShowPopup();
  // The mouse moved on to another title while the popup was up: open that one, in turn.
  for (int next; (next = manager->TakePendingMenuSwitch()) >= 0;) {
    if (CCaptionButton* button = manager->FindButton(next)) {
      manager->ResetButtonStates(TRUE);
      manager->SetHotId(next);
      // OnHover opens the popup because the open mark of the previous title is still set. With
      // title 5 open and the mouse moving to 6, the hook stores 6 and ends the menu, ShowPopup
      // returns, and the loop calls OnHover on button 6, which opens its menu and marks itself.
      button->OnHover();
    }
  }
  if (hook) ::UnhookWindowsHookEx(hook);
  manager->SetMenuTracking(FALSE);
}

void CCaptionMenuButton::OnHover() {
  m_bHover = TRUE;
  HideTipWindow(FrameTip(m_pOwner));
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  // Hovering opens a menu only while another title's menu counts as open; otherwise it just
  // highlights. ShowPopup blocks, so this method may return much later.
  if (!manager->GetOpenMenuButton()) return;
  if (!GetMenu()) return;
  ShowPopup();
}

void CCaptionMenuButton::Draw(CDC* pDC, const RECT& clip) {
  if (!m_bVisible || ClipMisses(clip)) return;
  // The open mark keeps the title highlighted while the mouse is down in the popup and no longer
  // over the button.
  bool open = CCaptionButtonManager::GetInstance()->GetOpenMenuButton() == this;
  pDC->FillSolidRect(&m_rcBackground,
                     (m_bHover || m_bPressed || open) ? GetSkinColor10() : GetSkinColorCaptionButtonBk());
  DrawButtonText(pDC, m_pFont, GetSkinColor9(), m_text, m_rcText);
}

// ---- CCaptionComboboxButton ----

CCaptionComboboxButton::CCaptionComboboxButton() {
  m_typeTag = u"CAPTION_COMBOBOX";
  m_rcText.SetRectEmpty();
  m_rcImage.SetRectEmpty();
}

BOOL CCaptionComboboxButton::Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id,
                                    BOOL visible, BOOL enabled, int menuSelector) {
  CCaptionButton::Create(owner, text, tooltipTitle, tooltipContent, id, visible, enabled, menuSelector);
  CalcLayout();
  return TRUE;
}

void CCaptionComboboxButton::CalcLayout() {
  SKINIMAGE* image = CCaptionButtonManager::GetInstance()->GetButtonImage(m_nId);
  CSize one = StateSize(image);
  // Without an image the button gets an empty rectangle, and Draw then skips it.
  if (one.cx == 0) {
    m_rect.SetRectEmpty();
    return;
  }
  m_rect.SetRect(0, 0, one.cx, one.cy);
  m_rcImage = m_rect;
  int th = MeasureText(m_pOwner, m_pFont, m_text).cy;
  // Centres the text line on the image: a 24 pixel high image and a 16 pixel high text give 12 - 8
  // = 4. The text rectangle runs to the right edge whatever the text's width, so a new text needs
  // no new layout.
  int top = (m_rcImage.top + m_rcImage.bottom) / 2 - th / 2;
  m_rcText.SetRect(ButtonX(6), top, m_rect.right, top + th);
}

void CCaptionComboboxButton::MoveTo(CPoint topLeft) {
  CPoint by(topLeft.x - m_rect.left, topLeft.y - m_rect.top);
  m_rect.OffsetRect(by);
  m_rcImage.OffsetRect(by);
  m_rcText.OffsetRect(by);
}

void CCaptionComboboxButton::OnPress() {
  // Selector 379 is the only one with a menu here. The base OnPress is not called, so the button
  // does not enter the pressed state.
  if (m_nMenuSelector != 379) return;
  auto* frame = dynamic_cast<CMontrixFrame*>(m_pOwner);
  if (!frame || !frame->GetDisplayScaleMenu().m_hMenu) return;
  frame->SetForegroundWindow();
  RedrawTitleBar();
  TrackTitleBarPopup(&frame->GetDisplayScaleMenu(), TPM_RIGHTBUTTON, OwnerScreenPoint(m_rect.left, m_rect.bottom), frame);
}

void CCaptionComboboxButton::OnHover() {
  m_bHover = TRUE;
  // Shows the tip even without content, unlike the image buttons.
  ShowTooltip(true);
}

void CCaptionComboboxButton::Draw(CDC* pDC, const RECT& clip) {
  if (!m_bVisible || ClipMisses(clip) || m_rect.IsRectEmpty()) return;
  SKINIMAGE* image = CCaptionButtonManager::GetInstance()->GetButtonImage(m_nId);
  // The strip's order is normal, hot, disabled.
  BlendState(pDC, image, m_bEnabled ? ((m_bHover || m_bPressed) ? 1 : 0) : 2, m_rcImage);
  DrawButtonText(pDC, m_pFont, GetSkinColor11(), m_text, m_rcText);
}

// ---- CCaptionSimpleImageButton ----

CCaptionSimpleImageButton::CCaptionSimpleImageButton() : m_nMessageState(0), m_bCloseStyle(FALSE) {
  m_typeTag = u"CAPTION_SIMPLE_IMAGE";
  m_rcImage.SetRectEmpty();
}

BOOL CCaptionSimpleImageButton::Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent,
                                       int id, BOOL visible, BOOL enabled, int) {
  CCaptionButton::Create(owner, text, tooltipTitle, tooltipContent, id, visible, enabled, -1);
  CalcLayout();
  return TRUE;
}

SKINIMAGE* CCaptionSimpleImageButton::Image() const {
  return CCaptionButtonManager::GetInstance()->GetButtonImage(m_nId);
}

void CCaptionSimpleImageButton::CalcLayout() {
  CSize one = StateSize(Image());
  if (one.cx == 0) {
    m_rect.SetRectEmpty();
    m_rcImage.SetRectEmpty();
    return;
  }
  int margin, inset;
  // Images taller than the scaled 16 get half the vertical margin. Unscaled, a 24 pixel image
  // makes a button 24 + 4 = 28 high with the image 2 down, and a 16 pixel image one 16 + 8 = 24
  // high with the image 4 down.
  if (one.cy > ButtonY(16)) {
    margin = ButtonX(4);
    inset = ButtonX(4) / 2;
  } else {
    margin = 2 * ButtonX(4);
    inset = ButtonX(4);
  }
  m_rect.SetRect(0, 0, one.cx + 2 * ButtonX(8), one.cy + margin);
  m_rcImage.SetRect(ButtonX(8), inset, ButtonX(8) + one.cx, inset + one.cy);
}

void CCaptionSimpleImageButton::MoveTo(CPoint topLeft) {
  CPoint by(topLeft.x - m_rect.left, topLeft.y - m_rect.top);
  m_rect.OffsetRect(by);
  m_rcImage.OffsetRect(by);
}

void CCaptionSimpleImageButton::OnPress() {
  CCaptionButton::OnPress();
  // With the capture set, the owner also gets the button release when the mouse has left the title
  // bar by then.
  if (m_pOwner && m_pOwner->m_hWnd) m_pOwner->SetCapture();
}

void CCaptionSimpleImageButton::OnHover() {
  m_bHover = TRUE;
  ShowTooltip(false);
}

void CCaptionSimpleImageButton::DrawImage(CDC* pDC, int state) const { BlendState(pDC, Image(), state, m_rcImage); }

void CCaptionSimpleImageButton::Draw(CDC* pDC, const RECT& clip) {
  if (!m_bVisible || ClipMisses(clip) || m_rect.IsRectEmpty() || !Image()) return;
  COLORREF bk = GetSkinColorCaptionButtonBk();
  // Pressed wins over hover. The image stays the same picture in every state, so the background
  // alone shows the change.
  if (m_bPressed) bk = m_bCloseStyle ? GetSkinColorClosePressedBk() : GetSkinColor6();
  else if (m_bHover) bk = m_bCloseStyle ? GetSkinColorCloseHoverBk() : GetSkinColor5();
  pDC->FillSolidRect(&m_rect, bk);
  DrawImage(pDC, 0);
}

// ---- CCaptionCheckImageButton ----

CCaptionCheckImageButton::CCaptionCheckImageButton() : m_bChecked(FALSE) { m_typeTag = u"CAPTION_CHECK_IMAGE"; }

void CCaptionCheckImageButton::CalcLayout() {
  CSize one = StateSize(Image());
  if (one.cx == 0) {
    m_rect.SetRectEmpty();
    m_rcImage.SetRectEmpty();
    return;
  }
  m_rect.SetRect(0, 0, one.cx + 2 * ButtonX(5), one.cy + 2 * ButtonX(5));
  m_rcImage.SetRect(ButtonX(5), ButtonX(5), ButtonX(5) + one.cx, ButtonX(5) + one.cy);
}

void CCaptionCheckImageButton::OnClick() {
  // The tool buttons are unchecked first and this one marked after, so the sweep cannot undo the
  // mark. Clicking a checked button leaves it checked, as with radio buttons, and the owner is
  // told once the new state is set.
  CCaptionButtonManager::GetInstance()->UncheckToolButtons();
  m_bChecked = TRUE;
  CCaptionButton::OnClick();
}

void CCaptionCheckImageButton::Draw(CDC* pDC, const RECT& clip) {
  if (!m_bVisible || ClipMisses(clip) || m_rect.IsRectEmpty() || !Image()) return;
  bool down = m_bPressed || m_bChecked;
  pDC->FillSolidRect(&m_rect, down ? GetSkinColor14() : m_bHover ? GetSkinColor13() : GetSkinColorCaptionButtonBk());
  if (down) {
    CPen pen(PS_SOLID, 1, GetSkinColor15());
    CBrush brush(GetSkinColor14());
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    pDC->Rectangle(&m_rect);
    // The old pen and brush must be back in the DC before the local ones are destroyed at the end
    // of the block.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
  }
  // The strip's order is normal, checked, disabled; disabled wins over checked.
  DrawImage(pDC, m_bEnabled ? (m_bChecked ? 1 : 0) : 2);
}

// ---- CCaptionTextImageButton ----

CCaptionTextImageButton::CCaptionTextImageButton()
    : m_bShowText(TRUE), m_nTextPosition(0), m_bChecked(FALSE), m_bToggle(FALSE) {
  m_typeTag = u"CAPTION_TEXT_IMAGE";
  m_rcText.SetRectEmpty();
}

BOOL CCaptionTextImageButton::Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id,
                                     BOOL visible, BOOL enabled, int) {
  CCaptionButton::Create(owner, text, tooltipTitle, tooltipContent, id, visible, enabled, -1);
  CalcLayout();
  return TRUE;
}

void CCaptionTextImageButton::SetTextMode(BOOL showText, int position, BOOL toggle) {
  m_bShowText = showText;
  m_nTextPosition = position;
  m_bToggle = toggle;
  // CalcLayout builds everything at the origin, so the button's position is saved and restored
  // around it.
  CPoint at = m_rect.TopLeft();
  CalcLayout();
  MoveTo(at);
}

void CCaptionTextImageButton::CalcLayout() {
  CSize one = StateSize(Image());
  int w = one.cx, h = one.cy;
  if (w == 0) {
    m_rect.SetRectEmpty();
    m_rcImage.SetRectEmpty();
    m_rcText.SetRectEmpty();
    return;
  }
  // The layout for the image alone, which stands when no text is shown.
  m_rect.SetRect(0, 0, w + 2 * ButtonX(12), h + 2 * ButtonX(6));
  m_rcImage.SetRect(ButtonX(12), ButtonX(6), ButtonX(12) + w, ButtonX(6) + h);
  m_rcText.SetRectEmpty();
  if (!m_bShowText) return;
  CSize t = MeasureText(m_pOwner, m_pFont, m_text);
  int tw = t.cx, th = t.cy;
  // Positions 0 and 1 put image and text side by side, 2 and 3 stack them. Unscaled, with a 16 x
  // 16 image and a 40 x 14 text, position 0 gives 8 + 40 + 16 = 64 inside and an 88 x 28 button,
  // with the image at (12, 6) and the text at (36, 7). Position 2 gives a 64 x 50 button, with the
  // image at (24, 6) and the text at (12, 30).
  bool side = m_nTextPosition == 0 || m_nTextPosition == 1;
  int innerW = side ? ButtonX(8) + tw + w : std::max(tw, w);
  int innerH = side ? std::max(th, h) : ButtonX(8) + th + h;
  m_rect.SetRect(0, 0, innerW + 2 * ButtonX(12), innerH + 2 * ButtonX(6));
  int centre = (m_rect.top + m_rect.bottom) / 2, middle = (m_rect.left + m_rect.right) / 2;
  CPoint image, text;
  switch (m_nTextPosition) {
    case 1:
      text = CPoint(ButtonX(12), centre - th / 2);
      image = CPoint(text.x + tw + ButtonX(8), centre - h / 2);
      break;
    case 2:
      image = CPoint(middle - w / 2, ButtonX(6));
      text = CPoint(middle - tw / 2, image.y + h + ButtonX(8));
      break;
    case 3:
      text = CPoint(middle - tw / 2, ButtonX(6));
      image = CPoint(middle - w / 2, text.y + th + ButtonX(8));
      break;
    default:
      image = CPoint(ButtonX(12), centre - h / 2);
      text = CPoint(image.x + w + ButtonX(8), centre - th / 2);
      break;
  }
  m_rcImage.SetRect(image.x, image.y, image.x + w, image.y + h);
  m_rcText.SetRect(text.x, text.y, text.x + tw, text.y + th);
}

void CCaptionTextImageButton::MoveTo(CPoint topLeft) {
  CPoint by(topLeft.x - m_rect.left, topLeft.y - m_rect.top);
  m_rect.OffsetRect(by);
  m_rcImage.OffsetRect(by);
  if (m_bShowText) m_rcText.OffsetRect(by);
}

void CCaptionTextImageButton::OnClick() {
  if (m_bToggle) {
    DWORD shown = 0;
    WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { shown = g.GetShowPropertyWnd(); });
    // The option is read before the owner hears of the click, so the mark is the opposite of the
    // pane's state at that moment: pane shown, button unchecked. If the option is not read, shown
    // stays 0 and the button becomes checked.
    m_bChecked = !shown;
    // Posted, so the relayout waits in the queue while the base OnClick sends the button message
    // directly to the owner.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_RELAYOUT_PANES, 0, 0);
  }
  CCaptionButton::OnClick();
}

void CCaptionTextImageButton::Draw(CDC* pDC, const RECT& clip) {
  if (!m_bVisible || ClipMisses(clip) || m_rect.IsRectEmpty() || !Image()) return;
  COLORREF bk = GetSkinColorCaptionButtonBk();
  // A checked toggle keeps its own colour even while pressed or hovered.
  if (m_bToggle && m_bChecked) bk = kToggleCheckedBk;
  else if (m_bPressed) bk = GetSkinColor6();
  else if (m_bHover) bk = GetSkinColor5();
  pDC->FillSolidRect(&m_rect, bk);
  DrawImage(pDC, 0);
  if (m_bShowText) DrawButtonText(pDC, m_pFont, GetSkinColor11(), m_text, m_rcText);
}
