/*
 * Draws a scroll bar from skin images. PrepareImages copies the state images of the strip for the
 * bar's direction into one memory DC per state. DrawScrollBar then asks the base class for the
 * rectangle and state of the arrows, page areas and thumb, and builds them from slices of the
 * matching state image in an off-screen bitmap that is copied to the target at the end.
 * PrepareImages has to run first: a part whose state has no image shows only the plain scroll bar
 * colour.
 */
#include "MXScrollControl.h"

#include "DpiScale.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CMXScrollControl, CXeScrollBarBase)

BEGIN_MESSAGE_MAP(CMXScrollControl, CXeScrollBarBase)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// Slices of a state image along the bar, at 96 dpi.
const int kArrow1Offset = 0, kArrowLength = 17;
// The slices follow each other without gaps: 17 + 9 = 26, the thumb takes 28 up to 54, 54 + 9 =
// 63, and the second arrow ends at 80. Changing one length moves all later offsets.
const int kPage1Offset = 17, kPageLength = 9;
const int kThumbOffset = 26;
const int kPage2Offset = 54;
const int kArrow2Offset = 63;
// Inside the thumb slice.
const int kCapLength = 4;
// Cap 0 to 4, tile 4 to 8, grip 8 to 20, tile 20 to 24, cap 24 to 28, which fills the thumb slice.
const int kTile1Offset = 4;
const int kGripOffset = 8, kGripLength = 12;
const int kTile2Offset = 20;
const int kCap2Offset = 24;

}  // namespace

CMXScrollControl::CMXScrollControl()
    : m_pHorizontalSource(nullptr),
      m_pVerticalSource(nullptr),
      m_pHorizontalImage(GetSkinImageHorizontalScroll()),
      m_pVerticalImage(GetSkinImageVerticalScroll()),
      m_bLeftButtonDown(FALSE) {
  // A null old bitmap means that nothing is selected into that DC; FreeStateImages relies on it.
  for (int k = 0; k < MXSCROLL_STATE_COUNT; ++k) {
    m_stateImageSizes[k] = SIZE{0, 0};
    m_hOldBitmaps[k] = nullptr;
  }
}

CMXScrollControl::~CMXScrollControl() {
  // The window goes first, while the state images still exist, so that a paint during its
  // destruction does not meet freed ones.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  FreeStateImages();
}

// Empties every slot, filled or not, and so can run repeatedly. The old bitmap is selected back
// before the DC is deleted, because GDI does not delete a bitmap that is still selected into a DC.
void CMXScrollControl::FreeStateImages() {
  for (int k = 0; k < MXSCROLL_STATE_COUNT; ++k) {
    if (m_stateImages[k].GetSafeHdc()) {
      if (m_hOldBitmaps[k]) m_stateImages[k].SelectObject(m_hOldBitmaps[k]);
      m_stateImages[k].DeleteDC();
    }
    m_hOldBitmaps[k] = nullptr;
    m_stateBitmaps[k].DeleteObject();
    m_stateImageSizes[k] = SIZE{0, 0};
  }
}

// The result is both the slot in m_stateImages and the place of the state in the source strip, as
// PrepareImages copies cell k to slot k. States not named here take the last image, 3.
int CMXScrollControl::StateImageOfDrawState(int nDrawState) {
  switch (nDrawState) {
    case XSB_STATE_DISABLED: return 0;
    case XSB_STATE_PRESSED: return 1;
    case XSB_STATE_HOT: return 2;
    default: return 3;
  }
}

// The old images are freed before the checks, so an early return leaves the bar without images
// rather than with outdated ones. The source DCs are kept as pointers and are not deleted here.
void CMXScrollControl::PrepareImages(CDC* pHorizontalSource, CDC* pVerticalSource) {
  m_pHorizontalSource = pHorizontalSource;
  m_pVerticalSource = pVerticalSource;
  FreeStateImages();

  SKINIMAGE* pImage = IsHorizontal() ? m_pHorizontalImage : m_pVerticalImage;
  CDC* pSource = IsHorizontal() ? pHorizontalSource : pVerticalSource;
  if (!pImage || !AfxSafeHdc(pSource)) return;
  // A count of zero or less is taken as one state, which also keeps the divisions below valid.
  int nStates = pImage->stateCount > 0 ? pImage->stateCount : 1;
  int w, h;
  if (pImage->horizontal) {
    w = pImage->width / nStates;
    h = pImage->height;
  } else {
    w = pImage->width;
    h = pImage->height / nStates;
  }
  if (w <= 0 || h <= 0) return;

  // The images take the colour format of the window if there is one, otherwise that of the source
  // DC.
  HDC hWindowDC = ::IsWindow(m_hWnd) ? ::GetWindowDC(m_hWnd) : nullptr;
  CDC* pBase = hWindowDC ? CDC::FromHandle(hWindowDC) : pSource;
  for (int k = 0; k < MXSCROLL_STATE_COUNT; ++k) {
    if (!m_stateImages[k].CreateCompatibleDC(pBase)) continue;
    if (!m_stateBitmaps[k].CreateCompatibleBitmap(pBase, w, h)) {
      // Without its bitmap the DC is removed as well: DrawScrollBar takes a slot with a DC as
      // ready to draw.
      m_stateImages[k].DeleteDC();
      continue;
    }
    m_hOldBitmaps[k] = m_stateImages[k].SelectObject((HGDIOBJ)m_stateBitmaps[k].GetSafeHandle());
    int x = IsHorizontal() ? 0 : k * w;
    int y = IsHorizontal() ? k * h : 0;
    m_stateImages[k].BitBlt(0, 0, w, h, pSource, x, y, SRCCOPY);
    m_stateImageSizes[k] = SIZE{w, h};
  }
  // Released only after the loop, because pBase wraps this DC.
  if (hWindowDC) ::ReleaseDC(m_hWnd, hWindowDC);
}

// Splits the thumb into cap, tile, grip, tile and cap, whose lengths add up to nLength. With caps
// of 4 and a grip of 12, length 40 in phase 1 gives 4 + 10 + 12 + 10 + 4. Length 7 has no room for
// two full caps and becomes 3 + 4 with nothing between.
CMXScrollControl::ThumbLayout CMXScrollControl::CalcThumbLayout(int nLength, int nBlinkPhase) {
  const int s4 = CDpiScale::ScaleXStep(kCapLength);
  const int s12 = CDpiScale::ScaleXStep(kGripLength);
  ThumbLayout t{};
  t.nFirstCap = nLength / 2 < s4 ? nLength / 2 : s4;
  t.nSecondCap = t.nFirstCap == s4 ? s4 : nLength - t.nFirstCap;
  // The grip is centred and must not reach into the first cap: at length 20 it starts at 10 - 6 =
  // 4 and just fits, at 19 it would start at 3 and is left out.
  t.nGrip = (nBlinkPhase == 1 && nLength / 2 - s12 / 2 >= t.nFirstCap) ? s12 : 0;
  int nMiddle = nLength - t.nGrip - t.nSecondCap - t.nFirstCap;
  if (nMiddle < 0) nMiddle = 0;
  if (t.nGrip) {
    t.nMiddle1 = nMiddle / 2;
    // An odd pixel goes to the second tile: 21 becomes 10 and 11.
    t.nMiddle2 = nMiddle - t.nMiddle1;
  } else {
    t.nMiddle1 = nMiddle;
    t.nMiddle2 = 0;
  }
  return t;
}

// nAt and nAlong run along the bar, in x or y depending on its direction. Across the bar the whole
// image thickness is stretched to the part. A zero length draws nothing, which is how a missing
// grip or cap drops out.
void CMXScrollControl::DrawSlice(CDC* pDC, CDC* pImage, SIZE szImage, const CRect& rcPart, int nAt, int nAlong,
                                 int nSliceOffset, int nSliceLength) const {
  if (nAlong <= 0 || nSliceLength <= 0) return;
  if (IsHorizontal())
    pDC->StretchBlt(nAt, rcPart.top, nAlong, rcPart.Height(), pImage, nSliceOffset, 0, nSliceLength, szImage.cy,
                    SRCCOPY);
  else
    pDC->StretchBlt(rcPart.left, nAt, rcPart.Width(), nAlong, pImage, 0, nSliceOffset, szImage.cx, nSliceLength,
                    SRCCOPY);
}

void CMXScrollControl::DrawTiled(CDC* pDC, CDC* pImage, SIZE szImage, const CRect& rcPart, int nAt, int nAlong,
                                 int nSliceOffset, int nSliceLength) const {
  // A step of zero would keep the loop below from ending.
  if (nSliceLength <= 0) return;
  for (int p = 0; p < nAlong; p += nSliceLength) {
    // The last tile is cut, not squeezed, since source and target both get n: a slice of 9 over 20
    // pixels is drawn as 9, 9 and 2.
    int n = nAlong - p < nSliceLength ? nAlong - p : nSliceLength;
    DrawSlice(pDC, pImage, szImage, rcPart, nAt + p, n, nSliceOffset, n);
  }
}

void CMXScrollControl::DrawScrollBar(CDC* pDC) {
  if (!AfxSafeHdc(pDC)) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  if (rcClient.IsRectEmpty()) return;
  CDC dcMem;
  if (!dcMem.CreateCompatibleDC(pDC)) return;
  CBitmap bmp;
  if (!bmp.CreateCompatibleBitmap(pDC, rcClient.Width(), rcClient.Height())) return;
  CBitmap* pOld = dcMem.SelectObject(&bmp);
  // Dropping or repeating pixels keeps the skin's own colours when slices are stretched.
  dcMem.SetStretchBltMode(COLORONCOLOR);
  // Shows where no image is prepared.
  dcMem.FillSolidRect(&rcClient, ::GetSysColor(COLOR_SCROLLBAR));

  // The thumb comes last and so lies over the page areas.
  const int parts[] = {XSB_PART_ARROW1, XSB_PART_ARROW2, XSB_PART_PAGE1, XSB_PART_PAGE2, XSB_PART_THUMB};
  for (int nPart : parts) {
    int nState = 0;
    const CRect* pRect = GetPartRect(nPart, nState);
    if (!pRect || pRect->IsRectEmpty()) continue;
    int nImage = StateImageOfDrawState(nState);
    CDC* pImage = &m_stateImages[nImage];
    if (!AfxSafeHdc(pImage)) continue;
    SIZE sz = m_stateImageSizes[nImage];
    const CRect& rc = *pRect;
    int nAt = IsHorizontal() ? rc.left : rc.top;
    int nLength = IsHorizontal() ? rc.Width() : rc.Height();
    switch (nPart) {
      case XSB_PART_ARROW1:
        DrawSlice(&dcMem, pImage, sz, rc, nAt, nLength, CDpiScale::ScaleXStep(kArrow1Offset),
                  CDpiScale::ScaleXStep(kArrowLength));
        break;
      case XSB_PART_ARROW2:
        DrawSlice(&dcMem, pImage, sz, rc, nAt, nLength, CDpiScale::ScaleXStep(kArrow2Offset),
                  CDpiScale::ScaleXStep(kArrowLength));
        break;
      case XSB_PART_PAGE1:
        DrawTiled(&dcMem, pImage, sz, rc, nAt, nLength, CDpiScale::ScaleXStep(kPage1Offset),
                  CDpiScale::ScaleXStep(kPageLength));
        break;
      case XSB_PART_PAGE2:
        DrawTiled(&dcMem, pImage, sz, rc, nAt, nLength, CDpiScale::ScaleXStep(kPage2Offset),
                  CDpiScale::ScaleXStep(kPageLength));
        break;
      case XSB_PART_THUMB: {
        const int nThumb = CDpiScale::ScaleXStep(kThumbOffset);
        const int s4 = CDpiScale::ScaleXStep(kCapLength);
        ThumbLayout t = CalcThumbLayout(nLength, GetBlinkPhase());
        // p walks along the thumb, advanced by each piece after it is drawn. Caps and grip get the
        // same source and target length, so they are not stretched along the bar; only the middle
        // pieces repeat.
        int p = nAt;
        DrawSlice(&dcMem, pImage, sz, rc, p, t.nFirstCap, nThumb, t.nFirstCap);
        p += t.nFirstCap;
        DrawTiled(&dcMem, pImage, sz, rc, p, t.nMiddle1, nThumb + CDpiScale::ScaleXStep(kTile1Offset), s4);
        p += t.nMiddle1;
        DrawSlice(&dcMem, pImage, sz, rc, p, t.nGrip, nThumb + CDpiScale::ScaleXStep(kGripOffset), t.nGrip);
        p += t.nGrip;
        DrawTiled(&dcMem, pImage, sz, rc, p, t.nMiddle2, nThumb + CDpiScale::ScaleXStep(kTile2Offset), s4);
        p += t.nMiddle2;
        DrawSlice(&dcMem, pImage, sz, rc, p, t.nSecondCap, nThumb + CDpiScale::ScaleXStep(kCap2Offset),
                  t.nSecondCap);
        break;
      }
      default:
        break;
    }
  }
  pDC->BitBlt(0, 0, rcClient.Width(), rcClient.Height(), &dcMem, 0, 0, SRCCOPY);
  // bmp is destroyed before dcMem, so it must be selected out by then.
  dcMem.SelectObject(pOld);
}

void CMXScrollControl::OnLButtonDown(UINT nFlags, CPoint point) {
  // Set before the base handler runs, so that anything called from there already sees the new
  // button state.
  m_bLeftButtonDown = TRUE;
  CXeScrollBarBase::OnLButtonDown(nFlags, point);
}

void CMXScrollControl::OnLButtonUp(UINT nFlags, CPoint point) {
  m_bLeftButtonDown = FALSE;
  CXeScrollBarBase::OnLButtonUp(nFlags, point);
}
