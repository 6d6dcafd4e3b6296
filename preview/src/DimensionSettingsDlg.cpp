/*
 * Runs a dialog that edits the size, the width and height lock and the background colour of the
 * project's display area. The size logic lives in m_size; the dialog passes control messages to
 * it, and ApplyValues copies the result into the shared settings while the dialog is still open,
 * after which Refresh asks the main window to redraw. The settings are loaded and then remembered
 * at opening, before the user can edit, so Cancel can write them back. Closing by either button
 * sets m_closing first, which stops a late focus message from writing the size again.
 */
#include "DimensionSettingsDlg.h"

#include <algorithm>
#include <cmath>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"

namespace {

// The message map repeats these numbers as literals, so an id changed here must change there too.
// Edits and spins alternate, which is why the edit range 10020 to 10022 also spans the width spin
// 10021; that control sends no EN_ codes.
const UINT kPresetId = 10025, kWidthEditId = 10020, kHeightEditId = 10022, kWidthSpinId = 10021,
           kHeightSpinId = 10023, kLockId = 32780, kApplyId = 10024;
const int kSizeIds[2] = {(int)kWidthEditId, (int)kHeightEditId};

CString Text(LPCWSTR key, LPCWSTR def) { return CCustomBaseDlg::LoadText(u"DimensionDlg", key, def); }
int Sx(int v) { return CDpiScale::ScaleX(v); }
int Sy(int v) { return CDpiScale::ScaleY(v); }
int SxStep(int v) { return CDpiScale::ScaleXStep(v); }
int SyStep(int v) { return CDpiScale::ScaleYStep(v); }
}  // namespace

BEGIN_MESSAGE_MAP(CDimensionSettingsDlg, CCustomBaseDlg)
ON_WM_PAINT()
ON_WM_SIZE()
ON_CBN_SELCHANGE(10025, OnPresetChanged)
ON_BN_CLICKED(32780, OnLockClicked)
ON_BN_CLICKED(10024, OnApply)
ON_CONTROL(CPN_XTP_SELENDOK, 2123, OnColorPicked)
ON_CONTROL_RANGE(EN_KILLFOCUS, 10020, 10022, OnEditLeft)
ON_CONTROL_RANGE(EN_CHANGE, 10020, 10022, OnEditChanged)
ON_NOTIFY_RANGE(UDN_DELTAPOS, 10021, 10023, OnSpinDelta)
END_MESSAGE_MAP()

CDimensionSettingsDlg::CDimensionSettingsDlg(CWnd* parent) : CCustomBaseDlg(IDD, parent) {}

CDimensionSettingsDlg::~CDimensionSettingsDlg() = default;

// Fetched anew on each call and possibly null, so callers test the pointer before using it.
std::shared_ptr<CCanvasDimensionSettings> CDimensionSettingsDlg::Settings() const {
  return GetAppCanvasDimensionSettings();
}

void CDimensionSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, 10015, m_labelDimension);
  DDX_Control(pDX, 10017, m_labelWidth);
  DDX_Control(pDX, 10018, m_labelHeight);
  DDX_Control(pDX, 10019, m_labelColor);
  DDX_Control(pDX, kPresetId, m_comboPreset);
  DDX_Control(pDX, kWidthEditId, m_editWidth);
  DDX_Control(pDX, kHeightEditId, m_editHeight);
  DDX_Control(pDX, kWidthSpinId, m_spinWidth);
  DDX_Control(pDX, kHeightSpinId, m_spinHeight);
  DDX_Control(pDX, kLockId, m_btnLock);
  DDX_Control(pDX, kApplyId, m_btnApply);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

// InitControls must come first, because LoadValues writes into controls it has prepared and the
// resize below needs the colour picker to exist.
BOOL CDimensionSettingsDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(Text(u"IDS_DIMENSION_DLG_TITLE", u"Project Display Area Settings"));
  InitControls();
  LoadValues();
  SaveOpenValues();
  // A change of size sends WM_SIZE, and OnSize then runs Layout with the controls and their texts
  // in place. Centring follows because it depends on the final size.
  SetWindowPos(nullptr, 0, 0, Sx(409), Sy(230), SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(GetParent());
  return TRUE;
}

void CDimensionSettingsDlg::InitControls() {
  m_labelDimension.SetText(Text(u"IDS_DIMENSION_CANVAS", u"Display Area Dimensions:"));
  m_labelWidth.SetText(Text(u"IDS_DIMENSION_WIDTH", u"Width:"));
  m_labelHeight.SetText(Text(u"IDS_DIMENSION_HEIGHT", u"Height:"));
  m_labelColor.SetText(Text(u"IDS_DIMENSION_COLOR", u"Color:"));
  for (CMXStatic* label : {&m_labelDimension, &m_labelWidth, &m_labelHeight, &m_labelColor}) {
    label->SetBkColor(GetSkinColorPanelBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->SetTextFont(SkinFontArial14);
  }
  m_size.InitControls();
  // The picker is made here and not by the dialog template. Its rectangle is empty until Layout
  // places it, and the test prevents a second creation.
  if (!m_colorPicker.m_hWnd)
    m_colorPicker.Create(u"Color", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this,
                         kColorPickerId);
  if (std::shared_ptr<CCanvasDimensionSettings> settings = Settings())
    m_colorPicker.SetColor(settings->GetBackgroundColor());
  m_btnApply.SetWindowText(Text(u"IDS_DIMENSION_APPLY", u"Apply"));
  m_btnCancel.SetWindowText(Text(u"IDS_DIMENSION_CANCEL", u"Cancel"));
}

void CDimensionSettingsDlg::LoadValues() {
  m_size.FillPresets();
  std::shared_ptr<CCanvasDimensionSettings> settings = Settings();
  if (!settings) return;
  m_size.ShowStoredValues(settings->GetDimensionPreset(), settings->GetWidth(), settings->GetHeight(),
                          settings->GetLockRatio());
  m_size.m_prevWidth = m_size.m_width;
  m_size.m_prevHeight = m_size.m_height;
}

void CDimensionSettingsDlg::SaveOpenValues() {
  std::shared_ptr<CCanvasDimensionSettings> settings = Settings();
  if (!settings) return;
  m_openPreset = settings->GetDimensionPreset();
  m_openWidth = settings->GetWidth();
  m_openHeight = settings->GetHeight();
  m_openColor = settings->GetBackgroundColor();
  // Every value is kept, the lock too, so that Cancel leaves the project as it was.
  m_openLockRatio = settings->GetLockRatio();
}

// Writes the size fields to the settings. A fixed preset takes its size from the preset entry and
// leaves the stored lock alone; the custom preset stores the typed size together with the lock.
void CDimensionSettingsDlg::ApplyValues() {
  std::shared_ptr<CCanvasDimensionSettings> settings = Settings();
  if (!settings || !m_comboPreset.m_hWnd) return;
  const DimensionPreset entry = *m_size.SelectedPreset();
  settings->SetDimensionPreset(entry.id);
  if (entry.id == kPresetCustom) {
    settings->SetSize(m_size.m_width, m_size.m_height);
    settings->SetLockRatio(m_size.m_lockRatio);
  } else {
    settings->SetSize(entry.width, entry.height);
  }
}

void CDimensionSettingsDlg::ApplyColor() {
  if (std::shared_ptr<CCanvasDimensionSettings> settings = Settings())
    settings->SetBackgroundColor(m_colorPicker.GetColor());
}

void CDimensionSettingsDlg::RestoreOpenValues() {
  std::shared_ptr<CCanvasDimensionSettings> settings = Settings();
  if (!settings) return;
  settings->SetDimensionPreset(m_openPreset);
  settings->SetSize(m_openWidth, m_openHeight);
  settings->SetBackgroundColor(m_openColor);
  settings->SetLockRatio(m_openLockRatio);
}

// Posted, not sent, so the caller goes on at once and the main window redraws later from settings
// that are already stored. Size changes pass 1 and colour changes pass 0.
void CDimensionSettingsDlg::Refresh(int relayout) {
  if (HWND main = GetAppMainWindow()) ::PostMessageW(main, WM_MX_REFRESH_CANVAS, relayout, 0);
}

void CDimensionSettingsDlg::OnPresetChanged() {
  const DimensionPreset entry = *m_size.SelectedPreset();
  if (entry.id == kPresetCustom) {
    m_size.ShowCustomState(true);
  } else {
    // The fields take the preset's numbers before ApplyValues runs, so the edits and the stored
    // size agree.
    m_size.m_width = entry.width;
    m_size.m_height = entry.height;
    m_size.ShowSize(entry.width, entry.height);
    m_size.ShowCustomState(false);
  }
  ApplyValues();
  Refresh(1);
  Invalidate(FALSE);
}

// This handler does not call ApplyValues; the new lock state reaches the settings with the next
// size edit or with Apply, and then only under the custom preset.
void CDimensionSettingsDlg::OnLockClicked() { m_size.ToggleLock(); }

void CDimensionSettingsDlg::OnSpinDelta(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;  // the dialog sets the edit itself
  if (m_size.Step(id == kHeightSpinId, reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta) != CDimensionSizeFields::StepAccepted)
    return;
  // Both edits are repainted at once, since the lock can change the other side too, and the
  // numbers keep pace while a spin button is held down.
  m_editWidth.UpdateWindow();
  m_editHeight.UpdateWindow();
  ApplyValues();
  Refresh(1);
}

// Typing only updates m_size. The settings wait until the edit is left, so a half-typed number
// such as the 1 of 1920 is not applied.
void CDimensionSettingsDlg::OnEditChanged(UINT id) { m_size.ReadTyped(id == kWidthEditId); }

void CDimensionSettingsDlg::OnEditLeft(UINT id) { LeaveEdit(id); }

// Reached when an edit loses focus and when Enter is pressed in one; an id other than the height
// edit's counts as width.
void CDimensionSettingsDlg::LeaveEdit(UINT id) {
  const CXTPEdit& edit = id == kHeightEditId ? m_editHeight : m_editWidth;
  // Closing takes the focus from the edit and so brings one more EN_KILLFOCUS. Without m_closing
  // that message would store the edited size again after Cancel had restored the old one.
  if (!edit.m_hWnd || m_closing) return;
  // The other side rounded, unlike the option page's truncation.
  m_size.Leave(id == kHeightEditId, true);
  ApplyValues();
  Refresh(1);
}

void CDimensionSettingsDlg::OnColorPicked() {
  ApplyColor();
  Refresh(0);
}

void CDimensionSettingsDlg::OnApply() {
  ApplyValues();
  ApplyColor();
  m_closing = 1;
  EndDialog(IDOK);
}

void CDimensionSettingsDlg::OnCancel() {
  RestoreOpenValues();
  m_closing = 1;
  EndDialog(IDCANCEL);
}

// Sees messages before the controls do; returning TRUE swallows the key.
BOOL CDimensionSettingsDlg::PreTranslateMessage(MSG* pMsg) {
  const bool inSize = COptionPageHelper::FocusIsOneOf(this, kSizeIds, 2);
  // With Ctrl down the character passes, because Ctrl+C and Ctrl+V also arrive as WM_CHAR with
  // control codes that the digit test would drop.
  if (pMsg->message == WM_CHAR && inSize && !COptionPageHelper::IsCtrlDown()) {
    const WPARAM c = pMsg->wParam;
    if (!((c >= u'0' && c <= u'9') || c == VK_BACK)) return TRUE;
  }
  // Gives the picker its place in the tab order by hand: height edit, picker, Apply, and the
  // reverse with Shift. Other Tab presses go on to the base class.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
    const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const HWND focus = ::GetFocus();
    if ((!back && focus == m_editHeight.m_hWnd) || (back && focus == m_btnApply.m_hWnd)) {
      m_colorPicker.SetFocus();
      return TRUE;
    }
    if (focus == m_colorPicker.m_hWnd) {
      (back ? static_cast<CWnd&>(m_editHeight) : static_cast<CWnd&>(m_btnApply)).SetFocus();
      return TRUE;
    }
  }
  // Enter is swallowed wherever the focus is, so it cannot press a default button. In a size edit
  // it commits the number and keeps the dialog open.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    if (focus == m_btnApply.m_hWnd)
      OnApply();
    else if (focus == m_btnCancel.m_hWnd)
      OnCancel();
    else if (inSize)
      LeaveEdit((UINT)::GetDlgCtrlID(focus));
    return TRUE;
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CDimensionSettingsDlg::OnSize(UINT type, int cx, int cy) {
  CCustomBaseDlg::OnSize(type, cx, cy);
  Layout();
}

void CDimensionSettingsDlg::Layout() {
  // WM_SIZE can arrive while the dialog is being created, before these windows exist.
  if (!m_labelDimension.m_hWnd || !m_colorPicker.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  int textWidth = 0;
  {
    // A new DC holds the system font, so the label's own font is selected for measuring and put
    // back before the DC is released.
    CClientDC dc(this);
    HGDIOBJ old = SkinFontArial14 ? ::SelectObject(dc.m_hDC, SkinFontArial14->m_hObject) : nullptr;
    textWidth = dc.GetTextExtent(m_labelDimension.GetText()).cx;
    if (old) ::SelectObject(dc.m_hDC, old);
  }
  const int labelX = Sx(37);
  // The label column ends at 182 or further right for a long translation. At scale 1 a text of 120
  // keeps 182, while one of 160 gives 160 + 5 + 37 = 202.
  const int xe = std::max(Sx(182), textWidth + Sx(5) + Sx(37));
  const int presetTop = Sy(48), presetHeight = Sy(72) - Sy(48);
  m_labelDimension.MoveWindow(labelX, presetTop, xe - labelX, presetHeight);
  const int fieldX = xe + SxStep(15);
  const int listRight = std::min(fieldX + SxStep(180), (int)client.right - Sx(50));
  // A combo box's height includes its dropped list: 22 for the closed field and 150 for the list.
  m_comboPreset.MoveWindow(fieldX, presetTop, listRight - fieldX, Sy(22) + Sy(150));
  const int rowHeight = SyStep(24), gap = SyStep(10);
  // At scale 1 the rows start at 82, 116 and 150.
  const int widthTop = Sy(72) + gap, heightTop = widthTop + rowHeight + gap, colorTop = heightTop + rowHeight + gap;
  CMXStatic* labels[3] = {&m_labelWidth, &m_labelHeight, &m_labelColor};
  const int tops[3] = {widthTop, heightTop, colorTop};
  for (int i = 0; i < 3; ++i) labels[i]->MoveWindow(labelX, tops[i], xe - labelX, rowHeight);
  m_editWidth.MoveWindow(fieldX, widthTop, SxStep(40), rowHeight);
  m_editHeight.MoveWindow(fieldX, heightTop, SxStep(40), rowHeight);
  m_rcWidthSpin = CRect(fieldX + SxStep(40), widthTop + SyStep(1), fieldX + SxStep(60), widthTop + SyStep(1) + rowHeight);
  m_rcHeightSpin =
      CRect(fieldX + SxStep(40), heightTop + SyStep(1), fieldX + SxStep(60), heightTop + SyStep(1) + rowHeight);
  m_spinWidth.MoveWindow(&m_rcWidthSpin);
  m_spinHeight.MoveWindow(&m_rcHeightSpin);
  m_colorPicker.MoveWindow(fieldX, colorTop, Sx(60), rowHeight);
  // At scale 1 the lock spans 103 to 121, across the gap between the width and height rows.
  m_btnLock.MoveWindow(m_rcWidthSpin.right + SxStep(4), m_rcWidthSpin.bottom - SyStep(4), SxStep(18), SyStep(18));
  // Kept for OnPaint, which draws the bracket from these rectangles.
  m_rcWidthRow = CRect(labelX, widthTop, fieldX, widthTop + rowHeight);
  m_rcHeightRow = CRect(labelX, heightTop, fieldX, heightTop + rowHeight);
  m_btnApply.MoveWindow(Sx(253), Sy(200), Sx(318) - Sx(253), Sy(221) - Sy(200));
  m_btnCancel.MoveWindow(Sx(329), Sy(200), Sx(394) - Sx(329), Sy(221) - Sy(200));
}

void CDimensionSettingsDlg::OnPaint() {
  CPaintDC dc(this);
  CCustomBaseDlg::PaintFrame(this, &dc);
  const COLORREF colour = GetSkinColorGroupBoxBk();
  dc.FillSolidRect(CRect(1, Sy(190), Sy(408), Sy(191)), colour);
  if (!m_btnLock.m_hWnd || !m_btnLock.IsWindowVisible()) return;
  // The bracket joining the width and height rows beside the lock.
  const int x = m_rcWidthSpin.right + SxStep(4), end = x + SxStep(9);
  // At scale 1 the bracket runs from 87 to 134. Its vertical stroke lies 9 right of the lock's
  // left edge, the middle of the 18 wide button.
  const int top = m_rcWidthRow.top + SyStep(5), bottom = m_rcHeightRow.bottom - SyStep(6);
  dc.FillSolidRect(x, top, SxStep(9), SyStep(1), colour);
  dc.FillSolidRect(end, top, SxStep(1), bottom - top, colour);
  const int lowX = m_rcHeightSpin.right + SxStep(4);
  dc.FillSolidRect(lowX, bottom, end - lowX, SyStep(1), colour);
}
