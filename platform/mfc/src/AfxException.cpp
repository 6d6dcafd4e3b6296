// Exception classes and the AfxThrow functions.
#include "afxwin.h"

// Builds the error messages of the exception classes and throws the exceptions. The AfxThrow
// functions throw a pointer to a new object, so a handler must catch by pointer and dispose of the
// object. A file error starts as a system code, becomes a cause through OsErrorToException, and is
// turned into a sentence with the file's name by GetErrorMessage. The messages are copied out by
// CopyMessage, which cuts them to fit the caller's buffer.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {
BOOL CopyMessage(const char16_t* text, LPTSTR lpszError, UINT nMaxError) {
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  UINT i = 0;
  // One unit is kept for the terminator: with nMaxError 5, "Out of memory." becomes "Out " and a
  // 0. A size of 1 gives an empty string.
  for (; text[i] != 0 && i + 1 < nMaxError; ++i) lpszError[i] = text[i];
  lpszError[i] = 0;
  return TRUE;
}
}  // namespace

// The default for classes without a text of their own: FALSE, with the buffer emptied so the
// caller does not show stale contents.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = 0;
  return FALSE;
}

// Shows no message box and answers as if the user had pressed OK.
int CException::ReportError(UINT, UINT) const { return IDOK; }

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  return CopyMessage(u"Out of memory.", lpszError, nMaxError);
}

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  return CopyMessage(u"A required resource was unavailable.", lpszError, nMaxError);
}

// Several system codes share a cause, so the mapping cannot be reversed; callers that need the
// exact code must keep lOsError too. Codes not listed become genericException.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case 16: return removeCurrentDir;  // ERROR_CURRENT_DIRECTORY
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return badPath;
    // There is no cause for a file that already exists, so it is reported as denied access.
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return accessDenied;
    default: return genericException;
  }
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  // The help context is the raw cause, even when it is out of range for the table below.
  if (pnHelpContext) *pnHelpContext = (UINT)m_cause;
  // Indexed by cause, so the order must match the values of CFileException's enumeration.
  static const char16_t* const texts[] = {
      u"No error occurred.",
      u"An unspecified error occurred while accessing %1.",
      u"%1 was not found.",
      u"%1 contains an incorrect path.",
      u"%1 could not be opened because there are too many open files.",
      u"Access to %1 was denied.",
      u"An incorrect file handle was associated with %1.",
      u"%1 could not be removed because it is the current directory.",
      u"%1 could not be created because the directory is full.",
      u"Seek failed on %1",
      u"A hardware I/O error was reported while accessing %1.",
      u"A sharing violation occurred while accessing %1.",
      u"A locking violation occurred while accessing %1.",
      u"Disk full while accessing %1.",
      u"An attempt was made to access %1 past its end.",
  };
  // A cause outside the table is given the general text instead of reading past the array.
  int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
  CString text(texts[cause]);
  CString name = m_strFileName.IsEmpty() ? CString(u"an unnamed file") : m_strFileName;
  // With the cause accessDenied and no file name, the result is "Access to an unnamed file was
  // denied."
  text.Replace(u"%1", name);
  return CopyMessage(text.GetString(), lpszError, nMaxError);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}
