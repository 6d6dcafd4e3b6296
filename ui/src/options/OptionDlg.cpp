/*
 * Hosts four option pages beside a page tree; the pages are all created up front and ShowPage
 * swaps which one is visible. OK lets each page write its controls to the options, while Cancel
 * drops the edits. Reset changes the options immediately and has the pages update themselves, so
 * m_bResetHere records that there is something to commit on OK or revert on Cancel. Layout places
 * the whole dialog on each size change once the child windows exist.
 */
#include "OptionDlg.h"

#include <initializer_list>

#include <algorithm>

#include "DialogScale.h"
#include "DpiScale.h"
#include "Options.h"
#include "SkinLoader.h"

IMPLEMENT_DYNAMIC(COptionDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(COptionDlg, CCustomBaseDlg)
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_OPTION_RESET, OnResetToDefault)
END_MESSAGE_MAP()

COptionDlg::COptionDlg(CWnd* pParent)
    : CCustomBaseDlg(IDD, pParent),
      m_pageCanvas(this),
      m_pageTiming(this),
      m_pageAdvanced(this),
      m_pageWatermark(this) {}

COptionDlg::~COptionDlg() = default;

void COptionDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_OPTION_RESET, m_btnReset);
}

BOOL COptionDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(LoadText(u"OptionDlg", u"IDS_OPTION_TITLE", u"Options"));

  m_btnReset.SetWindowText(LoadText(u"OptionDlg", u"IDS_OPTION_RESET", u"Reset to Default"));
  m_btnOK.SetWindowText(LoadText(u"Common", u"IDS_APP_OK", u"OK"));
  m_btnCancel.SetWindowText(LoadText(u"Common", u"IDS_APP_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnOK, &m_btnCancel, &m_btnReset}) button->SetTheme(xtpControlThemeVisualStudio2015);

  m_wndTreePane.Create(&m_wndTreeViewer, this);
  m_wndTreePane.SetOwnerWindow(this);
  m_wndTreePane.SetFont(SkinFontArial14);

  m_pageCanvas.Create(CCanvasSettingOptionDlg::IDD, this);
  m_pageTiming.Create(CTimingOptionDlg::IDD, this);
  m_pageAdvanced.Create(CAdvancedOptionDlg::IDD, this);
  m_pageWatermark.Create(CWatermarkOptionDlg::IDD, this);

  // Comes after the pages are created: the resize sends WM_SIZE, and Layout does nothing until the
  // last page, the watermark one, has a window.
  SetWindowPos(nullptr, 0, 0, SX(545), SY(419), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
  return TRUE;
}

// Measures the caption in the dialog font, so long translations widen the button. Unscaled, a 60
// wide text gives 70 and is raised to the minimum of 75, while an 80 wide text gives 90.
int COptionDlg::ButtonWidth(CXTPButton& button) {
  CString text;
  button.GetWindowText(text);
  CClientDC dc(this);
  CFont* font = GetFont();
  HGDIOBJ old = font != nullptr && font->m_hObject != nullptr ? ::SelectObject(dc.m_hDC, font->m_hObject) : nullptr;
  int width = dc.GetTextExtent(text).cx + SX(10);
  // The old font goes back before the DC is destroyed, since a DC must not be released with a
  // foreign font selected.
  if (old != nullptr) ::SelectObject(dc.m_hDC, old);
  return std::max(SX(75), width);
}

void COptionDlg::Layout() {
  // WM_SIZE also arrives while the dialog is still being built. The watermark page stands for all
  // pages here because it is created last; a page created after it would need its own check.
  if (m_btnReset.m_hWnd == nullptr || m_wndTreePane.m_hWnd == nullptr || m_pageWatermark.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  int buttonTop = rc.bottom - SY(15) - SY(23);
  int resetWidth = ButtonWidth(m_btnReset), cancelWidth = ButtonWidth(m_btnCancel), okWidth = ButtonWidth(m_btnOK);
  m_btnReset.MoveWindow(rc.left + SX(15), buttonTop, resetWidth, SY(23));
  // Cancel and OK are placed from the right edge inwards. Unscaled, with a client width of 530 and
  // buttons 75 wide, Cancel starts at 440 and OK at 440 - 12 - 75 = 353.
  int cancelLeft = rc.right - SX(15) - cancelWidth;
  m_btnCancel.MoveWindow(cancelLeft, buttonTop, cancelWidth, SY(23));
  m_btnOK.MoveWindow(cancelLeft - SX(12) - okWidth, buttonTop, okWidth, SY(23));

  int band = GetTitleBandHeight();
  int bottom = buttonTop - SY(15);
  m_wndTreePane.MoveWindow(rc.left + SX(15), band + SY(15), SX(180), bottom - (band + SY(15)));
  // Unscaled, the tree spans 15 to 195 and the page starts at 210. All pages get the same
  // rectangle, so switching needs no new layout.
  CRect page(rc.left + SX(15) + SX(180) + SX(15), band, rc.right - SX(15), bottom);
  for (CDialogEx* p : std::initializer_list<CDialogEx*>{&m_pageCanvas, &m_pageTiming, &m_pageAdvanced, &m_pageWatermark})
    p->MoveWindow(&page);

  // Only the first layout picks the timing page; later size changes keep whatever page ShowPage
  // has chosen.
  if (!m_bLaidOut) {
    m_bLaidOut = TRUE;
    m_pageCanvas.ShowWindow(SW_HIDE);
    m_pageAdvanced.ShowWindow(SW_HIDE);
    m_pageWatermark.ShowWindow(SW_HIDE);
    m_pageTiming.ShowWindow(SW_SHOW);
  }
}

void COptionDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  Layout();
}

CDialogEx* COptionDlg::PageOf(int nPageId) {
  switch (nPageId) {
    case PageDuration: return &m_pageTiming;
    case PageAdvanced: return &m_pageAdvanced;
    case PageDisplayArea: return &m_pageCanvas;
    case PageWatermark: return &m_pageWatermark;
  }
  return nullptr;
}

// An unknown id leaves the current page in place. The loop uses the result of PageOf without a
// null check, so the ids from PageDuration to PageWatermark must be consecutive and each have a
// case there.
void COptionDlg::ShowPage(int nPageId) {
  CDialogEx* chosen = PageOf(nPageId);
  if (chosen == nullptr || chosen->m_hWnd == nullptr) return;
  for (int id = PageDuration; id <= PageWatermark; ++id) {
    CDialogEx* page = PageOf(id);
    if (page != chosen && page->m_hWnd != nullptr && page->IsWindowVisible()) page->ShowWindow(SW_HIDE);
  }
  chosen->ShowWindow(SW_SHOW);
}

int COptionDlg::GetVisiblePage() const {
  auto* self = const_cast<COptionDlg*>(this);
  for (int id = PageDuration; id <= PageWatermark; ++id) {
    CDialogEx* page = self->PageOf(id);
    // Tests the page's own style bit, because IsWindowVisible would also report false while the
    // parent dialog is hidden. The result is -1 if no page has the bit.
    if (page->m_hWnd != nullptr && (page->GetStyle() & WS_VISIBLE) != 0) return id;
  }
  return -1;
}

void COptionDlg::OnOK() {
  for (COptionPage* page : std::initializer_list<COptionPage*>{&m_pageTiming, &m_pageCanvas, &m_pageAdvanced,
                                                              &m_pageWatermark})
    page->SaveToOptions();
  // Commits only a reset made from this dialog, after the pages have stored their values.
  if (COptions* options = GetAppOptions(); options != nullptr && m_bResetHere) options->CommitReset();
  COptionPageHelper::HideEditTip();
  CCustomBaseDlg::OnOK();
}

void COptionDlg::OnCancel() {
  // A reset made in this run is taken back, so Cancel leaves the options as they were.
  if (COptions* options = GetAppOptions(); options != nullptr && m_bResetHere) options->RevertReset();
  m_bResetHere = FALSE;
  COptionPageHelper::HideEditTip();
  CCustomBaseDlg::OnCancel();
}

void COptionDlg::OnResetToDefault() {
  COptions* options = GetAppOptions();
  if (options == nullptr) return;
  // With a reset still pending, the groups are reset one by one, each under its own lock, instead
  // of calling ResetAll again.
  if (m_bResetHere && options->HasPendingReset()) {
    // A second reset keeps the values from before the first one, so Cancel still restores them.
    for (int slot = 0; slot < COptions::SlotCount; ++slot) {
      CLockedOptionsRef ref = options->GetGroup(static_cast<COptions::Slot>(slot));
      COptionsLock lock(ref);
      if (COptionsTemplate* group = lock.Get()) group->ResetToDefaults();
    }
  } else {
    options->ResetAll();
    m_bResetHere = TRUE;
  }
  // The pages come last, since they read the new defaults back from the options, as the timing
  // page does.
  for (COptionPage* page : std::initializer_list<COptionPage*>{&m_pageAdvanced, &m_pageCanvas, &m_pageTiming,
                                                              &m_pageWatermark})
    page->OnResetToDefault();
}

BOOL COptionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Only the focused button answers Enter; the pages consume theirs before this.
    HWND focus = ::GetFocus();
    if (focus == m_btnOK.m_hWnd)
      OnOK();
    else if (focus == m_btnCancel.m_hWnd)
      OnCancel();
    else if (focus == m_btnReset.m_hWnd)
      OnResetToDefault();
    else if (focus != nullptr && m_wndTreePane.m_hWnd != nullptr && ::IsChild(m_wndTreePane.m_hWnd, focus))
      return FALSE;  // the page tree clicks its focused item
    // Enter is consumed wherever else the focus is; otherwise the standard dialog handling would
    // turn it into a press of the default button.
    return TRUE;
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}
