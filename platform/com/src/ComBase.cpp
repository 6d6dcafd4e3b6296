/*
 * Keeps a process-wide table from class id to creator function and serves CoCreateInstance from
 * it. A class must be registered before it is created, as an id without an entry gives
 * REGDB_E_CLASSNOTREG. One mutex guards the table, and the creator runs after the lock is let go,
 * so it may itself create or register classes.
 */
#include <cstring>
#include <map>
#include <mutex>

#include "objbase.h"

const IID IID_IUnknown = __uuidof(IUnknown);
const IID IID_IClassFactory = __uuidof(IClassFactory);
const GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

// The byte order means nothing beyond being consistent, which is all the map needs; a GUID has no
// padding that could make equal ids differ.
struct ComGuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
};

std::mutex& ComClassLock() {
  static std::mutex lock;
  return lock;
}

std::map<GUID, ORVANE_COM_CREATOR, ComGuidLess>& ComClassTable() {
  static std::map<GUID, ORVANE_COM_CREATOR, ComGuidLess> table;
  return table;
}

}  // namespace

HRESULT WINAPI CoInitialize(LPVOID) { return S_OK; }
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return S_OK; }
void WINAPI CoUninitialize() {}

void ComRegisterInProcClass(REFCLSID rclsid, ORVANE_COM_CREATOR creator) {
  std::lock_guard<std::mutex> hold(ComClassLock());
  ComClassTable()[rclsid] = creator;
}

void ComUnregisterInProcClass(REFCLSID rclsid) {
  std::lock_guard<std::mutex> hold(ComClassLock());
  ComClassTable().erase(rclsid);
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // CLSCTX_ALL (0x17) passes this test, while CLSCTX_LOCAL_SERVER alone (0x4) shares no bit with
  // the mask 0x3 and is refused.
  if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  ORVANE_COM_CREATOR creator = nullptr;
  {
    std::lock_guard<std::mutex> hold(ComClassLock());
    auto found = ComClassTable().find(rclsid);
    if (found != ComClassTable().end()) creator = found->second;
  }
  if (!creator) return REGDB_E_CLASSNOTREG;
  return creator(riid, ppv);
}
