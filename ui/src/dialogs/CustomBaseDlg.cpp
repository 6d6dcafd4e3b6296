/*
 * Gives dialogs a skinned frame in place of the system one: the caption styles are stripped, and
 * the title band, border and title text are painted in the client area. Initialisation creates the
 * close button, and every size change puts it back in the top right corner. Hit testing reports
 * the band as a caption, so the window can still be dragged. Derived dialogs reuse the painting
 * and the text lookup from their own handlers.
 */
#include "CustomBaseDlg.h"

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CCustomBaseDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCustomBaseDlg, CDialogEx)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_BN_CLICKED(IDC_CUSTOMBASEDLG_CLOSE, OnCloseButton)
END_MESSAGE_MAP()

CCustomBaseDlg::CCustomBaseDlg(UINT nIDTemplate, CWnd* pParent)
    : CDialogEx(nIDTemplate, pParent), m_pTitleFont(SkinFontTahoma16), m_bShowCloseButton(1) {}

CCustomBaseDlg::~CCustomBaseDlg() = default;

// Falls back to defaultText when no language object exists, so a dialog still gets readable texts.
CString CCustomBaseDlg::LoadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  if (!language) return CString(defaultText);
  return language->GetString(section, key, defaultText);
}

int CCustomBaseDlg::GetTitleBandHeight() { return CDpiScale::ScaleYStep(30); }

BOOL CCustomBaseDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ::SetClassLongPtrW(m_hWnd, GCL_STYLE, (LONG_PTR)(::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW));
  // SWP_FRAMECHANGED makes Windows recompute the non-client area; without it the old caption could
  // stay until the next frame change.
  ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME, 0, SWP_FRAMECHANGED);
  ModifyStyleEx(WS_EX_DLGMODALFRAME, 0, SWP_FRAMECHANGED);
  if (m_pTitleFont == nullptr) m_pTitleFont = SkinFontTahoma16;  // the skin may load after construction
  // An existing button is kept, since creating a second window on the same member would fail.
  if (m_btnClose.m_hWnd != nullptr || !m_bShowCloseButton) return TRUE;

  if (!m_btnClose.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this, IDC_CUSTOMBASEDLG_CLOSE))
    return TRUE;
  SKINIMAGE* image = GetSkinImageDialogClose();
  m_btnClose.SetImage(image->bitmap, image->GetSize(), image->stateCount, image->horizontal, GetSkinColor91(),
                      GetSkinColorCloseHoverBk(), GetSkinColorClosePressedBk(), GetSkinColor91(), GetSkinColor91(),
                      LoadText(u"Common", u"IDS_APP_CLOSE", u"Close"));
  // The button was created with an empty rectangle, and size messages that came before it existed
  // could not place it.
  PlaceCloseButton();
  return TRUE;
}

// Works on any window passed in; only a CCustomBaseDlg can bring its own title font. The order
// matters: the background covers everything, the band goes over it, and the border comes last so
// that it stays visible along the band.
void CCustomBaseDlg::PaintFrame(CWnd* pWnd, CDC* pDC) {
  if (pWnd == nullptr || pDC == nullptr) return;
  CRect rc;
  pWnd->GetClientRect(&rc);
  int band = GetTitleBandHeight();
  int b = CDpiScale::ScaleXStep(1);
  pDC->FillSolidRect(&rc, GetSkinColorDialogBk());
  pDC->FillSolidRect(0, 0, rc.Width(), band, GetSkinColor91());
  COLORREF border = GetSkinColor90();
  pDC->FillSolidRect(0, 0, rc.Width(), b, border);
  pDC->FillSolidRect(0, 0, b, rc.Height(), border);
  pDC->FillSolidRect(0, rc.Height() - b, rc.Width(), b, border);
  pDC->FillSolidRect(rc.Width() - b, 0, b, rc.Height(), border);

  CFont* pFont = SkinFontTahoma16;
  if (auto* pDlg = dynamic_cast<CCustomBaseDlg*>(pWnd); pDlg != nullptr && pDlg->m_pTitleFont != nullptr)
    pFont = pDlg->m_pTitleFont;
  // Without a usable skin font the stock GUI font is taken, so the text is measured and drawn with
  // a valid font in either case.
  HGDIOBJ hFont = pFont != nullptr && pFont->m_hObject != nullptr ? pFont->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, hFont);
  CString title;
  pWnd->GetWindowText(title);
  CSize size = pDC->GetTextExtent(title);
  // As wide as the measured text, so the title is never shortened (it runs on under the button).
  CRect rcText(rc.left + CDpiScale::ScaleXStep(8), rc.top + (band - size.cy) / 2, 0, 0);
  rcText.right = rcText.left + size.cx;
  rcText.bottom = rcText.top + size.cy;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(RGB(255, 255, 255));
  pDC->DrawText(title, &rcText, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
  ::SelectObject(pDC->m_hDC, old);
}

void CCustomBaseDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// PaintFrame fills the whole client area, so erasing first would only add flicker.
BOOL CCustomBaseDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// Both point and the window rectangle are in screen coordinates, so their difference is the
// distance from the top edge.
LRESULT CCustomBaseDlg::OnNcHitTest(CPoint point) {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  if (point.y - rcWindow.top < GetTitleBandHeight()) return HTCAPTION;
  return CDialogEx::OnNcHitTest(point);
}

void CCustomBaseDlg::PlaceCloseButton() {
  // WM_SIZE can arrive before OnInitDialog has created the button, and the button may be switched
  // off altogether.
  if (m_btnClose.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  m_btnClose.MoveWindow(rc.right - CDpiScale::ScaleXStep(1) - CDpiScale::ScaleXStep(30),
                        rc.top + CDpiScale::ScaleYStep(2), CDpiScale::ScaleXStep(30), CDpiScale::ScaleYStep(26));
}

void CCustomBaseDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  PlaceCloseButton();
}

void CCustomBaseDlg::OnMouseMove(UINT nFlags, CPoint point) { CDialogEx::OnMouseMove(nFlags, point); }

// Goes through the virtual OnCancel, so a derived dialog's clean-up also runs when the close
// button is used.
void CCustomBaseDlg::OnCloseButton() { OnCancel(); }
