/*
 * Models one tab of a vertical tab strip together with the page window it opens, plus the "More"
 * row that stands in for tabs without room. A tab item is a plain object, not a window: its host
 * calls SetRect, which derives the icon and text rectangles, and Draw later paints from these and
 * from the hovered, pressed and selected flags. A new selection is posted to the owner window as a
 * message, while page calls are forwarded to the page. Init supplies owner, page and icon; before
 * it the forwarding calls do nothing.
 */
#include "TabPageItem.h"

#include "AppNames.h"
#include "DpiScale.h"
#include "MontrixMessages.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TabPageItemBaseWnd.h"

namespace {

const UINT kTextFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// A null font leaves the DC's current font in use. The old font is selected back so that the
// caller's font is not left selected in the DC.
void DrawTextIn(CDC* pDC, CFont* font, const CString& text, CRect rect, COLORREF color, UINT format) {
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(color);
  pDC->DrawText(text, &rect, format);
  if (old) pDC->SelectObject(old);
}

}  // namespace

// Position -1 marks an item without a place; the strip's overflow layout gives no row to negative
// positions. The constant alpha of 255 lets the bitmap's own alpha channel alone decide
// transparency.
CTabPageItem::CTabPageItem(int kind)
    : m_nPosition(-1),
      m_nKind(kind),
      m_hOwner(nullptr),
      m_pPage(nullptr),
      m_bShownInStrip(0),
      m_bSelected(0),
      m_bHovered(0),
      m_bPressed(0),
      m_pIcon(nullptr),
      m_pFont(SkinFontTahoma15),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA} {
  m_rcItem.SetRectEmpty();
  m_rcIcon.SetRectEmpty();
  m_rcText.SetRectEmpty();
}

// The item owns its page. The window is destroyed while the page object is still whole, and only
// then is the object deleted.
CTabPageItem::~CTabPageItem() {
  if (m_pPage) {
    if (m_pPage->m_hWnd) m_pPage->DestroyWindow();
    delete m_pPage;
  }
}

void CTabPageItem::Init(HWND owner, CTabPageItemBaseWnd* page, SKINIMAGE* icon, const CString& title,
                        const CString& tooltip) {
  m_hOwner = owner;
  m_pPage = page;
  m_pIcon = icon;
  m_strTitle = title;
  m_strTooltip = tooltip;
}

// Posts only on the change from zero to nonzero. Callers that clear all items and then set one
// therefore get a message even if the same item is chosen again. The message carries this pointer
// and is handled later, so the item must still be alive then.
void CTabPageItem::SetSelected(int flag) {
  const int was = m_bSelected;
  m_bSelected = flag;
  if (!was && flag && m_hOwner) ::PostMessageW(m_hOwner, WM_MX_TABPAGE_SELECTED, 0, (LPARAM)this);
}

void CTabPageItem::HidePage() {
  if (m_pPage && m_pPage->m_hWnd)
    m_pPage->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// Moves, sizes and shows the page in one call without activating it, so the container can use it
// both to open a page and to follow a resize.
void CTabPageItem::ShowPage(const CRect& rect) {
  if (m_pPage && m_pPage->m_hWnd)
    m_pPage->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CTabPageItem::ReloadItems() {
  if (m_pPage) m_pPage->ReloadItems();
}
int CTabPageItem::ApplySelectedItem() { return m_pPage ? m_pPage->ApplySelectedItem() : 0; }
void CTabPageItem::ResetItemView() {
  if (m_pPage) m_pPage->ResetItemView();
}
void CTabPageItem::StopActivity() {
  if (m_pPage) m_pPage->StopActivity();
}

// The bitmap holds stateCount pictures side by side or stacked, and this is the size of one: a
// horizontal 60 by 30 sheet with 2 states gives 30 by 30. No icon or no states gives 0 by 0, which
// also keeps the division from zero.
SIZE CTabPageItem::IconStateSize() const {
  if (!m_pIcon || m_pIcon->stateCount < 1) return SIZE{0, 0};
  if (m_pIcon->horizontal) return SIZE{m_pIcon->width / m_pIcon->stateCount, m_pIcon->height};
  return SIZE{m_pIcon->width, m_pIcon->height / m_pIcon->stateCount};
}

// An empty rectangle clears the icon and text areas too, so nothing stale is left from an earlier
// layout.
void CTabPageItem::SetRect(const CRect& rect) {
  if (rect.IsRectEmpty()) {
    m_rcItem.SetRectEmpty();
    m_rcIcon.SetRectEmpty();
    m_rcText.SetRectEmpty();
    return;
  }
  m_rcItem = rect;
  const SIZE icon = IconStateSize();
  // The gap that centres the icon in the row, also used to its left and right. If the row is 45
  // pixels and the icon 25 by 25, d is 10: the icon spans 10 to 35 and the text begins at 45.
  const int d = (CDpiScale::ScaleYStep(45) - icon.cy) / 2;
  m_rcIcon.SetRect(rect.left + d, rect.top + d, rect.left + d + icon.cx, rect.top + d + icon.cy);
  m_rcText = rect;
  m_rcText.DeflateRect(CDpiScale::ScaleXStep(2), CDpiScale::ScaleYStep(2));
  m_rcText.left = m_rcIcon.right + d;
}

void CTabPageItem::Draw(CDC* pDC) {
  DrawBackground(pDC);
  DrawContent(pDC);
}

// Later tests override earlier ones, so pressed wins over selected and selected over hovered. The
// last step on the right stays unpainted, which keeps the strip's separator line visible.
void CTabPageItem::DrawBackground(CDC* pDC) {
  COLORREF color = SkinColorAt(27);
  if (m_bHovered) color = SkinColorAt(28);
  if (m_bSelected) color = m_bHovered ? SkinColorAt(30) : SkinColorAt(29);
  if (m_bPressed) color = SkinColorAt(29);
  CRect r = m_rcItem;
  r.right -= CDpiScale::ScaleXStep(1);
  pDC->FillSolidRect(&r, color);
  if (!m_bSelected) return;
  const CRect& i = m_rcItem;
  pDC->FillSolidRect(CRect(i.right - CDpiScale::ScaleXStep(5), i.top, i.right - CDpiScale::ScaleXStep(1), i.bottom),
                     SkinColorAt(32));
  const int line = CDpiScale::ScaleYStep(1);
  if (i.top != 0) pDC->FillSolidRect(CRect(i.left, i.top, i.right, i.top + line), SkinColorAt(31));
  CRect owner(0, 0, 0, 0);
  if (m_hOwner) ::GetClientRect(m_hOwner, &owner);
  // An item that ends where the "More" row begins gets no lower line, because that row draws a
  // line along its own top.
  if (i.bottom != owner.bottom - CDpiScale::ScaleYStep(26))
    pDC->FillSolidRect(CRect(i.left, i.bottom - line, i.right, i.bottom), SkinColorAt(31));
}

void CTabPageItem::DrawContent(CDC* pDC) {
  const SIZE size = IconStateSize();
  if (m_pIcon && m_pIcon->bitmap && size.cx > 0 && size.cy > 0) {
    // State 1 is the selected picture, used only if the sheet has one. In a stacked 30 by 60 sheet
    // with 2 states it is read from y = 30.
    const int state = (m_bSelected && m_pIcon->stateCount > 1) ? 1 : 0;
    const int sx = m_pIcon->horizontal ? state * size.cx : 0;
    const int sy = m_pIcon->horizontal ? 0 : state * size.cy;
    CDC source;
    source.CreateCompatibleDC(pDC);
    HGDIOBJ old = ::SelectObject(source.m_hDC, m_pIcon->bitmap);
    ::AlphaBlend(pDC->m_hDC, m_rcIcon.left, m_rcIcon.top, size.cx, size.cy, source.m_hDC, sx, sy, size.cx, size.cy,
                 m_blend);
    ::SelectObject(source.m_hDC, old);
  }
  DrawTextIn(pDC, m_pFont, m_strTitle, m_rcText, m_bSelected ? SkinColorAt(34) : GetSkinColorMediaItemText(),
             kTextFormat);
}

// Unlike the tab items, which use the shared skin font, this item creates its own font and deletes
// it in the destructor.
CTabPageMoreItem::CTabPageMoreItem(HWND owner)
    : m_hOwner(owner), m_nHeight(CDpiScale::ScaleYStep(26)), m_bVisible(0), m_bHovered(0), m_bPressed(0),
      m_pFont(new CFont) {
  m_rect.SetRectEmpty();
  LOGFONTW lf{};
  // A positive height asks for the cell height, not the character height.
  lf.lfHeight = CDpiScale::ScaleX(15);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  wcscpy_s(lf.lfFaceName, u"Tahoma");
  m_pFont->CreateFontIndirect(&lf);
}

CTabPageMoreItem::~CTabPageMoreItem() { delete m_pFont; }

// The rectangle is measured from the owner's client area at the time of the call, so it has to be
// set again after a resize. In a client area 400 high, a row of 26 covers 374 to 400.
void CTabPageMoreItem::SetVisible(int flag) {
  m_bVisible = flag;
  if (flag && m_hOwner) {
    ::GetClientRect(m_hOwner, &m_rect);
    m_rect.top = m_rect.bottom - m_nHeight;
  } else {
    m_rect.SetRectEmpty();
  }
}

void CTabPageMoreItem::Draw(CDC* pDC) {
  COLORREF color = GetSkinColorTabPopupBk();
  if (m_bHovered) color = SkinColorAt(28);
  if (m_bPressed) color = SkinColorAt(29);
  CRect r = m_rect;
  r.right -= CDpiScale::ScaleXStep(1);
  pDC->FillSolidRect(&r, color);
  pDC->FillSolidRect(CRect(m_rect.left, m_rect.top, m_rect.right, m_rect.top + CDpiScale::ScaleYStep(1)),
                     GetSkinColorSeparator());
  DrawTextIn(pDC, m_pFont, AppText(u"TabPage", u"IDS_TABPAGE_MORE", u"More"), m_rect, GetSkinColorMediaItemText(),
             DT_CENTER | kTextFormat);
}
