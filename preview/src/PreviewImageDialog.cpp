/*
 * Preview window for a still picture, loaded once in the constructor and drawn scaled to fit above
 * the toolbar. LayoutClient works out the picture rectangle and OnPaint draws into it. In full
 * screen the picture gets the whole client area, and a two-second timer hides the toolbar and
 * cursor until the mouse moves. The keyboard shortcuts go through the toolbar's own methods.
 */
#include "PreviewImageDialog.h"

#include "DibResize.h"
#include "DpiScale.h"
#include "ImageInfo.h"
#include "MemDC2.h"

namespace {
int IxStep(int v) { return CDpiScale::ScaleXStep(v); }
int IyStep(int v) { return CDpiScale::ScaleYStep(v); }
}  // namespace

IMPLEMENT_DYNAMIC(CPreviewImageDialog, CPreviewDialog)

BEGIN_MESSAGE_MAP(CPreviewImageDialog, CPreviewDialog)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_MX_PREVIEW_FULLSCREEN, OnFullScreen)
ON_MESSAGE(WM_MX_PREVIEW_EXIT_FULLSCREEN, OnExitFullScreen)
END_MESSAGE_MAP()

CPreviewImageDialog::CPreviewImageDialog(const CString& name, const CString& path, int width, int height)
    : CPreviewDialog(name, path), m_nWidth(width), m_nHeight(height) {
  LoadImageFileToDIB(path, m_picture);
}

CPreviewImageDialog::~CPreviewImageDialog() = default;

// Sizes the window to the picture without enlarging it, within the basis and a scaled maximum.
// With unscaled steps, a 1920x1080 basis and a 2000x1000 picture, the ratio is 2 and the width
// limit 1004 decides: the picture gets 1004x502, and the borders and bands are added.
CSize CPreviewImageDialog::ComputeSize(CSize basis, int width, int height) {
  const int bands = IyStep(kToolbarHeight) + IyStep(kCaptionHeight);
  const int a = std::min(static_cast<int>(basis.cx), IxStep(1000) + CDpiScale::ScaleX(4));
  const int b = std::min(static_cast<int>(basis.cy), IyStep(700) + bands);
  const double x = height > 0 ? static_cast<double>(width) / height : 1.0;
  int w, h;
  if (b > 0 && static_cast<double>(a) / b >= x) {
    h = std::min(height, b - bands);
    w = static_cast<int>(h * x);
  } else {
    w = std::min(width, a);
    h = static_cast<int>(w / x);
  }
  return CSize(w + CDpiScale::ScaleX(4), h + bands + IyStep(4));
}

// Centres the picture in the area, shrinking it if needed but never enlarging it. In an 800x600
// area, 1600x800 becomes 800x400 with 100 above it, while 400x200 keeps its size with 200 on each
// side. Empty input gives an empty rectangle, which OnPaint skips.
CRect CPreviewImageDialog::FitPicture(const CRect& area, int width, int height) {
  if (width <= 0 || height <= 0 || area.Width() <= 0 || area.Height() <= 0) return CRect(0, 0, 0, 0);
  const double x = static_cast<double>(width) / height;
  int w, h;
  if (static_cast<double>(area.Width()) / area.Height() >= x) {
    h = std::min(height, static_cast<int>(area.Height()));
    w = static_cast<int>(h * x);
  } else {
    w = std::min(width, static_cast<int>(area.Width()));
    h = static_cast<int>(w / x);
  }
  const int left = area.left + (area.Width() - w) / 2, top = area.top + (area.Height() - h) / 2;
  return CRect(left, top, left + w, top + h);
}

int CPreviewImageDialog::OnCreate(LPCREATESTRUCT cs) {
  if (CreateToolbar(0)) m_pToolbar->SetImageMode();
  return CPreviewDialog::OnCreate(cs);
}

void CPreviewImageDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize = CPoint(IxStep(300), IyStep(150));
}

void CPreviewImageDialog::LayoutClient(const CRect& c) {
  const int band = IyStep(kToolbarHeight);
  if (m_pToolbar && m_pToolbar->m_hWnd) m_pToolbar->MoveWindow(c.left, c.bottom - band, c.Width(), band, TRUE);
  CRect area = c;
  // In full screen the toolbar slides over the picture, so no band is set aside for it.
  if (!m_bFullScreen) area.bottom -= band;
  m_rcPicture = FitPicture(area, m_nWidth, m_nHeight);
  Invalidate();
}

// Reports the background as erased, since OnPaint fills the whole client area; erasing first would
// flicker.
BOOL CPreviewImageDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewImageDialog::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, RGB(0, 0, 0));
  if (!m_picture.IsNull() && !m_rcPicture.IsRectEmpty())
    DrawDIB(m_picture, mem.GetSafeHdc(), m_rcPicture, COLORONCOLOR, RGB(0, 0, 0));
}

LRESULT CPreviewImageDialog::OnFullScreen(WPARAM, LPARAM) {
  EnterFullScreen();
  SetTimer(kHideTimer, 2000, nullptr);
  return 1;
}

LRESULT CPreviewImageDialog::OnExitFullScreen(WPARAM, LPARAM) {
  // Without this check, an exit request in the normal state would move the window to an old or
  // empty saved rectangle.
  if (m_bFullScreen) LeaveFullScreen();
  return 1;
}

void CPreviewImageDialog::OnTimer(UINT_PTR id) {
  if (id != kHideTimer) {
    CPreviewDialog::OnTimer(id);
    return;
  }
  // The timer fires once per start; the next mouse move in full screen starts it again.
  KillTimer(kHideTimer);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // The cursor position is in screen coordinates, hence the conversion above. The toolbar band is
  // left out so that the bar does not vanish under a resting cursor.
  client.bottom -= IyStep(kToolbarHeight);
  if (!client.PtInRect(cursor)) return;
  m_ptLastCursor = cursor;
  if (m_bToolbarShown) HideToolbar();
}

BOOL CPreviewImageDialog::PreTranslateMessage(MSG* msg) {
  if (m_bFullScreen && msg->message == WM_MOUSEMOVE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // Movement is measured from where the cursor was when the timer last fired over the picture,
    // so a slight tremor does not bring the toolbar back.
    if (MovedFromLastCursor(cursor) && !m_bToolbarShown) ShowToolbar(false);
    // Setting a timer with the same id restarts it, so the two seconds count from the last
    // movement.
    SetTimer(kHideTimer, 2000, nullptr);
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    if (m_bFullScreen && m_pToolbar) m_pToolbar->OnExitFullScreen();
    // Swallowed outside full screen too, so Escape does not cancel the dialog.
    return TRUE;
  }
  if (msg->message == WM_CHAR && (msg->wParam == 'F' || msg->wParam == 'f')) {
    if (m_pToolbar) {
      if (m_bFullScreen) {
        m_pToolbar->OnExitFullScreen();
      } else {
        m_pToolbar->OnFullScreen();
      }
    }
    return TRUE;
  }
  return CPreviewDialog::PreTranslateMessage(msg);
}
