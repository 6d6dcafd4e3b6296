// CFile on the kernel's file handles, and CFileFind.
#pragma once

#include "AfxObject.h"

// Wraps a kernel file handle as an object and separately walks directory entries. A CFile gets its
// handle from a constructor or Open, then reads, writes and seeks on m_hFile through virtual
// methods that a derived class can replace. CFileFind does not use CFile; it holds its own search
// state.
class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
public:
  // Access sits in the low two bits and sharing in the 0x70 field, both to be compared as values,
  // not tested bit by bit: modeRead is 0, and shareDenyRead (0x30) equals shareExclusive |
  // shareDenyWrite.
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
  static const HANDLE hFileNull;

  CFile();
  explicit CFile(HANDLE hFile);
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);  // throws CFileException*
  ~CFile() override;

  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  // Goes through the virtual Seek, so a derived class's override applies here too.
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  virtual void Close();
  virtual void Abort();
  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;
  virtual CString GetFilePath() const { return m_strFileName; }
  // Changes only the stored name; the file on disk is neither renamed nor reopened.
  virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }
  // Lends the handle without giving it up, so the receiver must not close it.
  operator HANDLE() const { return m_hFile; }

  static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
  static void PASCAL Remove(LPCTSTR lpszFileName);

  HANDLE m_hFile;

protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};

// Call FindFile, then FindNextFile before reading any entry. Because one entry is read ahead,
// FindNextFile can return FALSE while the entry it has just made current is still valid, so
// process it before leaving the loop.
class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
public:
  CFileFind();
  ~CFileFind() override;

  virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
  virtual BOOL FindNextFile();
  void Close();

  ULONGLONG GetLength() const;
  virtual CString GetFileName() const;
  virtual CString GetFilePath() const;
  virtual CString GetFileTitle() const;
  virtual CString GetFileURL() const;
  virtual CString GetRoot() const { return m_strRoot; }
  BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
  BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;
  BOOL GetCreationTime(FILETIME* pTimeStamp) const;
  virtual BOOL MatchesMask(DWORD dwMask) const;
  virtual BOOL IsDots() const;
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
  // Windows sets this attribute only when no other is set, so a file with just the archive bit is
  // not normal.
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

protected:
  WIN32_FIND_DATAW m_found{};  // the entry FindNextFile made current
  WIN32_FIND_DATAW m_next{};   // the entry read ahead
  BOOL m_bHaveFound;
  BOOL m_bHaveNext;
  HANDLE m_hContext;
  CString m_strRoot;
};
