/*
 * Runs the options page that switches the watermark on, picks its picture, places it in one of the
 * grid cells and sets its opacity, with two live previews. OnInitDialog dresses the controls from
 * the skin tables, creates the slider, feeds the previews and then calls LoadFromOptions and
 * Layout. User actions change only the controls and previews; the stored watermark options change
 * when SaveToOptions runs. The skin images and fonts must be loaded before the page opens. Access
 * to the stored options goes through a COptionsLock held for a short block.
 */
#include "WatermarkOptionDlg.h"

#include <algorithm>
#include <vector>

#include "DialogScale.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"
#include "WatermarkOptions.h"

#if __has_include("CommDlg.h")
#include "CommDlg.h"
#endif

// The open-file dialog's option bits (the system's values).
#ifndef OFN_HIDEREADONLY
#define OFN_HIDEREADONLY 0x00000004
#endif
#ifndef OFN_PATHMUSTEXIST
#define OFN_PATHMUSTEXIST 0x00000800
#endif
#ifndef OFN_FILEMUSTEXIST
#define OFN_FILEMUSTEXIST 0x00001000
#endif
#ifndef OFN_EXPLORER
#define OFN_EXPLORER 0x00080000
#endif
#ifndef OFN_NODEREFERENCELINKS
#define OFN_NODEREFERENCELINKS 0x00100000
#endif

namespace {

// Counted in characters, as nMaxFile expects; GetOpenFileNameW fails when the chosen path does not
// fit.
const int kNameBufferLength = 5200;

CString WatermarkText(LPCWSTR key, LPCWSTR def) { return COptionPageHelper::LoadText(u"OptionWatermark", key, def); }

}  // namespace

IMPLEMENT_DYNAMIC(CWatermarkOptionDlg, COptionPage)

BEGIN_MESSAGE_MAP(CWatermarkOptionDlg, COptionPage)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(32895, OnEnableClicked)
  ON_BN_CLICKED(32898, OnBrowse)
  ON_CONTROL_RANGE(BN_CLICKED, 32900, 32908, OnCellClicked)
  ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderChanged)
END_MESSAGE_MAP()

CWatermarkOptionDlg::CWatermarkOptionDlg(CWnd* pParent) : COptionPage(IDD, pParent) {}

CWatermarkOptionDlg::~CWatermarkOptionDlg() = default;

void CWatermarkOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, 32895, m_checkEnable);
  DDX_Control(pDX, 32896, m_labelWatermark);
  DDX_Control(pDX, 32897, m_editPath);
  DDX_Control(pDX, 32898, m_btnBrowse);
  DDX_Control(pDX, 32899, m_groupPosition);
  // The cells need consecutive control IDs, in row order, because both this loop and OnCellClicked
  // compute with kFirstCellId.
  for (int k = 0; k < kCellCount; ++k) DDX_Control(pDX, kFirstCellId + k, m_btnCells[k]);
  DDX_Control(pDX, 32909, m_wndPositionPreview);
  DDX_Control(pDX, 32910, m_groupOpacity);
  DDX_Control(pDX, 32911, m_labelPercent);
  DDX_Control(pDX, 32912, m_wndOpacityPreview);
}

BOOL CWatermarkOptionDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the controls; the texts, fonts and colours
  // below need them attached.
  CDialogEx::OnInitDialog();
  // OnCtlColor hands this brush to Windows, which only borrows it, so it has to live as long as
  // the page.
  m_brDialogBk.CreateSolidBrush(GetSkinColorDialogBk());
  m_checkEnable.SetWindowText(WatermarkText(u"IDS_WATERMARK_OPTION_ENABLE", u"Enable Watermark"));
  m_labelWatermark.SetText(WatermarkText(u"IDS_WATERMARK_OPTION_STATIC_WATERMARK", u"Watermark:"));
  m_groupPosition.SetTitle(WatermarkText(u"IDS_WATERMARK_OPTION_POSITION", u"Position"), GetSkinColorGroupBoxBk(),
                           GetSkinColorGroupBoxText());
  m_groupOpacity.SetTitle(WatermarkText(u"IDS_WATERMARK_OPTION_OPACITY", u"Opacity"), GetSkinColorGroupBoxBk(),
                          GetSkinColorGroupBoxText());
  m_btnBrowse.SetWindowText(u"...");
  for (CXTPButton* button : {&m_checkEnable, &m_btnBrowse}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetFont(SkinFontArial14);
  }
  m_editPath.SetTheme(xtpControlThemeVisualStudio2015);
  m_editPath.SetFont(SkinFontArial14);
  for (CMXStatic* label : {&m_labelWatermark, &m_labelPercent}) {
    label->SetBkColor(GetSkinColorDialogBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->SetTextFont(SkinFontArial14);
  }
  m_labelPercent.SetRightSingleLine(TRUE);
  m_groupPosition.SetFont(SkinFontArial14);
  m_groupOpacity.SetFont(SkinFontArial14);

  // One picture with four states serves all the cells.
  SKINIMAGE* cell = GetSkinImageWatermarkPosition();
  for (CRoundButton& button : m_btnCells)
    button.SetImage(FALSE, cell->bitmap, cell->GetSize(), cell->stateCount, cell->horizontal, GetSkinColorDialogBk(),
                    u"", 0);

  SKINIMAGE* left = GetSkinImageWatermarkSliderOpacityLeft();
  SKINIMAGE* right = GetSkinImageWatermarkSliderOpacityRight();
  // With a scaled length of 119 and a thumb 11 wide, the channel below is 108 long. The lower
  // limit of 1 keeps it valid even for zero-sized images.
  SKINIMAGE* head = GetSkinImageWatermarkSliderOpacityHead();
  // The channel runs the slider's length less the thumb, as high as its image.
  SIZE channel{std::max(1, SX(119) - head->width), std::max(1, left->height)};
  m_slider.SetSkin(GetSkinColorDialogBk(), left->bitmap, right->bitmap, head->bitmap, head->GetSize(), channel, TRUE);
  m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 0, SX(119), SY(16)), this, kSliderId);
  m_slider.SetRange(0, 100);
  // Above the group frame it sits in.
  ::SetWindowPos(m_slider.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The previews and the percent label start from the group's values.
  if (COptions* options = GetAppOptions()) {
    CString path;
    int opacity = 100;
    {
      // The values are copied out in this inner block so that the lock is gone before the previews
      // load the picture file.
      CLockedOptionsRef ref = options->GetWatermarkOptions();
      COptionsLock lock(ref);
      if (auto* watermark = static_cast<CWatermarkOptions*>(lock.Get())) {
        path = watermark->GetWatermarkPath();
        opacity = watermark->GetWatermarkOpacity();
      }
    }
    m_wndOpacityPreview.SetMode(1);
    // LoadFromOptions fills the path box but not the previews, so the picture is set here, as
    // OnResetToDefault does for itself.
    SetPreviewImage(path);
    ShowOpacity(opacity);
  }
  LoadFromOptions();
  Layout();
  return TRUE;
}

void CWatermarkOptionDlg::LoadFromOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr || m_hWnd == nullptr) return;
  BOOL enabled = FALSE;
  CString path;
  // Cells are numbered row * 3 + column, so 4 is row 1, column 1, the middle of the grid.
  int position = 4, opacity = 100;
  {
    CLockedOptionsRef ref = options->GetWatermarkOptions();
    COptionsLock lock(ref);
    auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
    if (watermark == nullptr) return;
    enabled = watermark->GetEnableWatermark();
    path = watermark->GetWatermarkPath();
    position = watermark->GetWatermarkPosition();
    opacity = watermark->GetWatermarkOpacity();
  }
  m_checkEnable.SetCheck(enabled ? BST_CHECKED : BST_UNCHECKED);
  // SetCheck sends no click message, so the dependent controls are updated by hand.
  UpdateEnableState();
  m_editPath.SetWindowText(path);
  SelectPosition(position);
  m_slider.SetPos(opacity);
  ShowOpacity(opacity);
}

// Holds no default values of its own: it reads the stored options again and then brings the
// previews in line with the path box.
void CWatermarkOptionDlg::OnResetToDefault() {
  LoadFromOptions();
  CString path;
  m_editPath.GetWindowText(path);
  SetPreviewImage(path);
}

void CWatermarkOptionDlg::SaveToOptions() {
  COptions* options = GetAppOptions();
  // A page whose window was never created has nothing to save, and the stored settings stay as
  // they are.
  if (options == nullptr || m_hWnd == nullptr) return;
  // The controls are read before the lock is taken, which keeps window messages out of the locked
  // part.
  BOOL enabled = m_checkEnable.GetCheck() == BST_CHECKED;
  CString path;
  m_editPath.GetWindowText(path);
  int opacity = GetOpacity();
  CLockedOptionsRef ref = options->GetWatermarkOptions();
  COptionsLock lock(ref);
  auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
  if (watermark == nullptr) return;
  watermark->SetEnableWatermark(enabled);
  // The box only switches the watermark on and off: the other settings are kept either way.
  watermark->SetWatermarkPath(path);
  // The preview is the record of the chosen cell. SelectPosition keeps it in step with the
  // buttons, and after an invalid cell it still holds the last valid one.
  watermark->SetWatermarkPosition(m_wndPositionPreview.GetPosition());
  watermark->SetWatermarkOpacity(opacity);
}

// Gives 0 as long as the slider has no window.
int CWatermarkOptionDlg::GetOpacity() const { return m_slider.m_hWnd != nullptr ? m_slider.GetPos() : 0; }

// Checks one cell and clears the others, like radio buttons. A cell outside 0 to kCellCount - 1
// clears them all and leaves the preview's position alone.
void CWatermarkOptionDlg::SelectPosition(int cell) {
  bool valid = cell >= 0 && cell < kCellCount;
  for (int k = 0; k < kCellCount; ++k) m_btnCells[k].SetChecked(valid && k == cell);
  if (valid) m_wndPositionPreview.SetPosition(cell);
}

void CWatermarkOptionDlg::ShowOpacity(int percent) {
  CString text;
  // The doubled sign prints one percent sign, so 75 becomes 75%.
  text.Format(u"%d%%", percent);
  m_labelPercent.SetText(text);
  m_wndOpacityPreview.SetOpacity(percent);
}

void CWatermarkOptionDlg::SetPreviewImage(const CString& path) {
  m_wndPositionPreview.SetImageFile(path);
  m_wndOpacityPreview.SetImageFile(path);
}

// Only the path box and the browse button follow the check box; position and opacity can still be
// set while the watermark is off.
void CWatermarkOptionDlg::UpdateEnableState() {
  BOOL enable = m_checkEnable.GetCheck() == BST_CHECKED;
  m_editPath.EnableWindow(enable);
  m_btnBrowse.EnableWindow(enable);
}

void CWatermarkOptionDlg::OnEnableClicked() { UpdateEnableState(); }

// The clicked button's distance from the first cell's ID is its cell index: the third button in
// the range gives 2.
void CWatermarkOptionDlg::OnCellClicked(UINT nID) { SelectPosition((int)nID - kFirstCellId); }

// wParam carries the slider position, which the range set in OnInitDialog makes a percentage from
// 0 to 100.
LRESULT CWatermarkOptionDlg::OnSliderChanged(WPARAM wParam, LPARAM) {
  ShowOpacity((int)wParam);
  return 0;
}

DWORD CWatermarkOptionDlg::GetFileDialogFlags() {
  // One picture only: with several files selected the dialog's path name is their folder.
  return OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NODEREFERENCELINKS | OFN_HIDEREADONLY | OFN_EXPLORER;
}

// Text before the first bar is what the user sees, the patterns after it do the filtering.
// ChooseWatermarkFile turns the bars into null characters, so a translated text must not contain a
// bar.
CString CWatermarkOptionDlg::GetFileDialogFilter() {
  return WatermarkText(u"IDS_WATERMARK_OPTION_SUPPORTED_WATERMARK_FORMATS", u"Supported Watermark Formats") +
         u" (*.png;*.jpeg;*.jpg;*.bmp;*.gif)|*.png;*.jpeg;*.jpg;*.bmp;*.gif|";
}

// Returns FALSE when the user cancels, when the call fails, or when the build has no common dialog
// support; chosen is then left untouched.
BOOL CWatermarkOptionDlg::ChooseWatermarkFile(const CString& startFolder, CString& chosen) {
#if defined(OPENFILENAME_SIZE_VERSION_400W) || defined(OFN_ENABLESIZING)
  CString filter = GetFileDialogFilter();
  // The two extra zeros guarantee the double null that ends a filter list: "Pictures|*.png|"
  // becomes Pictures, null, *.png, null, null.
  std::vector<WCHAR> filterBuffer(filter.GetLength() + 2, 0);
  for (int i = 0; i < filter.GetLength(); ++i) filterBuffer[i] = filter[i] == u'|' ? u'\0' : filter[i];
  // The zero fill also makes the first character null, so the dialog opens without a suggested
  // file name.
  std::vector<WCHAR> name(kNameBufferLength, 0);
  CString title = WatermarkText(u"IDS_WATERMARK_OPTION_FOLDER_TITLE", u"Choose Watermark File");
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  // Owning the dialog by the top-level window blocks the whole options dialog, not just this page,
  // while a file is chosen.
  ofn.hwndOwner = GetTopLevelParent() ? GetTopLevelParent()->m_hWnd : m_hWnd;
  ofn.lpstrFilter = filterBuffer.data();
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = kNameBufferLength;
  ofn.lpstrInitialDir = startFolder;
  ofn.lpstrTitle = title;
  ofn.Flags = GetFileDialogFlags();
  if (!::GetOpenFileNameW(&ofn)) return FALSE;
  chosen = name.data();
  return TRUE;
#else
  (void)startFolder;
  (void)chosen;
  (void)kNameBufferLength;
  return FALSE;
#endif
}

void CWatermarkOptionDlg::OnBrowse() {
  CString text;
  m_editPath.GetWindowText(text);
  // Finds the last separator of either kind. For "C:/pics/logo.png" cut is 7 and the start folder
  // "C:/pics"; without a separator the folder stays empty.
  int cut = -1;
  for (int i = text.GetLength() - 1; i >= 0; --i)
    if (text[i] == u'/' || text[i] == u'\\') {
      cut = i;
      break;
    }
  CString folder = cut >= 0 ? text.Left(cut) : CString();
  CString chosen;
  if (!ChooseWatermarkFile(folder, chosen) || chosen.IsEmpty()) return;
  // A shortcut is not a picture.
  if (chosen.GetLength() >= 4 && chosen.Right(4).CompareNoCase(u".lnk") == 0) return;
  m_editPath.SetWindowText(chosen);
  SetPreviewImage(chosen);
}

BOOL CWatermarkOptionDlg::PreTranslateMessage(MSG* pMsg) {
  // Skipping the base call keeps this page from treating Escape as its own Cancel; FALSE lets the
  // message travel on.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    if (focus == m_btnBrowse.m_hWnd) {
      OnBrowse();
    } else if (focus == m_checkEnable.m_hWnd) {
      // Enter toggles the box here, and since SetCheck sends no click, the dependent controls are
      // updated directly.
      m_checkEnable.SetCheck(m_checkEnable.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      UpdateEnableState();
    }
    // Enter is swallowed whatever has the focus, so it does not reach the dialog's default button
    // handling.
    return TRUE;
  }
  if (m_slider.m_hWnd != nullptr && m_slider.PreTranslateMessage(pMsg)) return TRUE;
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CWatermarkOptionDlg::Layout() {
  // WM_SIZE can arrive before the controls and the slider exist; OnInitDialog therefore calls
  // Layout once more at its end.
  if (m_checkEnable.m_hWnd == nullptr || m_slider.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  int x = rc.left + SX(1);
  m_checkEnable.MoveWindow(x, rc.top + SY(20), SX(200), SY(14));
  int y = rc.top + SY(20) + SY(14) + SY(10);
  int buttonLeft = rc.right - SX(6) - SX(20);
  m_labelWatermark.MoveWindow(x, y, SX(94) - SX(1), SY(22));
  m_btnBrowse.MoveWindow(buttonLeft, y, SX(20), SY(22));
  // The path box takes the room left between label and button. Unscaled, in a client 400 wide, the
  // button starts at 374 and the box runs from 95 for 275.
  m_editPath.MoveWindow(rc.left + SX(95), y, buttonLeft - SX(4) - (rc.left + SX(95)), SY(22));

  // Position: the 3 x 3 grid and its preview.
  y += SY(22) + SY(20);
  int groupRight = rc.right - SX(2);
  CRect group(x, y, groupRight, y + SY(116));
  m_groupPosition.MoveWindow(&group);
  int cellWidth = CDpiScale::ScaleXStep(22);
  int rowY = group.top + SY(26);
  // The first row and the later ones take their height from different scaling calls, so rowY
  // advances by the height really used and the gap stays SY(3).
  for (int row = 0; row < 3; ++row) {
    int cellHeight = row == 0 ? SY(22) : CDpiScale::ScaleYStep(22);
    for (int col = 0; col < 3; ++col)
      m_btnCells[row * 3 + col].MoveWindow(rc.left + SX(41) + col * (cellWidth + SX(3)), rowY, cellWidth, cellHeight);
    rowY += cellHeight + SY(3);
  }
  // Unscaled, in a client 400 wide, the preview is 398 - 12 - 213 = 173 wide and 116 - 12 - 5 = 99
  // high.
  m_wndPositionPreview.MoveWindow(rc.left + SX(213), group.top + SY(12), groupRight - SX(12) - (rc.left + SX(213)),
                                  group.Height() - SY(12) - SY(5));

  // Opacity: slider, percent and preview.
  y = group.bottom + SY(10);
  CRect opacity(x, y, groupRight, y + SY(111));
  m_groupOpacity.MoveWindow(&opacity);
  int sliderX = rc.left + SX(27), sliderY = opacity.top + SY(52);
  m_slider.MoveWindow(sliderX, sliderY, SX(119), SY(16));
  m_labelPercent.MoveWindow(sliderX + SX(119) + SX(10), sliderY - SY(3), SX(34), SY(22));
  m_wndOpacityPreview.MoveWindow(rc.left + SX(213), opacity.top + SY(14), groupRight - SX(12) - (rc.left + SX(213)),
                                 opacity.Height() - SY(14) - SY(4));
}

void CWatermarkOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CWatermarkOptionDlg::PaintPage(CDC* pDC, const CRect& rcClient) {
  pDC->FillSolidRect(&rcClient, GetSkinColorPanelBk());
}

HBRUSH CWatermarkOptionDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // A disabled or read-only edit box also reports itself as static, so the path box is excluded
  // here and keeps its own colours when the watermark is off.
  if (nCtlColor == CTLCOLOR_STATIC && dynamic_cast<CXTPEdit*>(pWnd) == nullptr) {
    pDC->SetBkColor(GetSkinColorDialogBk());
    pDC->SetTextColor(GetSkinColorDialogText());
    return (HBRUSH)m_brDialogBk.GetSafeHandle();
  }
  return CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor);
}
