// CFile on the kernel's file functions, and CFileFind.
#include "afxwin.h"

// Reads and writes files through system handles, and lists folders. CFile keeps one handle with
// the name it was opened under; when a system call fails, ThrowOsError turns the error code into a
// CFileException carrying that name, while Open returns FALSE instead. CFileFind reads one entry
// ahead: FindFile fetches the first match into m_next, and each FindNextFile moves it to m_found,
// which the getters read. So FindNextFile must be called once before any getter gives a result.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {
[[noreturn]] void ThrowOsError(LONG lOsError, const CString& strFileName) {
  AfxThrowFileException(CFileException::OsErrorToException(lOsError), lOsError, strFileName);
}

// Both kinds of slash count, and the later one wins: "a/b\c.txt" gives 3.
int LastSeparator(const CString& s) {
  int a = s.ReverseFind(u'/');
  int b = s.ReverseFind(u'\\');
  return a > b ? a : b;
}
}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle the caller still owns: the destructor leaves it open, though Close and Abort do
// close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  // Open reports its failure into this local object, and the details are then thrown as a new
  // exception on the heap.
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  // The result is ignored, since a destructor should not throw; call Close to learn of a failure.
  if (m_hFile != hFileNull && m_bCloseOnDelete) ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pException) {
  // A file that is still open is closed first, which can throw even though Open otherwise reports
  // failure by returning FALSE.
  if (m_hFile != hFileNull) Close();
  m_strFileName = lpszFileName != nullptr ? lpszFileName : u"";
  DWORD dwAccess = 0;
  // The low two bits hold the access mode as a number, not as separate flags; the value 3 is no
  // mode and is refused.
  switch (nOpenFlags & 3) {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default:
      if (pException) {
        pException->m_cause = CFileException::genericException;
        pException->m_lOsError = ERROR_INVALID_PARAMETER;
        pException->m_strFileName = m_strFileName;
      }
      return FALSE;
  }
  DWORD dwShare = 0;
  // The share mode is likewise one number in bits 4 to 6. Each deny mode grants only the opposite
  // right: shareDenyWrite still lets others read.
  switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: dwShare = 0; break;
    case shareDenyWrite: dwShare = FILE_SHARE_READ; break;
    case shareDenyRead: dwShare = FILE_SHARE_WRITE; break;
    default: dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  }
  DWORD dwCreate;
  // modeCreate empties an existing file unless modeNoTruncate is also given, which opens it as it
  // is. Without modeCreate the file must exist, and modeNoTruncate has no effect.
  if (nOpenFlags & modeCreate)
    dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  else
    dwCreate = OPEN_EXISTING;
  DWORD dwFlags = FILE_ATTRIBUTE_NORMAL;
  if (nOpenFlags & osWriteThrough) dwFlags |= FILE_FLAG_WRITE_THROUGH;
  HANDLE h = ::CreateFileW(m_strFileName, dwAccess, dwShare, nullptr, dwCreate, dwFlags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (pException) {
      // The error code is read before anything else, as later calls could change it.
      pException->m_lOsError = (LONG)::GetLastError();
      pException->m_cause = CFileException::OsErrorToException(pException->m_lOsError);
      pException->m_strFileName = m_strFileName;
    }
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

// Returns fewer bytes than asked near the end of the file and 0 at the end; neither is an error.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD dwRead = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
  return dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD dwWritten = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &dwWritten, nullptr))
    ThrowOsError((LONG)::GetLastError(), m_strFileName);
  // The system call can succeed and still write only part of the data, which is reported as a full
  // disk.
  if (dwWritten < nCount) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  LARGE_INTEGER li;
  li.QuadPart = lOff;
  LARGE_INTEGER result{};
  if (!::SetFilePointerEx(m_hFile, li, &result, (DWORD)nFrom)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
  return (ULONGLONG)result.QuadPart;
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero{};
  LARGE_INTEGER result{};
  if (!::SetFilePointerEx(m_hFile, zero, &result, FILE_CURRENT)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
  return (ULONGLONG)result.QuadPart;
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(m_hFile, &size)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
  return (ULONGLONG)size.QuadPart;
}

// The file is cut or extended at the current position, so the position must be moved first and is
// left at the new end.
void CFile::SetLength(ULONGLONG dwNewLen) {
  Seek((LONGLONG)dwNewLen, begin);
  if (!::SetEndOfFile(m_hFile)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

void CFile::Flush() {
  if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile)) ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

void CFile::Close() {
  BOOL bError = FALSE;
  if (m_hFile != hFileNull) bError = !::CloseHandle(m_hFile);
  // The members are reset before the throw, so the object counts as closed even after a failure
  // and the destructor does not close the handle again.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (bError) ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

// Unlike Close, ignores a failure and does not throw.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const {
  int i = LastSeparator(m_strFileName);
  return i < 0 ? m_strFileName : m_strFileName.Mid(i + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  // A dot in first place is part of the name: ".profile" stays whole, while "a.tar.gz" gives
  // "a.tar".
  return dot <= 0 ? name : name.Left(dot);
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (!::MoveFileW(lpszOldName, lpszNewName)) ThrowOsError((LONG)::GetLastError(), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
  if (!::DeleteFileW(lpszFileName)) ThrowOsError((LONG)::GetLastError(), lpszFileName);
}

// CFileFind

CFileFind::CFileFind() : m_bHaveFound(FALSE), m_bHaveNext(FALSE), m_hContext(nullptr) {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hContext != nullptr && m_hContext != INVALID_HANDLE_VALUE) ::FindClose(m_hContext);
  m_hContext = nullptr;
  m_bHaveFound = m_bHaveNext = FALSE;
  m_strRoot.Empty();
}

// TRUE means a first match is waiting in m_next; the getters stay empty until FindNextFile is
// called.
BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  CString pattern = pstrName != nullptr ? CString(pstrName) : CString(u"*.*");
  m_hContext = ::FindFirstFileW(pattern, &m_next);
  if (m_hContext == INVALID_HANDLE_VALUE) {
    // The code is saved and set again so that the caller can still tell from GetLastError why
    // nothing was found.
    DWORD err = ::GetLastError();
    m_hContext = nullptr;
    ::SetLastError(err);
    return FALSE;
  }
  m_bHaveNext = TRUE;
  // The root is the folder part of the pattern, made absolute.
  int i = LastSeparator(pattern);
  CString folder = i < 0 ? CString(u".") : (i == 0 ? pattern.Left(1) : pattern.Left(i));
  WCHAR full[4096];
  DWORD n = ::GetFullPathNameW(folder, 4096, full, nullptr);
  // When the absolute path is not available or does not fit, the folder is used as given.
  m_strRoot = (n > 0 && n < 4096) ? CString(full) : folder;
  return TRUE;
}

// FALSE together with a filled m_found means this is the last entry, not that there is none. With
// two matches the calls return TRUE, then FALSE, so a loop must handle the entry before testing
// the result.
BOOL CFileFind::FindNextFile() {
  if (m_hContext == nullptr || !m_bHaveNext) return FALSE;
  m_found = m_next;
  m_bHaveFound = TRUE;
  m_bHaveNext = ::FindNextFileW(m_hContext, &m_next);
  return m_bHaveNext;
}

ULONGLONG CFileFind::GetLength() const {
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  return m_bHaveFound ? ((ULONGLONG)m_found.nFileSizeHigh << 32) | m_found.nFileSizeLow : 0;
}

CString CFileFind::GetFileName() const { return m_bHaveFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_bHaveFound) return CString();
  CString path = m_strRoot;
  // A root such as "/" already ends in a separator and gets no second one.
  if (path.IsEmpty() || (path[path.GetLength() - 1] != u'/' && path[path.GetLength() - 1] != u'\\')) path += u"/";
  return path + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot <= 0 ? name : name.Left(dot);
}

CString CFileFind::GetFileURL() const { return m_bHaveFound ? CString(u"file://") + GetFilePath() : CString(); }

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
  if (!m_bHaveFound || pTimeStamp == nullptr) return FALSE;
  *pTimeStamp = m_found.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
  if (!m_bHaveFound || pTimeStamp == nullptr) return FALSE;
  *pTimeStamp = m_found.ftLastAccessTime;
  return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
  if (!m_bHaveFound || pTimeStamp == nullptr) return FALSE;
  *pTimeStamp = m_found.ftCreationTime;
  return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const {
  // One shared bit is enough; the entry need not have all the attributes in dwMask.
  return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const {
  if (!m_bHaveFound || !IsDirectory()) return FALSE;
  const WCHAR* n = m_found.cFileName;
  // Matches exactly "." and "..", so a folder named "..a" or ".git" is not skipped by callers that
  // filter on this.
  return n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0));
}
