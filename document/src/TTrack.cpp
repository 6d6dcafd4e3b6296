/*
 * Arranges and paints one row of clips on the timeline, searches its clips by id or time, and
 * answers hit tests on the row and its title. Layout passes the row's rectangle to the title
 * object and then to the container; the title tests read the rectangles stored there, so Layout
 * has to come first. Those rectangles ignore scrolling, which is why the tests convert the point
 * through Unscrolled. OnChildrenChangedLocked keeps the clips ordered by begin time, and
 * SortChildren runs the same step under the tree's write lock.
 */
#include "TTrack.h"

#include <algorithm>

#include "DpiScale.h"
#include "SkinImage.h"
#include "TrackLook.h"
#include "TDocument.h"
#include "TransitionProperty.h"

namespace {

// Covers r with colour at a constant alpha.
void FillTrackAlpha(CDC* dc, const RECT& r, COLORREF colour, BYTE alpha) {
  // A single pixel of the colour is stretched over r by AlphaBlend, which avoids a bitmap as large
  // as the row.
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap pixel;
  pixel.CreateCompatibleBitmap(dc, 1, 1);
  CBitmap* old = mem.SelectObject(&pixel);
  mem.FillSolidRect(0, 0, 1, 1, colour);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  dc->AlphaBlend(r.left, r.top, r.right - r.left, r.bottom - r.top, &mem, 0, 0, 1, 1, blend);
  mem.SelectObject(old);
  pixel.DeleteObject();
  mem.DeleteDC();
}

}  // namespace

CTTrack::CTTrack(CTElement* parent) : CTContainer(parent), m_pTitle(std::make_unique<CTTrackTitle>(this)) {
  SetTypeName(u"TRACK");
}

CTTrack::~CTTrack() { m_pTitle.reset(); }

CTElementHandle CTTrack::Clone() {
  // The copy shares the parent pointer but is not added to the parent, and it carries over no
  // clips, name or flags. Its id is a fresh one from the document, if there is one.
  auto* track = new CTTrack(m_pParent);
  if (CTDocument* doc = GetDocument()) track->SetId(doc->NextElementId());
  return CTElementHandle(track);
}

void CTTrack::Layout(const RECT& rect) {
  SetRect(rect);
  m_pTitle->Layout(rect);
  CTContainer::Layout(rect);
}

void CTTrack::Draw(CDC* dc, const RECT& area) {
  if (!dc) return;
  const RECT row = GetClientRect();
  RECT r;
  if (!IntersectRect(&r, &row, &area)) return;
  RECT local = r;
  OffsetRect(&local, -area.left, -area.top);
  dc->FillSolidRect(&local, m_bEnabled ? GetTrackLook().clipDisabled : GetTrackLook().disabledTrack);
  CTContainer::Draw(dc, area);
  // Painted after the clips, so a disabled row's clips still show through, dimmed by 120/255 or
  // about 47 percent.
  if (!m_bEnabled) FillTrackAlpha(dc, local, GetTrackLook().disabledTrack, 120);
  if (m_bLocked) {
    const SKINIMAGE* image = GetTrackLook().lockedTrack;
    if (image && image->bitmap && image->width > 0) {
      CDC mem;
      mem.CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), image->bitmap);
      const CTDocument* doc = GetDocument();
      const int scrollX = doc ? doc->GetScrollX() : 0;
      int x = local.left;
      // Starts the pattern at the column that belongs to this timeline position, so separately
      // painted areas join without a seam. With scroll 250, r.left 30 and a width of 100 the
      // source starts at 80: the first tile is 20 pixels wide and later ones start at 0.
      int source = (scrollX + r.left) % image->width;
      while (x < local.right) {
        const int w = std::min<int>(image->width - source, local.right - x);
        // A row taller than the image stretches it vertically, while a lower row uses only the
        // image's upper part.
        dc->AlphaBlend(x, local.top, w, local.bottom - local.top, &mem, source, 0, w,
                       std::min<int>(image->height, local.bottom - local.top), m_lockBlend);
        x += w;
        source = 0;
      }
      ::SelectObject(mem.GetSafeHdc(), old);
      mem.DeleteDC();
    }
  }
  const int line = CDpiScale::ScaleY(1);
  dc->FillSolidRect(local.left, local.bottom - line, local.right - local.left, line, GetTrackLook().trackLine);
  if (m_bVirtual) {
    // Taken from the whole row and not from the clipped part, so a row that begins above the
    // painted area does not get a false line at the area's upper edge.
    const int top = row.top - area.top;
    dc->FillSolidRect(local.left, top, local.right - local.left, line, GetTrackLook().trackLine);
  }
}

void CTTrack::DrawTitle(CDC* dc) {
  const CTDocument* doc = GetDocument();
  m_pTitle->Draw(dc, doc ? doc->GetScrollY() : 0, m_bVirtual, m_strName);
}

CTElementHandle CTTrack::FindElementById(int32_t id) {
  for (const CTElementHandle& child : m_children)
    if (child->GetId() == id) return child;
  return {};
}

void CTTrack::CollectElements(CTElementList& list) { list.insert(list.end(), m_children.begin(), m_children.end()); }

void CTTrack::CollectSplittable(CTElementList& list, const CTimeStamp& time, const CTimeStamp& margin) {
  if (m_bLocked || !m_bEnabled || m_bVirtual) return;
  CTContainer::CollectSplittable(list, time, margin);
}

void CTTrack::CollectLinkedTransitionElements(CTElementList& list) {
  for (const CTElementHandle& child : m_children) {
    // A link at either end, 0 or 1, is enough, and a clip with both is listed once.
    if (child->CanAcceptTransition() && (child->GetLinkedTransition(0) || child->GetLinkedTransition(1)))
      list.push_back(child);
  }
}

bool CTTrack::AddChild(CTElementHandle child) {
  // Keeps a second handle, because child is moved into the container and can no longer be used for
  // the OnAttached call below.
  CTElementHandle added = child;
  if (!CTContainer::AddChild(std::move(child))) return false;
  const CTDocument* doc = GetDocument();
  if (doc && doc->GetMediaInfoManager()) added->OnAttached();
  return true;
}

bool CTTrack::RemoveChildAt(int32_t index) {
  // Background work is stopped while the list still holds the clip. A bad index skips this and is
  // left to the container to answer.
  if (index >= 0 && index < GetChildCount()) m_children[static_cast<size_t>(index)]->StopBackgroundWork();
  return CTContainer::RemoveChildAt(index);
}

// Takes no lock itself, so the tree's write lock must already be held, as SortChildren does. Clips
// that begin at the same time keep their relative order because the sort is stable.
void CTTrack::OnChildrenChangedLocked() {
  const auto earlier = [](const CTElementHandle& a, const CTElementHandle& b) {
    return a->GetBegin().ToSeconds() < b->GetBegin().ToSeconds();
  };
  // Clips mostly arrive in order (a project load appends them so); a sorted list needs no sort.
  if (!std::is_sorted(m_children.begin(), m_children.end(), earlier))
    std::stable_sort(m_children.begin(), m_children.end(), earlier);
}

void CTTrack::SortChildren() {
  std::unique_lock<std::shared_mutex> lock = LockTreeForWrite();
  OnChildrenChangedLocked();
}

// Of the clips that begin at or after this one's end, returns the one that ends first. For a clip
// ending at 5 s with others at 5-8 and 9-12, the first sets the limit to 8 and the second fails
// it, so 5-8 is returned. The starting limit also rules out clips that end beyond it; with no
// match the handle is empty.
CTElementHandle CTTrack::GetNextElement(const CTElement* clip) const {
  if (!clip) return {};
  const double e = clip->GetEnd().ToSeconds();
  double limit = CTimeStamp(360000, 30, 30).ToSeconds();
  CTElementHandle result;
  for (const CTElementHandle& child : m_children) {
    if (child->GetBegin().ToSeconds() < e) continue;
    const double end = child->GetEnd().ToSeconds();
    if (end > limit) continue;
    result = child;
    limit = end;
  }
  return result;
}

// The mirror search: of the clips that end at or before this one's begin, the one with the latest
// begin wins. For a begin of 10 s, 4-10 is preferred to 0-4.
CTElementHandle CTTrack::GetPreviousElement(const CTElement* clip) const {
  if (!clip) return {};
  const double b = clip->GetBegin().ToSeconds();
  double limit = 0;
  CTElementHandle result;
  for (const CTElementHandle& child : m_children) {
    if (child->GetEnd().ToSeconds() > b) continue;
    const double begin = child->GetBegin().ToSeconds();
    if (begin < limit) continue;
    result = child;
    limit = begin;
  }
  return result;
}

void CTTrack::CollectInRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t onlyUsable) {
  if (onlyUsable && (!m_bEnabled || m_bLocked)) return;
  for (const CTElementHandle& child : m_children)
    if (child->OverlapsRange(from, to, 0)) list.push_back(child);
}

void CTTrack::SetVirtual(int32_t flag) {
  m_bVirtual = flag;
  // Turning the flag off later does not bring the default name back.
  if (flag) m_strDefaultName.Empty();
}

// Corrects y alone, since the title column does not scroll sideways: y 50 with a scroll of 120
// becomes 170.
POINT CTTrack::Unscrolled(POINT pt) const {
  const CTDocument* doc = GetDocument();
  return POINT{pt.x, pt.y + (doc ? doc->GetScrollY() : 0)};
}

// isTop is written only on a hit. The top strip is tested first and so wins where the two overlap
// in a very low row.
bool CTTrack::HitResizeStrip(POINT pt, int32_t& isTop) const {
  const POINT p = Unscrolled(pt);
  if (PtInRect(&m_pTitle->m_rcTopStrip, p)) {
    isTop = 1;
    return true;
  }
  if (PtInRect(&m_pTitle->m_rcBottomStrip, p)) {
    isTop = 0;
    return true;
  }
  return false;
}

bool CTTrack::CanResizeAt(POINT pt) const {
  int32_t isTop = 0;
  if (!HitResizeStrip(pt, isTop)) return false;
  // The top edge of a virtual track cannot be dragged. The bottom edge can, unless the track is
  // its parent container's last child; a track without such a parent has no such limit.
  if (isTop) return !m_bVirtual;
  const auto* parent = dynamic_cast<const CTContainer*>(m_pParent);
  return !parent || parent->IndexOfChild(this) != parent->GetChildCount() - 1;
}

bool CTTrack::HitEnableButton(POINT pt) const {
  const POINT p = Unscrolled(pt);
  return PtInRect(&m_pTitle->m_rcEnable, p) != FALSE;
}

bool CTTrack::HitLockButton(POINT pt) const {
  const POINT p = Unscrolled(pt);
  return PtInRect(&m_pTitle->m_rcLock, p) != FALSE;
}

// Compares the point as given, without Unscrolled, so it must be in the same coordinates as
// GetRect.
bool CTTrack::HitRow(POINT pt) const {
  const RECT r = GetRect();
  return PtInRect(&r, pt) != FALSE;
}

bool CTTrack::TitleContains(POINT pt) const {
  const POINT p = Unscrolled(pt);
  return PtInRect(&m_pTitle->m_rcHeader, p) != FALSE;
}
