/*
 * Draws a button with a picture, a text or both, in colours that follow its state. The text is
 * measured when the window is created, OnSize shapes the window and calls Layout, and Layout turns
 * the client size into m_rcImage and m_rcText. DrawItem does no placing of its own: it paints what
 * these rectangles hold, so a change to the content needs a new Layout before the next paint.
 */
#include "MXImageTextButton.h"

#include <algorithm>

#include "DpiScale.h"
#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CMXImageTextButton, CMXSkinButton)

BEGIN_MESSAGE_MAP(CMXImageTextButton, CMXSkinButton)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CMXImageTextButton::CMXImageTextButton()
    : CMXSkinButton({.bTrackWhileCaptured = FALSE}),
      m_nContentMode(0),
      m_nArrangement(0),
      m_clrNormal(0),
      m_clrHover(0),
      m_clrPressed(0),
      m_clrChecked(0),
      m_clrBorder(0),
      m_clrTextNormal(0),
      m_clrTextHover(0),
      m_clrTextPressed(0),
      m_clrTextChecked(0),
      m_szText(0, 0),
      m_bInactive(TRUE),
      m_rcImage(0, 0, 0, 0),
      m_rcText(0, 0, 0, 0) {
  m_font.CreateFont(CDpiScale::ScaleX(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_STROKE_PRECIS,
                    CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Tahoma");
}

CMXImageTextButton::~CMXImageTextButton() = default;

int CMXImageTextButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (!m_strText.IsEmpty()) {
    HDC hDC = ::GetDC(m_hWnd);
    // The text is measured in the font DrawItem uses; the DC's default font would give Layout a
    // wrong width.
    HGDIOBJ old = ::SelectObject(hDC, m_font.GetSafeHandle());
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(hDC, m_strText, m_strText.GetLength(), &size);
    m_szText = size;
    ::SelectObject(hDC, old);
    ::ReleaseDC(m_hWnd, hDC);
  }
  return CMXSkinButton::OnCreate(lpCreateStruct);
}

void CMXImageTextButton::OnSize(UINT nType, int cx, int cy) {
  CMXSkinButton::OnSize(nType, cx, cy);
  CRect rc;
  GetClientRect(&rc);
  // The region leaves out its right and bottom edges, so 1 is added to keep the last column and
  // row of the window.
  HRGN rgn = ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, CDpiScale::ScaleXStep(3),
                                  CDpiScale::ScaleYStep(3));
  // The system owns the region after this call, so it must not be deleted or used again here.
  SetWindowRgn(rgn, TRUE);
  Layout();
  Invalidate(TRUE);
  UpdateWindow();
}

void CMXImageTextButton::Layout() {
  // Both start empty, and DrawItem skips an empty rectangle; whatever a mode does not place is
  // therefore not drawn.
  m_rcImage.SetRectEmpty();
  m_rcText.SetRectEmpty();
  if (m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  int W = rc.Width(), H = rc.Height();
  CSize img = m_strip.m_hBitmap != nullptr ? m_strip.StateSize() : CSize(0, 0);
  int w = img.cx, h = img.cy, tw = m_szText.cx, th = m_szText.cy;
  int gap = CDpiScale::ScaleXStep(8), margin = CDpiScale::ScaleXStep(12), edge = CDpiScale::ScaleXStep(4);
  int imageTop = H / 2 - h / 2, textTop = H / 2 - th / 2;
  switch (m_nContentMode) {
    case 0:
      m_rcImage.SetRect((W - w) / 2, (H - h) / 2, (W - w) / 2 + w, (H - h) / 2 + h);
      break;
    case 1:
      if (!m_strText.IsEmpty()) {
        // The text is centred but kept off the sides. With W = 100 and an edge of 4, a text of 60
        // runs from 20 to 80, while one of 120 is held to 4 to 96 and ends in an ellipsis.
        int left = std::max((W - tw) / 2, edge);
        int right = std::min(W - edge, left + tw);
        m_rcText.SetRect(left, textTop, right, textTop + th);
      }
      break;
    case 2: {
      // This mode needs both parts; with one missing, neither is placed.
      if (m_strip.m_hBitmap == nullptr || m_strText.IsEmpty()) break;
      // With margins of 12, a gap of 8, a picture of 16 and a text of 60, the need is 108. At W =
      // 120 it fits, and the group starts at (120 - 8 - 60 - 16) / 2 = 18, with the text from 42
      // to 102.
      bool fits = margin + w + gap + tw + margin <= W;
      if (m_nArrangement == 0) {
        if (fits) {
          int left = (W - gap - tw - w) / 2;
          m_rcImage.SetRect(left, imageTop, left + w, imageTop + h);
          m_rcText.SetRect(left + w + gap, textTop, left + w + gap + tw, textTop + th);
        } else {
          // When the group is too wide, the picture keeps its full size at the margin and the text
          // gives way: at W = 100 it gets 36 to 88, 52 of its 60 pixels.
          m_rcImage.SetRect(margin, imageTop, margin + w, imageTop + h);
          m_rcText.SetRect(margin + w + gap, textTop, W - margin, textTop + th);
        }
      } else if (m_nArrangement == 1) {
        if (fits) {
          int left = (W - gap - tw - w) / 2;
          m_rcText.SetRect(left, textTop, left + tw, textTop + th);
          m_rcImage.SetRect(left + tw + gap, imageTop, left + tw + gap + w, imageTop + h);
        } else {
          // The mirrored case: at W = 100 the picture takes 72 to 88 and the text 12 to 64.
          m_rcImage.SetRect(W - margin - w, imageTop, W - margin, imageTop + h);
          m_rcText.SetRect(margin, textTop, W - margin - w - gap, textTop + th);
        }
      }
      break;
    }
    default:
      break;
  }
}

void CMXImageTextButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int W = canvas.m_cx, H = canvas.m_cy;

  COLORREF clr = StateColor(m_clrNormal, m_clrHover, m_clrChecked, m_clrPressed);
  COLORREF text = StateColor(m_clrTextNormal, m_clrTextHover, m_clrTextChecked, m_clrTextPressed);
  RECT local{0, 0, W, H};
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(mem, &local, brush);
  HPEN pen = ::CreatePen(PS_SOLID, 1, m_clrBorder);
  // The brush is selected as well because RoundRect fills its inside; any other brush would cover
  // the state colour.
  HGDIOBJ op = ::SelectObject(mem, pen), ob = ::SelectObject(mem, brush);
  ::RoundRect(mem, 0, 0, W, H, 6, 6);
  ::SelectObject(mem, op);
  ::SelectObject(mem, ob);
  ::DeleteObject(pen);
  ::DeleteObject(brush);

  if ((m_nContentMode == 0 || m_nContentMode == 2) && !m_rcImage.IsRectEmpty()) {
    // Inactive wins over pressed and checked, which share the second picture.
    int state = m_bInactive ? 2 : ((m_tracker.m_bPressed || m_bChecked) ? 1 : 0);
    // A strip with fewer pictures falls back to its first: an inactive button with two pictures
    // asks for 2 and gets 0.
    if (state >= m_strip.StateCount()) state = 0;
    m_strip.Draw(mem, state, m_rcImage);
  }
  if ((m_nContentMode == 1 || m_nContentMode == 2) && !m_rcText.IsRectEmpty()) {
    HGDIOBJ oldFont = ::SelectObject(mem, m_font.GetSafeHandle());
    ::SetBkMode(mem, TRANSPARENT);
    ::SetTextColor(mem, text);
    CRect rcText = m_rcText;
    ::DrawTextW(mem, m_strText, m_strText.GetLength(), &rcText,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(mem, oldFont);
  }
}
