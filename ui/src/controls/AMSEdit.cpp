/*
 * An edit control that keeps its text valid, and the numeric rules that plug into it. CAMSEdit
 * lets the default handler change the text, then compares the window text with GetCorrectedText
 * and writes the corrected form back if they differ. NumericBehavior filters keys before they
 * reach the edit, supplies the numeric correction, and checks the range when focus is lost. Both
 * work on the text in the window, so there is no separate stored value to keep in step.
 */
#include "AMSEdit.h"

#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppServices.h"
#include "LightenColor.h"
#include "MultiLanguage.h"


namespace {

// The text of a range message: the language file first, then the string table, then the text
// the table was made from.
CString RangeText(UINT nID, LPCWSTR key, LPCWSTR builtIn) {
  WCHAR buffer[512] = {};
  int n = ::LoadStringW(AfxGetResourceHandle(), nID, buffer, 512);
  // A string missing from the table loads as length 0, which selects the built-in text; the result
  // then serves as the default for the language lookup.
  CString fallback = n > 0 ? CString(buffer) : CString(builtIn);
  if (std::shared_ptr<CMultiLanguage> language = GetAppLanguage())
    return language->GetString(u"AMSEdit", key, fallback);
  return fallback;
}

// Puts the values in place of the "%s" marks, in order. The text is never a format string, so a
// translation holding other '%' signs stays harmless.
CString FillMarks(const CString& text, const CString& first, const CString& second) {
  CString out;
  int used = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    // Only two marks are filled, and a third would be copied as it stands. With 1 and 5, "%s to
    // %s" becomes "1 to 5"; a text with one mark never uses the second value.
    if (text[i] == u'%' && i + 1 < text.GetLength() && text[i + 1] == u's' && used < 2) {
      out += used == 0 ? first : second;
      ++used;
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Locale-independent: the longest number at the start of the text, 0 when there is none.
double ParseLeading(const CString& text) {
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    // The parser takes narrow characters, so copying ends at the first one outside ASCII, and the
    // cast below loses nothing.
    if (c > 0x7F) break;
    narrow.push_back(static_cast<char>(c));
  }
  double value = 0;
  const char* begin = narrow.c_str();
  std::from_chars_result r = std::from_chars(begin, begin + narrow.size(), value);
  // Text such as "12.5abc" gives 12.5. No leading number, a leading space or plus sign, and a
  // value too large for a double all give 0.
  if (r.ec != std::errc()) return 0;
  return value;
}

}  // namespace

// ---- CAMSEdit ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAMSEdit, CQelEdit)
  ON_MESSAGE(WM_CUT, OnCut)
  ON_MESSAGE(WM_PASTE, OnPaste)
  ON_MESSAGE(WM_CLEAR, OnClear)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_WM_ENABLE()
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CAMSEdit::CAMSEdit() : m_hBackground(nullptr), m_clrBackground(RGB(255, 255, 255)), m_clrText(RGB(0, 0, 0)), m_bEnabled(1) {}

CAMSEdit::~CAMSEdit() {
  // The window goes before the brush, because CtlColor hands that brush out for painting.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_hBackground != nullptr) ::DeleteObject(m_hBackground);
}

void CAMSEdit::RefreshText() {
  if (m_hWnd == nullptr) return;
  CString valid, text;
  GetCorrectedText(valid);
  GetWindowText(text);
  // SetWindowText sends WM_SETTEXT and so runs OnSetText; writing only on a difference avoids
  // needless passes and keeps the caret where it is.
  if (valid != text) SetWindowText(valid);
}

// The base rule accepts whatever the window holds, so correction changes nothing until a derived
// control narrows it. Without a window the result is empty.
void CAMSEdit::GetCorrectedText(CString& strText) {
  strText.Empty();
  if (m_hWnd != nullptr) GetWindowText(strText);
}

BOOL CAMSEdit::AcceptsChar(UINT) { return TRUE; }

// The control owns this brush and replaces it on each call. Until the first call there is no
// brush, and CtlColor leaves the colours to the default handling.
void CAMSEdit::SetBackgroundColor(COLORREF clr) {
  if (m_hBackground != nullptr) ::DeleteObject(m_hBackground);
  m_hBackground = ::CreateSolidBrush(clr);
  m_clrBackground = clr;
  if (m_hWnd != nullptr) Invalidate();
}

LRESULT CAMSEdit::OnCut(WPARAM, LPARAM) {
  int start = 0, end = 0;
  GetSel(start, end);
  // With nothing selected the clipboard is left untouched. The FALSE passed with EM_REPLACESEL
  // keeps the removal out of the undo buffer.
  if (start != end) {
    SendMessage(WM_COPY);
    SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
  }
  return 0;
}

LRESULT CAMSEdit::OnPaste(WPARAM wParam, LPARAM lParam) {
  int start = 0, end = 0;
  GetSel(start, end);
  // The paste goes in unfiltered and the whole text is corrected afterwards, since a fragment can
  // only be judged in its place. Rewriting the text resets the caret, so the selection from before
  // the paste is put back.
  LRESULT result = DefWindowProc(WM_PASTE, wParam, lParam);
  CString valid, text;
  GetCorrectedText(valid);
  GetWindowText(text);
  if (valid != text) {
    SetWindowText(valid);
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessage(EM_SCROLLCARET);
  }
  return result;
}

LRESULT CAMSEdit::OnClear(WPARAM, LPARAM) {
  int start = 0, end = 0;
  GetSel(start, end);
  // Sent as a Delete key press so that a derived control's key handler, with its reformatting,
  // also runs for WM_CLEAR.
  if (start != end) SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  return 0;
}

LRESULT CAMSEdit::OnSetText(WPARAM wParam, LPARAM lParam) {
  // The default handler must store the text first, because GetCorrectedText reads it from the
  // window.
  LRESULT result = DefWindowProc(WM_SETTEXT, wParam, lParam);
  CString valid;
  GetCorrectedText(valid);
  CString set = lParam != 0 ? CString(reinterpret_cast<LPCWSTR>(lParam)) : CString();
  // This enters the handler again with the corrected text. The nesting ends only because
  // correcting a corrected text changes nothing; a new GetCorrectedText must keep to that rule.
  if (valid != set) SetWindowText(valid);
  return result;
}

void CAMSEdit::OnEnable(BOOL bEnable) {
  Default();
  m_bEnabled = bEnable ? 1 : 0;
  // Read-only follows the enabled state, so enabling the control also clears a read-only style
  // that was set separately.
  SendMessage(EM_SETREADONLY, bEnable ? FALSE : TRUE);
  Invalidate(TRUE);
}

HBRUSH CAMSEdit::CtlColor(CDC* pDC, UINT nCtlColor) {
  // Windows asks for the static colour when an edit is disabled or read-only, hence both types.
  // Returning null passes the choice on to the parent.
  if (m_hBackground == nullptr || (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_STATIC)) return nullptr;
  pDC->SetTextColor(m_bEnabled ? m_clrText : LightenColor(m_clrText, 100));
  pDC->SetBkColor(m_clrBackground);
  return m_hBackground;
}

// ---- CAMSEdit::Behavior -------------------------------------------------------------------

CAMSEdit::Behavior::Behavior(CAMSEdit* pEdit) : m_pEdit(pEdit), m_uFlags(0), m_strMessageTitle(u"Orvane Montrix") {}

CAMSEdit::Behavior::~Behavior() = default;

void CAMSEdit::Behavior::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Goes straight to the default procedure, since sending the message again would come back to the
  // derived key handler. The repeat count is the low word and the flags are the high word.
  m_pEdit->DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

// The class-qualified call avoids the derived control's own focus handler, which leads back here.
void CAMSEdit::Behavior::OnKillFocus() { m_pEdit->CQelEdit::OnKillFocus(nullptr); }

void CAMSEdit::Behavior::OnPaste() { m_pEdit->OnPaste(0, 0); }

void CAMSEdit::Behavior::SetRangeMessageTitle(const CString& strTitle) { m_strMessageTitle = strTitle; }

void CAMSEdit::Behavior::RefreshText() { m_pEdit->RefreshText(); }

BOOL CAMSEdit::Behavior::AcceptsChar(UINT nChar) { return m_pEdit->AcceptsChar(nChar); }

// ---- CAMSEdit::NumericBehavior ------------------------------------------------------------

CAMSEdit::NumericBehavior::NumericBehavior(CAMSEdit* pEdit, int nMaxWholeDigits, int nMaxDecimalPlaces)
    : Behavior(pEdit),
      m_nMaxWholeDigits(std::abs(nMaxWholeDigits)),
      m_nMaxDecimalPlaces(nMaxDecimalPlaces > 0 ? nMaxDecimalPlaces : 0),
      m_cNegativeSign(u'-'),
      m_cDecimalPoint(u'.'),
      m_cGroupSeparator(u','),
      m_dMin(-DBL_MAX),
      m_dMax(DBL_MAX),
      m_dArrowStep(1.0) {
  // The sign of the digit count is a switch: -5 means five whole digits and no negative numbers.
  if (nMaxWholeDigits < 0) m_uFlags |= CannotBeNegative;
  WCHAR sign = m_cNegativeSign, point = m_cDecimalPoint, group = m_cGroupSeparator;
  WCHAR buffer[8] = {};
  // Only the first character of each locale string is used; a failed or empty lookup keeps the
  // default set above.
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN, buffer, 8) > 0 && buffer[0]) sign = buffer[0];
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 0 && buffer[0]) point = buffer[0];
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 8) > 0 && buffer[0]) group = buffer[0];
  SetLocaleCharacters(sign, point, group);
}

void CAMSEdit::NumericBehavior::SetLocaleCharacters(WCHAR cNegativeSign, WCHAR cDecimalPoint, WCHAR cGroupSeparator) {
  m_cNegativeSign = cNegativeSign;
  m_cDecimalPoint = cDecimalPoint;
  m_cGroupSeparator = cGroupSeparator;
  // The two separators must differ or a number could not be read back. If both are ',' the group
  // separator becomes '.'; if both are '.' it becomes ','.
  if (m_cGroupSeparator == m_cDecimalPoint) m_cGroupSeparator = m_cDecimalPoint == u',' ? u'.' : u',';
}

void CAMSEdit::NumericBehavior::GetLocaleSeparators(WCHAR* pcDecimalPoint, WCHAR* pcGroupSeparator) const {
  if (pcDecimalPoint != nullptr) *pcDecimalPoint = m_cDecimalPoint;
  if (pcGroupSeparator != nullptr) *pcGroupSeparator = m_cGroupSeparator;
}

CString CAMSEdit::NumericBehavior::WindowText() const {
  CString text;
  if (m_pEdit->m_hWnd != nullptr) m_pEdit->GetWindowText(text);
  return text;
}

// Keeps the digits and the first decimal point, and moves a minus found anywhere to the front:
// "1,234.5-" becomes "-1234.5". Digit limits are not applied, and a lone minus sign does not count
// as empty.
CString CAMSEdit::NumericBehavior::GetNumericText(const CString& strText) const {
  CString out;
  bool negative = false, point = false;
  for (int i = 0; i < strText.GetLength(); ++i) {
    WCHAR c = strText[i];
    if (c == m_cNegativeSign) {
      negative = true;
    } else if (IsDigit(c)) {
      out += c;
    } else if (c == m_cDecimalPoint && !point) {
      out += c;
      point = true;
    }
  }
  if (negative) out.Insert(0, m_cNegativeSign);
  return out;
}

double CAMSEdit::NumericBehavior::GetValue() {
  CString text = GetNumericText(WindowText());
  // The parser knows only '.' and '-', so the locale's characters are swapped after the group
  // separators are gone. With ',' as decimal point, "1.234,5" becomes "1234,5" and then 1234.5.
  text.Replace(m_cDecimalPoint, u'.');
  text.Replace(m_cNegativeSign, u'-');
  return ParseLeading(text);
}

// Applies the digit limits but not the minimum and maximum. With three whole digits and two
// places, "12a345.678" becomes "123.67": surplus digits are dropped, never rounded. A minus behind
// the decimal point is ignored.
void CAMSEdit::NumericBehavior::GetCorrectedText(CString& strText) {
  const CString text = WindowText();
  CString digits, decimals;
  bool negative = false, point = false;
  int whole = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    WCHAR c = text[i];
    if (point) {  // decimal places, for edits that have them
      if (c == m_cDecimalPoint) break;
      if (IsDigit(c) && decimals.GetLength() < m_nMaxDecimalPlaces) decimals += c;
      continue;
    }
    if (c == m_cNegativeSign) {
      if (!(m_uFlags & CannotBeNegative)) negative = true;
    } else if (IsDigit(c)) {
      if (whole < m_nMaxWholeDigits) {
        digits += c;
        ++whole;
      }
    } else if (c == m_cDecimalPoint) {
      // Stopping here turns "12.7" into "12"; merely skipping the point would give "127".
      if (m_nMaxDecimalPlaces == 0) break;
      point = true;
    }
  }
  strText = digits;
  if (point) {
    strText += m_cDecimalPoint;
    strText += decimals;
  }
  if (negative) strText.Insert(0, m_cNegativeSign);
}

void CAMSEdit::NumericBehavior::Reformat() {
  int start = 0, end = 0;
  m_pEdit->GetSel(start, end);
  CString valid;
  GetCorrectedText(valid);
  // Setting the text moves the caret, so the offsets read beforehand are restored below.
  if (valid != WindowText()) m_pEdit->SetWindowText(valid);
  m_pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

// Used when the whole part is full: typing 9 at position 1 of "123" selects the "2" and gives
// "193". A selection that reaches the end of the text is used as it stands.
void CAMSEdit::NumericBehavior::Overwrite(UINT nChar, int nStart, int nEnd, int nLength) {
  if (nEnd != nLength) m_pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), static_cast<LPARAM>(nStart + 1));
  WCHAR text[2] = {static_cast<WCHAR>(nChar), 0};
  m_pEdit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

void CAMSEdit::NumericBehavior::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_pEdit->GetStyle() & ES_READONLY) return;
  int start = 0, end = 0;
  m_pEdit->GetSel(start, end);
  const CString text = WindowText();
  const int length = text.GetLength();
  const WCHAR c = static_cast<WCHAR>(nChar);
  const bool signFirst = length > 0 && text[0] == m_cNegativeSign;
  auto normal = [&] { m_pEdit->DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags)); };

  if (c == m_cDecimalPoint) {
    // A number has one decimal point at most, and none when no places are allowed.
    if (m_nMaxDecimalPlaces == 0 || text.Find(m_cDecimalPoint) >= 0 || !AcceptsChar(nChar)) return;
    normal();
    Reformat();
    return;
  }
  if (IsDigit(c)) {
    // The sign takes one position, so with three whole digits the digit is refused at position 3
    // of "123" but at position 4 of "-123".
    if (start == m_nMaxWholeDigits + (signFirst ? 1 : 0)) return;  // behind a full number
    if (!AcceptsChar(nChar)) return;
    int digits = 0;
    // Only digits before the decimal point count towards the whole-digit limit.
    for (int i = 0; i < length && text[i] != m_cDecimalPoint; ++i)
      if (IsDigit(text[i])) ++digits;
    if (digits < m_nMaxWholeDigits) {
      // The edit inserts the digit itself; Reformat then cuts what exceeds the limits, such as a
      // surplus decimal place.
      normal();
      Reformat();
    } else {
      Overwrite(nChar, start, end, length);
    }
    return;
  }
  if (c == m_cNegativeSign) {
    if ((m_uFlags & CannotBeNegative) || !AcceptsChar(nChar)) return;
    if (start == 0) {
      if (signFirst)
        Overwrite(nChar, start, end, length);
      else
        normal();
      return;
    }
    // Elsewhere the sign toggles, and the selection stays on the same characters.
    if (signFirst) {
      // In "-12" with the caret at 3, the sign is removed and the caret moves to 2. The start is
      // not 0 in this branch, so subtracting one cannot go negative.
      m_pEdit->SendMessage(EM_SETSEL, 0, 1);
      m_pEdit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
      m_pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(start - 1), static_cast<LPARAM>(end - 1));
    } else {
      WCHAR sign[2] = {m_cNegativeSign, 0};
      // The reverse case: "12" with the caret at 2 becomes "-12" with the caret at 3.
      m_pEdit->SendMessage(EM_SETSEL, 0, 0);
      m_pEdit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(sign));
      m_pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(start + 1), static_cast<LPARAM>(end + 1));
    }
    return;
  }
  // Printable characters that matched no branch above end here without reaching the edit, which is
  // how letters are kept out.
  if (c < 0x20 || c == 0x7F) {  // Backspace and the other control characters
    if (!AcceptsChar(nChar)) return;
    normal();
    Reformat();
  }
}

void CAMSEdit::NumericBehavior::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    case VK_UP:
    case VK_DOWN: {
      CString text = WindowText();
      text.Replace(m_cDecimalPoint, u'.');
      text.Replace(m_cNegativeSign, u'-');
      double value = ParseLeading(text) + (nChar == VK_UP ? m_dArrowStep : -m_dArrowStep);
      if (value < m_dMin) value = m_dMin;
      if (value > m_dMax) value = m_dMax;
      CString formatted;
      // "%f" writes six places, so 5 plus a step of 1 is set as "6.000000". The numeric correction
      // that runs when the text is set then cuts it to the allowed places, for example "6" when
      // there are none.
      formatted.Format(u"%f", value);
      formatted.Replace(u'.', m_cDecimalPoint);
      m_pEdit->SetWindowText(formatted);
      return;
    }
    case VK_DELETE: {
      int start = 0, end = 0;
      m_pEdit->GetSel(start, end);
      // The length is taken before the deletion, to tell whether the selection reached the end of
      // the old text; if so, the caret is collapsed to its start.
      const int length = WindowText().GetLength();
      Behavior::OnKeyDown(nChar, nRepCnt, nFlags);
      Reformat();
      if (end == length) {
        m_pEdit->SendMessage(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start));
        m_pEdit->SendMessage(EM_SCROLLCARET);
      }
      return;
    }
    default: Behavior::OnKeyDown(nChar, nRepCnt, nFlags); return;
  }
}

void CAMSEdit::NumericBehavior::OnKillFocus() {
  Behavior::OnKillFocus();
  // A copy is used so that every step below follows the same flags, even if a call changes
  // m_uFlags. With none of the low eight bits set there is nothing to do.
  const UINT flags = m_uFlags;
  if ((flags & 0x00FF) == 0 || m_pEdit->m_hWnd == nullptr) return;
  if (GetNumericText(WindowText()).IsEmpty()) {
    if (flags & BeepIfEmpty) ::MessageBeep(MB_ICONEXCLAMATION);
    if (flags & AdjustIfEmpty) Adjust();
    // The message needs its focus flag as well. The box runs its own message loop, in which the
    // edit can be destroyed, so the window is tested again before SetFocus.
    if ((flags & MessageIfEmpty) && (flags & FocusIfEmpty)) ShowRangeMessage();
    if ((flags & FocusIfEmpty) && ::IsWindow(m_pEdit->m_hWnd)) m_pEdit->SetFocus();
  } else if (!IsInRange()) {
    if (flags & BeepIfOutOfRange) ::MessageBeep(MB_ICONEXCLAMATION);
    if (flags & AdjustIfOutOfRange) Adjust();
    if ((flags & MessageIfOutOfRange) && (flags & FocusIfOutOfRange)) ShowRangeMessage();
    if ((flags & FocusIfOutOfRange) && ::IsWindow(m_pEdit->m_hWnd)) m_pEdit->SetFocus();
  }
}

// Empty text first becomes "0" and is then checked like any other value, so with a minimum of 5 it
// ends up as "5".
void CAMSEdit::NumericBehavior::Adjust() {
  if (GetNumericText(WindowText()).IsEmpty())
    m_pEdit->SetWindowText(u"0");
  else
    RefreshText();
  const double value = GetValue();
  if (value < m_dMin)
    m_pEdit->SetWindowText(FormatNumber(m_dMin));
  else if (value > m_dMax)
    m_pEdit->SetWindowText(FormatNumber(m_dMax));
}

// Both limits are inclusive, and empty text counts as 0.
BOOL CAMSEdit::NumericBehavior::IsInRange() {
  const double value = GetValue();
  return value >= m_dMin && value <= m_dMax;
}

CString CAMSEdit::NumericBehavior::FormatNumber(double dValue) const {
  CString text;
  text.Format(u"%lf", dValue);
  text.Replace(u'.', m_cDecimalPoint);
  // Zeros are trimmed only behind a decimal point: "2.500000" becomes "2.5" and "10.000000"
  // becomes "10". Without this test, a plain "10" would turn into "1".
  if (text.Find(m_cDecimalPoint) >= 0) {
    text.TrimRight(u'0');
    text.TrimRight(m_cDecimalPoint);
  }
  return text;
}

void CAMSEdit::NumericBehavior::ShowRangeMessage() {
  ::MessageBoxW(m_pEdit->m_hWnd, GetRangeMessage(), m_strMessageTitle, MB_ICONEXCLAMATION);
}

CString CAMSEdit::NumericBehavior::GetRangeMessage() const {
  // The extreme double values set by the constructor mean "no limit", and they decide which of the
  // four messages is shown.
  const bool hasMin = m_dMin != -DBL_MAX, hasMax = m_dMax != DBL_MAX;
  CString message = RangeText(7018, u"IDS_NUMERIC_INVALID", u"请指定有效的数值。");
  if (hasMin && hasMax) {
    message = FillMarks(RangeText(7019, u"IDS_NUMERIC_RANGE", u"请指定介于 %s 与 %s 之间的数值。"), FormatNumber(m_dMin),
                        FormatNumber(m_dMax));
  } else if (hasMin) {
    message = FillMarks(RangeText(7020, u"IDS_NUMERIC_MINIMUM", u"请指定大于或等于 %s 的数值。"), FormatNumber(m_dMin),
                        CString());
  } else if (hasMax) {
    message = FillMarks(RangeText(7021, u"IDS_NUMERIC_MAXIMUM", u"请指定小于或等于 %s 的数值。"), FormatNumber(m_dMax),
                        CString());
  }
  return message;
}

void CAMSEdit::NumericBehavior::SetLimits(double dMin, double dMax) {
  m_dMin = dMin;
  m_dMax = dMax;
  // This corrects the form of the text, not its range; a value outside the new limits stays until
  // Adjust or an arrow key clamps it.
  RefreshText();
}

void CAMSEdit::NumericBehavior::SetNegativeAllowed(bool bAllowed) {
  if (bAllowed)
    ChangeFlags(0, CannotBeNegative);
  else
    ChangeFlags(CannotBeNegative, 0);
}

BOOL CAMSEdit::NumericBehavior::ChangeFlags(UINT uAdd, UINT uRemove) {
  // Removal comes before adding, so a bit passed in both arguments ends up set. Unchanged flags
  // return FALSE and skip the refresh, which otherwise strips a minus sign that is no longer
  // allowed.
  const UINT flags = uAdd | (m_uFlags & ~uRemove);
  if (flags == m_uFlags) return FALSE;
  m_uFlags = flags;
  RefreshText();
  return TRUE;
}
