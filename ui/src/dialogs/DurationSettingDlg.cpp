/*
 * Lets the user set one duration for several selected elements, by typing seconds or with a spin
 * control. The constructor derives the allowed range from the room each editable element has
 * before the next one. Typed text is checked on every change but only becomes the current duration
 * when it is committed: on focus loss, Enter or OK. Spin steps alter the current duration
 * directly. Both ways end in ShowCurrent, which rewrites the edit field under a flag so that its
 * own change notification is ignored.
 */
#include "DurationSettingDlg.h"

#include <algorithm>
#include <cmath>

#include "DialogScale.h"
#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"
#include "TipHelpers.h"

namespace {

LPCWSTR kSection = u"DurationSettingDlg";

// Six hours: the room of an element with nothing after it on its track.
const CTimeStamp kNoNextRoom(21600, 0, 30);

// Compares the stored fields, not the length of time: 15 frames at rate 30 and 30 frames at rate
// 60 count as different.
bool SameFields(const CTimeStamp& a, const CTimeStamp& b) {
  return a.seconds == b.seconds && a.frame == b.frame && a.rate == b.rate;
}

// A "." first becomes "0.", a "." last becomes ".00".
CString NormaliseText(const CString& text) {
  // Turns ".5" into "0.5" and "3." into "3.00". A lone "." passes both steps and becomes "0.00".
  CString copy = text;
  if (!copy.IsEmpty() && copy[0] == u'.') copy = u"0" + copy;
  if (!copy.IsEmpty() && copy[copy.GetLength() - 1] == u'.') copy += u"00";
  return copy;
}

CString FormatSeconds(const CTimeStamp& time) {
  CString text;
  text.Format(u"%.2f", time.ToSeconds());
  return text;
}

// Measures with the given font, or with the window's own font when pFont is null. A window not yet
// created counts as width 0.
int TextWidth(CWnd* pWnd, const CString& text, CFont* pFont) {
  if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return 0;
  CClientDC dc(pWnd);
  CFont* pOld = dc.SelectObject(pFont != nullptr ? pFont : pWnd->GetFont());
  int width = dc.GetTextExtent(text).cx;
  if (pOld != nullptr) dc.SelectObject(pOld);
  return width;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDurationSettingDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CDurationSettingDlg, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_EN_CHANGE(IDC_DURATION_SETTING_EDIT, OnEditChange)
  ON_EN_KILLFOCUS(IDC_DURATION_SETTING_EDIT, OnEditKillFocus)
  ON_NOTIFY(UDN_DELTAPOS, IDC_DURATION_SETTING_SPIN, OnSpinDelta)
END_MESSAGE_MAP()

CDurationSettingDlg::CDurationSettingDlg(const CTimeStamp& initial, const std::vector<SDurationElement>& selected,
                                         CWnd* pParent)
    : CCustomBaseDlg(IDD_DURATION_SETTING, pParent),
      m_tsInitial(initial),
      m_tsCurrent(initial),
      m_tsMinimum(0, 1, 30),
      m_tsMaximum(0, 0, 30),
      m_bMixedDurations(FALSE),
      m_bSettingText(FALSE) {
  // first makes the first editable element replace the initial maximum of 0, which would otherwise
  // be smaller than any real room. Elements that are not editable affect neither the limit nor the
  // mixed flag; if none is editable, the maximum stays 0.
  bool first = true;
  for (const SDurationElement& element : selected) {
    if (!element.editable) continue;
    CTimeStamp room = element.hasNext ? CTimeStamp::Subtract(element.nextBegin, element.begin) : kNoNextRoom;
    // Every element gets the new duration, so the one with the least room sets the limit.
    if (first || room < m_tsMaximum) m_tsMaximum = room;
    first = false;
    if (!SameFields(element.duration, m_tsInitial)) m_bMixedDurations = TRUE;
  }
  // An element that begins after its successor has negative room; the limit is then 0. That is
  // below the one-frame minimum, so IsTextValid accepts no number.
  if (m_tsMaximum.ToSeconds() < 0) m_tsMaximum = CTimeStamp(0, 0, 30);
}

CDurationSettingDlg::~CDurationSettingDlg() = default;

void CDurationSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DURATION_SETTING_LABEL, m_label);
  DDX_Control(pDX, IDC_DURATION_SETTING_EDIT, m_edit);
  DDX_Control(pDX, IDC_DURATION_SETTING_SPIN, m_spin);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_DURATION_SETTING_EDIT, m_strDuration);
}

BOOL CDurationSettingDlg::OnInitDialog() {
  // The text must be ready before the base call, because that call transfers m_strDuration into
  // the edit control through DDX_Text. The flag keeps the resulting change notification from
  // validating the text and showing a tip.
  m_strDuration = FormatSeconds(m_tsCurrent);
  m_bSettingText = TRUE;
  CCustomBaseDlg::OnInitDialog();
  m_bSettingText = FALSE;
  SetWindowText(LoadText(kSection, u"IDS_DURATION_SETTING_TITLE", u"Duration Setting"));
  m_label.SetText(LoadText(kSection, u"IDS_DURATION_SETTING_DURATION_SECOND", u"Duration (seconds):"));
  m_label.SetBkColor(GetSkinColorDialogBk());
  m_label.SetTextColors(GetSkinColorDialogText(), GetSkinColorDialogText());
  m_label.SetEndEllipsis(TRUE);
  m_label.m_bLeftSingleLine = TRUE;
  m_btnOK.SetWindowText(LoadText(u"Common", u"IDS_APP_OK", u"OK"));
  m_btnCancel.SetWindowText(LoadText(u"Common", u"IDS_APP_CANCEL", u"Cancel"));
  m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnCancel.SetTheme(xtpControlThemeVisualStudio2015);
  m_edit.SetTheme(xtpControlThemeVisualStudio2015);
  m_spin.SetTheme(xtpControlThemeVisualStudio2015);
  if (SkinFontArial14 != nullptr) m_edit.SetFont(SkinFontArial14);
  // The spin range counts whole seconds, so a started second is rounded up: 4 seconds and 10
  // frames give 5.
  int upper = m_tsMaximum.seconds + (m_tsMaximum.frame > 0 ? 1 : 0);
  m_spin.SetRange32(0, std::max(upper, 0));
  m_spin.SetBuddy(&m_edit);
  // Runs after the captions are set, since the label and button widths are measured from them.
  Layout();
  CenterWindow();
  GotoDlgCtrl(&m_edit);
  m_edit.SetSel(0, -1);
  // FALSE tells the dialog manager to leave the focus on the edit field, where it was just put.
  return FALSE;
}

CTimeStamp CDurationSettingDlg::SnapToFrames(double seconds) {
  double whole = std::trunc(seconds);
  CTimeStamp time(static_cast<int32_t>(whole), static_cast<int32_t>(std::floor((seconds - whole) * 30 + 0.5)), 30);
  // A fraction that rounds up to 30 frames is the next whole second.
  if (time.frame >= 30) {
    time.seconds += 1;
    time.frame -= 30;
  }
  return time;
}

// The range check uses the value rounded to whole frames, as SnapToFrames will store it, not the
// number as typed. "0.01" rounds to 0 frames and is refused. pValue receives the rounded value
// even if it is out of range, but stays untouched for empty text or more than one dot, so it
// counts only when TRUE is returned.
BOOL CDurationSettingDlg::IsTextValid(const CString& text, double* pValue) const {
  if (text.IsEmpty()) return FALSE;
  int dots = 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == u'.') ++dots;
  if (dots > 1) return FALSE;
  bool found = false;
  double value = COptionPageHelper::ParseNumber(NormaliseText(text), &found);
  double whole = std::trunc(value);
  double snapped = whole + std::floor((value - whole) * 30 + 0.5) / 30;
  if (pValue != nullptr) *pValue = snapped;
  return found && snapped >= m_tsMinimum.ToSeconds() && snapped <= m_tsMaximum.ToSeconds();
}

CString CDurationSettingDlg::GetRangeTipText() const {
  double lower = m_tsMinimum.ToSeconds(), upper = m_tsMaximum.ToSeconds();
  bool lowWhole = lower == std::trunc(lower), highWhole = upper == std::trunc(upper);
  static const LPCWSTR keys[4] = {u"IDS_DURATION_SETTING_TOOLTIP1", u"IDS_DURATION_SETTING_TOOLTIP2",
                                  u"IDS_DURATION_SETTING_TOOLTIP3", u"IDS_DURATION_SETTING_TOOLTIP4"};
  static const LPCWSTR defaults[4] = {
      u"Please enter a number between %d and %d", u"Please enter a number between %d and %.2f",
      u"Please enter a number between %.2f and %d", u"Please enter a number between %.2f and %.2f"};
  // Selects one of four texts by which bounds are whole: 2 is added for a fractional lower bound,
  // 1 for a fractional upper one. Bounds of 0.03 and 5 give row 2, "%.2f and %d". Both bounds must
  // be formatted to match that row.
  int row = (lowWhole ? 0 : 2) + (highWhole ? 0 : 1);
  CString first, second;
  if (lowWhole)
    first.Format(u"%d", static_cast<int>(lower));
  else
    first.Format(u"%.2f", lower);
  if (highWhole)
    second.Format(u"%d", static_cast<int>(upper));
  else
    second.Format(u"%.2f", upper);
  // The translation is filled in, never used as a format.
  return COptionPageHelper::FillNumbers(LoadText(kSection, keys[row], defaults[row]), defaults[row], first, second);
}

// SetWindowText sends the change notification before it returns, so the flag only needs to be set
// around the call.
void CDurationSettingDlg::ShowCurrent() {
  m_strDuration = FormatSeconds(m_tsCurrent);
  if (m_edit.m_hWnd == nullptr) return;
  m_bSettingText = TRUE;
  m_edit.SetWindowText(m_strDuration);
  m_bSettingText = FALSE;
}

// Only gives feedback: m_tsCurrent stays as it was until CommitEdit. Invalid text raises the range
// tip and disables OK.
void CDurationSettingDlg::OnEditChange() {
  if (m_bSettingText || m_edit.m_hWnd == nullptr) return;
  m_edit.GetWindowText(m_strDuration);
  CXTPTipWindow* tip = GetAppTipWindow();
  if (!IsTextValid(m_strDuration)) {
    CRect rc;
    m_edit.GetWindowRect(&rc);
    ShowTipWindow(tip, CPoint(rc.right, rc.top), GetRangeTipText(), u"", TWS_XTP_DROPSHADOW, 0, 5000, FALSE, FALSE);
    m_btnOK.EnableWindow(FALSE);
  } else {
    HideTipWindow(tip);
    m_btnOK.EnableWindow(TRUE);
  }
}

// Invalid text returns to the initial duration, not to the last valid one: after 2.00 was spun to
// 5.00, an emptied field goes back to 2.00. OK is enabled again because the field now shows a
// stored duration.
void CDurationSettingDlg::CommitEdit() {
  if (m_edit.m_hWnd == nullptr) return;
  CString text;
  m_edit.GetWindowText(text);
  // An untouched text keeps the duration as it is (also one of another rate).
  if (text != FormatSeconds(m_tsCurrent)) {
    double value = 0;
    m_tsCurrent = IsTextValid(text, &value) ? SnapToFrames(value) : m_tsInitial;
  }
  // Shows what was really stored: "1.32" becomes 1 second and 10 frames and is displayed as 1.33.
  ShowCurrent();
  HideTipWindow(GetAppTipWindow());
  m_btnOK.EnableWindow(TRUE);
}

void CDurationSettingDlg::OnEditKillFocus() { CommitEdit(); }

// Steps by one second from m_tsCurrent, not from text still being typed, which ShowCurrent then
// overwrites. t is a reference, so each change acts on the member itself.
void CDurationSettingDlg::OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* pUpDown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  *pResult = 1;  // the text is ours, not the control's position
  CTimeStamp& t = m_tsCurrent;
  if (pUpDown->iDelta == 1) {
    t.seconds += 1;
    t.rate = std::min(t.rate, 30);
    if (t.frame >= t.rate) {
      t.seconds += 1;
      t.frame -= t.rate;
    }
    if (t > m_tsMaximum) t = m_tsMaximum;
  } else if (pUpDown->iDelta == -1) {
    t.seconds -= 1;
    t.rate = std::min(t.rate, 30);
    if (t.frame < 0) {
      t.seconds -= 1;
      t.frame += t.rate;
    }
    // Going down from 0 seconds and 15 frames leaves a negative time, which is raised to the
    // one-frame minimum here.
    if (t < m_tsMinimum) t = m_tsMinimum;
  }
  ShowCurrent();
  HideTipWindow(GetAppTipWindow());
  m_btnOK.EnableWindow(TRUE);
}

BOOL CDurationSettingDlg::PreTranslateMessage(MSG* pMsg) {
  // Filters typed characters for the edit field only; returning TRUE drops the message before the
  // control sees it.
  if (pMsg->message == WM_CHAR && m_edit.m_hWnd != nullptr && pMsg->hwnd == m_edit.m_hWnd) {
    WPARAM c = pMsg->wParam;
    // Digits, one kind of separator and Backspace; control characters (Ctrl+V, ...) are refused.
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == VK_BACK)) return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    if (focus == m_btnCancel.m_hWnd) {
      OnCancel();
      return TRUE;
    }
    // Commits before moving the focus, since OnEditChange may have disabled OK and a disabled
    // button cannot take the focus. The move triggers OnEditKillFocus and a second commit, which
    // finds the text unchanged and keeps the duration.
    if (focus == m_edit.m_hWnd) CommitEdit();
    GotoDlgCtrl(&m_btnOK);
    OnOK();
    return TRUE;
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

// Covers the case where OK is triggered while the edit field still has the focus and its text is
// not yet committed. Mixed durations end with IDOK even if the value was left alone, since
// applying it still changes some elements.
void CDurationSettingDlg::OnOK() {
  if (::GetFocus() == m_edit.m_hWnd) CommitEdit();
  HideTipWindow(GetAppTipWindow());
  // Nothing to change ends as Cancel.
  if (!SameFields(m_tsCurrent, m_tsInitial) || m_bMixedDurations)
    EndDialog(IDOK);
  else
    EndDialog(IDCANCEL);
}

void CDurationSettingDlg::OnCancel() {
  // The tip belongs to the main frame and would outlive the dialog.
  HideTipWindow(GetAppTipWindow());
  CCustomBaseDlg::OnCancel();
}

// Arranges everything around the centre line m, with the label and OK to its left and the edit
// field and Cancel to its right. Long button captions widen their button away from the centre, so
// the gap between the two stays the same.
void CDurationSettingDlg::Layout() {
  // OnSize can call this before the controls are attached; OnInitDialog calls it again later.
  if (m_edit.m_hWnd == nullptr || m_label.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  int m = (rc.left + rc.right) / 2;
  int rowTop = SY(46), rowHeight = SY(24);
  int labelRight = m - SX(8);
  // The label ends just left of the centre and grows leftwards, but stops at the margin of 27; a
  // longer text is then cut with an ellipsis.
  int labelLeft = std::max(labelRight - TextWidth(&m_label, m_label.GetText(), nullptr), SX(27));
  m_label.MoveWindow(labelLeft, rowTop, std::max(labelRight - labelLeft, 0), rowHeight);
  int editLeft = m + SX(8), spinWidth = SX(20);
  // The edit field gives way in a narrow dialog so that the spin control and the right margin
  // still fit. Unscaled, a client width of 240 leaves 240 - 27 - 20 - 128 = 65 instead of 74.
  int editWidth = std::min(SX(74), rc.right - SX(27) - spinWidth - editLeft);
  editWidth = std::max(editWidth, 0);
  m_edit.MoveWindow(editLeft, rowTop, editWidth, rowHeight);
  m_spin.MoveWindow(editLeft + editWidth, rowTop, spinWidth, rowHeight);
  int buttonTop = rowTop + rowHeight + SY(16), buttonHeight = SY(20);
  CString okText, cancelText;
  m_btnOK.GetWindowText(okText);
  m_btnCancel.GetWindowText(cancelText);
  int okWidth = std::max(SX(75), TextWidth(&m_btnOK, okText, nullptr));
  int cancelWidth = std::max(SX(75), TextWidth(&m_btnCancel, cancelText, nullptr));
  m_btnOK.MoveWindow(m - SX(8) - okWidth, buttonTop, okWidth, buttonHeight);
  m_btnCancel.MoveWindow(m + SX(8), buttonTop, cancelWidth, buttonHeight);
}

void CDurationSettingDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  Layout();
}

void CDurationSettingDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}
