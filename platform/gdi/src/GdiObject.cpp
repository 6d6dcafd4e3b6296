/*
 * Maps GDI handles to shared objects in one process-wide table and builds the generic handle calls
 * on it. The table holds one reference to an object and a lookup hands out another, so an object
 * in use outlives the removal of its handle. The table's lock covers the map and the counter, not
 * the fields of the objects. DeleteObject looks the handle up before removing it, which is how
 * stock objects are kept registered.
 */
#include "GdiObject.h"

#include <mutex>
#include <unordered_map>

#include "WinGdi.h"
#include "windows.h"

namespace {

struct ObjectTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<CGdiHandleObject>> objects;
  // Handles are small counters, never addresses, so a stale handle cannot alias a new object
  // until the counter wraps.
  uintptr_t next = 0x1000;
};

ObjectTable& Table() {
  static ObjectTable* table = new ObjectTable;  // outlives static destructors that delete objects
  return *table;
}

}  // namespace

HGDIOBJ GdiRegisterObject(std::shared_ptr<CGdiHandleObject> object) {
  if (!object) return nullptr;
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t id = t.next;
  t.next += 4;
  t.objects.emplace(id, std::move(object));
  return reinterpret_cast<HGDIOBJ>(id);
}

std::shared_ptr<CGdiHandleObject> GdiLookupObject(HGDIOBJ handle) {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool GdiUnregisterObject(HGDIOBJ handle) {
  // Declared before the guard and therefore destroyed after it. In the other order a destructor
  // that reached back into the table would deadlock, as std::mutex is not recursive.
  std::shared_ptr<CGdiHandleObject> doomed;  // released outside the lock
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  return true;
}

size_t GdiObjectCount() {
  ObjectTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t n = 0;
  for (auto& entry : t.objects)
    if (!entry.second->IsStock()) ++n;
  return n;
}

BOOL DeleteObject(HGDIOBJ handle) {
  auto object = GdiLookupObject(handle);
  if (!object) return FALSE;
  // Reports success but leaves the object in place, because stock handles are shared by the whole
  // process.
  if (object->IsStock()) return TRUE;
  return GdiUnregisterObject(handle) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  auto object = GdiLookupObject(handle);
  return object ? object->Type() : 0;
}

int GetObjectW(HGDIOBJ handle, int cb, LPVOID pv) {
  auto object = GdiLookupObject(handle);
  if (!object) return 0;
  return object->GetObjectRecord(cb, pv);
}
