/*
 * Shows a bitmap as a borderless topmost window with a loading text over it. CreateSplash needs
 * m_nResourceId set beforehand; it loads the bitmap, creates an invisible owner, then the window
 * at the bitmap's size, and last the palette that OnPaint selects. Closing goes through the owner,
 * whose destruction takes the splash with it.
 */
#include "SplashWnd.h"

#include "AppNames.h"
#include "DpiScale.h"

IMPLEMENT_DYNCREATE(CSplashWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_NCHITTEST()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd()
    : m_bCloseAllowed(FALSE),
      m_hBitmap(nullptr),
      m_nHeight(0),
      m_nWidth(0),
      m_nResourceId(0),
      m_hIcon(nullptr),
      m_bDragAnywhere(TRUE),
      m_bDropShadow(FALSE) {
  m_rcText.SetRectEmpty();
}

// The window goes before the bitmap, since OnPaint draws from it.
CSplashWnd::~CSplashWnd() {
  if (m_hWnd) DestroyWindow();
  if (m_wndOwner.m_hWnd) m_wndOwner.DestroyWindow();
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
}

BOOL CSplashWnd::LoadSplashBitmap() {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(m_nResourceId), RT_BITMAP);
  // A DIB section keeps the bitmap's own colour depth and table, which CreateSplash reads later.
  m_hBitmap = (HBITMAP)::LoadImageW(module, MAKEINTRESOURCEW(m_nResourceId), IMAGE_BITMAP, 0, 0,
                                    LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
  if (!m_hBitmap) return FALSE;
  BITMAP info{};
  ::GetObjectW(m_hBitmap, sizeof info, &info);
  m_nWidth = info.bmWidth;
  m_nHeight = info.bmHeight;
  return m_nWidth > 0 && m_nHeight > 0;
}

BOOL CSplashWnd::CreateSplash() {
  if (!LoadSplashBitmap()) return FALSE;
  LPCWSTR ownerClass = AfxRegisterWndClass(0, nullptr, nullptr, m_hIcon);
  // The owner is never shown; an owned popup gets no taskbar button.
  if (!m_wndOwner.CreateEx(0, ownerClass, u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           nullptr, nullptr))
    return FALSE;
  HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  LPCWSTR splashClass = nullptr;
  try {
    splashClass = AfxRegisterWndClass(m_bDropShadow ? CS_DROPSHADOW : 0, arrow, nullptr, m_hIcon);
  } catch (CException* e) {
    // Registration throws when it fails, so the class is registered again without the shadow. MFC
    // exceptions caught by pointer must be freed with Delete.
    e->Delete();
    splashClass = AfxRegisterWndClass(0, arrow, nullptr, m_hIcon);
  }
  // Although created visible at 0, 0, the window is centred in OnCreate, before it first appears.
  if (!CreateEx(WS_EX_TOPMOST, splashClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, m_nWidth, m_nHeight,
                m_wndOwner.m_hWnd, nullptr))
    return FALSE;
  CClientDC dc(this);
  BITMAP info{};
  ::GetObjectW(m_hBitmap, sizeof info, &info);
  // Bitmaps of up to 8 bits per pixel bring their own colours, which are copied into a palette.
  if (info.bmBitsPixel <= 8) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = ::SelectObject(memory.m_hDC, m_hBitmap);
    RGBQUAD table[256];
    UINT count = ::GetDIBColorTable(memory.m_hDC, 0, 256, table);
    ::SelectObject(memory.m_hDC, old);
    if (count > 0) {
      // LOGPALETTE already holds one entry, so there is one to spare: 256 colours take 8 + 1024 =
      // 1032 bytes.
      std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
      auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
      palette->palVersion = 0x300;
      palette->palNumEntries = (WORD)count;
      for (UINT i = 0; i < count; ++i)
        palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
      m_palette.CreatePalette(palette);
    }
  }
  // Deeper bitmaps, or an empty colour table, fall back to the halftone palette.
  if (!m_palette.m_hObject && !m_palette.CreateHalftonePalette(&dc)) return FALSE;
  CPalette* old = dc.SelectPalette(&m_palette, FALSE);
  // A result above 0 means that colours were remapped, so the window has to be painted again.
  if (dc.RealizePalette() > 0) Invalidate();
  dc.SelectPalette(old, FALSE);
  return TRUE;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CenterWindow();
  return 0;
}

void CSplashWnd::OnPaint() {
  CPaintDC dc(this);
  CPalette* oldPalette = m_palette.m_hObject ? dc.SelectPalette(&m_palette, FALSE) : nullptr;
  dc.RealizePalette();
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  HGDIOBJ oldBitmap = ::SelectObject(memory.m_hDC, m_hBitmap);
  dc.BitBlt(0, 0, m_nWidth, m_nHeight, &memory, 0, 0, SRCCOPY);
  ::SelectObject(memory.m_hDC, oldBitmap);

  LOGFONTW face{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
  // A negative height means character height, so subtracting enlarges the font: -11 less an
  // unscaled 8 gives -19.
  face.lfHeight -= CDpiScale::ScaleYStep(8);
  ::lstrcpynW(face.lfFaceName, u"Century Gothic", LF_FACESIZE);
  CFont font;
  font.CreateFontIndirect(&face);
  int saved = dc.SaveDC();
  dc.SelectObject(&font);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  CString text = AppText(u"Common", u"IDS_APP_LOADING", u"Loading...");
  CRect measure(0, 0, 0, 0);
  dc.DrawText(text, &measure, DT_CALCRECT | DT_SINGLELINE);
  // Puts the text at the lower left. With unscaled steps, a 300 high bitmap and a 20 high text
  // give bottom 287 and top 267.
  m_rcText.left = CDpiScale::ScaleXStep(20);
  m_rcText.right = measure.Width() + CDpiScale::ScaleXStep(20);
  m_rcText.bottom = m_nHeight - CDpiScale::ScaleYStep(13);
  m_rcText.top = m_rcText.bottom - measure.Height();
  CRect r = m_rcText;
  dc.DrawText(text, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  // Restoring the DC deselects the font, which must happen before it is deleted. The palette was
  // selected before SaveDC and is put back separately.
  dc.RestoreDC(saved);
  if (oldPalette) dc.SelectPalette(oldPalette, FALSE);
  font.DeleteObject();
}

// Windows treats a caption hit as a title bar, so the splash can be dragged by any point.
LRESULT CSplashWnd::OnNcHitTest(CPoint point) { return m_bDragAnywhere ? HTCAPTION : CWnd::OnNcHitTest(point); }

// Until closing is allowed the request is dropped, as the base handler is not called; Alt+F4
// therefore does nothing.
void CSplashWnd::OnClose() {
  // The owner takes the splash window with it.
  if (m_bCloseAllowed && m_wndOwner.m_hWnd) m_wndOwner.SendMessage(WM_CLOSE);
}
