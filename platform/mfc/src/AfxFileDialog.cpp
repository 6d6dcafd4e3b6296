/*
 * Runs the common file dialogs and the shell's folder browser behind modal classes, then answers
 * questions about the chosen path. The constructor fills an OPENFILENAME record whose pointers
 * lead into the object's own buffers; DoModal hands that record to Windows, which writes the
 * choice back into the buffer. The path getters are computed afresh from that buffer at each call,
 * so they make sense after DoModal has returned IDOK. Multiple selections are walked with
 * GetStartPosition and GetNextPathName. The folder picker replaces DoModal and keeps its result in
 * a string of its own.
 */
#include "AfxFileDialog.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFolderPickerDialog, CFileDialog)

namespace {

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

// The result -1 for a bare name is handy: callers add 1 and so take the text from index 0.
int LastPathSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (IsSeparator(path[i])) return i;
  return -1;
}

// Adds a slash only where the folder does not already end in a separator: "/d" and "a" give
// "/d/a", while "/" and "a" give "/a".
CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  if (IsSeparator(folder[folder.GetLength() - 1])) return folder + name;
  return folder + u"/" + name;
}

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize, BOOL bVistaStyle)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_bVistaStyle(bVistaStyle) {
  memset(&m_ofn, 0, sizeof(m_ofn));
  memset(m_szFileTitle, 0, sizeof(m_szFileTitle));
  memset(m_szFileName, 0, sizeof(m_szFileName));
  // A nonzero dwSize lets the caller announce a different structure size.
  m_ofn.lStructSize = dwSize != 0 ? dwSize : sizeof(m_ofn);
  // The getters read through lpstrFile, not m_szFileName, so a caller may point it at a larger
  // buffer for multiple selection, adjusting nMaxFile with it.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = 64;
  m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
  if (lpszDefExt != nullptr) {
    m_strDefExt = lpszDefExt;
    // Points into m_strDefExt, so that string has to stay unchanged while m_ofn is in use.
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName != nullptr) {
    CString name = lpszFileName;
    // At most MAX_PATH - 1 characters are copied, which leaves the final zero from memset in
    // place: a 300-character name is cut to 259.
    int n = name.GetLength() < MAX_PATH - 1 ? name.GetLength() : MAX_PATH - 1;
    for (int i = 0; i < n; ++i) m_szFileName[i] = name[i];
  }
  if (lpszFilter != nullptr) {
    // MFC's "|" separators become the NULs of the filter list.
    CString filter = lpszFilter;
    // The two extra zeros end the last string and then the list. "Text|*.txt" has 10 characters
    // and gets 12 elements, ending in two NULs even without a trailing bar.
    m_filter.assign(filter.GetLength() + 2, 0);
    for (int i = 0; i < filter.GetLength(); ++i) m_filter[i] = filter[i] == u'|' ? u'\0' : filter[i];
    m_ofn.lpstrFilter = m_filter.data();
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  // An owner set by the caller wins; one found here stays in m_ofn for later calls.
  if (m_ofn.hwndOwner == nullptr) {
    CWnd* owner = GetSafeOwnerForModal();
    m_ofn.hwndOwner = owner != nullptr ? AfxSafeHwnd(owner) : nullptr;
  }
  BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  // A failed call also comes back as IDCANCEL, not just a cancelled dialog.
  return ok ? IDOK : IDCANCEL;
}

// Copying stops at the first NUL, so after a selection of several files this yields the folder
// alone.
CString CFileDialog::GetPathName() const { return m_ofn.lpstrFile != nullptr ? CString(m_ofn.lpstrFile) : CString(); }

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  return path.Mid(LastPathSeparator(path) + 1);
}

// Takes the text after the last dot: "a.tar.gz" gives "gz", and a name without a dot gives an
// empty string.
CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Cuts at the last dot of the name, so "a.tar.gz" gives "a.tar".
CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == 0) return CString();
  CString first = m_ofn.lpstrFile;
  // Several files: the first text is the folder itself.
  if (m_ofn.lpstrFile[first.GetLength() + 1] != 0 && (m_ofn.Flags & OFN_ALLOWMULTISELECT)) return first;
  int cut = LastPathSeparator(first);
  if (cut < 0) return CString();
  // A separator at index 0 is the root and is kept: "/a.txt" gives "/", while "/d/a.txt" gives
  // "/d".
  return cut == 0 ? first.Left(1) : first.Left(cut);
}

// The position is a pointer into the file buffer, so the buffer must not be changed or replaced
// during the walk.
POSITION CFileDialog::GetStartPosition() const {
  if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == 0) return nullptr;
  return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

// Several files lie in the buffer as folder, names and an empty string. With "/d", "a", "b" the
// calls return "/d/a" and then "/d/b", and pos turns null together with the last path.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  LPWSTR start = m_ofn.lpstrFile;
  LPWSTR p = reinterpret_cast<LPWSTR>(pos);
  if (p == nullptr || start == nullptr) {
    pos = nullptr;
    return CString();
  }
  CString first = start;
  const WCHAR* afterFirst = start + first.GetLength() + 1;
  if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || *afterFirst == 0) {
    // One file: its full path.
    pos = nullptr;
    return first;
  }
  // The start position points at the folder, which is not a result itself, so the first call steps
  // on to the first name.
  if (p == start) p = const_cast<LPWSTR>(afterFirst);
  CString name = p;
  LPWSTR next = p + name.GetLength() + 1;
  pos = *next != 0 ? reinterpret_cast<POSITION>(next) : nullptr;
  return JoinPath(first, name);
}

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR lpszFolder, DWORD dwFlags, CWnd* pParentWnd, DWORD dwSize, BOOL)
    : CFileDialog(TRUE, nullptr, nullptr, dwFlags, nullptr, pParentWnd, dwSize, TRUE),
      m_strInitialFolder(lpszFolder != nullptr ? lpszFolder : u"") {}

CFolderPickerDialog::~CFolderPickerDialog() = default;

// A static function has no object, so DoModal passes its own pointer through lParam and it arrives
// here as lpData.
int CALLBACK CFolderPickerDialog::BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  auto* self = reinterpret_cast<CFolderPickerDialog*>(lpData);
  // A missing folder is ignored by the browser, which then starts at its own first selection.
  if (uMsg == BFFM_INITIALIZED && self != nullptr && !self->m_strInitialFolder.IsEmpty())
    ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_strInitialFolder.GetString()));
  return 0;
}

INT_PTR CFolderPickerDialog::DoModal() {
  // Cleared first, so a cancelled run does not leave the folder of an earlier one.
  m_strFolder.Empty();
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = m_ofn.hwndOwner != nullptr ? m_ofn.hwndOwner : AfxSafeHwnd(GetSafeOwnerForModal());
  // The shell expects room for MAX_PATH characters here; the display name is not used afterwards.
  info.pszDisplayName = name;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  info.lpfn = &CFolderPickerDialog::BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  if (chosen == nullptr) return IDCANCEL;
  WCHAR path[MAX_PATH] = {};
  // The item list belongs to the caller, so it is freed right after the conversion, before the
  // result is tested, and both outcomes release it.
  BOOL ok = ::SHGetPathFromIDListW(chosen, path);
  ::ILFree(chosen);
  if (!ok) return IDCANCEL;
  m_strFolder = path;
  return IDOK;
}
