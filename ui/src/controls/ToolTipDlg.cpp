/*
 * Shows a tooltip of one or more lines, each with a label column and an optional value column.
 * SetText splits the text and measures it, which fixes the size of the window; ShowAt applies that
 * size and MoveTo changes only the place. Both keep the tip on the monitor nearest the given
 * point. OnPaint reuses the stored line sizes, so measuring and painting must use the same font.
 * The free functions at the end accept a null dialog or one without a window.
 */
#include "ToolTipDlg.h"

#include <algorithm>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"

namespace {

// Callers write a label, two spaces and a value.
const WCHAR kColumnSeparator[] = u"  ";
const UINT kTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

}  // namespace

IMPLEMENT_DYNAMIC(CToolTipDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CToolTipDlg, CDialogEx)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CToolTipDlg::CToolTipDlg(CWnd* pParent)
    : CDialogEx(IDD_TOOL_TIP, pParent),
      m_pFont(SkinFontTahoma14),
      m_nMarginY(CDpiScale::ScaleYStep(5)),
      m_nMarginX(CDpiScale::ScaleXStep(5)),
      m_nWidth(0),
      m_nHeight(0),
      m_nLabelWidth(0) {}

CToolTipDlg::~CToolTipDlg() = default;

// SplitText must come first: it resets m_nLabelWidth, which MeasureLines then only raises. A
// visible tip keeps its old window size until the next ShowAt.
void CToolTipDlg::SetText(const CString& strText) {
  m_strText = strText;
  SplitText();
  MeasureLines();
  if (m_hWnd == nullptr) return;
  Invalidate(TRUE);
  UpdateWindow();
}

// "CPU  5%" becomes the label "CPU " and the value " 5%". Empty text still gives one empty line,
// while a line feed at the very end adds none.
void CToolTipDlg::SplitText() {
  m_lines.clear();
  m_nLabelWidth = 0;
  std::vector<CString> pieces;
  int start = 0;
  for (int end; (end = m_strText.Find(u'\n', start)) >= 0; start = end + 1) pieces.push_back(m_strText.Mid(start, end - start));
  // The remainder after the last line feed is a line only when it has text.
  if (start < m_strText.GetLength() || pieces.empty()) pieces.push_back(m_strText.Mid(start));
  for (const CString& piece : pieces) {
    SLine line;
    int sep = piece.Find(kColumnSeparator);
    if (sep < 0) {
      line.label = piece;
    } else {
      // One space of the separator stays with each column.
      line.label = piece.Left(sep) + u" ";
      line.value = piece.Mid(sep + 1);
    }
    m_lines.push_back(line);
  }
}

// The widest label and the widest value may come from different lines. Labels of 40 and 60 with
// values of 30 and 20 and a margin of 5 give a width of 60 + 30 + 10 = 100.
void CToolTipDlg::MeasureLines() {
  CClientDC dc(this);
  CFont* pOldFont = m_pFont != nullptr ? dc.SelectObject(m_pFont) : nullptr;
  int valueWidth = 0;
  int linesHeight = 0;
  for (SLine& line : m_lines) {
    line.labelSize = dc.GetTextExtent(line.label);
    line.valueSize = dc.GetTextExtent(line.value);
    m_nLabelWidth = std::max(m_nLabelWidth, (int)line.labelSize.cx);
    valueWidth = std::max(valueWidth, (int)line.valueSize.cx);
    linesHeight += std::max(line.labelSize.cy, line.valueSize.cy);
  }
  if (pOldFont != nullptr) dc.SelectObject(pOldFont);
  m_nWidth = m_nLabelWidth + valueWidth + 2 * m_nMarginX;
  m_nHeight = linesHeight + 2 * m_nMarginY;
}

// With a right edge at 1920 and a tip 100 wide, x = 1900 becomes 1820. The full monitor rectangle
// is used, taskbar included; the work area serves only as a fallback.
CPoint CToolTipDlg::ClampToMonitor(const CPoint& pt) const {
  CRect bounds;
  MONITORINFO mi = {};
  mi.cbSize = sizeof(mi);
  HMONITOR hMonitor = ::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
  if (hMonitor != nullptr && ::GetMonitorInfoW(hMonitor, &mi))
    bounds = mi.rcMonitor;
  else
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0);
  CPoint result = pt;
  if (result.x < bounds.left)
    result.x = bounds.left;
  else if (result.x + m_nWidth > bounds.right || result.x >= bounds.right)
    result.x = bounds.right - m_nWidth;
  // A tip above the monitor is left there: only the bottom edge is kept.
  if (result.y + m_nHeight > bounds.bottom) result.y = bounds.bottom - m_nHeight;
  return result;
}

void CToolTipDlg::ShowAt(const CPoint& pt) {
  CPoint at = ClampToMonitor(pt);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, m_nWidth, m_nHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CToolTipDlg::MoveTo(const CPoint& pt) {
  CPoint at = ClampToMonitor(pt);
  SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CToolTipDlg::Hide() { ShowWindow(SW_HIDE); }

void CToolTipDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  const int W = rcClient.Width(), H = rcClient.Height();
  if (W <= 0 || H <= 0) return;
  // Drawn off-screen and copied in one go: a tip that follows the mouse must not flicker.
  CDC dcMem;
  if (!dcMem.CreateCompatibleDC(&dc)) return;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(&dc, W, H)) return;
  CBitmap* pOldBitmap = dcMem.SelectObject(&bitmap);

  dcMem.FillSolidRect(0, 0, W, H, GetSkinColor119());
  const int a = CDpiScale::ScaleX(1), b = CDpiScale::ScaleY(1);
  const COLORREF border = GetSkinColor120();
  // The side strips stop above the bottom strip, which spans the full width including both
  // corners.
  dcMem.FillSolidRect(0, 0, a, H - b, border);
  dcMem.FillSolidRect(a, 0, W - 2 * a, b, border);
  dcMem.FillSolidRect(W - a, 0, a, H - b, border);
  dcMem.FillSolidRect(0, H - b, W, b, border);

  CFont* pOldFont = m_pFont != nullptr ? dcMem.SelectObject(m_pFont) : nullptr;
  dcMem.SetTextColor(GetSkinColor121());
  dcMem.SetBkMode(TRANSPARENT);
  int y = m_nMarginY;
  for (const SLine& line : m_lines) {
    if (!line.label.IsEmpty()) {
      CRect rc(CPoint(m_nMarginX, y), line.labelSize);
      dcMem.DrawText(line.label, &rc, kTextFormat);
    }
    if (!line.value.IsEmpty()) {
      // Values start at the shared column edge, not right after their own label, so they line up.
      CRect rc(CPoint(m_nMarginX + m_nLabelWidth, y), line.valueSize);
      dcMem.DrawText(line.value, &rc, kTextFormat);
    }
    // The height the size was computed from, so that an empty line keeps its place.
    y += std::max(line.labelSize.cy, line.valueSize.cy);
  }
  if (pOldFont != nullptr) dcMem.SelectObject(pOldFont);

  dc.BitBlt(0, 0, W, H, &dcMem, 0, 0, SRCCOPY);
  // The bitmap is destroyed before dcMem, and GDI does not delete a bitmap that is still selected
  // into a DC.
  dcMem.SelectObject(pOldBitmap);
}

void HideToolTip(CToolTipDlg* pDlg) {
  if (pDlg == nullptr || AfxSafeHwnd(pDlg) == nullptr) return;
  pDlg->Hide();
}

void ShowToolTipAt(CToolTipDlg* pDlg, const CPoint& pt) {
  if (pDlg == nullptr || AfxSafeHwnd(pDlg) == nullptr) return;
  HideToolTip(pDlg);
  pDlg->ShowAt(pt);
}

// A hidden tip stays hidden and is not moved; ShowToolTipAt is the call that makes it appear.
void MoveToolTipIfVisible(CToolTipDlg* pDlg, const CPoint& pt) {
  if (pDlg == nullptr || AfxSafeHwnd(pDlg) == nullptr || !pDlg->IsWindowVisible()) return;
  pDlg->MoveTo(pt);
}
