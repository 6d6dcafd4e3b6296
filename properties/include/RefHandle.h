// The counted handle that layer controllers, rows and properties are held by: copies share one
// object, which is destroyed with the last handle. Two handles name the same object when they
// hold the same object pointer. There are no weak handles; back references are plain pointers.
#pragma once

#include <memory>
#include <utility>

template <class T>
class CRefHandle {
public:
  CRefHandle() = default;
  // Takes ownership of a newly created object (null gives the empty handle).
  explicit CRefHandle(T* object) : m_object(object) {}
  template <class U>
  CRefHandle(const CRefHandle<U>& other) : m_object(other.m_object) {}  // NOLINT: derived to base

  T* Get() const { return m_object.get(); }
  T* operator->() const { return m_object.get(); }
  T& operator*() const { return *m_object; }
  bool IsNull() const { return !m_object; }
  explicit operator bool() const { return static_cast<bool>(m_object); }
  void Release() { m_object.reset(); }
  long GetCount() const { return m_object.use_count(); }

  template <class U>
  bool operator==(const CRefHandle<U>& other) const {
    return Get() == other.Get();
  }

private:
  template <class U>
  friend class CRefHandle;
  std::shared_ptr<T> m_object;
};
