// A transition painted on its clip in the track viewer: committed, previewed during a library
// drag (a new side, or one that replaces a transition already there) or selected, with the grip
// of its handle.
#include "DpiScale.h"
#include "TimelineElement.h"
#include "TimelinePaint.h"
#include "TransitionProperty.h"

namespace {

const COLORREF kTransitionCommitted = RGB(10, 157, 142);
const COLORREF kTransitionPreviewNew = RGB(98, 226, 233);
const COLORREF kTransitionPreviewReplacing = RGB(205, 112, 129);
const COLORREF kTransitionSelected = RGB(255, 200, 46);

}  // namespace

void CTransitionProperty::Draw(CDC* dc, POINT origin) const {
  if (!dc) return;
  RECT r;
  GetViewRect(r);
  OffsetRect(&r, -origin.x, -origin.y);
  COLORREF colour = kTransitionCommitted;
  BYTE alpha = 190;
  if (m_bSelected) {
    colour = kTransitionSelected;
    alpha = 255;
  } else if (m_bPreview) {
    const bool replaces = m_pOwner && m_pOwner->GetTransition(m_nDirection) != nullptr;
    colour = replaces ? kTransitionPreviewReplacing : kTransitionPreviewNew;
    alpha = replaces ? 255 : 190;
  }
  const int radius = CDpiScale::ScaleXStep(3);
  if (r.right - r.left > CDpiScale::ScaleXStep(6))
    FillRoundedRect(dc, r, radius, radius, colour, alpha);
  else
    FillSmallRoundedRect(dc, colour, r);
  if (m_handle.right - m_handle.left < CDpiScale::ScaleXStep(10)) return;
  // The grip: three short white lines in the handle, moved like the area.
  RECT handle = m_handle;
  OffsetRect(&handle, r.left - m_area.left, r.top - m_area.top);
  CPen pen(PS_SOLID, CDpiScale::ScaleXStep(1), RGB(255, 255, 255));
  CPen* old = dc->SelectObject(&pen);
  const int middle = (handle.top + handle.bottom) / 2;
  for (int offset : {3, 5, 7}) {
    const int x = handle.left + CDpiScale::ScaleYStep(offset);
    dc->MoveTo(x, middle - CDpiScale::ScaleYStep(5));
    dc->LineTo(x, middle + CDpiScale::ScaleYStep(5));
  }
  dc->SelectObject(old);
}
