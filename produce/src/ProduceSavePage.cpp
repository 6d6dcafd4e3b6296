/*
 * Shows the page where the user picks the output name and folder, and checks that choice.
 * SetExtension and NormalizeFileName force the current extension onto the name, GetOutputPath
 * joins it to the folder, and Validate uses the result to ask about a missing folder or an
 * existing file. The name lives in the edit box as well as in m_strFileName, so the methods that
 * change it read the box first if its window exists. The folder comes from the generic options
 * when the dialog is initialised and goes back there in the destructor.
 */
#include "ProduceSavePage.h"

#include <sys/stat.h>
#include <unistd.h>

#include "DefaultFolders.h"
#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "ShlObj.h"
#include "Shlwapi.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "Utf.h"
#include "Win32Utils.h"

using namespace produce;

namespace {


CString SaveText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"ProduceSavePage", key, defaultText); }

CString AppCaption() { return Text(u"Common", u"IDS_APP_NAME", GetProduceAppName()); }
CString BareAppCaption() { return Text(u"Common", u"IDS_APP_NAME", u""); }

// Gives the path in the form the POSIX calls below take: "D:\a" becomes "D:/a", as UTF-8.
std::string Narrow(const CString& path) {
  CString slashes = path;
  slashes.Replace(u'\\', u'/');
  return Utf16ToUtf8(std::u16string_view(slashes.GetString(), static_cast<size_t>(slashes.GetLength())));
}

}  // namespace

IMPLEMENT_DYNAMIC(CProduceSavePage, CDialog)

BEGIN_MESSAGE_MAP(CProduceSavePage, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_SAVE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CProduceSavePage::CProduceSavePage() : CDialog(IDD_PRODUCE_SAVE), m_strFolder(GetDefaultOutputFolder()) {}

CProduceSavePage::~CProduceSavePage() {
  const CString folder = m_strFolder;
  WithGenericOptions([&folder](CGenericOptions& o) { o.SetOutputFolder(folder); });
}

void CProduceSavePage::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SAVE_GROUP, m_group);
  DDX_Control(pDX, IDC_SAVE_NAME_LABEL, m_stcName);
  DDX_Control(pDX, IDC_SAVE_NAME, m_editName);
  DDX_Control(pDX, IDC_SAVE_FOLDER_LABEL, m_stcFolder);
  DDX_Control(pDX, IDC_SAVE_FOLDER, m_editFolder);
  DDX_Control(pDX, IDC_SAVE_BROWSE, m_btnBrowse);
  DDX_Text(pDX, IDC_SAVE_NAME, m_strFileName);
}

BOOL CProduceSavePage::OnInitDialog() {
  CDialog::OnInitDialog();
  InitControls();
  CString folder;
  WithGenericOptions([&folder](CGenericOptions& o) { folder = o.GetOutputFolder(); });
  // A stored folder that is gone is created again; if that fails, the text is cleared so that the
  // next line falls back to the default folder.
  if (!folder.IsEmpty() && !PathIsDirectoryW(folder) && !CreateFolderTree(folder, true)) folder.Empty();
  m_strFolder = folder.IsEmpty() ? GetDefaultOutputFolder() : folder;
  m_editFolder.SetWindowText(m_strFolder);
  return TRUE;
}

void CProduceSavePage::InitControls() {
  m_group.SetTitle(SaveText(u"IDS_GROUP_FOLDER", u"File Name and Folder"), GetSkinColorGroupBoxBk(),
                   GetSkinColorGroupBoxText());
  m_stcName.SetText(SaveText(u"IDS_STATIC_NAME", u"Name:"));
  m_stcFolder.SetText(SaveText(u"IDS_STATIC_FOLDER", u"Folder:"));
  for (CMXStatic* label : {&m_stcName, &m_stcFolder}) {
    label->SetBkColor(GetSkinColorDialogBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->m_bLeftSingleLine = TRUE;
    label->SetTextFont(SkinFontArial14);
  }
  for (CXTPEdit* edit : {&m_editName, &m_editFolder}) edit->SetTheme(xtpControlThemeVisualStudio2015);
  // Read-only, so the user can change the folder through OnBrowse alone and the box stays in step
  // with m_strFolder.
  m_editFolder.SetReadOnly(TRUE);
  m_btnBrowse.SetWindowText(SaveText(u"IDS_BUTTON_BROWSE", u"Browse..."));
  m_btnBrowse.SetTheme(xtpControlThemeVisualStudio2015);
}

BOOL CProduceSavePage::PreTranslateMessage(MSG* pMsg) {
  // Return and Escape go to the parent, because CDialog would turn them into OK and Cancel and end
  // this child page on its own.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CProduceSavePage::SetExtension(const CString& extension) {
  if (m_editName.m_hWnd != nullptr) m_editName.GetWindowText(m_strFileName);
  m_strExtension = extension;
  if (!m_strFileName.IsEmpty()) {
    // The pointer leads into m_strFileName at its last dot, or at its end if there is none, so it
    // is valid only until the assignment. With ".avi", "clip.mp4" has its dot at 4, keeps "clip"
    // and becomes "clip.avi".
    LPCWSTR own = PathFindExtensionW(m_strFileName.GetString());
    m_strFileName = m_strFileName.Left(static_cast<int>(own - m_strFileName.GetString())) + extension;
  } else {
    m_strFileName = SaveText(u"IDS_STATIC_OUTPUT_UNTITLED", u"Untitled") + extension;
  }
  if (m_editName.m_hWnd == nullptr) return;
  m_editName.SetWindowText(m_strFileName);
  m_editName.SetFocus();
  const int dot = m_strFileName.ReverseFind(u'.');
  // Selects the base name only, so typing replaces "clip" and leaves ".avi" alone.
  m_editName.SetSel(0, dot >= 0 ? dot : m_strFileName.GetLength());
  m_editName.SendMessage(EM_SCROLLCARET);
}

bool CProduceSavePage::NormalizeFileName() {
  if (m_editName.m_hWnd != nullptr) m_editName.GetWindowText(m_strFileName);
  const int dot = m_strFileName.ReverseFind(u'.');
  const CString base = dot >= 0 ? m_strFileName.Left(dot) : m_strFileName;
  m_strFileName = base + m_strExtension;
  // A name of just ".mp4" has an empty base and is refused, although m_strFileName has been
  // rebuilt by then.
  return !base.IsEmpty();
}

CString CProduceSavePage::GetOutputPath() const {
  // The empty test must come first, as the index would otherwise be -1. "D:/" gets no second
  // separator, "D:/out" gets one.
  if (m_strFolder.IsEmpty() || IsSeparator(m_strFolder[m_strFolder.GetLength() - 1])) return m_strFolder + m_strFileName;
  return m_strFolder + u"/" + m_strFileName;
}

bool CProduceSavePage::CanReplaceFile(const CString& path) {
  const std::string target = Narrow(path);
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Replacing a directory entry needs write and search rights on the folder, not on the file, so
  // the folder is tested. "/a.mp4" has its cut at 0 and gives "/"; a bare name gives ".".
  const size_t cut = target.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : target.substr(0, cut);
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CProduceSavePage::Validate() {
  if (!NormalizeFileName()) {
    ::MessageBoxW(m_hWnd, SaveText(u"IDS_INVALID_FILE_NAME", u"Please input valid file name!"), AppCaption(),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (m_editName.m_hWnd != nullptr) m_editName.SetWindowText(m_strFileName);
  const CString path = GetOutputPath();
  // Cut from the full path instead of using m_strFolder, because the name may hold a separator:
  // "sub/clip" in "D:/out" makes this "D:/out/sub/".
  const CString folder = path.Left(LastSeparator(path) + 1);
  if (!PathIsDirectoryW(folder)) {
    CString question = SaveText(u"IDS_STATIC_FOLDER", u"Folder:") + folder + u" " +
                       SaveText(u"IDS_STATIC_FOLDER_NOT_EXIST", u"does not exist.") + u"\r\n\r\n" +
                       SaveText(u"IDS_STATIC_CREATE_FOLDER", u"Create Folder?");
    if (::MessageBoxW(m_hWnd, question, BareAppCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    // A folder created just now holds no file yet, so the overwrite question is skipped.
    if (CreateFolderTree(folder, true)) return true;
    ::MessageBoxW(m_hWnd, SaveText(u"IDS_STATIC_UNABLE_CREATE_FOLDER", u"Unable to create folder:") + u" " + folder,
                  BareAppCaption(), MB_OK | MB_ICONQUESTION);
    return false;
  }
  if (PathFileExistsW(path)) {
    CString question = SaveText(u"IDS_OVERWRITE_PROMPT1", u"A file with the same name already exists.") + u"\n\n" +
                       SaveText(u"IDS_OVERWRITE_PROMPT2", u"Choose Yes to overwrite the file, and continue.") +
                       u"\n\n" +
                       SaveText(u"IDS_OVERWRITE_PROMPT3",
                                u"Choose No to rename the file, or choose a new folder location.");
    // A "%s" of a translated text shows the path; the text is never a format.
    const int mark = question.Find(u"%s");
    // Only the first mark is replaced; the 2 steps over its two characters.
    if (mark >= 0) question = question.Left(mark) + path + question.Mid(mark + 2);
    if (::MessageBoxW(m_hWnd, question, AppCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (CanReplaceFile(path)) return true;
    ::MessageBoxW(m_hWnd,
                  SaveText(u"IDS_OVERWRITE_FAILED", u"The file you are trying to overwrite cannot be written."),
                  AppCaption(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

int CALLBACK CProduceSavePage::BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM) {
  // The browse window can be given its caption once it reports BFFM_INITIALIZED.
  if (uMsg == BFFM_INITIALIZED) ::SetWindowTextW(hwnd, Text(u"Common", u"IDS_BROWSE_FOLDER", u"Browse For Folder"));
  return 0;
}

void CProduceSavePage::OnBrowse() {
  const CString title = SaveText(u"IDS_BROSE_TITLE", u"Select Your Directory");
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &CProduceSavePage::BrowseCallback;
  if (PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info)) {
    WCHAR path[MAX_PATH] = {};
    // The folder changes only on a choice that has a file system path; after Cancel the box is
    // given the old folder again.
    if (::SHGetPathFromIDListW(chosen, path)) m_strFolder = path;
    ::ILFree(chosen);
  }
  m_editFolder.SetWindowText(m_strFolder);
}

void CProduceSavePage::LayoutControls() {
  // The browse button is the last control DoDataExchange attaches, so its handle shows that the
  // others are ready too; a size message can arrive before that.
  if (m_btnBrowse.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  if (rc.IsRectEmpty()) return;
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  m_group.MoveWindow(L + XS(40), T + YS(36), R - L - XS(80), (B - T) / 2);
  m_stcName.MoveWindow(L + XS(80), T + YS(72), XS(60), YS(20));
  m_editName.MoveWindow(L + XS(80), T + YS(98), XS(400), YS(20));
  m_stcFolder.MoveWindow(L + XS(80), T + YS(154), XS(60), YS(20));
  m_editFolder.MoveWindow(L + XS(80), T + YS(180), XS(400), YS(20));
  m_btnBrowse.MoveWindow(R - XS(150), T + YS(180), XS(90), YS(20));
}

void CProduceSavePage::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, GetSkinColorPanelBk());
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CProduceSavePage::OnEraseBkgnd(CDC*) { return TRUE; }

void CProduceSavePage::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (cx > 0 && cy > 0) LayoutControls();
}
