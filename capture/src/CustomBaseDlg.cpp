/*
 * Gives dialogs a frame they draw themselves in place of the system's. OnInitDialog strips the
 * caption and borders and creates a close button, OnNcHitTest makes the top band drag the window,
 * and PaintFrame draws background, band, border and title. This class handles no WM_PAINT, so a
 * derived dialog calls PaintFrame from its own OnPaint, and passes OnInitDialog and OnSize on to
 * this class. The close image and the show flag have to be set before OnInitDialog, which reads
 * them once.
 */
#include "capture/CustomBaseDlg.h"

#include "DpiScale.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CCustomBaseDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCustomBaseDlg, CDialogEx)
  ON_WM_NCHITTEST()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_BN_CLICKED(IDC_BASEDLG_CLOSE, OnCloseButton)
END_MESSAGE_MAP()

CCustomBaseDlg::CCustomBaseDlg(UINT nIDTemplate, CWnd* pParent)
    : CDialogEx(nIDTemplate, pParent), m_pTitleFont(new CFont()), m_bShowCloseButton(1) {
  // A positive height asks for the height of the character cell, not of the letters alone.
  m_pTitleFont->CreateFontW(CDpiScale::ScaleXStep(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, PROOF_QUALITY, 0, u"Tahoma");
}

CCustomBaseDlg::~CCustomBaseDlg() {
  // Destroying the dialog window normally takes the child button with it and clears its handle;
  // this covers a button that still has a window.
  if (m_btnClose.m_hWnd) m_btnClose.DestroyWindow();
  delete m_pTitleFont;
}

// Keeps the handle and makes no copy of the bitmap, so the bitmap must still be valid when
// OnInitDialog passes it to the button.
void CCustomBaseDlg::SetCloseImage(HBITMAP hBitmap, SIZE size, int columns, int rows) {
  m_closeImage.bitmap = hBitmap;
  m_closeImage.size = size;
  m_closeImage.columns = columns;
  m_closeImage.rows = rows;
}

int CCustomBaseDlg::GetTitleBandHeight() { return CDpiScale::ScaleYStep(30); }

BOOL CCustomBaseDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ::SetClassLongPtrW(m_hWnd, GCL_STYLE, (LONG_PTR)(::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW));
  // SWP_FRAMECHANGED makes the window work out its frame again. Without it the client area would
  // not grow over the place of the removed caption.
  ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 0, SWP_FRAMECHANGED);
  ModifyStyleEx(WS_EX_DLGMODALFRAME, 0, SWP_FRAMECHANGED);
  // Leaves when the button already exists or a derived class has turned it off.
  if (m_btnClose.m_hWnd != nullptr || !m_bShowCloseButton) return TRUE;
  // Created with no size, as PlaceCloseButton sets the place. If creation fails the dialog goes on
  // without the button.
  if (!m_btnClose.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this, IDC_BASEDLG_CLOSE))
    return TRUE;
  const COLORREF band = 0x262018;  // #182026
  m_btnClose.SetImage(m_closeImage.bitmap, m_closeImage.size, m_closeImage.columns, m_closeImage.rows == 1, band,
                      0x2427B5 /* #B52724 */, 0x0E1095 /* #95100E */, band, band, u"Close");
  PlaceCloseButton();
  return TRUE;
}

void CCustomBaseDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  PlaceCloseButton();
}

void CCustomBaseDlg::PlaceCloseButton() {
  if (m_btnClose.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  // Leaves the one-unit border free at the right. Unscaled and 200 wide, the button runs from 169
  // to 199 and from 2 to 28, inside the band of 30.
  m_btnClose.MoveWindow(rc.right - CDpiScale::ScaleXStep(1) - CDpiScale::ScaleXStep(30),
                        rc.top + CDpiScale::ScaleYStep(2), CDpiScale::ScaleXStep(30), CDpiScale::ScaleYStep(26));
}

LRESULT CCustomBaseDlg::OnNcHitTest(CPoint point) {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // Both values are screen coordinates, so no conversion is needed. HTCAPTION lets the system move
  // the window; the close button is a child window with its own hit test and stays clickable.
  if (point.y - rcWindow.top < GetTitleBandHeight()) return HTCAPTION;
  return CDialogEx::OnNcHitTest(point);
}

BOOL CCustomBaseDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCustomBaseDlg::OnMouseMove(UINT nFlags, CPoint point) { CDialogEx::OnMouseMove(nFlags, point); }

// OnCancel is virtual, so a derived dialog's own cancel handling runs here too.
void CCustomBaseDlg::OnCloseButton() { OnCancel(); }

void CCustomBaseDlg::PaintFrame(CWnd* pWnd, CDC* pDC) {
  if (pWnd == nullptr || pDC == nullptr) return;
  CRect rc;
  pWnd->GetClientRect(&rc);
  const int band = GetTitleBandHeight(), b = CDpiScale::ScaleXStep(1);
  pDC->FillSolidRect(&rc, kBackground);
  pDC->FillSolidRect(rc.left, rc.top, rc.Width(), band, kTitleBand);
  // The border comes after the background and the band, which would otherwise paint over it.
  pDC->FillSolidRect(rc.left, rc.top, rc.Width(), b, kBorder);
  pDC->FillSolidRect(rc.left, rc.top, b, rc.Height(), kBorder);
  pDC->FillSolidRect(rc.left, rc.bottom - b, rc.Width(), b, kBorder);
  pDC->FillSolidRect(rc.right - b, rc.top, b, rc.Height(), kBorder);

  auto* dialog = dynamic_cast<CCustomBaseDlg*>(pWnd);
  // A window of another class has no title font here and gets the stock GUI font.
  CFont* font = dialog ? dialog->m_pTitleFont : nullptr;
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, font && font->m_hObject ? font->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  CString title;
  pWnd->GetWindowText(title);
  CSize size = pDC->GetTextExtent(title);
  // The text's own extent, cut (with an ellipsis) where it would leave the band.
  CRect rcText(rc.left + CDpiScale::ScaleXStep(8), rc.top + (band - size.cy) / 2, 0, 0);
  // With a width of 200 and a text of 250, the right edge is min(8 + 250, 200 - 8) = 192 and
  // DrawText shortens the title.
  rcText.right = std::min(rcText.left + (int)size.cx, (int)rc.right - CDpiScale::ScaleXStep(8));
  rcText.bottom = rcText.top + size.cy;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(255, 255, 255));
  // DT_NOPREFIX shows an ampersand in the title as it is, not as an underline.
  pDC->DrawText(title, &rcText, DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX);
  ::SelectObject(pDC->m_hDC, old);
}

}  // namespace Capture
