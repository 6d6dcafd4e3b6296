/*
 * Places and paints the header column at the left of a track row, with its name, enable and lock
 * buttons and the strips along its top and bottom edges. Layout stores the rectangles without
 * scrolling, and Draw shifts copies of them by the scroll position, so the stored ones stay valid
 * for the track's hit tests. Layout therefore has to run before Draw.
 */
#include "TTrackTitle.h"

#include "DpiScale.h"
#include "SkinImage.h"
#include "TrackLook.h"
#include "TTrack.h"

namespace {

// The size of one state in the strip of button images: 80x20 with 4 horizontal states gives 20x20.
// A missing image gives 0x0, which leaves both button rectangles empty.
SIZE TrackButtonSize(const CTrackLook& look) {
  const SKINIMAGE* image = look.trackEnable;
  if (!image) return SIZE{0, 0};
  const int states = image->stateCount > 0 ? image->stateCount : 1;
  return image->horizontal ? SIZE{image->width / states, image->height} : SIZE{image->width, image->height / states};
}

void DrawTrackButton(CDC* dc, const CTrackLook& look, const SKINIMAGE* image, const RECT& r, int state) {
  if (!image || !image->bitmap) return;
  // Measured from the enable image whatever image is drawn, so the button images need equal state
  // sizes and the same layout. With 20 pixel states, state 1 of a horizontal strip starts at x 20.
  const SIZE s = TrackButtonSize(look);
  CDC mem;
  mem.CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), image->bitmap);
  const int sx = image->horizontal ? state * s.cx : 0;
  const int sy = image->horizontal ? 0 : state * s.cy;
  dc->AlphaBlend(r.left, r.top, r.right - r.left, r.bottom - r.top, &mem, sx, sy, s.cx, s.cy,
                 BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  ::SelectObject(mem.GetSafeHdc(), old);
  mem.DeleteDC();
}

}  // namespace

const CTrackLook& CTTrackTitle::Look() const { return m_pTrack ? m_pTrack->GetTrackLook() : DefaultTrackLook(); }

void CTTrackTitle::Layout(const RECT& row) {
  const int x105 = CDpiScale::ScaleXStep(105);
  const int x30 = CDpiScale::ScaleXStep(30);
  m_rcHeader = RECT{0, row.top, x105, row.bottom};
  m_rcName = RECT{m_rcHeader.left + CDpiScale::ScaleXStep(8), row.top + CDpiScale::ScaleYStep(10),
                  m_rcHeader.left + x105 - x30, row.bottom - CDpiScale::ScaleYStep(10)};
  const SIZE s = TrackButtonSize(Look());
  // Centres the buttons in the last x30 of the header. With x105 = 105, x30 = 30 and a 20 pixel
  // button, right is 100 and left is 80, 5 pixels from each side of the column.
  const int right = m_rcHeader.left + x105 - (x30 - s.cx) / 2;
  const int middle = (m_rcHeader.top + m_rcHeader.bottom) / 2;
  // The buttons sit above and below the middle with a step of 4 each way. A row from 0 to 80 with
  // 20 pixel buttons puts enable at 16 to 36 and lock at 44 to 64.
  m_rcEnable = RECT{right - s.cx, middle - CDpiScale::ScaleYStep(4) - s.cy, right, middle - CDpiScale::ScaleYStep(4)};
  m_rcLock = RECT{right - s.cx, middle + CDpiScale::ScaleYStep(4), right, middle + CDpiScale::ScaleYStep(4) + s.cy};
  const int strip = CDpiScale::ScaleYStep(6);
  m_rcTopStrip = RECT{m_rcHeader.left, m_rcHeader.top, m_rcHeader.right, m_rcHeader.top + strip};
  m_rcBottomStrip = RECT{m_rcHeader.left, m_rcHeader.bottom - strip, m_rcHeader.right, m_rcHeader.bottom};
}

void CTTrackTitle::Draw(CDC* dc, int scrollY, int32_t isVirtual, const CString& name) {
  if (!dc) return;
  const CTrackLook& look = Look();
  // A virtual track without a name gets the blank colour, an extra line on top and no buttons;
  // once named it is painted like an ordinary one.
  const bool blank = isVirtual && name.IsEmpty();
  RECT header = m_rcHeader;
  OffsetRect(&header, 0, -scrollY);
  dc->FillSolidRect(&header, blank ? look.blankHeader : look.header);
  const int line = CDpiScale::ScaleY(1);
  dc->FillSolidRect(header.left, header.bottom - line, header.right - header.left, line, look.headerLine);
  if (blank) dc->FillSolidRect(header.left, header.top, header.right - header.left, line, look.headerLine);
  if (!name.IsEmpty()) {
    RECT r = m_rcName;
    OffsetRect(&r, 0, -scrollY);
    CFont* old = look.text ? dc->SelectObject(look.text) : nullptr;
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand in a track name from being taken as an underline mark.
    dc->DrawText(name, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (old) dc->SelectObject(old);
  }
  if (blank || !m_pTrack) return;
  RECT enable = m_rcEnable, lock = m_rcLock;
  OffsetRect(&enable, 0, -scrollY);
  OffsetRect(&lock, 0, -scrollY);
  DrawTrackButton(dc, look, m_pTrack->IsEnabled() ? look.trackEnable : look.trackDisable, enable,
                  m_pTrack->IsEnableButtonHovered() ? 1 : 0);
  DrawTrackButton(dc, look, m_pTrack->IsLocked() ? look.trackLock : look.trackUnlock, lock,
                  m_pTrack->IsLockButtonHovered() ? 1 : 0);
}
