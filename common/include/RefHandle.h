// CRefHandle<T>: the program's counted handle. One pointer to a shared heap cell {object, count};
// the empty handle is a null pointer. The count changes by atomic operations, so handles may be
// copied and released on any thread; the object they name is not made thread-safe by that.
// The last release destroys the object through its (virtual) destructor and frees the cell.
// Two handles name the same object when their cells hold the same object pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

template <class T>
class CRefHandle {
 public:
  CRefHandle() = default;
  // Takes a newly created object (count 1); a null object gives the empty handle.
  explicit CRefHandle(T* object) {
    if (object) m_cell = new Cell{object, 1};
  }
  CRefHandle(const CRefHandle& other) : m_cell(other.m_cell) {
    if (m_cell) m_cell->count.fetch_add(1, std::memory_order_relaxed);
  }
  CRefHandle(CRefHandle&& other) noexcept : m_cell(std::exchange(other.m_cell, nullptr)) {}
  ~CRefHandle() { Release(); }

  CRefHandle& operator=(const CRefHandle& other) {
    if (m_cell == other.m_cell) return *this;
    Cell* cell = other.m_cell;
    if (cell) cell->count.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_cell = cell;
    return *this;
  }
  CRefHandle& operator=(CRefHandle&& other) noexcept {
    if (this != &other) {
      Release();
      m_cell = std::exchange(other.m_cell, nullptr);
    }
    return *this;
  }

  // Lowers the count; the object goes with the last handle. The handle becomes empty.
  void Release() {
    Cell* cell = std::exchange(m_cell, nullptr);
    if (!cell) return;
    if (cell->count.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
      delete cell->object;
      delete cell;
    }
  }

  T* Get() const { return m_cell ? m_cell->object : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  bool IsEmpty() const { return Get() == nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  int32_t GetCount() const { return m_cell ? m_cell->count.load(std::memory_order_relaxed) : 0; }

  // Identity is the object, never the cell.
  bool SameObject(const CRefHandle& other) const { return Get() == other.Get(); }
  friend bool operator==(const CRefHandle& a, const CRefHandle& b) { return a.Get() == b.Get(); }

 private:
  struct Cell {
    T* object;
    std::atomic<int32_t> count;
  };
  Cell* m_cell = nullptr;
};
