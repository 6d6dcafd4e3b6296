/*
 * Shows and edits the default canvas size: a preset list, plus width and height fields that are
 * open only for the custom preset. Values travel from the option group through ShowValues into the
 * controls and back through SaveToOptions, both by way of WithCanvasValues. Edits stay in the
 * controls until SaveToOptions runs, whereas OnResetToDefault changes the option group at once.
 * The combo box index doubles as the index into m_presets, so the two must keep the same order.
 * Size text may be out of range while it is typed and is clamped on leaving the field, on Enter
 * and on saving.
 */
#include "CanvasSettingOptionDlg.h"

#include <algorithm>

#include "DpiScale.h"
#include "MemDC2.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"

namespace {

int SX(int v) { return CDpiScale::ScaleX(v); }
int SY(int v) { return CDpiScale::ScaleY(v); }

// The width and height edits. The same ids appear in the message map, in DoDataExchange and in the
// size handlers, so a change has to be made in all of them.
const int kSizeIds[2] = {32787, 32788};

CString DimensionText(LPCWSTR key, LPCWSTR def) { return COptionPageHelper::LoadText(u"DimensionDlg", key, def); }

int ClampSize(int v) {
  return std::clamp(v, (int)CCanvasSettingOptionDlg::kMinSize, (int)CCanvasSettingOptionDlg::kMaxSize);
}

// Runs f on the canvas group's values under its lock; false without the group.
template <class F>
bool WithCanvasValues(F f) {
  // Each missing link, from the options object to the expected interface, ends in false without
  // calling f. Callers here ignore the result, so their defaults or the stored values simply stay
  // as they are.
  COptions* options = GetAppOptions();
  if (options == nullptr) return false;
  CLockedOptionsRef ref = options->GetCanvasOptions();
  COptionsLock lock(ref);
  auto* values = dynamic_cast<ICanvasOptionValues*>(lock.Get());
  if (values == nullptr) return false;
  // Both arguments are the same object, seen once through the value interface and once as the
  // general group. f runs while lock is in scope, so references to them must not be kept after it
  // returns.
  f(*values, *lock.Get());
  return true;
}

}  // namespace

IMPLEMENT_DYNAMIC(CCanvasSettingOptionDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCanvasSettingOptionDlg, CDialogEx)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_CBN_SELCHANGE(32786, OnPresetChanged)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 32787, 32788, OnSizeLeft)
  ON_CONTROL_RANGE(EN_CHANGE, 32787, 32788, OnSizeChanged)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, 32789, 32790, OnSpinDelta)
END_MESSAGE_MAP()

CCanvasSettingOptionDlg::CCanvasSettingOptionDlg(CWnd* pParent) : CDialogEx(IDD, pParent) {}

CCanvasSettingOptionDlg::~CCanvasSettingOptionDlg() = default;

// Attaches the member objects to the dialog's controls. Until this has run their m_hWnd is null,
// which is what the handlers and Layout test for.
void CCanvasSettingOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, 32782, m_groupArea);
  DDX_Control(pDX, 32783, m_labelDimension);
  DDX_Control(pDX, 32784, m_labelWidth);
  DDX_Control(pDX, 32785, m_labelHeight);
  DDX_Control(pDX, 32786, m_comboPreset);
  DDX_Control(pDX, 32787, m_editWidth);
  DDX_Control(pDX, 32788, m_editHeight);
  DDX_Control(pDX, 32789, m_spinWidth);
  DDX_Control(pDX, 32790, m_spinHeight);
  DDX_Control(pDX, 32791, m_btnLock);
}

BOOL CCanvasSettingOptionDlg::OnInitDialog() {
  // Has to come first: the base class runs DoDataExchange, and the calls below need the attached
  // controls.
  CDialogEx::OnInitDialog();
  m_groupArea.SetTitle(DimensionText(u"IDS_DIMENSION_DEFAULT_AREA", u"Default Display Area Settings"),
                       GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  m_groupArea.SetFont(SkinFontArial14);
  m_labelDimension.SetText(DimensionText(u"IDS_DIMENSION_CANVAS", u"Display Area Dimensions:"));
  m_labelWidth.SetText(DimensionText(u"IDS_DIMENSION_WIDTH", u"Width:"));
  m_labelHeight.SetText(DimensionText(u"IDS_DIMENSION_HEIGHT", u"Height:"));
  for (CMXStatic* label : {&m_labelDimension, &m_labelWidth, &m_labelHeight}) {
    label->SetBkColor(GetSkinColorPanelBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->SetTextFont(SkinFontArial14);
  }
  for (CXTPEdit* edit : {&m_editWidth, &m_editHeight}) {
    edit->SetTheme(xtpControlThemeVisualStudio2015);
    edit->SetFont(SkinFontArial14);
  }
  m_spinWidth.SetBuddy(&m_editWidth);
  m_spinHeight.SetBuddy(&m_editHeight);
  for (CXTPSpinButtonCtrl* spin : {&m_spinWidth, &m_spinHeight}) {
    spin->SetTheme(xtpControlThemeVisualStudio2015);
    spin->SetRange32(kMinSize, kMaxSize);
  }
  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  m_comboPreset.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_comboPreset.SetBkColor(GetSkinColorButtonBk());
  m_comboPreset.SetTextFont(SkinFontArial14);
  m_comboPreset.SetItemHeight(SY(22));
  // Index -1 sets the height of the closed combo box's selection field, index 0 that of the list
  // rows.
  m_comboPreset.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, SY(22) - 6);
  m_comboPreset.SendMessage(CB_SETITEMHEIGHT, 0, SY(22));
  m_comboPreset.SetReadOnly();
  SKINIMAGE* lockImage = GetSkinImageCanvasOptionLock();
  m_btnLock.SetImage(lockImage->bitmap, lockImage->GetSize(), lockImage->stateCount, lockImage->horizontal,
                     GetSkinColorGroupBoxBk(), u"", 0);
  m_btnLock.ShowWindow(SW_HIDE);

  // Must be filled before LoadFromOptions, which looks up the stored preset id here. The custom
  // entry's zero size is never copied to the fields or the options.
  m_presets = {{1, u"1080p HD (1920x1080)", 1920, 1080},
               {2, u"720p HD (1280x720)", 1280, 720},
               {3, u"480p HD (854x480)", 854, 480},
               {kPresetCustom, DimensionText(u"IDS_DIMENSION_CUSTOM", u"Custom"), 0, 0}};
  for (const Preset& preset : m_presets) m_comboPreset.AddString(preset.name);
  m_comboPreset.SetCurSel(0);
  LoadFromOptions();
  Layout();
  return TRUE;
}

void CCanvasSettingOptionDlg::ShowValues(bool) {
  // Without the canvas group the page shows the defaults.
  int preset = 1, width = 1920, height = 1080, lock = 0;
  WithCanvasValues([&](ICanvasOptionValues& values, COptionsTemplate&) {
    preset = values.GetDimPreset();
    width = values.GetWidth();
    height = values.GetHeight();
    lock = values.GetLockRatio();
  });
  // An id that is not in the list falls back to the first preset, while the fields still show the
  // stored width and height.
  int index = 0;
  for (size_t i = 0; i < m_presets.size(); ++i)
    if (m_presets[i].id == preset) index = (int)i;
  m_comboPreset.SetCurSel(index);
  CString text;
  text.Format(u"%d", width);
  m_editWidth.SetWindowText(text);
  text.Format(u"%d", height);
  m_editHeight.SetWindowText(text);
  m_btnLock.SetChecked(lock != 0);
  // Needed after the selection is set, since SetCurSel from code sends no CBN_SELCHANGE and
  // OnPresetChanged does not run.
  UpdateCustomState();
}

void CCanvasSettingOptionDlg::LoadFromOptions() {
  if (m_hWnd != nullptr) ShowValues(true);
}

void CCanvasSettingOptionDlg::OnResetToDefault() {
  WithCanvasValues([](ICanvasOptionValues&, COptionsTemplate& group) { group.ResetToDefaults(); });
  if (m_hWnd != nullptr) ShowValues(false);
}

void CCanvasSettingOptionDlg::SaveToOptions() {
  if (m_hWnd == nullptr) return;
  int index = m_comboPreset.GetCurSel();
  // With no selection, GetCurSel gives -1 and the first preset is saved.
  if (index < 0 || index >= (int)m_presets.size()) index = 0;
  const Preset preset = m_presets[index];
  // ReadSize clamps here too, because a field that still has the focus has not been through
  // OnSizeLeft. The controls are read before the option lock is taken.
  int width = ReadSize(m_editWidth), height = ReadSize(m_editHeight);
  BOOL lock = m_btnLock.GetChecked();
  WithCanvasValues([&](ICanvasOptionValues& values, COptionsTemplate&) {
    values.SetDimPreset(preset.id);
    if (preset.id == kPresetCustom) {
      values.SetWidth(width);
      values.SetHeight(height);
      values.SetLockRatio(lock ? 1 : 0);
    } else {
      // A fixed preset saves its own size, not the field text: the second entry stores 1280 and
      // 720. The stored ratio lock is left untouched.
      values.SetWidth(preset.width);
      values.SetHeight(preset.height);
    }
  });
}

int CCanvasSettingOptionDlg::SelectedPreset() const {
  int index = m_comboPreset.GetCurSel();
  return index >= 0 && index < (int)m_presets.size() ? m_presets[index].id : 0;
}

int CCanvasSettingOptionDlg::ReadSize(CXTPEdit& edit) const {
  CString text;
  edit.GetWindowText(text);
  // Text without a leading number, including an empty field, reads as 0 and is then clamped into
  // the range.
  return ClampSize(_wtoi(text));
}

void CCanvasSettingOptionDlg::UpdateCustomState() {
  bool custom = SelectedPreset() == kPresetCustom;
  for (CWnd* wnd : std::initializer_list<CWnd*>{&m_editWidth, &m_editHeight, &m_spinWidth, &m_spinHeight})
    wnd->EnableWindow(custom);
  m_btnLock.ShowWindow(custom ? SW_SHOW : SW_HIDE);
}

void CCanvasSettingOptionDlg::OnPresetChanged() {
  int index = m_comboPreset.GetCurSel();
  // Switching to the custom entry skips this block, so the last preset's size stays in the fields
  // as a starting point.
  if (index >= 0 && index < (int)m_presets.size() && m_presets[index].id != kPresetCustom) {
    CString text;
    text.Format(u"%d", m_presets[index].width);
    m_editWidth.SetWindowText(text);
    text.Format(u"%d", m_presets[index].height);
    m_editHeight.SetWindowText(text);
  }
  UpdateCustomState();
  Invalidate(FALSE);
}

void CCanvasSettingOptionDlg::OnSizeChanged(UINT nID) {
  CXTPEdit& edit = nID == 32787 ? m_editWidth : m_editHeight;
  // Edit notifications can arrive while the dialog is being created, before the edit is attached.
  if (edit.m_hWnd == nullptr) return;
  CString text;
  edit.GetWindowText(text);
  int v = _wtoi(text);
  // An empty field gives no tip, so the user can clear it and type a new number. The text is only
  // judged here; correcting it during typing would get in the way of entering the first digits.
  if (!text.IsEmpty() && (v < kMinSize || v > kMaxSize)) {
    CString first, second;
    first.Format(u"%d", (int)kMinSize);
    second.Format(u"%d", (int)kMaxSize);
    LPCWSTR def = u"Please enter a number between %d and %d";
    COptionPageHelper::ShowEditTip(
        &edit, COptionPageHelper::FillNumbers(DimensionText(u"IDS_DIMENSION_TOOLTIP", def), def, first, second));
  } else {
    COptionPageHelper::HideEditTip();
  }
}

void CCanvasSettingOptionDlg::OnSizeLeft(UINT nID) {
  CXTPEdit& edit = nID == 32787 ? m_editWidth : m_editHeight;
  if (edit.m_hWnd == nullptr) return;
  CString text;
  text.Format(u"%d", ReadSize(edit));
  edit.SetWindowText(text);
  COptionPageHelper::HideEditTip();
}

void CCanvasSettingOptionDlg::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  CXTPEdit& edit = nID == 32789 ? m_editWidth : m_editHeight;
  int delta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
  CString text;
  edit.GetWindowText(text);
  int v = _wtoi(text);
  // The result of 1 set above stops the spin control from moving by itself, so the edit text is
  // the only record of the value. At a limit, a step further out returns with the text unchanged.
  if ((delta > 0 && v >= kMaxSize) || (delta < 0 && v <= kMinSize)) return;
  text.Format(u"%d", ClampSize(v + delta));
  edit.SetWindowText(text);
}

BOOL CCanvasSettingOptionDlg::PreTranslateMessage(MSG* pMsg) {
  // Skipping the base class keeps the dialog manager from turning Escape into IDCANCEL, which
  // would close this page alone. FALSE lets the message travel on.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  bool inSize = COptionPageHelper::FocusIsOneOf(this, kSizeIds, 2);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Enter applies the clamping that leaving the field would do, and the key is then swallowed so
    // that it does not become IDOK.
    if (inSize) OnSizeLeft((UINT)::GetDlgCtrlID(::GetFocus()));
    return TRUE;
  }
  // Only digits and backspace get through in the size fields. Ctrl combinations pass so that the
  // clipboard keys work, which means pasted text can still hold other characters until ReadSize
  // handles it.
  if (pMsg->message == WM_CHAR && inSize && !COptionPageHelper::IsCtrlDown()) {
    WPARAM c = pMsg->wParam;
    if (!((c >= u'0' && c <= u'9') || c == VK_BACK)) return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CCanvasSettingOptionDlg::Layout() {
  // WM_SIZE can come before the controls are attached. These two are the first and the last that
  // DoDataExchange attaches.
  if (m_groupArea.m_hWnd == nullptr || m_btnLock.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  m_groupArea.MoveWindow(rc.left + SX(1), SY(13), rc.Width() - SX(1) - SX(2), SY(143));
  int labelX = SX(18), labelWidth = SX(190);
  int y = SY(43);
  int fieldX = labelX + labelWidth + SX(9);
  m_labelDimension.MoveWindow(labelX, y, labelWidth, SY(24));
  m_comboPreset.MoveWindow(fieldX, y, std::min(SX(117), rc.right - SX(25) - fieldX), SY(22) + SY(150));
  int editWidth = std::min(SX(70), rc.right - SX(50) - fieldX);
  // At 100 % the rows start at 43 + 36 = 79 and 43 + 72 = 115, and the fields at x = 18 + 190 + 9
  // = 217.
  int rows[2] = {y + SY(24) + SY(12), y + 2 * (SY(24) + SY(12))};
  CMXStatic* labels[2] = {&m_labelWidth, &m_labelHeight};
  CXTPEdit* edits[2] = {&m_editWidth, &m_editHeight};
  CXTPSpinButtonCtrl* spins[2] = {&m_spinWidth, &m_spinHeight};
  for (int i = 0; i < 2; ++i) {
    labels[i]->MoveWindow(labelX, rows[i], labelWidth, SY(24));
    edits[i]->MoveWindow(fieldX, rows[i], editWidth, SY(24));
    spins[i]->MoveWindow(fieldX + editWidth, rows[i], SX(20), SY(24));
  }
  int spinRight = fieldX + editWidth + SX(20);
  // At 100 % this is x = 309 and y = 79 + 24 - 3 = 100, so the button spans the gap between the
  // two rows.
  m_btnLock.MoveWindow(spinRight + SX(2), rows[0] + SY(24) - SY(3), SX(18), SY(18));
}

void CCanvasSettingOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CCanvasSettingOptionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCanvasSettingOptionDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // Declared after dc, so it is destroyed first, while dc still exists.
  CMemDC2 mem(&dc, &rc);
  mem.FillSolidRect(&rc, GetSkinColorPanelBk());
}
