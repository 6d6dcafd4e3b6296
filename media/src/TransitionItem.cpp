/*
 * Draws the library's transition tiles and renders their animated previews in software. SetImages
 * supplies the two pictures, the still and the duration; SetProgress then turns a time into a
 * frame, which Draw paints. Between the start and the end it calls the subclass's RenderPreview,
 * which copies one picture and writes parts of the other over the copy, so the sources stay
 * unchanged. A picture that is missing or not 32-bit gives a null frame, and Draw then leaves the
 * thumbnail empty. m_lock guards the swap of m_current, while rendering happens outside it.
 */
#include "TransitionItem.h"

#include <algorithm>
#include <cmath>

#include "Dib.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "MediaEngine.h"
#include "MediaItemLook.h"
#include "afxwin.h"

namespace {
constexpr double kTransitionPi = 3.141592654;

// A 32-bit B, G, R, A picture, rows bottom-up (row 0 is the bottom row).
struct TransitionPicture {
  BYTE* bits = nullptr;
  int w = 0;
  int h = 0;
  int stride = 0;
  explicit TransitionPicture(const CDIBHandle& dib) {
    if (!dib.IsNull() && dib->GetBitCount() == 32 && dib->GetBits() != nullptr) {
      bits = dib->GetScanLine(0);
      w = dib->GetWidth();
      h = dib->GetHeight();
      // Measured between two neighbouring rows, so its sign follows the memory layout and row 0
      // stays the bottom row either way. A picture one row high gets stride 0, which does no harm
      // because only row 0 is ever addressed.
      stride = int(dib->GetScanLine(h > 1 ? 1 : 0) - bits);
      if (h > 1 && stride == 0)
        bits = nullptr;
    }
  }
  bool Valid() const { return bits != nullptr && w > 0 && h > 0; }
  bool Inside(int x, int r) const { return x >= 0 && x < w && r >= 0 && r < h; }
  BYTE* At(int x, int r) const { return bits + ptrdiff_t(r) * stride + ptrdiff_t(x) * 4; }
};

// O(x, r) = S(sx, sr); black outside the source; nothing outside the output.
inline void TransitionPut(const TransitionPicture& o, int x, int r, const TransitionPicture& s, int sx, int sr) {
  if (!o.Inside(x, r))
    return;
  BYTE* d = o.At(x, r);
  if (s.Inside(sx, sr)) {
    const BYTE* p = s.At(sx, sr);
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
  } else {
    d[0] = d[1] = d[2] = 0;
  }
  // The result is made opaque whatever alpha the source had.
  d[3] = 255;
}

// A column index from a real value; -1 when it lies outside [0, limit) (also for huge values).
inline int TransitionColumn(double value, int limit) {
  double c = std::trunc(value);
  // Written as a negation so that NaN is refused too. The range is tested before the cast because
  // converting a huge double to int is undefined. Values between -1 and 0 truncate to column 0.
  if (!(c >= 0) || c >= limit)
    return -1;
  return int(c);
}

// T shows on columns [x0, x1) and rows [r0, r1), clipped to the output.
void TransitionShowRect(const TransitionPicture& o, const TransitionPicture& t, int x0, int x1, int r0, int r1) {
  x0 = std::max(x0, 0);
  r0 = std::max(r0, 0);
  x1 = std::min(x1, o.w);
  r1 = std::min(r1, o.h);
  for (int r = r0; r < r1; ++r)
    for (int x = x0; x < x1; ++x)
      TransitionPut(o, x, r, t, x, r);
}

// First integer >= trunc(start) while below the real end: the count of "x from trunc(a) while x < b".
inline int TransitionEnd(double end) { return int(std::ceil(std::min(end, 1e9))); }

// Gives the effects a picture they can write to without touching m_from or m_to, which later
// frames need intact. Returns a null handle for a null or non-32-bit source, and the Valid()
// checks in the effects catch that.
CDIBHandle TransitionCopy(const CDIBHandle& source) {
  CDIBHandle out;
  if (source.IsNull() || source->GetBitCount() != 32)
    return out;
  if (CDIBFactoryRef factory = CDIBFactory::GetInstance())
    factory->CopyDIB(out, source);
  return out;
}
}  // namespace

// Releases once without a Wait before it; from here on the methods use the lock in Wait and
// Release pairs.
CTransitionItem::CTransitionItem() { m_lock.Release(); }

CTransitionItem::~CTransitionItem() { m_lock.Close(); }

void CTransitionItem::SetTypeAndName(int32_t type, LPCWSTR key, LPCWSTR defaultName) {
  m_nType = type;
  m_strName = GetMediaText(u"LibraryTransition", key, defaultName);
}

// Stores everything even when it returns false; the result only tells whether both pictures exist
// and have equal size. The still becomes the current frame at once, so the tile has a picture
// before any progress is set.
bool CTransitionItem::SetImages(const CDIBHandle& from, const CDIBHandle& to, const CDIBHandle& still,
                                double duration) {
  m_from = from;
  m_to = to;
  m_lock.Wait();
  m_current = still;
  m_lock.Release();
  m_still = still;
  m_dDuration = duration;
  return !from.IsNull() && !to.IsNull() && from->GetWidth() == to->GetWidth() &&
         from->GetHeight() == to->GetHeight();
}

// Rendering comes before the lock is taken, so a concurrent Draw waits only for the handle swap.
// RenderPreview thus sees 0 < t < duration, which its divisions by the duration, and in some
// effects by values that grow with t, rely on.
void CTransitionItem::SetProgress(double t) {
  CDIBHandle frame;
  if (t <= 0)
    frame = TransitionCopy(m_still);
  else if (t >= m_dDuration)
    frame = TransitionCopy(m_to);
  else
    frame = RenderPreview(t);
  m_lock.Wait();
  m_current = frame;
  m_lock.Release();
}

CDIBHandle CTransitionItem::GetCurrentFrame() {
  m_lock.Wait();
  CDIBHandle frame = m_current;
  m_lock.Release();
  return frame;
}

void CTransitionItem::SetRects(const RECT& item, const RECT& thumbnail, const RECT& text) {
  m_rcItem = item;
  m_rcThumbnail = thumbnail;
  m_rcText = text;
}

void CTransitionItem::Draw(HDC dc) {
  const std::shared_ptr<const CMediaItemLook> look = GetMediaItemLook();
  HBRUSH background = CreateSolidBrush(look->libraryItemBackground);
  FillRect(dc, &m_rcItem, background);
  DeleteObject(background);
  // Held while painting so that SetProgress can't replace the frame halfway through.
  m_lock.Wait();
  if (!m_current.IsNull())
    DrawDIB(m_current, dc, m_rcThumbnail, 0, RGB(255, 255, 255));
  m_lock.Release();
  CFont* font = look->libraryFont;
  // Without a usable font the DC keeps its own, and oldFont stays null so that nothing is restored
  // later.
  HGDIOBJ oldFont = font != nullptr && font->GetSafeHandle() != nullptr ? SelectObject(dc, font->GetSafeHandle()) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, look->libraryItemText);
  RECT text = m_rcText;
  DrawTextW(dc, m_strName.GetString(), m_strName.GetLength(), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr)
    SelectObject(dc, oldFont);
  if (m_nSelected) {
    HPEN pen = CreatePen(PS_SOLID, 2, look->selection);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    // The outline is two pixels wide, so it is drawn one pixel inside the item to stay within the
    // area that the background fill repaints. The hollow brush keeps the picture and the name
    // visible.
    Rectangle(dc, m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1);
    // The old objects go back first, because a pen must not be deleted while it is selected into a
    // DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}

// Draws the tile at the origin of the given DC, with the item's size. It uses m_still rather than
// m_current, so a running preview doesn't show in the drag picture, and the outline is drawn
// whether or not the item is selected.
void CTransitionItem::RenderDragImage(HDC dc, int, int) {
  const std::shared_ptr<const CMediaItemLook> look = GetMediaItemLook();
  RECT r{0, 0, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top};
  HBRUSH background = CreateSolidBrush(look->libraryItemBackground);
  FillRect(dc, &r, background);
  DeleteObject(background);
  int stillBottom = r.top;
  m_lock.Wait();
  if (!m_still.IsNull()) {
    RECT picture{r.left, r.top, r.left + m_still->GetWidth(), r.top + m_still->GetHeight()};
    DrawDIB(m_still, dc, picture, 0, RGB(255, 255, 255));
    stillBottom = picture.bottom;
  }
  m_lock.Release();
  CFont* font = look->libraryFont;
  HGDIOBJ oldFont = font != nullptr && font->GetSafeHandle() != nullptr ? SelectObject(dc, font->GetSafeHandle()) : nullptr;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, look->libraryItemText);
  // The name is centred in what is left below the still's real height, not in m_rcText; without a
  // still it gets the whole tile.
  RECT text{r.left, stillBottom, r.right, r.bottom};
  DrawTextW(dc, m_strName.GetString(), m_strName.GetLength(), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr)
    SelectObject(dc, oldFont);
  HPEN pen = CreatePen(PS_SOLID, 1, look->selection);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// ---- the thirteen types ----

CTransitionSlideLeft::CTransitionSlideLeft() {
  SetTypeAndName(TypeSlideLeft, u"IDS_LIBRARY_TRANSITION_SLIDE_LEFT", u"Slide Left");
}
// The old picture moves left over a copy of the new one. At half time and width 160, s is 80:
// columns 0 to 79 show old columns 80 to 159, and the rest keeps the new picture.
CDIBHandle CTransitionSlideLeft::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_to);
  TransitionPicture o(out), f(m_from);
  if (!o.Valid() || !f.Valid())
    return CDIBHandle();
  int s = int(std::trunc(t * f.w / m_dDuration));
  for (int r = 0; r < o.h; ++r)
    for (int x = 0; x <= f.w - s - 1; ++x)
      TransitionPut(o, x, r, f, x + s, r);
  return out;
}

CTransitionSlideRight::CTransitionSlideRight() {
  SetTypeAndName(TypeSlideRight, u"IDS_LIBRARY_TRANSITION_SLIDE_RIGHT", u"Slide Right");
}
// Mirror of the left slide: the old picture starts at column s, and the columns it has left show
// the new one.
CDIBHandle CTransitionSlideRight::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_to);
  TransitionPicture o(out), f(m_from);
  if (!o.Valid() || !f.Valid())
    return CDIBHandle();
  int s = int(std::trunc(t * f.w / m_dDuration));
  for (int r = 0; r < o.h; ++r)
    for (int x = s; x <= f.w - 1; ++x)
      TransitionPut(o, x, r, f, x - s, r);
  return out;
}

CTransitionBarn::CTransitionBarn() { SetTypeAndName(TypeBarn, u"IDS_LIBRARY_TRANSITION_BARN", u"Barn"); }
// Opens the new picture from the middle column outwards. With width 160 at half time, c is 80 and
// e is 40, so columns 40 to 119 are revealed.
CDIBHandle CTransitionBarn::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int c = o.w / 2;
  double e = t * c / m_dDuration;
  TransitionShowRect(o, to, int(std::trunc(c - e)), TransitionEnd(c + e), 0, o.h);
  return out;
}

CTransitionInsert::CTransitionInsert() { SetTypeAndName(TypeInsert, u"IDS_LIBRARY_TRANSITION_INSERT", u"Insert"); }
// The new picture slides in from the top left corner, its bottom right corner leading. At half
// time with 160 by 90, bw is 80 and bh 45.
CDIBHandle CTransitionInsert::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int W = o.w, H = o.h;
  double bw = t * W / m_dDuration, bh = t * H / m_dDuration;
  for (int x = 0; x < bw && x < W; ++x)
    for (int r = H - 1; r > H - bh && r >= 0; --r) {
      int sx = int(std::trunc(W - bw + x));
      // Counts the source row from the top; the call below turns it back to bottom-up. In the
      // example the top row, r = 89, gives 45, which is source row 44.
      int fromTop = int(std::trunc(2.0 * H - 1 - bh - r));
      TransitionPut(o, x, r, to, sx, to.h - 1 - fromTop);
    }
  return out;
}

CTransitionDepositUp::CTransitionDepositUp() {
  SetTypeAndName(TypeDepositUp, u"IDS_LIBRARY_TRANSITION_DEPOSIT_UP", u"Deposit Up");
}
// Strips a tenth of the height fall from the top and pile up at the bottom. Later strips fall a
// shorter way in a shorter stage. From stage 8 on, the whole new picture is shown.
CDIBHandle CTransitionDepositUp::RenderPreview(double t) {
  // Stage n starts at unit kStart[n] and lasts 10 - n units.
  static const int kStart[] = {0, 10, 19, 27, 34, 40, 45, 49, 52, 54, 55};
  double u = m_dDuration / 55.0;
  int k = int(std::trunc(t / u));
  int n = 0;
  while (n < 9 && k >= kStart[n + 1])
    ++n;
  if (n >= 8)
    return TransitionCopy(m_to);
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int H = o.h;
  double s = H / 10.0, e = kStart[n] * u;
  TransitionShowRect(o, to, 0, o.w, 0, TransitionEnd(n * s));
  // Bottom row of the falling strip: H when the stage starts, n * s when it lands. With H = 100
  // and t at 30.5 units, n is 3: rows 0 to 29 are filled, and f = 100 - 70 * 3.5 / 7 = 65, so rows
  // 65 to 74 hold the strip.
  double f = H - (H - n * s) * (t - e) / ((10 - n) * u);
  TransitionShowRect(o, to, 0, o.w, int(std::trunc(std::max(0.0, f))), TransitionEnd(std::min(H - 1.0, f + s)));
  return out;
}

CTransitionBlinds::CTransitionBlinds() { SetTypeAndName(TypeBlinds, u"IDS_LIBRARY_TRANSITION_BLINDS", u"Blinds"); }
// Ten strips open at once, each from its top row downwards. With height 100 at half time, the
// lowest has top = 9 and f = 4, so rows 5 to 9 show the new picture.
CDIBHandle CTransitionBlinds::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  double s = o.h / 10.0;
  for (int k = 1; k <= 10; ++k) {
    int top = int(std::trunc(k * s - 1));
    double f = k * s - 1 - s * t / m_dDuration;
    // Rows f < r <= top.
    TransitionShowRect(o, to, 0, o.w, int(std::floor(f)) + 1, top + 1);
  }
  return out;
}

CTransitionCheckerboard::CTransitionCheckerboard() {
  SetTypeAndName(TypeCheckerboard, u"IDS_LIBRARY_TRANSITION_CHECKERBOARD", u"Checkerboard");
}
// Six rows of cells widen to the right together. Even rows hold seven cells, odd rows eight, set
// back by half a cell so the pattern alternates.
CDIBHandle CTransitionCheckerboard::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int W = o.w, H = o.h;
  double c = W / 7.0, h = H / 6.0, b = std::min(c, c * t / m_dDuration);
  for (int k = 0; k <= 5; ++k) {
    bool odd = (k % 2) != 0;
    for (int i = 0; i <= (odd ? 7 : 6); ++i) {
      // With width 140, c is 20 and odd rows start at -10, 10, 30 and so on. The first cell begins
      // outside the picture and is clipped, so nothing of it shows until half time has passed. The
      // eighth is placed from the right edge.
      double x0 = odd ? (i == 7 ? W - 1 - c / 2 : i * c - c / 2) : i * c;
      TransitionShowRect(o, to, int(std::trunc(x0)), TransitionEnd(x0 + b), int(std::trunc(k * h)),
                         TransitionEnd(k * h + h));
    }
  }
  return out;
}

CTransitionSkew::CTransitionSkew() { SetTypeAndName(TypeSkew, u"IDS_LIBRARY_TRANSITION_SKEW", u"Skew"); }
// Two triangles of the new picture grow from the bottom left and top right corners. With 160 by 90
// at half time, d is 80 and b is 45: column 0 is revealed up to row 44, column 40 up to row 22.
CDIBHandle CTransitionSkew::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int W = to.w, H = to.h;
  double d = t * W / m_dDuration, b = t * H / m_dDuration;
  for (int x = 0; x < d; ++x)
    TransitionShowRect(o, to, x, x + 1, 0, TransitionEnd(b - x * b / d));
  // Chosen so that the sloping edge meets the top at x = W - d and falls to H - b at x = W. In the
  // same example column 120 gives 135 - 67.5 = 67.5, so rows 68 to 89 are revealed.
  double e = H - b + W * b / d;
  for (int x = int(std::trunc(W - d)); x <= W - 1; ++x)
    // Rows from H - 1 down while r > e - x * b / d.
    TransitionShowRect(o, to, x, x + 1, int(std::floor(e - x * b / d)) + 1, H);
  return out;
}

CTransitionFold::CTransitionFold() { SetTypeAndName(TypeFold, u"IDS_LIBRARY_TRANSITION_FOLD", u"Fold"); }
// Turns a page about the middle column. In the first half the old right side narrows towards the
// centre and uncovers the new picture; in the second the new left side widens from the centre over
// the old one.
CDIBHandle CTransitionFold::RenderPreview(double t) {
  double a = t * kTransitionPi / m_dDuration;
  if (t <= m_dDuration / 2) {
    CDIBHandle out = TransitionCopy(m_from);
    TransitionPicture o(out), f(m_from), to(m_to);
    if (!o.Valid() || !to.Valid())
      return CDIBHandle();
    int W = o.w;
    double c = W / 2.0, k = std::cos(a), d = k * c + c;
    int m = int(std::trunc(c));
    for (int x = m; x < d && x < W; ++x) {
      // Undoes the narrowing to find the source column. At a third of the duration k is about 0.5,
      // so column 100 of 160 reads old column 120. Close to half time k nears zero and the
      // quotient can be huge, which TransitionColumn turns into black.
      int column = TransitionColumn((x - c) / k + c, f.w);
      for (int r = 0; r < o.h; ++r)
        TransitionPut(o, x, r, f, column, column < 0 ? -1 : r);
    }
    TransitionShowRect(o, to, int(std::trunc(d)), W, 0, o.h);
    return out;
  }
  CDIBHandle out = TransitionCopy(m_to);
  TransitionPicture o(out), f(m_from), to(m_to);
  if (!o.Valid() || !f.Valid())
    return CDIBHandle();
  int W = o.w;
  double c = W / 2.0, k = std::cos(kTransitionPi - a), d = c - k * c;
  for (int x = 0; x < d && x < W; ++x)
    for (int r = 0; r < o.h; ++r)
      TransitionPut(o, x, r, f, x, r);
  for (int x = std::max(0, int(std::trunc(d))); x < c; ++x) {
    // The same mapping mirrored. At two thirds of the duration k is about 0.5 and d about 40, so
    // column 60 of 160 reads new column 40.
    int column = TransitionColumn(W / 2 - (c - x) / k, to.w);
    for (int r = 0; r < o.h; ++r)
      TransitionPut(o, x, r, to, column, column < 0 ? -1 : r);
  }
  return out;
}

CTransitionRoundZoom::CTransitionRoundZoom() {
  SetTypeAndName(TypeRoundZoom, u"IDS_LIBRARY_TRANSITION_ROUND_ZOOM", u"Round Zoom");
}
// Reveals the new picture through a growing ellipse about the centre. The 20 extra pixels take it
// past the edges, yet with 160 by 90 the corners stay outside it until SetProgress shows m_to as a
// whole.
CDIBHandle CTransitionRoundZoom::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int W = o.w, H = o.h;
  double rx = ((W + 20) / 2) * t / m_dDuration, ry = ((H + 20) / 2) * t / m_dDuration;
  int cx = W / 2, cy = H / 2;
  for (int x = std::max(0, int(std::trunc(cx - rx))); x < cx + rx && x < W; ++x) {
    double dx = x - cx;
    // Half the ellipse's height in this column. The max guards the square root where truncation
    // puts the first column just outside the radius.
    double hy = std::sqrt(std::max(0.0, rx * rx - dx * dx)) * ry / rx;
    // Rows cy - hy < r < cy + hy.
    TransitionShowRect(o, to, x, x + 1, int(std::floor(cy - hy)) + 1, TransitionEnd(cy + hy));
  }
  return out;
}

CTransitionFade::CTransitionFade() { SetTypeAndName(TypeFade, u"IDS_LIBRARY_TRANSITION_FADE", u"Fade"); }
CDIBHandle CTransitionFade::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_to);
  TransitionPicture o(out), f(m_from), to(m_to);
  if (!o.Valid() || !f.Valid() || !to.Valid())
    return CDIBHandle();
  double p = t / m_dDuration;
  // At() does no range check, so the loops must stay within the smallest of the three pictures.
  int W = std::min({o.w, f.w, to.w}), H = std::min({o.h, f.h, to.h});
#pragma omp parallel for schedule(static)
  for (int x = 0; x < W; ++x)
    for (int r = 0; r < H; ++r) {
      BYTE* d = o.At(x, r);
      const BYTE* a = to.At(x, r);
      const BYTE* b = f.At(x, r);
      for (int ch = 0; ch < 3; ++ch)
        d[ch] = BYTE(std::trunc(a[ch] * p + b[ch] * (1 - p)));
      d[3] = 255;
    }
  return out;
}

CTransitionZigZag::CTransitionZigZag() { SetTypeAndName(TypeZigZag, u"IDS_LIBRARY_TRANSITION_ZIG_ZAG", u"Zig Zag"); }
// Five strips are filled from the top, even ones left to right and odd ones right to left. With
// height 100, width 160 and half time, n is 2: rows 60 to 99 are done, and rows 40 to 59 are
// filled up to column 79.
CDIBHandle CTransitionZigZag::RenderPreview(double t) {
  CDIBHandle out = TransitionCopy(m_from);
  TransitionPicture o(out), to(m_to);
  if (!o.Valid() || !to.Valid())
    return CDIBHandle();
  int W = o.w, H = o.h;
  double band = m_dDuration / 5;
  int n = int(std::trunc(t / band));
  double h = H / 5.0;
  // Rows from H - 1 down while r > H - 1 - n * h.
  TransitionShowRect(o, to, 0, W, int(std::floor(H - 1 - n * h)) + 1, H);
  double p = (t - n * band) / band * W;
  int rowTop = int(std::trunc(H - 1 - n * h)) + 1;
  int rowBottom = int(std::floor(H - 1 - (n + 1) * h)) + 1;
  if (n % 2 == 0)
    TransitionShowRect(o, to, 0, TransitionEnd(p), rowBottom, rowTop);
  else
    TransitionShowRect(o, to, int(std::floor(W - 1 - p)) + 1, W, rowBottom, rowTop);
  return out;
}

CTransitionPixelate::CTransitionPixelate() {
  SetTypeAndName(TypePixelate, u"IDS_LIBRARY_TRANSITION_PIXELATE", u"Pixelate");
}
CDIBHandle CTransitionPixelate::RenderPreview(double t) {
  const CDIBHandle& source = t >= m_dDuration / 2 ? m_to : m_from;
  CDIBHandle out = TransitionCopy(m_to);
  TransitionPicture o(out), s(source);
  if (!o.Valid() || !s.Valid())
    return CDIBHandle();
  int W = o.w, H = o.h;
  // Blocks grow until half time and shrink again, with the source switching at their largest, a
  // quarter of the picture each way.
  double q = t < m_dDuration / 2 ? t : m_dDuration - t;
  double bw = q * W / m_dDuration * 0.5, bh = q * H / m_dDuration * 0.5;
  // Blocks far below a pixel would only make the loops endless: the picture is the source then.
  if (!(bw > 1e-3) || !(bh > 1e-3))
    return TransitionCopy(source);
  int nx = int(std::trunc(W / bw)) + 2, ny = int(std::trunc(H / bh)) + 2;
  for (int i = 1; i <= nx - 1; ++i) {
    int x0 = int(std::trunc((i - 1) * bw));
    if (x0 >= W)
      break;
    int x1 = std::min(W, TransitionEnd(i * bw));
    for (int j = 1; j <= ny - 1; ++j) {
      double r0 = (j - 1) * bh;
      if (r0 >= H)
        break;
      // The whole block takes the colour of one source pixel, in its left column and near its
      // bottom row. With H = 100 and r0 = 12.5, fromTop is 86 and sr is 13.
      int fromTop = int(std::trunc(H - 1 - r0));
      int sr = s.h - 1 - fromTop;
      int r1 = std::min(H, TransitionEnd(j * bh));
      for (int r = int(std::trunc(r0)); r < r1; ++r)
        for (int x = x0; x < x1; ++x)
          TransitionPut(o, x, r, s, x0, sr);
    }
  }
  return out;
}
