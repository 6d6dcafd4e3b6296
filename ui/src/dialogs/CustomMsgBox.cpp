/*
 * Shows a skinned message box with an icon, a text and one to three buttons, and ends with the id
 * of the chosen button. SetMessage stores the content and must run before the dialog is shown,
 * because initialisation reads it. The template holds all seven buttons; a table turns the button
 * set into ids for three slots, and that table decides both which buttons are shown and where they
 * are placed. Resizing computes the icon rectangle that painting then uses.
 */
#include "CustomMsgBox.h"

#include <algorithm>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"

namespace {

struct BUTTON_TEXT {
  UINT id;
  LPCWSTR key;
  LPCWSTR text;
};

// Every id here must be known to GetButton, whose result is used without a null check.
const BUTTON_TEXT kButtonTexts[] = {
    {IDOK, u"IDS_APP_OK", u"OK"},   {IDCANCEL, u"IDS_APP_CANCEL", u"Cancel"}, {IDYES, u"IDS_YES", u"Yes"},
    {IDNO, u"IDS_NO", u"No"},       {IDRETRY, u"IDS_RETRY", u"Retry"},        {IDABORT, u"IDS_ABORT", u"Abort"},
    {IDIGNORE, u"IDS_IGNORE", u"Ignore"},
};

// Order in which Enter on a focused button is tested.
const UINT kEnterOrder[] = {IDOK, IDCANCEL, IDYES, IDNO, IDRETRY, IDIGNORE, IDABORT};

}  // namespace

IMPLEMENT_DYNAMIC(CCustomMsgBox, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CCustomMsgBox, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_COMMAND_RANGE(IDOK, IDNO, OnButton)
END_MESSAGE_MAP()

CCustomMsgBox::CCustomMsgBox(CWnd* pParent)
    : CCustomBaseDlg(IDD_CUSTOM_MSGBOX, pParent),
      m_nButtonSet(0),
      m_nIconKind(0),
      m_hIcon(nullptr),
      m_rcIcon(0, 0, 0, 0),
      m_nHeightLevel(0) {}

CCustomMsgBox::~CCustomMsgBox() = default;

void CCustomMsgBox::SetMessage(const CString& strTitle, const CString& strMessage, int nButtonSet, int nIconKind) {
  m_strTitle = strTitle;
  m_strMessage = strMessage;
  m_nButtonSet = nButtonSet;
  m_nIconKind = nIconKind;
  // Kind 1 picks the error image, 2 the help image, and any other value the warning image. The
  // bitmap is only borrowed from the skin image; this class never deletes it.
  SKINIMAGE* image = nIconKind == 1 ? GetSkinImageMsgError() : nIconKind == 2 ? GetSkinImageMsgHelp()
                                                                               : GetSkinImageMsgWarning();
  m_hIcon = image != nullptr ? image->bitmap : nullptr;
}

// An unknown set becomes 0, a lone OK button, which also keeps the table index in GetButtonIds
// within its six rows.
int CCustomMsgBox::NormaliseButtonSet(int nButtonSet) { return nButtonSet >= 0 && nButtonSet <= 5 ? nButtonSet : 0; }

// Fills ids from the left slot to the right one and returns how many are used. Sets with fewer
// buttons are aligned right: set 1 gives 0, IDOK, IDCANCEL and returns 2.
int CCustomMsgBox::GetButtonIds(int nButtonSet, UINT ids[3]) {
  // Slots 0 (left) to 2 (right); 0 marks an empty slot.
  static const UINT kSlots[6][3] = {
      {0, 0, IDOK},          {0, IDOK, IDCANCEL},      {0, IDYES, IDNO},
      {IDYES, IDNO, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {0, IDRETRY, IDCANCEL},
  };
  const UINT* row = kSlots[NormaliseButtonSet(nButtonSet)];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    ids[i] = row[i];
    if (row[i] != 0) ++count;
  }
  return count;
}

CXTPButton* CCustomMsgBox::GetButton(UINT nID) {
  switch (nID) {
    case IDOK: return &m_btnOK;
    case IDCANCEL: return &m_btnCancel;
    case IDYES: return &m_btnYes;
    case IDNO: return &m_btnNo;
    case IDRETRY: return &m_btnRetry;
    case IDABORT: return &m_btnAbort;
    case IDIGNORE: return &m_btnIgnore;
    default: return nullptr;
  }
}

void CCustomMsgBox::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MSGBOX_TEXT, m_stcMessage);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDYES, m_btnYes);
  DDX_Control(pDX, IDNO, m_btnNo);
  DDX_Control(pDX, IDRETRY, m_btnRetry);
  DDX_Control(pDX, IDIGNORE, m_btnIgnore);
  DDX_Control(pDX, IDABORT, m_btnAbort);
}

BOOL CCustomMsgBox::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(m_strTitle);

  m_stcMessage.SetText(m_strMessage);
  m_stcMessage.SetBkColor(GetSkinColorDialogBk());
  m_stcMessage.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_stcMessage.SetTextFont(SkinFontArial15);

  // The template's icon control only takes up space; OnPaint draws the bitmap itself.
  if (CWnd* pIcon = GetDlgItem(IDC_MSGBOX_ICON)) pIcon->ShowWindow(SW_HIDE);

  // All buttons are hidden first, so only those of the chosen set remain visible.
  for (const BUTTON_TEXT& b : kButtonTexts) GetButton(b.id)->ShowWindow(SW_HIDE);
  UINT shown[3];
  GetButtonIds(m_nButtonSet, shown);
  for (UINT id : shown)
    if (id != 0) GetButton(id)->ShowWindow(SW_SHOW);

  for (const BUTTON_TEXT& b : kButtonTexts) {
    CXTPButton* pButton = GetButton(b.id);
    pButton->SetWindowText(LoadText(u"Common", b.key, b.text));
    pButton->SetTheme(xtpControlThemeVisualStudio2015);
    pButton->SetPushButtonStyle(xtpButtonNormal);
    pButton->SetChecked(FALSE);
  }

  int height = m_nHeightLevel == 1 ? CDpiScale::ScaleY(230) : m_nHeightLevel == 2 ? CDpiScale::ScaleY(270)
                                                                                   : CDpiScale::ScaleY(180);
  // The move sends WM_SIZE when the size changes, and OnSize then lays out the icon, text and
  // buttons. It has to come after the controls are attached, since OnSize returns early without
  // them.
  MoveWindow(0, 0, CDpiScale::ScaleX(450), height);
  CenterWindow();
  return TRUE;
}

// Enter on a focused button ends the dialog with that button's id, rather than with that of the
// default button. With the focus elsewhere the key takes the base class's path.
BOOL CCustomMsgBox::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND hFocus = ::GetFocus();
    for (UINT id : kEnterOrder) {
      CXTPButton* pButton = GetButton(id);
      if (pButton->m_hWnd != nullptr && hFocus == pButton->m_hWnd) {
        EndDialog((int)id);
        return TRUE;
      }
    }
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

// IDOK to IDNO are the consecutive values 1 to 7, so the single range in the message map covers
// all seven buttons.
void CCustomMsgBox::OnButton(UINT nID) { EndDialog((int)nID); }

BOOL CCustomMsgBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CCustomMsgBox::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  // Size messages also arrive while the window is being created, before DoDataExchange has
  // attached the controls.
  if (m_stcMessage.m_hWnd == nullptr) return;
  m_rcIcon.left = CDpiScale::ScaleX(20);
  m_rcIcon.top = CDpiScale::ScaleYStep(30) + CDpiScale::ScaleY(15);
  m_rcIcon.right = m_rcIcon.left + CDpiScale::ScaleXStep(64);
  m_rcIcon.bottom = m_rcIcon.top + CDpiScale::ScaleYStep(64);

  int x = m_rcIcon.right + CDpiScale::ScaleX(20);
  // The text starts at half the height of the icon's bottom edge. Unscaled, the icon spans 45 to
  // 109, so y is 54.
  int y = m_rcIcon.bottom / 2;
  m_stcMessage.MoveWindow(x, y, cx - CDpiScale::ScaleX(20) - x,
                          cy - CDpiScale::ScaleY(20) - CDpiScale::ScaleY(20) - CDpiScale::ScaleY(23) - y);

  CRect rcClient;
  GetClientRect(&rcClient);
  int right = rcClient.right - CDpiScale::ScaleX(20);
  int top = rcClient.bottom - CDpiScale::ScaleY(20) - CDpiScale::ScaleY(23);
  // Slots are laid out from right to left, each 76 wide with a gap of 20. Unscaled, a client width
  // of 450 gives 354 to 430 for slot 2, 258 to 334 for slot 1 and 162 to 238 for slot 0.
  for (int slot = 2; slot >= 0; --slot) {
    m_rcSlots[slot] = CRect(right - CDpiScale::ScaleX(76), top, right, top + CDpiScale::ScaleY(23));
    right = m_rcSlots[slot].left - CDpiScale::ScaleX(20);
  }
  UINT ids[3];
  GetButtonIds(m_nButtonSet, ids);
  // Empty slots keep their rectangle but move nothing, so the buttons in use stay at the right.
  for (int slot = 0; slot < 3; ++slot)
    if (ids[slot] != 0) GetButton(ids[slot])->MoveWindow(&m_rcSlots[slot]);
}

void CCustomMsgBox::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
  if (m_hIcon == nullptr) return;
  BITMAP bm = {};
  // Yields 0 when the handle is not a valid bitmap; the frame is then shown without an icon.
  if (::GetObjectW(m_hIcon, sizeof(bm), &bm) == 0) return;
  // Unstretched from the top-left corner; a smaller bitmap is drawn at its own size.
  int w = std::min((int)m_rcIcon.Width(), (int)bm.bmWidth);
  int h = std::min((int)m_rcIcon.Height(), (int)bm.bmHeight);
  if (w <= 0 || h <= 0) return;
  HDC mem = ::CreateCompatibleDC(dc.m_hDC);
  // The old bitmap is selected back before the memory DC is deleted, which leaves the skin's
  // bitmap free for the next paint.
  HGDIOBJ old = ::SelectObject(mem, m_hIcon);
  // AC_SRC_ALPHA uses the bitmap's own alpha channel, which AlphaBlend expects to be
  // premultiplied; 255 adds no further transparency.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc.m_hDC, m_rcIcon.left, m_rcIcon.top, w, h, mem, 0, 0, w, h, blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}
