// CRefHandle<T>: a counted handle to a shared cell {object, count}. Copies add to the count
// atomically; the last release deletes the object (as the type it was made with) and the cell.
// A handle of a derived type converts to one of its base, and Cast goes the other way; both share
// the one cell, so an item stays alive as long as any holder of any handle type keeps it.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

struct CRefCell {
  std::atomic<int32_t> count;
  void* object;
  void (*destroy)(void* object);
};

template <class T>
class CRefHandle {
 public:
  CRefHandle() = default;
  // Takes ownership of a new object (null gives an empty handle).
  explicit CRefHandle(T* object) {
    if (object != nullptr) {
      m_cell = new CRefCell{{1}, object, [](void* p) { delete static_cast<T*>(p); }};
      m_object = object;
    }
  }
  CRefHandle(const CRefHandle& other) : m_cell(other.m_cell), m_object(other.m_object) { AddRef(); }
  CRefHandle(CRefHandle&& other) noexcept : m_cell(other.m_cell), m_object(other.m_object) {
    other.m_cell = nullptr;
    other.m_object = nullptr;
  }
  template <class U>
  CRefHandle(const CRefHandle<U>& other) : m_cell(other.GetCell()), m_object(other.Get()) {
    AddRef();
  }
  ~CRefHandle() { Release(); }

  CRefHandle& operator=(const CRefHandle& other) {
    CRefHandle copy(other);
    Swap(copy);
    return *this;
  }
  CRefHandle& operator=(CRefHandle&& other) noexcept {
    CRefHandle moved(std::move(other));
    Swap(moved);
    return *this;
  }

  // The same object seen as a derived type; empty when it is not one.
  template <class U>
  CRefHandle<U> Cast() const {
    U* derived = dynamic_cast<U*>(m_object);
    return derived != nullptr ? CRefHandle<U>(m_cell, derived) : CRefHandle<U>();
  }

  void Release() {
    if (m_cell != nullptr && m_cell->count.fetch_sub(1) == 1) {
      m_cell->destroy(m_cell->object);
      delete m_cell;
    }
    m_cell = nullptr;
    m_object = nullptr;
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  bool IsNull() const { return m_object == nullptr; }
  int32_t GetRefCount() const { return m_cell != nullptr ? m_cell->count.load() : 0; }
  CRefCell* GetCell() const { return m_cell; }

  template <class U>
  bool operator==(const CRefHandle<U>& other) const {
    return m_cell == other.GetCell();
  }

 private:
  template <class U>
  friend class CRefHandle;
  CRefHandle(CRefCell* cell, T* object) : m_cell(cell), m_object(object) { AddRef(); }
  void AddRef() {
    if (m_cell != nullptr)
      m_cell->count.fetch_add(1);
  }
  void Swap(CRefHandle& other) {
    std::swap(m_cell, other.m_cell);
    std::swap(m_object, other.m_object);
  }

  CRefCell* m_cell = nullptr;
  T* m_object = nullptr;
};
