/*
 * Runs the options page for general settings. InitValues copies the options into the controls, the
 * user's changes stay in the controls, and Apply writes them back. TestFolders keeps the output
 * and temporary folders apart, while CheckFolders tells whether both can be used and creates those
 * that are missing. Two members tie this together: m_bRestoring silences TestFolders while code
 * sets the texts, and m_encoders is the list the combo box indexes refer to.
 */
#include "capture/GeneralSettingDlg.h"

#include "DpiScale.h"
#include "ShlObj.h"
#include "capture/FolderCheck.h"
#include "capture/MyMessageBox.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CGeneralSettingDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CGeneralSettingDlg, CDialogEx)
  ON_BN_CLICKED(IDC_GENERAL_OUTPUT_BROWSE, OnOutputBrowse)
  ON_BN_CLICKED(IDC_GENERAL_TEMP_BROWSE, OnTempBrowse)
  ON_BN_CLICKED(IDC_GENERAL_USE_GPU, OnUseGpu)
  ON_EN_CHANGE(IDC_GENERAL_OUTPUT, OnChangeOutput)
  ON_EN_CHANGE(IDC_GENERAL_TEMP, OnChangeTemp)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

CString GeneralText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"GeneralSettingOptionDlg", key, fallback); }

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    // The data is the start folder that Browse put into lParam. TRUE says that it is a path string
    // and not an item ID list.
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  } else if (msg == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH] = {};
    // Items without a file system path cannot be stored as a folder, so OK is disabled for them.
    BOOL hasPath = lParam && SHGetPathFromIDListW((PCIDLIST_ABSOLUTE)lParam, path);
    SendMessageW(hwnd, BFFM_ENABLEOK, 0, hasPath);
  }
  return 0;
}

}  // namespace

CGeneralSettingDlg::CGeneralSettingDlg(CWnd* pParent) : CDialogEx(IDD_GENERAL_PAGE, pParent) {}

CGeneralSettingDlg::~CGeneralSettingDlg() = default;

void CGeneralSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GENERAL_RECORD_GROUP, m_grpRecord);
  DDX_Control(pDX, IDC_GENERAL_SCREENSAVER, m_chkScreensaver);
  DDX_Control(pDX, IDC_GENERAL_SAVING_GROUP, m_grpSaving);
  DDX_Control(pDX, IDC_GENERAL_OUTPUT_LABEL, m_stcOutput);
  DDX_Control(pDX, IDC_GENERAL_OUTPUT, m_editOutput);
  DDX_Control(pDX, IDC_GENERAL_OUTPUT_BROWSE, m_btnOutputBrowse);
  DDX_Control(pDX, IDC_GENERAL_PROMPT, m_chkPrompt);
  DDX_Control(pDX, IDC_GENERAL_TEMP_GROUP, m_grpTemp);
  DDX_Control(pDX, IDC_GENERAL_TEMP, m_editTemp);
  DDX_Control(pDX, IDC_GENERAL_TEMP_BROWSE, m_btnTempBrowse);
  DDX_Control(pDX, IDC_GENERAL_HARDWARE_GROUP, m_grpHardware);
  DDX_Control(pDX, IDC_GENERAL_USE_GPU, m_chkUseGpu);
  DDX_Control(pDX, IDC_GENERAL_GPU_LIST, m_cmbGpu);
}

BOOL CGeneralSettingDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // Styles and heights come first, as InitValues then fills the combo box and sets the checks.
  InitControls();
  InitValues();
  return TRUE;
}

void CGeneralSettingDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpRecord.SetTitle(GeneralText(u"IDS_STATIC_GENERAL_OPTION_RECORD_GROUP", u"Record"), frame, title);
  m_grpSaving.SetTitle(GeneralText(u"IDS_STATIC_GENERAL_OPTION_SAVING_GROUP", u"Saving"), frame, title);
  m_grpTemp.SetTitle(GeneralText(u"IDS_STATIC_GENERAL_OPTION_TEMPORARY", u"Temporary Storage Folder"), frame, title);
  m_grpHardware.SetTitle(GeneralText(u"IDS_STATIC_GENERAL_OPTION_HARDWARE", u"Hardware Acceleration"), frame, title);
  m_chkScreensaver.SetWindowText(
      GeneralText(u"IDS_STATIC_GENERAL_OPTION_DISABLE_SCREENSAVER", u"Disable screensaver during recording"));
  m_chkPrompt.SetWindowText(GeneralText(u"IDS_STATIC_GENERAL_OPTION_PROMPT_SAVING", u"Prompt when saving file"));
  m_chkUseGpu.SetWindowText(GeneralText(u"IDS_STATIC_GENERAL_OPTION_ENABLE_HARDWARE", u"Enable hardware acceleration"));
  m_stcOutput.SetBkColor(kOptionPageBack);
  m_stcOutput.SetTextColors(kOptionPageText, kOptionPageText);
  m_stcOutput.SetText(GeneralText(u"IDS_STATIC_GENERAL_OPTION_OUTPUT_DIRECTORY", u"Output Directory:"));
  for (CXTPButton* box : {&m_chkScreensaver, &m_chkPrompt, &m_chkUseGpu}) {
    // An auto check box changes its mark before it reports the click, which lets OnUseGpu read the
    // new state.
    box->SetButtonStyle(BS_AUTOCHECKBOX);
    box->SetTheme(xtpControlThemeVisualStudio2015);
  }
  for (CXTPButton* button : {&m_btnOutputBrowse, &m_btnTempBrowse}) {
    button->SetWindowText(u"...");
    button->SetTheme(xtpControlThemeVisualStudio2015);
  }
  m_editOutput.SetTheme(xtpControlThemeVisualStudio2015);
  m_editTemp.SetTheme(xtpControlThemeVisualStudio2015);
  // Static so that the reference below stays valid; it stands in as an empty picture when there is
  // no application object.
  static const CSkinPicture none;
  const CSkinPicture& arrow = app ? app->GetComboArrowImage() : none;
  m_cmbGpu.SetReadOnly();
  m_cmbGpu.SetArrowImage(arrow.bitmap, arrow.size, 3, TRUE);
  m_cmbGpu.SetBkColor(0x29241A);  // #1A2429
  if (app) m_cmbGpu.SetTextFont(app->GetTextFont());
  // Index -1 means the closed selection field. The list items get their height one by one in
  // InitValues.
  m_cmbGpu.SetItemHeight(-1, CDpiScale::ScaleY(16));
}

void CGeneralSettingDlg::InitValues() {
  // With an empty options group these values are shown: nothing checked and both folders blank.
  int screensaver = 0, prompt = 0, useGpu = 0, gpuType = 0;
  CString output, temp;
  CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CGeneralOptions> general(ref);
    screensaver = general->GetScreensaver();
    output = general->GetOutputFolder();
    prompt = general->GetPrompt();
    temp = general->GetTempFolder();
    // A copy taken once for this page. The combo box indexes keep matching it even if a probe
    // refills the list in the options.
    m_encoders = general->GetHardwareEncoders();
    useGpu = general->GetUseGpu();
    gpuType = general->GetGpuType();
  }
  m_bRestoring = true;  // loading is no typing
  m_chkScreensaver.SetCheck(screensaver ? BST_CHECKED : BST_UNCHECKED);
  // Setting the text raises EN_CHANGE just as typing does. With the flag up TestFolders returns at
  // once, so a half-loaded pair of folders is not compared.
  m_editOutput.SetWindowText(output);
  m_chkPrompt.SetCheck(prompt ? BST_CHECKED : BST_UNCHECKED);
  m_editTemp.SetWindowText(temp);
  m_bRestoring = false;
  m_cmbGpu.ResetContent();
  if (!m_encoders.empty()) {
    m_chkUseGpu.SetCheck(useGpu ? BST_CHECKED : BST_UNCHECKED);
    // The first item is chosen when none has the stored kind. If several have it the last one is:
    // kinds 2, 2, 3 with a stored 2 select index 1.
    int selected = 0;
    for (size_t j = 0; j < m_encoders.size(); ++j) {
      m_cmbGpu.InsertString((int)j, m_encoders[j].name);
      m_cmbGpu.SetItemHeight((int)j, CDpiScale::ScaleY(16));
      if (m_encoders[j].kind == gpuType) selected = (int)j;
    }
    m_cmbGpu.SetCurSel(selected);
    m_cmbGpu.EnableWindow(useGpu ? TRUE : FALSE);
  } else {
    m_chkUseGpu.SetCheck(BST_UNCHECKED);
    m_chkUseGpu.EnableWindow(FALSE);
    // The notice takes index 0 in the combo box, but m_encoders is empty, so the range check in
    // Apply does not take it for an encoder.
    m_cmbGpu.InsertString(0, GeneralText(u"IDS_STATIC_GENERAL_OPTION_NO_HARDWARE_DETECTED", u"No Hardware Device Detected."));
    m_cmbGpu.SetCurSel(0);
    m_cmbGpu.EnableWindow(FALSE);
  }
}

// The list can be used only while acceleration is on; InitValues sets the same state at the start.
void CGeneralSettingDlg::OnUseGpu() { m_cmbGpu.EnableWindow(m_chkUseGpu.GetCheck() == BST_CHECKED); }

CString CGeneralSettingDlg::BrowseStartFolder(const CString& text) {
  WCHAR full[261] = {};
  // Makes a relative entry absolute. If that fails the text goes on as it was typed.
  if (!GetFullPathNameW(text, 261, full, nullptr)) return text;
  CString path(full);
  const int n = path.GetLength();
  // Drops one trailing separator but keeps roots whole: "/a/b/" becomes "/a/b", while "/" and
  // "C:\" stay, the first for its length and the second for the colon.
  if (n > 1 && (path[n - 1] == u'\\' || path[n - 1] == u'/') && path[n - 2] != u':') path.Truncate(n - 1);
  return path;
}

void CGeneralSettingDlg::Browse(CXTPEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  const CString start = BrowseStartFolder(text);
  const CString title = GeneralText(u"IDS_STATIC_GENERAL_OPTION_SELECT_FOLDER", u"Select Folder");
  BROWSEINFOW info{};
  info.hwndOwner = m_hWnd;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  // The structure holds bare pointers into start and title. Both strings live until this method
  // returns, which is after the folder dialog has closed.
  info.lParam = (LPARAM)start.GetString();
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // Null means that the user canceled; the edit keeps its text.
  if (!chosen) return;
  WCHAR path[MAX_PATH] = {};
  // The new text raises EN_CHANGE, just as a typed folder would.
  if (SHGetPathFromIDListW(chosen, path)) edit.SetWindowText(path);
  // The item list belongs to the caller and has to be freed even if it gave no path.
  CoTaskMemFree(chosen);
}

// Warns when both edits name the same folder and puts the stored value back into the one that
// changed; outputChanged tells which one that is.
void CGeneralSettingDlg::TestFolders(bool outputChanged) {
  // A change can be reported before both edits are bound, and then there is nothing to compare.
  if (m_bRestoring || !m_editOutput.m_hWnd || !m_editTemp.m_hWnd) return;
  CString output, temp;
  m_editOutput.GetWindowText(output);
  m_editTemp.GetWindowText(temp);
  if (output.CompareNoCase(temp) != 0) return;
  CMyMessageBox box(this);
  box.SetSkinImages();
  box.SetText(GeneralText(u"IDS_STATIC_GENERAL_OPTION_OUTPUT_FOLDER_WARNING",
                   u"Output directory cannot be the same as the temporary storage folder. Please select another "
                   u"output directory."));
  box.DoModal();
  CString stored;
  // Fetched after the message box has closed, so no options reference is held while the user
  // reads.
  CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CGeneralOptions> general(ref);
    // The getter repairs a missing folder, so the value put back is one that CGeneralOptions has
    // just checked. Without options the string stays blank and the edit is cleared.
    stored = outputChanged ? general->GetOutputFolder() : general->GetTempFolder();
  }
  // Putting the stored value back changes the edit again; that change is not tested, so a stored
  // folder equal to the other edit cannot bring the message back without end.
  m_bRestoring = true;
  (outputChanged ? m_editOutput : m_editTemp).SetWindowText(stored);
  m_bRestoring = false;
}

// Returns an empty string when both folders can be used, otherwise the message for the first that
// cannot, and points edit at its control. The output folder is looked at first, and blank entries
// are skipped.
CString CGeneralSettingDlg::CheckFolders(CXTPEdit** edit) {
  for (CXTPEdit* e : {&m_editOutput, &m_editTemp}) {
    if (!e->m_hWnd) continue;
    CString folder;
    e->GetWindowText(folder);
    folder.Trim();
    if (folder.IsEmpty()) continue;
    CFolderCheck::Problem problem = CFolderCheck::Check(folder);
    CString text;
    if (problem == CFolderCheck::kMissing) {
      SHCreateDirectoryExW(m_hWnd, folder, nullptr);
      // Checked again because a folder that was just made may still refuse files or lie on a full
      // disk. In that case text stays blank and Describe words the message.
      problem = CFolderCheck::Check(folder);
      if (problem == CFolderCheck::kMissing)
        text = AppString(u"OrvaneCapture", u"IDS_MESSAGE_FOLDER_NOT_MADE", u"The folder cannot be made:") + u"\n" + folder;
    }
    if (problem == CFolderCheck::kFine) continue;
    if (edit) *edit = e;
    return text.IsEmpty() ? CFolderCheck::Describe(problem, folder) : text;
  }
  return CString();
}

// Moves the state of the controls into the options object. It neither tests the folders nor calls
// Save, so both are up to the caller.
void CGeneralSettingDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
  if (ref.IsEmpty()) return;
  CString output, temp;
  m_editOutput.GetWindowText(output);
  m_editTemp.GetWindowText(temp);
  COptionsAccess<CGeneralOptions> general(ref);
  general->SetScreensaver(m_chkScreensaver.GetCheck() == BST_CHECKED);
  general->SetOutputFolder(output);
  general->SetPrompt(m_chkPrompt.GetCheck() == BST_CHECKED);
  general->SetTempFolder(temp);
  const bool useGpu = m_chkUseGpu.GetCheck() == BST_CHECKED;
  general->SetUseGpu(useGpu);
  const int sel = m_cmbGpu.GetCurSel();
  // The type is written only with acceleration on and a valid index, so switching it off keeps the
  // earlier type for later.
  if (useGpu && sel >= 0 && sel < (int)m_encoders.size()) general->SetGpuType(m_encoders[sel].kind);
}

// Gives Enter a meaning of its own here: it opens the folder dialog on a browse button and flips a
// check box that has the focus.
BOOL CGeneralSettingDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    if (focus == m_btnOutputBrowse.m_hWnd) Browse(m_editOutput);
    if (focus == m_btnTempBrowse.m_hWnd) Browse(m_editTemp);
    for (CXTPButton* box : {&m_chkScreensaver, &m_chkPrompt, &m_chkUseGpu})
      if (box->m_hWnd == focus) {
        box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        // SetCheck raises no click message, so one is sent by hand; without it OnUseGpu would not
        // run and the list would keep its old state.
        SendMessage(WM_COMMAND, MAKEWPARAM(box->GetDlgCtrlID(), BN_CLICKED), (LPARAM)box->m_hWnd);
      }
    // The key counts as handled wherever the focus is, which keeps Enter from reaching the default
    // button and closing the options.
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CGeneralSettingDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  // Sizes can arrive before the controls are bound. The combo box comes last in DoDataExchange, so
  // its window means that the others are bound too.
  if (!m_grpRecord.m_hWnd || !m_grpHardware.m_hWnd || !m_cmbGpu.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  // Unscaled and with a client width of 400, the groups start at 5 and are 400 - 5 - 5 = 390 wide;
  // their contents start at 25.
  const int x0 = L + X(5), y0 = T + Y(5), w0 = R - X(5) - x0, x1 = x0 + X(20);
  m_grpRecord.MoveWindow(x0, y0, w0, Y(61));
  m_chkScreensaver.MoveWindow(x1, y0 + Y(30), w0 - X(5) - X(20), Y(15));
  // Each group starts 16 units below the one before. Unscaled the tops are 5, then 5 + 61 + 16 =
  // 82, then 82 + 106 + 16 = 204 and last 204 + 70 + 16 = 290.
  const int s = y0 + Y(61) + Y(16);
  m_grpSaving.MoveWindow(x0, s, w0, Y(106));
  m_stcOutput.MoveWindow(x1, s + Y(24), R - X(5) - X(5) - x1, Y(18));
  const int e = s + Y(24) + Y(18) + Y(8);
  m_editOutput.MoveWindow(x1, e, X(290), Y(22));
  m_btnOutputBrowse.MoveWindow(x1 + X(290) + X(8), e, X(20), Y(22));
  const int p = e + Y(22) + Y(10);
  // The height is what remains above a margin of 11 units in the group: unscaled, 82 + 106 - 11 -
  // 164 = 13.
  m_chkPrompt.MoveWindow(x1, p, R - X(5) - X(5) - x1, s + Y(106) - Y(11) - p);
  const int t = s + Y(106) + Y(16);
  m_grpTemp.MoveWindow(x0, t, w0, Y(70));
  m_editTemp.MoveWindow(x1, t + Y(29), X(290), Y(22));
  m_btnTempBrowse.MoveWindow(x1 + X(290) + X(8), t + Y(29), X(20), Y(22));
  const int h = t + Y(70) + Y(16);
  // The last group takes the rest of the page, down to 17 units above the bottom, so a taller page
  // makes this one grow.
  m_grpHardware.MoveWindow(x0, h, w0, B - Y(17) - h);
  m_chkUseGpu.MoveWindow(x1, h + Y(20), X(220), Y(15));
  m_cmbGpu.MoveWindow(x1, h + Y(20) + Y(15) + Y(10), R - X(5) - X(20) - x1, Y(22));
}

void CGeneralSettingDlg::OnPaint() { PaintOptionPage(this); }
// Reports the background as done and leaves the drawing to OnPaint, which avoids flicker.
BOOL CGeneralSettingDlg::OnEraseBkgnd(CDC*) { return TRUE; }
HBRUSH CGeneralSettingDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base class is asked first, and its brush goes along to the helper shared by the option
  // pages.
  return OnOptionPageCtlColor(this, pDC, pWnd, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
