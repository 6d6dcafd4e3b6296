/*
 * Runs the options page for the temporary folder, hardware acceleration and autosave.
 * LoadFromOptions copies the stored values into the controls, the handlers change the controls and
 * m_nAutoSaveInterval, and SaveToOptions writes them back. The store is reached under a lock, and
 * the page does nothing with it when there is none. Device entries in the combo box and in
 * m_devices share their indexes. Resetting to defaults changes the store at once and then reloads
 * the page.
 */
#include "AdvancedOptionDlg.h"

#include "DialogScale.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"

#if __has_include("ShlObj.h")
#include "ShlObj.h"
#endif

namespace {

// The same control as the literal 32821 in the message map; both must change together.
const int kIntervalEdit = 32821;
const int kIntervalMin = 1, kIntervalMax = 60;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// A path that cannot be queried counts as missing, and so does one that names a file.
bool FolderExists(const CString& path) {
  DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#if defined(BFFM_INITIALIZED) && defined(BIF_NEWDIALOGSTYLE)
// The shell calls this while the folder dialog runs; data is the start folder string that
// BrowseForFolder put into lParam. The TRUE sent with BFFM_SETSELECTIONW says that it is a path
// and not an item list.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    ::SetWindowTextW(hwnd, COptionPageHelper::LoadText(u"Common", u"IDS_BROWSE_FOLDER", u"Browse For Folder"));
    ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  } else if (msg == BFFM_SELCHANGED) {
    // OK is enabled just for items that have a file system path, so virtual folders cannot be
    // picked. SHGetPathFromIDListW expects a buffer of MAX_PATH characters.
    WCHAR path[MAX_PATH] = {};
    BOOL ok = ::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
    ::SendMessageW(hwnd, BFFM_ENABLEOK, 0, ok);
  }
  return 0;
}
#endif

}  // namespace

IMPLEMENT_DYNAMIC(CAdvancedOptionDlg, COptionPage)

BEGIN_MESSAGE_MAP(CAdvancedOptionDlg, COptionPage)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(32814, OnBrowse)
  ON_BN_CLICKED(32816, OnHardwareClicked)
  ON_BN_CLICKED(32819, OnAutoSaveClicked)
  ON_EN_CHANGE(32821, OnIntervalChanged)
  ON_EN_KILLFOCUS(32821, OnIntervalLeft)
  ON_NOTIFY(UDN_DELTAPOS, 32822, OnIntervalSpin)
END_MESSAGE_MAP()

CAdvancedOptionDlg::CAdvancedOptionDlg(CWnd* pParent) : COptionPage(IDD, pParent) {}

CAdvancedOptionDlg::~CAdvancedOptionDlg() = default;

// Attaches the members to the controls during the base OnInitDialog. Layout tests the first and
// the last member bound here to learn whether all are attached, so keep m_groupFolder first and
// m_labelMinute last.
void CAdvancedOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, 32812, m_groupFolder);
  DDX_Control(pDX, 32813, m_editFolder);
  DDX_Control(pDX, 32814, m_btnBrowse);
  DDX_Control(pDX, 32815, m_groupHardware);
  DDX_Control(pDX, 32816, m_checkHardware);
  DDX_Control(pDX, 32817, m_comboDevice);
  DDX_Control(pDX, 32818, m_groupAutoSave);
  DDX_Control(pDX, 32819, m_checkAutoSave);
  DDX_Control(pDX, 32820, m_labelInterval);
  DDX_Control(pDX, kIntervalEdit, m_editInterval);
  DDX_Control(pDX, 32822, m_spinInterval);
  DDX_Control(pDX, 32823, m_labelMinute);
}

BOOL CAdvancedOptionDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // Held by the page because OnCtlColor returns its handle, and the system paints with it after
  // that call.
  m_brDialogBk.CreateSolidBrush(GetSkinColorDialogBk());
  auto text = [](LPCWSTR key, LPCWSTR def) { return COptionPageHelper::LoadText(u"OptionAdvance", key, def); };
  m_groupFolder.SetTitle(text(u"IDS_ADVANCE_OPTION_TEMPORARY", u"Temporary Storage Folder"), GetSkinColorGroupBoxBk(),
                         GetSkinColorGroupBoxText());
  m_groupHardware.SetTitle(text(u"IDS_ADVANCE_OPTION_HARDWARE_ACCELERATION", u"Hardware Acceleration"),
                           GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  m_groupAutoSave.SetTitle(text(u"IDS_ADVANCE_OPTION_AUTOSAVE", u"Autosave"), GetSkinColorGroupBoxBk(),
                           GetSkinColorGroupBoxText());
  m_checkHardware.SetWindowText(text(u"IDS_ADVANCE_OPTION_ENABLE_HARDWARE", u"Enable Hardware Acceleration"));
  m_checkAutoSave.SetWindowText(text(u"IDS_ADVANCE_OPTION_ENABLE_AUTOSAVE", u"Enable Autosave"));
  m_labelInterval.SetText(text(u"IDS_ADVANCE_OPTION_AUTOSAVE_INTERVAL", u"Interval:"));
  m_labelMinute.SetText(text(u"IDS_ADVANCE_OPTION_AUTOSAVE_MINUTE", u"minute(s)"));
  m_btnBrowse.SetWindowText(u"...");
  for (CMXStatic* label : {&m_labelInterval, &m_labelMinute}) {
    label->SetBkColor(GetSkinColorDialogBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->SetTextFont(SkinFontArial14);
  }
  for (CXTPButton* button : {&m_btnBrowse, &m_checkHardware, &m_checkAutoSave}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetFont(SkinFontArial14);
  }
  for (CXTPEdit* edit : {&m_editFolder, &m_editInterval}) {
    edit->SetTheme(xtpControlThemeVisualStudio2015);
    edit->SetFont(SkinFontArial14);
  }
  m_spinInterval.SetTheme(xtpControlThemeVisualStudio2015);
  m_spinInterval.SetBuddy(&m_editInterval);
  // The order from low to high makes the up arrow report a positive delta; an up-down control's
  // default range runs the other way. OnIntervalSpin depends on that sign.
  m_spinInterval.SetRange32(kIntervalMin, kIntervalMax);
  for (CMXGroupBox* group : {&m_groupFolder, &m_groupHardware, &m_groupAutoSave}) group->SetFont(SkinFontArial14);

  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  m_comboDevice.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_comboDevice.SetBkColor(GetSkinColorButtonBk());
  m_comboDevice.SetTextFont(SkinFontArial14);
  m_comboDevice.SetItemHeight(SY(22));
  // Index -1 sets the height of the closed selection field, index 0 that of the list rows. If
  // SY(22) is 22, the field gets 16 and leaves room for the border.
  m_comboDevice.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, SY(22) - 6);
  m_comboDevice.SendMessage(CB_SETITEMHEIGHT, 0, SY(22));
  m_comboDevice.SetReadOnly();

  // The values come after the styling, when every control exists and the spin has its buddy and
  // range.
  LoadFromOptions();
  Layout();
  return TRUE;
}

// Copies everything out of the store under the lock and fills the controls after its release, so
// the notifications raised by the filling do not run while it is held. Without a store or a window
// the page stays as it is.
void CAdvancedOptionDlg::LoadFromOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr || m_hWnd == nullptr) return;
  CString folder;
  BOOL autoSave = FALSE, useGPU = FALSE;
  bool hardware = false;
  int gpuType = 0;
  DWORD interval = 0;
  CArray<HardwareDevice, const HardwareDevice&> devices;
  {
    CLockedOptionsRef ref = options->GetAdvancedOptions();
    COptionsLock lock(ref);
    auto* advanced = static_cast<CAdvancedOptions*>(lock.Get());
    if (advanced == nullptr) return;
    folder = advanced->GetTempFolder();
    autoSave = advanced->GetAutoSaveEnable();
    interval = advanced->GetAutoSaveInterval();
    hardware = advanced->IsHardwareAvailable();
    useGPU = advanced->GetUseGPU();
    gpuType = advanced->GetGPUType();
    // The device list is asked for just when the store reports hardware; otherwise devices stays
    // empty.
    if (hardware) advanced->GetHardwareDevices(devices);
  }
  m_editFolder.SetWindowText(folder);
  m_checkAutoSave.SetCheck(autoSave ? BST_CHECKED : BST_UNCHECKED);
  UpdateAutoSaveState();
  // Set before the text, because writing the edit raises EN_CHANGE and OnIntervalChanged then
  // reads the same number back and checks its range.
  m_nAutoSaveInterval = (int)interval;
  CString number;
  number.Format(u"%d", m_nAutoSaveInterval);
  m_editInterval.SetWindowText(number);

  // SaveToOptions uses the combo index to look into m_devices, so both are emptied together and
  // must be filled in the same order.
  m_comboDevice.ResetContent();
  m_devices.RemoveAll();
  if (hardware) {
    m_checkHardware.EnableWindow(TRUE);
    m_checkHardware.SetCheck(useGPU ? BST_CHECKED : BST_UNCHECKED);
    int selected = 0;
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
      m_devices.Add(devices[i]);
      m_comboDevice.AddString(devices[i].name);
      // The last device of the stored kind wins: kinds 1, 2, 2 with a stored 2 select index 2.
      // With no match the first device is selected.
      if (devices[i].kind == gpuType) selected = (int)i;
    }
    m_comboDevice.SetCurSel(m_devices.GetSize() > 0 ? selected : -1);
    UpdateHardwareState();
  } else {
    // The disabled check box is also the sign by which SaveToOptions leaves the stored GPU
    // settings alone. The text row below has no entry in m_devices.
    m_checkHardware.EnableWindow(FALSE);
    m_comboDevice.AddString(COptionPageHelper::LoadText(u"OptionAdvance", u"IDS_ADVANCE_OPTION_NO_HARDWARE",
                                                        u"No Hardware Device Detected."));
    m_comboDevice.SetCurSel(0);
    m_comboDevice.SetDisabled(TRUE);
  }
}

void CAdvancedOptionDlg::OnResetToDefault() {
  COptions* options = GetAppOptions();
  if (options == nullptr) return;
  {
    // The inner block ends the lock before LoadFromOptions takes it again.
    CLockedOptionsRef ref = options->GetAdvancedOptions();
    COptionsLock lock(ref);
    if (COptionsTemplate* advanced = lock.Get()) advanced->ResetToDefaults();
  }
  LoadFromOptions();
}

// Reads the controls first and takes the lock just for writing. The interval comes from
// m_nAutoSaveInterval, which the edit and spin handlers keep up to date, not from the edit's text.
void CAdvancedOptionDlg::SaveToOptions() {
  COptions* options = GetAppOptions();
  if (options == nullptr || m_hWnd == nullptr) return;
  CString folder;
  m_editFolder.GetWindowText(folder);
  BOOL autoSave = m_checkAutoSave.GetCheck() == BST_CHECKED;
  BOOL hardwareEnabled = m_checkHardware.IsWindowEnabled();
  BOOL useGPU = m_checkHardware.GetCheck() == BST_CHECKED;
  int kind = 0;
  bool haveDevice = m_devices.GetSize() > 0;
  if (haveDevice) {
    int sel = m_comboDevice.GetCurSel();
    // With nothing selected GetCurSel returns -1, and the first device stands in.
    kind = m_devices[(sel >= 0 && sel < m_devices.GetSize()) ? sel : 0].kind;
  }
  CLockedOptionsRef ref = options->GetAdvancedOptions();
  COptionsLock lock(ref);
  auto* advanced = static_cast<CAdvancedOptions*>(lock.Get());
  if (advanced == nullptr) return;
  advanced->SetTempFolder(folder);
  advanced->SetAutoSaveEnable(autoSave);
  advanced->SetAutoSaveInterval((DWORD)m_nAutoSaveInterval);
  // On a machine without hardware the user's earlier choice of GPU use and type survives a save.
  if (hardwareEnabled) {
    advanced->SetUseGPU(useGPU);
    if (haveDevice) advanced->SetGPUType(kind);
  }
}

// A device can be chosen just while acceleration is ticked. SetCheck sends no click notification,
// so code that sets the check box has to call this itself.
void CAdvancedOptionDlg::UpdateHardwareState() {
  m_comboDevice.SetDisabled(m_checkHardware.GetCheck() != BST_CHECKED);
}

void CAdvancedOptionDlg::UpdateAutoSaveState() {
  BOOL enable = m_checkAutoSave.GetCheck() == BST_CHECKED;
  m_editInterval.EnableWindow(enable);
  m_spinInterval.EnableWindow(enable);
}

void CAdvancedOptionDlg::OnHardwareClicked() { UpdateHardwareState(); }

void CAdvancedOptionDlg::OnAutoSaveClicked() { UpdateAutoSaveState(); }

// Finds a folder the browse dialog can open at: the typed path, or its nearest parent that exists.
// If C:\Temp exists but C:\Temp\a does not, C:\Temp\a\b is cut to C:\Temp\a and then to C:\Temp.
// Empty text stays empty.
CString CAdvancedOptionDlg::StartFolderOf(const CString& text) {
  WCHAR full[MAX_PATH + 1] = {};
  // The result is 0 on failure and the needed size when the buffer is too small; in both cases the
  // text is used as typed. A relative path is resolved against the current directory.
  DWORD n = ::GetFullPathNameW(text, MAX_PATH, full, nullptr);
  CString folder = (n > 0 && n < MAX_PATH) ? CString(full) : text;
  int len = folder.GetLength();
  if (len > 1 && IsSeparator(folder[len - 1]) && folder[len - 2] != u':') folder = folder.Left(len - 1);
  while (!folder.IsEmpty() && !FolderExists(folder)) {
    int cut = -1;
    for (int i = folder.GetLength() - 1; i >= 0; --i)
      if (IsSeparator(folder[i])) {
        cut = i;
        break;
      }
    // Nothing is left to cut, so the remaining name is returned although it does not exist.
    if (cut < 0) break;
    // The root keeps its separator.
    folder = cut == 0 ? folder.Left(1) : folder.Left(cut);
  }
  return folder;
}

// Returns FALSE and leaves chosen alone when the user cancels or the item has no path. Without the
// shell's definitions at build time it does nothing but return FALSE.
BOOL CAdvancedOptionDlg::BrowseForFolder(const CString& startFolder, CString& chosen) {
#if defined(BFFM_INITIALIZED) && defined(BIF_NEWDIALOGSTYLE)
  CString instruction =
      COptionPageHelper::LoadText(u"OptionAdvance", u"IDS_ADVANCE_OPTION_SELECT_FOLDER", u"Select Folder");
  BROWSEINFOW bi = {};
  // The page is a child window, so the top-level parent has to be the owner for the whole options
  // window to be blocked.
  bi.hwndOwner = GetTopLevelParent() ? GetTopLevelParent()->m_hWnd : m_hWnd;
  bi.lpszTitle = instruction;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  bi.lpfn = BrowseCallback;
  // Points into startFolder, which outlives the modal SHBrowseForFolderW call and reaches
  // BrowseCallback as its data.
  bi.lParam = (LPARAM)(LPCWSTR)startFolder;
  PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&bi);
  if (pidl == nullptr) return FALSE;
  WCHAR path[MAX_PATH] = {};
  // The item list belongs to the caller, so it is freed once the path has been taken from it.
  BOOL ok = ::SHGetPathFromIDListW(pidl, path);
  ::CoTaskMemFree(pidl);
  if (ok) chosen = path;
  return ok;
#else
  (void)startFolder;
  (void)chosen;
  return FALSE;
#endif
}

// Changes the edit alone; the store gets the folder in SaveToOptions.
void CAdvancedOptionDlg::OnBrowse() {
  CString text;
  m_editFolder.GetWindowText(text);
  CString chosen;
  if (BrowseForFolder(StartFolderOf(text), chosen)) m_editFolder.SetWindowText(chosen);
}

void CAdvancedOptionDlg::OnIntervalChanged() {
  if (m_editInterval.m_hWnd == nullptr) return;
  CString text;
  m_editInterval.GetWindowText(text);
  // An emptied field keeps the last number and its verdict, so clearing it in order to type a new
  // value does not bring up the tip. Text without leading digits reads as 0 and is out of range,
  // as is 75.
  if (!text.IsEmpty()) {
    m_nAutoSaveInterval = _wtoi(text);
    m_bInvalidInterval = m_nAutoSaveInterval < kIntervalMin || m_nAutoSaveInterval > kIntervalMax;
  }
  if (m_bInvalidInterval) {
    CString first, second;
    first.Format(u"%d", kIntervalMin);
    second.Format(u"%d", kIntervalMax);
    LPCWSTR def = u"Please enter a number between %d and %d";
    COptionPageHelper::ShowEditTip(
        &m_editInterval,
        COptionPageHelper::FillNumbers(
            COptionPageHelper::LoadText(u"OptionAdvance", u"IDS_ADVANCE_OPTION_AUTOSAVE_TOOLTIP", def), def, first,
            second));
  } else {
    COptionPageHelper::HideEditTip();
  }
}

// Brings the number into range once the user leaves the field: an empty field or 0 becomes 1, and
// 75 becomes 60. The corrected text is written back, so the edit and m_nAutoSaveInterval agree.
void CAdvancedOptionDlg::OnIntervalLeft() {
  if (m_editInterval.m_hWnd == nullptr) return;
  CString text;
  m_editInterval.GetWindowText(text);
  int value = _wtoi(text);
  if (value <= 0) value = kIntervalMin;
  if (value > kIntervalMax) value = kIntervalMax;
  m_nAutoSaveInterval = value;
  CString number;
  number.Format(u"%d", value);
  m_editInterval.SetWindowText(number);
  m_bInvalidInterval = FALSE;
  COptionPageHelper::HideEditTip();
}

void CAdvancedOptionDlg::OnIntervalSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  // The result of 1 set above stops the control from moving its own position; the step is worked
  // out from the text instead. At 60 an up step and at 1 a down step change nothing.
  auto* pUpDown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  CString text;
  m_editInterval.GetWindowText(text);
  int value = _wtoi(text);
  if (pUpDown->iDelta > 0) {
    if (value < kIntervalMax) ++value;
  } else if (value > kIntervalMin) {
    --value;
  }
  m_nAutoSaveInterval = value;
  CString number;
  number.Format(u"%d", value);
  // Raises EN_CHANGE, so OnIntervalChanged checks the new number and updates the tip.
  m_editInterval.SetWindowText(number);
}

BOOL CAdvancedOptionDlg::PreTranslateMessage(MSG* pMsg) {
  // Skips the base class, whose dialog handling would turn Escape into a cancel of this page
  // alone.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  // Enter acts on the focused control and is consumed even when none of the three matches, so it
  // does not trigger a default button.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    if (focus == m_btnBrowse.m_hWnd) {
      OnBrowse();
    } else if (focus == m_checkHardware.m_hWnd && m_checkHardware.IsWindowEnabled()) {
      m_checkHardware.SetCheck(m_checkHardware.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      UpdateHardwareState();
    } else if (focus == m_checkAutoSave.m_hWnd) {
      m_checkAutoSave.SetCheck(m_checkAutoSave.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      UpdateAutoSaveState();
    }
    return TRUE;
  }
  const int intervalId = kIntervalEdit;
  // Lets digits and Backspace into the interval edit and drops other characters. With Ctrl held
  // the filter steps aside, because shortcuts such as copy and paste also arrive as WM_CHAR.
  if (pMsg->message == WM_CHAR && COptionPageHelper::FocusIsOneOf(this, &intervalId, 1) &&
      !COptionPageHelper::IsCtrlDown()) {
    WPARAM c = pMsg->wParam;
    if (!((c >= u'0' && c <= u'9') || c == VK_BACK)) return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CAdvancedOptionDlg::Layout() {
  // WM_SIZE can arrive while the dialog is being created, before the controls are attached;
  // OnInitDialog calls Layout again afterwards.
  if (m_groupFolder.m_hWnd == nullptr || m_labelMinute.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  int x = rc.left + SX(1);
  int w = rc.Width() - SX(2);
  int right = x + w;
  // Temporary folder.
  int y = rc.top + SY(12);
  m_groupFolder.MoveWindow(x, y, w, SY(60));
  // Placed from the right edge, and the edit takes the width that remains. With unscaled sizes and
  // a page 400 wide, right is 399, the button starts at 364 and the edit runs from 16 to 360.
  int buttonLeft = right - SX(15) - SX(20);
  m_btnBrowse.MoveWindow(buttonLeft, y + SY(25), SX(20), SY(22));
  m_editFolder.MoveWindow(x + SX(15), y + SY(25), buttonLeft - SX(4) - (x + SX(15)), SY(22));
  // Hardware acceleration.
  y += SY(60) + SY(15);
  m_groupHardware.MoveWindow(x, y, w, SY(90));
  int innerWidth = w - 2 * SX(15);
  m_checkHardware.MoveWindow(x + SX(15), y + SY(20), innerWidth, SY(22));
  // A combo box's height includes its dropped list, here SY(150) below the field.
  m_comboDevice.MoveWindow(x + SX(15), y + SY(20) + SY(22) + SY(3), innerWidth, SY(22) + SY(150));
  // Autosave.
  y += SY(90) + SY(15);
  m_groupAutoSave.MoveWindow(x, y, w, SY(80));
  m_checkAutoSave.MoveWindow(x + SX(15), y + SY(20), SX(230), SY(22));
  // The interval controls share this row, each starting where the one before it ends, plus a gap
  // ahead of the minute label.
  int rowY = y + SY(20) + SY(22) + SY(3);
  int rowX = x + SX(15);
  m_labelInterval.MoveWindow(rowX, rowY, SX(60), SY(24));
  rowX += SX(60);
  m_editInterval.MoveWindow(rowX, rowY, SX(25), SY(24));
  rowX += SX(25);
  m_spinInterval.MoveWindow(rowX, rowY, SX(16), SY(24));
  rowX += SX(16) + SX(11);
  m_labelMinute.MoveWindow(rowX, rowY, SX(55), SY(24));
}

void CAdvancedOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CAdvancedOptionDlg::PaintPage(CDC* pDC, const CRect& rcClient) {
  pDC->FillSolidRect(&rcClient, GetSkinColorPanelBk());
}

HBRUSH CAdvancedOptionDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Edits (also disabled or read-only ones) keep their theme colours.
  if (nCtlColor == CTLCOLOR_STATIC && dynamic_cast<CXTPEdit*>(pWnd) == nullptr) {
    // The colours cover the text and the returned brush the area around it, so both must match the
    // dialog background. Check boxes send this message too.
    pDC->SetBkColor(GetSkinColorDialogBk());
    pDC->SetTextColor(GetSkinColorDialogText());
    return (HBRUSH)m_brDialogBk.GetSafeHandle();
  }
  return CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor);
}
