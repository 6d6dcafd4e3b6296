// The process-wide table of GDI objects behind HGDIOBJ handles. Every kind of GDI object
// (bitmap, palette, pen, brush, font, region, device context) derives from CGdiHandleObject and is
// registered here; a handle stays valid until DeleteObject (or DeleteDC) removes it.
#pragma once

#include <memory>

#include "WinGdi.h"


class CGdiHandleObject {
 public:
  explicit CGdiHandleObject(DWORD type) : m_type(type) {}
  virtual ~CGdiHandleObject() = default;
  CGdiHandleObject(const CGdiHandleObject&) = delete;
  CGdiHandleObject& operator=(const CGdiHandleObject&) = delete;

  DWORD Type() const { return m_type; }
  // Fills the object's public record (BITMAP, DIBSECTION, LOGPEN, ...) as GetObjectW does;
  // returns the bytes written, the record size when pv is null, 0 on failure.
  virtual int GetObjectRecord(int cb, void* pv) const {
    (void)cb;
    (void)pv;
    return 0;
  }
  // Stock objects ignore DeleteObject.
  bool IsStock() const { return m_stock; }
  void MarkStock() { m_stock = true; }

 private:
  DWORD m_type;
  bool m_stock = false;
};

// Registers an object and returns its new handle.
HGDIOBJ GdiRegisterObject(std::shared_ptr<CGdiHandleObject> object);
// The object behind a handle, or null for a handle that is unknown or deleted.
std::shared_ptr<CGdiHandleObject> GdiLookupObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> GdiLookup(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(GdiLookupObject(handle));
}
// Removes a handle from the table; the object lives on while others hold it. Returns false for
// an unknown handle.
bool GdiUnregisterObject(HGDIOBJ handle);
// Live (non-stock) objects in the table, for leak checks in tests.
size_t GdiObjectCount();

