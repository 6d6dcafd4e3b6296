// CObject with run-time class information, and the exception classes.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"
#include "AfxString.h"

#ifndef PASCAL
#define PASCAL
#endif
#ifndef afx_msg
#define afx_msg
#endif

// Supplies run-time type information without C++ RTTI, together with the exception classes built
// on it. The DECLARE macros put a static CRuntimeClass and its accessors in a class, and the
// IMPLEMENT macros define them. IsKindOf starts from the object's virtual GetRuntimeClass and asks
// whether that record derives from the wanted one. The AfxThrow functions never return to their
// caller, and a caught exception pointer is released through Delete.
class CObject;

// Null-object calls such as pWnd->GetSafeHwnd(): hide the pointer from the optimiser.
inline bool AfxIsNullObject(const void* p) {
  // The empty assembly claims to read and change p, so the compiler must forget what it assumed
  // about it and keep the test below.
  __asm__("" : "+r"(p));
  return p == nullptr;
}

// One record per class, filled by position in IMPLEMENT_RUNTIMECLASS; a change in field order must
// be matched there.
struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();

  // Gives null for classes declared with DECLARE_DYNAMIC only, because IMPLEMENT_DYNAMIC stores no
  // creation function.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Pastes the name into the member: CPen gets a static classCPen. The macro leaves the access level
// public for whatever follows it.
#define DECLARE_DYNAMIC(class_name)                 \
 public:                                            \
  static CRuntimeClass class##class_name;           \
  static CRuntimeClass* GetThisClass();             \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

// Defines static data, so use it once per class, in a source file and not a header.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                           \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema, pfnNew, \
                                                 &base_class_name::GetThisClass};                      \
  CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }                 \
  CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// Needs a default constructor. The object comes from new, so whoever called CreateObject has to
// delete it.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)            \
  CObject* class_name::CreateObject() { return new class_name; }     \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
public:
  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass();
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
  // The schema 0xFFFF means not serializable, and both IMPLEMENT macros above use it.
  BOOL IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }
  virtual void AssertValid() const {}

protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Yields null for a null object or one of another kind. The argument is evaluated up to three
// times, so do not pass an expression with side effects.
#define DYNAMIC_DOWNCAST(class_name, object) \
  (((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name))) ? static_cast<class_name*>(object) : nullptr)
// Performs no run-time check; use it only where the type is already certain.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// Exceptions are thrown as pointers and freed by the catcher with Delete().
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
public:
  // Pass FALSE for an exception not made with new, so that Delete leaves it alone.
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0) const;
  // May destroy the object, so do not touch the pointer afterwards.
  void Delete() {
    if (m_bAutoDelete) delete this;
  }
  BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
public:
  explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
public:
  // Values run from 0 for none to 14 for endOfFile; inserting one in the middle renumbers those
  // after it.
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };
  // A null name is replaced by an empty string before it reaches CString.
  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr)
      : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName ? lpszArchiveName : u"") {}
  static int OsErrorToException(LONG lOsError);
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
