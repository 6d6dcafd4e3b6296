/*
 * Runs the options page for the default canvas size: a preset list, width and height with spins,
 * and a ratio lock. The controls' events go to m_size, which holds the current width, height, lock
 * and ratio, while the page decides what is loaded, stored and painted. Access to the store passes
 * through WithCanvasOptions. Apply writes the page's values, whereas RestoreDefaults changes the
 * store directly. Layout also records the positions from which PaintPage draws the bracket beside
 * the lock.
 */
#include "CanvasSettingOptionDlg.h"

#include <algorithm>
#include <cmath>

#include "CanvasOptions.h"
#include "DialogScale.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"

namespace {

// The message map repeats these ids as literals and ranges, so both must change together.
const int kWidthEditId = 32787, kHeightEditId = 32788, kHeightSpinId = 32790;
const int kSizeIds[2] = {kWidthEditId, kHeightEditId};

CString DimensionText(LPCWSTR key, LPCWSTR def) { return COptionPageHelper::LoadText(u"DimensionDlg", key, def); }

// Runs f on the canvas group under its lock; nothing without the store.
template <class F>
void WithCanvasOptions(F f) {
  COptions* options = GetAppOptions();
  if (options == nullptr) return;
  CLockedOptionsRef ref = options->GetCanvasOptions();
  COptionsLock lock(ref);
  auto* canvas = static_cast<CCanvasOptions*>(lock.Get());
  if (canvas != nullptr) f(*canvas);
}

// LoadValues and RestoreDefaults fill this by position, so the fields must stay in the order
// preset, width, height, lock.
struct StoredValues {
  // The group's defaults, shown when there is no store.
  int preset = 1, width = 1920, height = 1080, lock = 0;
};

}  // namespace

IMPLEMENT_DYNAMIC(CCanvasSettingOptionDlg, COptionPage)

BEGIN_MESSAGE_MAP(CCanvasSettingOptionDlg, COptionPage)
  ON_WM_SIZE()
  ON_CBN_SELCHANGE(32786, OnPresetChanged)
  ON_BN_CLICKED(32791, OnLockClicked)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 32787, 32788, OnEditLeft)
  ON_CONTROL_RANGE(EN_CHANGE, 32787, 32788, OnEditChanged)
  ON_NOTIFY_RANGE(UDN_DELTAPOS, 32789, 32790, OnSpinDelta)
END_MESSAGE_MAP()

CCanvasSettingOptionDlg::CCanvasSettingOptionDlg(CWnd* pParent) : COptionPage(IDD, pParent) {}

CCanvasSettingOptionDlg::~CCanvasSettingOptionDlg() = default;

// Layout takes m_groupArea and m_btnLock, bound first and last here, as the sign that all controls
// are attached.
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
  CDialogEx::OnInitDialog();
  InitControls();
  LoadValues();
  Layout();
  return TRUE;
}

void CCanvasSettingOptionDlg::InitControls() {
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
  m_size.InitControls();
}

// The list is filled first so that the stored preset can be selected in it. If the store is
// absent, the lambda does not run and the defaults in StoredValues are shown.
void CCanvasSettingOptionDlg::LoadValues() {
  m_size.FillPresets();
  StoredValues stored;
  WithCanvasOptions([&](CCanvasOptions& canvas) {
    stored = {canvas.GetDimensionPreset(), canvas.GetWidth(), canvas.GetHeight(), canvas.GetLockRatio()};
  });
  m_size.ShowStoredValues(stored.preset, stored.width, stored.height, stored.lock);
  // The loaded size becomes the last accepted one.
  m_size.m_prevWidth = m_size.m_width;
  m_size.m_prevHeight = m_size.m_height;
}

// Resets the store at once, without waiting for Apply, and reads the values back under the same
// lock. When the page has no window, the store is still reset.
void CCanvasSettingOptionDlg::RestoreDefaults() {
  StoredValues stored;
  WithCanvasOptions([&](CCanvasOptions& canvas) {
    canvas.ResetToDefaults();
    stored = {canvas.GetDimensionPreset(), canvas.GetWidth(), canvas.GetHeight(), canvas.GetLockRatio()};
  });
  // The list is not rebuilt, and the last accepted values stay.
  if (m_hWnd != nullptr) m_size.ShowStoredValues(stored.preset, stored.width, stored.height, stored.lock);
}

void CCanvasSettingOptionDlg::Apply() {
  if (m_hWnd == nullptr) return;
  // A copy taken before the lock, so the controls are not read while it is held.
  const DimensionPreset entry = *m_size.SelectedPreset();
  WithCanvasOptions([&](CCanvasOptions& canvas) {
    canvas.SetDimensionPreset(entry.id);
    // A custom entry stores the size and lock held in m_size. Any other entry stores its own size
    // and leaves the stored lock setting as it was.
    if (entry.id == kPresetCustom) {
      canvas.SetWidth(m_size.m_width);
      canvas.SetHeight(m_size.m_height);
      canvas.SetLockRatio(m_size.m_lockRatio);
    } else {
      canvas.SetWidth(entry.width);
      canvas.SetHeight(entry.height);
    }
  });
}

void CCanvasSettingOptionDlg::OnPresetChanged() {
  const DimensionPreset entry = *m_size.SelectedPreset();
  if (entry.id == kPresetCustom) {
    m_size.ShowCustomState(true);
    if (m_size.m_lockRatio != 0) {
      m_btnLock.SetChecked(TRUE);
      // Choosing custom with the lock on takes the ratio from the size now shown: 1920 by 1080
      // gives about 1.78. Without the cast, integer division would give 1.
      m_size.m_ratio = (double)m_size.m_width / m_size.m_height;
    }
  } else {
    m_size.ShowSize(entry.width, entry.height);
    m_size.ShowCustomState(false);
  }
  // PaintPage draws the bracket just while the lock button is visible, so the page must be
  // repainted after the switch.
  Invalidate(FALSE);
}

void CCanvasSettingOptionDlg::OnLockClicked() { m_size.ToggleLock(); }

void CCanvasSettingOptionDlg::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;  // the page sets the edit itself; the spin's own position plays no part
  // The first argument is true for the height; the other spin in the message map's range is the
  // width's.
  m_size.Step(nID == (UINT)kHeightSpinId, reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta);
}

// Here true means the width, the reverse of Step and Leave.
void CCanvasSettingOptionDlg::OnEditChanged(UINT nID) { m_size.ReadTyped(nID == (UINT)kWidthEditId); }

void CCanvasSettingOptionDlg::OnEditLeft(UINT nID) { LeaveEdit(nID); }

// The other side truncated, as the page has always done.
void CCanvasSettingOptionDlg::LeaveEdit(UINT nID) { m_size.Leave(nID == (UINT)kHeightEditId, false); }

BOOL CCanvasSettingOptionDlg::PreTranslateMessage(MSG* pMsg) {
  // Keeps Escape from the base class, which would treat it as a cancel of this page.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  bool inSize = COptionPageHelper::FocusIsOneOf(this, kSizeIds, 2);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Enter accepts the typed size just as leaving the edit does, but the focus stays. It is
    // consumed in other controls as well.
    if (inSize) LeaveEdit((UINT)::GetDlgCtrlID(::GetFocus()));
    return TRUE;
  }
  // Digits and Backspace pass, other characters are dropped; Ctrl combinations go through so that
  // copy and paste work.
  if (pMsg->message == WM_CHAR && inSize && !COptionPageHelper::IsCtrlDown()) {
    WPARAM c = pMsg->wParam;
    if (!((c >= u'0' && c <= u'9') || c == VK_BACK)) return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CCanvasSettingOptionDlg::Layout() {
  // A size message may come before the controls are attached; OnInitDialog lays the page out
  // again.
  if (m_groupArea.m_hWnd == nullptr || m_btnLock.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  m_groupArea.MoveWindow(rc.left + SX(1), SY(13), rc.right - SX(2) - (rc.left + SX(1)), SY(143));

  int textWidth = 0;
  {
    CClientDC dc(this);
    // Text must be measured in the font the labels use, and the old font goes back before the DC
    // is released.
    HGDIOBJ old = SkinFontArial14 != nullptr ? ::SelectObject(dc.m_hDC, SkinFontArial14->m_hObject) : nullptr;
    for (CMXStatic* label : {&m_labelDimension, &m_labelWidth, &m_labelHeight})
      textWidth = std::max(textWidth, (int)dc.GetTextExtent(label->GetText()).cx);
    if (old != nullptr) ::SelectObject(dc.m_hDC, old);
  }
  // The label column grows with translated text but keeps a minimum: unscaled, a text of 210 gives
  // 215, while one of 150 gives 190.
  int labelX = SX(18), labelWidth = std::max(textWidth + SX(5), SX(190));
  int rowHeight = SY(24), rowGap = SY(12);
  // Unscaled, the rows start at 43, 79 and 115, each 24 high with a gap of 12.
  int presetTop = SY(43), widthTop = presetTop + rowHeight + rowGap, heightTop = widthTop + rowHeight + rowGap;
  int fieldX = labelX + labelWidth + SX(9);

  m_labelDimension.MoveWindow(labelX, presetTop, labelWidth, rowHeight);
  // On a narrow page the fields shrink to keep their distance from the right edge.
  int comboRight = std::min(fieldX + SX(117), rc.right - SX(25));
  m_comboPreset.MoveWindow(fieldX, presetTop, comboRight - fieldX, SY(22) + SY(150));
  int editRight = std::min(fieldX + SX(70), rc.right - SX(50));
  const int tops[2] = {widthTop, heightTop};
  CMXStatic* labels[2] = {&m_labelWidth, &m_labelHeight};
  CXTPEdit* edits[2] = {&m_editWidth, &m_editHeight};
  CXTPSpinButtonCtrl* spins[2] = {&m_spinWidth, &m_spinHeight};
  for (int i = 0; i < 2; ++i) {
    labels[i]->MoveWindow(labelX, tops[i], labelWidth, rowHeight);
    edits[i]->MoveWindow(fieldX, tops[i], editRight - fieldX, rowHeight);
    spins[i]->MoveWindow(editRight, tops[i], SX(20), rowHeight);
  }
  // Kept for PaintPage, so the bracket follows the rows when the page is resized.
  m_spinRight = editRight + SX(20);
  m_widthRowTop = widthTop;
  m_heightRowBottom = heightTop + rowHeight;
  // Centred on the gap between the two rows: unscaled it covers 100 to 118, around the gap from
  // 103 to 115.
  m_btnLock.MoveWindow(m_spinRight + SX(2), widthTop + rowHeight - SY(3), SX(18), SY(18));
}

void CCanvasSettingOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CCanvasSettingOptionDlg::PaintPage(CDC* pDC, const CRect& rcClient) {
  pDC->FillSolidRect(&rcClient, GetSkinColorPanelBk());
  // With the lock hidden there is nothing for the bracket to join, so the plain background is
  // enough.
  if (m_btnLock.m_hWnd == nullptr || !m_btnLock.IsWindowVisible()) return;
  // The bracket that joins the width and height rows beside the lock.
  COLORREF colour = GetSkinColorGroupBoxBk();
  int strokeX = m_spinRight + SX(5), barX = m_spinRight + SX(10);
  // Unscaled, the strokes lie at 85 and 132, inside rows that span 79 to 139, and the bar between
  // them starts at 86.
  int top = m_widthRowTop + SY(6), bottom = m_heightRowBottom - SY(7);
  pDC->FillSolidRect(strokeX, top, SX(6), SY(1), colour);
  pDC->FillSolidRect(barX, m_widthRowTop + SY(7), SX(1), bottom - (m_widthRowTop + SY(7)), colour);
  pDC->FillSolidRect(strokeX, bottom, SX(6), SY(1), colour);
}
