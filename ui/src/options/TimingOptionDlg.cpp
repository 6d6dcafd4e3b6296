/*
 * Holds the number, text and tip helpers shared by option pages, and the page that edits three
 * durations. The page loads its edits from the timing options, checks them on each change,
 * corrects them when focus leaves, and writes them back in SaveToOptions. Edits, spins, labels and
 * units are parallel arrays, with index 0 for transitions, 1 for images and 2 for captions. The
 * edit text is the only place a value lives while the page is open, so the spin handler also
 * parses and rewrites that text.
 */
#include "TimingOptionDlg.h"

#include <cmath>
#include <vector>

#include "CustomBaseDlg.h"
#include "DialogScale.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptions.h"
#include "TipHelpers.h"
#include "XTPTipWindow.h"

namespace {

// The position in these tables is the row number throughout the page. The edit and spin ids must
// also stay inside the id ranges of the message map.
const int kEditIds[3] = {32802, 32807, 32809};
const int kSpinIds[3] = {32803, 32808, 32810};
const int kLabelIds[3] = {32799, 32800, 32801};
const int kUnitIds[3] = {32804, 32805, 32806};


// The conversions ("%d", "%.2f", ...) of a text in order; "%%" is no conversion.
bool Conversions(const CString& text, std::vector<CString>* specs) {
  LPCWSTR p = text;
  for (int i = 0; p[i] != 0; ++i) {
    if (p[i] != u'%') continue;
    if (p[i + 1] == u'%') {
      ++i;
      continue;
    }
    int j = i + 1;
    while (p[j] != 0 && (p[j] == u'.' || (p[j] >= u'0' && p[j] <= u'9') || p[j] == u'-')) ++j;
    // A conversion cut off by the end of the text makes the whole text unusable. FillNumbers
    // depends on this, as its own scan would otherwise step past the terminator.
    if (p[j] == 0) return false;
    // Stores the conversion with its percent sign and closing letter, for example "%.2f", so two
    // texts can be compared piece by piece.
    specs->push_back(CString(p + i, j - i + 1));
    i = j;
  }
  return true;
}

}  // namespace

// ---- COptionPageHelper --------------------------------------------------------------------

bool COptionPageHelper::IsWhole(double v) { return std::fabs(v - std::trunc(v)) < 1e-8; }

// Whole values are shown without decimals: 3.0 becomes "3" and 2.5 becomes "2.50".
CString COptionPageHelper::FormatNumber(double v) {
  CString s;
  if (IsWhole(v))
    s.Format(u"%d", (int)v);
  else
    s.Format(u"%.2f", v);
  return s;
}

// Reads the number at the start of the text and ignores what follows, so "2.5s" gives 2.5. Text
// without a number, as well as infinity, NaN or an overflow such as "1e999", gives 0 with *pFound
// false; pFound may be null.
double COptionPageHelper::ParseNumber(const CString& text, bool* pFound) {
  LPCWSTR start = text;
  char16_t* end = nullptr;
  double v = wcstod(start, &end);
  bool found = end != start && std::isfinite(v);
  if (pFound != nullptr) *pFound = found;
  return found ? v : 0.0;
}

CString COptionPageHelper::LoadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  return CCustomBaseDlg::LoadText(section, key, defaultText);
}

// Puts two ready-made number strings in place of the conversions. The conversions serve only as
// placeholders, so a faulty translation cannot cause a mismatched format call. The default text
// must itself be well formed.
CString COptionPageHelper::FillNumbers(const CString& text, LPCWSTR defaultText, const CString& first,
                                       const CString& second) {
  std::vector<CString> wanted, found;
  Conversions(CString(defaultText), &wanted);
  CString source = text;
  // The translation has to contain the same conversions in the same order as the default. One with
  // "%d" where the default has "%.2f" is replaced by the default text.
  if (!Conversions(text, &found) || found != wanted) source = defaultText;
  const CString values[2] = {first, second};
  CString out;
  LPCWSTR p = source;
  int next = 0;
  for (int i = 0; p[i] != 0; ++i) {
    if (p[i] != u'%') {
      out += p[i];
      continue;
    }
    if (p[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    int j = i + 1;
    while (p[j] != 0 && (p[j] == u'.' || (p[j] >= u'0' && p[j] <= u'9') || p[j] == u'-')) ++j;
    // Conversions beyond the second are dropped from the output.
    if (next < 2) out += values[next];
    ++next;
    i = j;
  }
  return out;
}

// The kind of each bound selects both the key and the default text. Bounds of 0.5 and 60 take the
// FLOAT_INT pair and read "between 0.50 and 60".
CString COptionPageHelper::FormatRangeTip(double lower, double upper) {
  bool lowWhole = IsWhole(lower), highWhole = IsWhole(upper);
  LPCWSTR key, text;
  if (lowWhole && highWhole) {
    key = u"IDS_TIMING_TOOLTIP_INT";
    text = u"Please enter a number between %d and %d";
  } else if (lowWhole) {
    key = u"IDS_TIMING_TOOLTIP_INT_FLOAT";
    text = u"Please enter a number between %d and %.2f";
  } else if (highWhole) {
    key = u"IDS_TIMING_TOOLTIP_FLOAT_INT";
    text = u"Please enter a number between %.2f and %d";
  } else {
    key = u"IDS_TIMING_TOOLTIP_FLOAT";
    text = u"Please enter a number between %.2f and %.2f";
  }
  CString first, second;
  // Each bound is formatted the way its placeholder says, so the shown number agrees with the
  // chosen text.
  if (lowWhole)
    first.Format(u"%d", (int)lower);
  else
    first.Format(u"%.2f", lower);
  if (highWhole)
    second.Format(u"%d", (int)upper);
  else
    second.Format(u"%.2f", upper);
  return FillNumbers(LoadText(u"OptionTiming", key, text), text, first, second);
}

void COptionPageHelper::ShowEditTip(CWnd* pEdit, const CString& text) {
  CXTPTipWindow* tip = GetAppTipWindow();
  if (tip == nullptr || tip->m_hWnd == nullptr || pEdit == nullptr || pEdit->m_hWnd == nullptr) return;
  // A tip that is already up only gets new text; it is neither moved nor shown again, even if
  // pEdit is another control.
  if (tip->IsWindowVisible()) {
    tip->SetTipText(u"", text, FALSE);
    tip->Invalidate(FALSE);
    return;
  }
  CRect rc;
  pEdit->GetWindowRect(&rc);
  ::ShowTipWindow(tip, CPoint(rc.right, rc.top), text, u"", TWS_XTP_DROPSHADOW, 0, 5000, FALSE, FALSE);
}

void COptionPageHelper::HideEditTip() { ::HideTipWindow(GetAppTipWindow()); }

BOOL COptionPageHelper::IsCtrlDown() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

BOOL COptionPageHelper::FocusIsOneOf(CWnd* pPage, const int* ids, int count) {
  HWND focus = ::GetFocus();
  // The parent is compared as well, because control ids are unique only within one dialog.
  if (focus == nullptr || pPage == nullptr || ::GetParent(focus) != pPage->m_hWnd) return FALSE;
  int id = ::GetDlgCtrlID(focus);
  for (int i = 0; i < count; ++i)
    if (ids[i] == id) return TRUE;
  return FALSE;
}

// ---- CTimingOptionDlg ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimingOptionDlg, COptionPage)

BEGIN_MESSAGE_MAP(CTimingOptionDlg, COptionPage)
  ON_WM_SIZE()
  ON_CONTROL_RANGE(EN_CHANGE, 32802, 32809, OnEditChanged)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 32802, 32809, OnEditLeft)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, 32803, 32810, OnSpinDelta)
END_MESSAGE_MAP()

CTimingOptionDlg::CTimingOptionDlg(CWnd* pParent) : COptionPage(IDD, pParent) {}

CTimingOptionDlg::~CTimingOptionDlg() = default;

void CTimingOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, 32798, m_groupDuration);
  for (int i = 0; i < 3; ++i) {
    DDX_Control(pDX, kLabelIds[i], m_labels[i]);
    DDX_Control(pDX, kUnitIds[i], m_units[i]);
    DDX_Control(pDX, kEditIds[i], m_edits[i]);
    DDX_Control(pDX, kSpinIds[i], m_spins[i]);
  }
}

BOOL CTimingOptionDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_groupDuration.SetTitle(COptionPageHelper::LoadText(u"OptionTiming", u"IDS_TIMING_DURATION_GROUP", u"Duration"),
                           GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  const LPCWSTR labelKeys[3] = {u"IDS_TIMING_TRANSITION", u"IDS_TIMING_IMAGE", u"IDS_TIMING_CAPTION"};
  const LPCWSTR labelTexts[3] = {u"Transitions:", u"Images:", u"Captions:"};
  CString unit = COptionPageHelper::LoadText(u"OptionTiming", u"IDS_TIMING_SECOND", u"second(s)");
  for (int i = 0; i < 3; ++i) {
    m_labels[i].SetText(COptionPageHelper::LoadText(u"OptionTiming", labelKeys[i], labelTexts[i]));
    m_units[i].SetText(unit);
    for (CMXStatic* label : {&m_labels[i], &m_units[i]}) {
      label->SetBkColor(GetSkinColorDialogBk());
      label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
      label->SetTextFont(SkinFontArial14);
    }
    m_edits[i].SetTheme(xtpControlThemeVisualStudio2015);
    m_edits[i].SetFont(SkinFontArial14);
    m_spins[i].SetTheme(xtpControlThemeVisualStudio2015);
    m_spins[i].SetBuddy(&m_edits[i]);
    m_spins[i].SetRange32(0, (int)UpperBound(i));
  }
  m_groupDuration.SetFont(SkinFontArial14);
  LoadFromOptions();
  Layout();
  return TRUE;
}

void CTimingOptionDlg::LoadFromOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr) return;
  double values[3];
  {
    // This block ends the lock before the edits are filled. SetWindowText sends EN_CHANGE straight
    // into OnEditChanged, which should not run while the options are held.
    CLockedOptionsRef ref = options->GetTimingOptions();
    COptionsLock lock(ref);
    auto* timing = static_cast<CTimingOptions*>(lock.Get());
    if (timing == nullptr) return;
    values[0] = timing->GetTransitionDuration();
    values[1] = timing->GetImageDuration();
    values[2] = timing->GetCaptionDuration();
  }
  for (int i = 0; i < 3; ++i) m_edits[i].SetWindowText(COptionPageHelper::FormatNumber(values[i]));
}

void CTimingOptionDlg::OnResetToDefault() { LoadFromOptions(); }

void CTimingOptionDlg::SaveToOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr || m_hWnd == nullptr) return;
  double values[3];
  // The texts are read before the options are locked, which keeps the locked part short. Text
  // without a number is passed on as 0; limiting to the range is the job of OnEditLeft.
  for (int i = 0; i < 3; ++i) {
    CString text;
    m_edits[i].GetWindowText(text);
    values[i] = COptionPageHelper::ParseNumber(text);
  }
  CLockedOptionsRef ref = options->GetTimingOptions();
  COptionsLock lock(ref);
  auto* timing = static_cast<CTimingOptions*>(lock.Get());
  if (timing == nullptr) return;
  timing->SetTransitionDuration(values[0]);
  timing->SetImageDuration(values[1]);
  timing->SetCaptionDuration(values[2]);
}

// The message map range also covers ids of spins and unit labels, such as 32803 and 32804. Those
// give -1 and the handlers ignore them.
int CTimingOptionDlg::IndexOfEdit(UINT nID) const {
  for (int i = 0; i < 3; ++i)
    if ((UINT)kEditIds[i] == nID) return i;
  return -1;
}

// Only shows or hides the range tip and leaves the text alone, so a half-typed number is not
// changed under the user's hands.
void CTimingOptionDlg::OnEditChanged(UINT nID) {
  int i = IndexOfEdit(nID);
  if (i < 0 || m_edits[i].m_hWnd == nullptr) return;
  CString text;
  m_edits[i].GetWindowText(text);
  double v = COptionPageHelper::ParseNumber(text);
  if (text.IsEmpty() || v < kLowerBound || v > UpperBound(i))
    COptionPageHelper::ShowEditTip(&m_edits[i], COptionPageHelper::FormatRangeTip(kLowerBound, UpperBound(i)));
  else
    COptionPageHelper::HideEditTip();
}

// Brings the text into range and into the standard form once editing ends. Within the range, "007"
// becomes "7" and "2.5" becomes "2.50".
void CTimingOptionDlg::OnEditLeft(UINT nID) {
  int i = IndexOfEdit(nID);
  if (i < 0 || m_edits[i].m_hWnd == nullptr) return;
  CString text;
  m_edits[i].GetWindowText(text);
  CString result;
  double v = COptionPageHelper::ParseNumber(text);
  if (text.IsEmpty())
    result.Format(u"%.2f", kLowerBound);
  else if (v > UpperBound(i))
    result = COptionPageHelper::FormatNumber(UpperBound(i));
  else if (v < kLowerBound)
    result = COptionPageHelper::FormatNumber(kLowerBound);
  else
    result = COptionPageHelper::FormatNumber(v);
  // Unchanged text is not written again. A corrected text sends EN_CHANGE, so OnEditChanged checks
  // the new number and updates the tip.
  if (result != text) m_edits[i].SetWindowText(result);
}

void CTimingOptionDlg::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;  // the spin's own position plays no part
  int i = -1;
  for (int k = 0; k < 3; ++k)
    if ((UINT)kSpinIds[k] == nID) i = k;
  if (i < 0) return;
  auto* pUpDown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  CString text;
  m_edits[i].GetWindowText(text);
  double v = COptionPageHelper::ParseNumber(text);
  // A typed number above the range is left for OnEditLeft to correct instead of being stepped.
  if (v > UpperBound(i)) return;
  // Steps by one whole second from the number in the edit and keeps the fraction: "2.50" goes up
  // to "3.50" if the bound allows it. Text without a number counts as 0.
  v += pUpDown->iDelta > 0 ? 1.0 : -1.0;
  if (v < kLowerBound) v = kLowerBound;
  if (v > UpperBound(i)) v = UpperBound(i);
  m_edits[i].SetWindowText(COptionPageHelper::FormatNumber(v));
}

BOOL CTimingOptionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  // Skips the base class, whose dialog handling would treat Escape as cancelling this page alone.
  // Returning FALSE lets the message travel on to the parent dialog.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  // Typing is limited to digits, the point and Backspace. With Ctrl held, characters pass so that
  // shortcuts such as copy and paste keep working; pasted text is therefore checked by
  // OnEditChanged and OnEditLeft.
  if (pMsg->message == WM_CHAR && COptionPageHelper::FocusIsOneOf(this, kEditIds, 3) &&
      !COptionPageHelper::IsCtrlDown()) {
    WPARAM c = pMsg->wParam;
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == VK_BACK)) return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CTimingOptionDlg::Layout() {
  // A WM_SIZE can arrive before DoDataExchange has attached the controls. OnInitDialog calls
  // Layout again once they are there.
  if (m_groupDuration.m_hWnd == nullptr || m_units[2].m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  m_groupDuration.MoveWindow(rc.left + SX(1), rc.top + SY(13), rc.Width() - SX(1) - SX(2), SY(143));
  int y = rc.top + SY(43);
  // Unscaled, the rows start at 43, 79 and 115, since each is 24 high with a gap of 12. The last
  // one ends at 139, inside the group box that reaches from 13 to 156. Within a row, label, edit,
  // spin and unit start at 22, 106, 156 and 187.
  for (int i = 0; i < 3; ++i) {
    int x = rc.left + SX(22);
    m_labels[i].MoveWindow(x, y, SX(75), SY(24));
    x += SX(75) + SX(9);
    m_edits[i].MoveWindow(x, y, SX(50), SY(24));
    x += SX(50);
    m_spins[i].MoveWindow(x, y, SX(20), SY(24));
    x += SX(20) + SX(11);
    m_units[i].MoveWindow(x, y, SX(70), SY(24));
    y += SY(24) + SY(12);
  }
}

void CTimingOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

// Has to fill the whole client area, because the base class suppresses the normal background
// erase.
void CTimingOptionDlg::PaintPage(CDC* pDC, const CRect& rcClient) {
  pDC->FillSolidRect(&rcClient, GetSkinColorPanelBk());
}
