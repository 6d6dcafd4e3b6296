// CRefHandle<T>: the program's counted handle. A handle points to a shared heap cell {object,
// count}; the empty handle has no cell. The count changes by atomic operations, so handles may be
// copied and released on any thread; the object they name is not made thread-safe by that.
// The last release destroys the object as the type it was created with and frees the cell.
// A handle of a derived class converts to a handle of its base, sharing the same cell.
// Two handles name the same object when they hold the same object pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

// The shared cell of every handle type, so that a derived handle and its base share one count.
struct CRefHandleCell {
  std::atomic<int32_t> count;
  void* created;  // the object as it was created, for its destruction
  void (*destroy)(void*);
};

template <class T>
class CRefHandle {
 public:
  CRefHandle() = default;
  // Takes a newly created object (count 1); a null object gives the empty handle.
  explicit CRefHandle(T* object) {
    if (object) {
      m_cell = new Cell{1, object, [](void* created) { delete static_cast<T*>(created); }};
      m_object = object;
    }
  }
  CRefHandle(const CRefHandle& other) : m_cell(other.m_cell), m_object(other.m_object) { AddRef(); }
  CRefHandle(CRefHandle&& other) noexcept
      : m_cell(std::exchange(other.m_cell, nullptr)), m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CRefHandle(const CRefHandle<U>& other) : m_cell(other.m_cell), m_object(other.m_object) {  // NOLINT
    AddRef();
  }
  ~CRefHandle() { Release(); }

  CRefHandle& operator=(const CRefHandle& other) {
    if (m_cell == other.m_cell) return *this;
    CRefHandle copy(other);
    Swap(copy);
    return *this;
  }
  CRefHandle& operator=(CRefHandle&& other) noexcept {
    if (this != &other) {
      Release();
      m_cell = std::exchange(other.m_cell, nullptr);
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  // Lowers the count; the object goes with the last handle. The handle becomes empty.
  void Release() {
    Cell* cell = std::exchange(m_cell, nullptr);
    m_object = nullptr;
    if (!cell) return;
    if (cell->count.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
      cell->destroy(cell->created);
      delete cell;
    }
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  bool IsEmpty() const { return m_object == nullptr; }
  bool IsNull() const { return m_object == nullptr; }
  explicit operator bool() const { return m_object != nullptr; }
  int32_t GetCount() const { return m_cell ? m_cell->count.load(std::memory_order_relaxed) : 0; }

  // Identity is the object, never the cell.
  template <class U>
  bool SameObject(const CRefHandle<U>& other) const {
    return Get() == other.Get();
  }
  template <class U>
  bool operator==(const CRefHandle<U>& other) const {
    return Get() == other.Get();
  }

 private:
  template <class U>
  friend class CRefHandle;

  using Cell = CRefHandleCell;

  void AddRef() {
    if (m_cell) m_cell->count.fetch_add(1, std::memory_order_relaxed);
  }
  void Swap(CRefHandle& other) noexcept {
    std::swap(m_cell, other.m_cell);
    std::swap(m_object, other.m_object);
  }

  Cell* m_cell = nullptr;
  T* m_object = nullptr;
};
