// A run's intermediate memory (planes, sums) from the image allocator: large blocks are reused
// between runs instead of being faulted in afresh, and nothing is zeroed. Empty when the
// allocation failed.
#pragma once

#include <cstddef>

#include "Dib.h"

template <class T>
class CScratchBlock {
 public:
  CScratchBlock() = default;
  explicit CScratchBlock(size_t count) { Allocate(count); }
  ~CScratchBlock() { FreeDIBMemory(m_data); }
  CScratchBlock(const CScratchBlock&) = delete;
  CScratchBlock& operator=(const CScratchBlock&) = delete;

  // Room for `count` elements (the old contents are not kept); false when it failed.
  bool Allocate(size_t count) {
    if (count <= m_count && m_data) return true;
    FreeDIBMemory(m_data);
    m_data = count ? reinterpret_cast<T*>(AllocDIBMemory(count * sizeof(T))) : nullptr;
    m_count = m_data ? count : 0;
    return m_data != nullptr;
  }
  T* Get() const { return m_data; }
  T& operator[](size_t i) const { return m_data[i]; }
  size_t Count() const { return m_count; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  T* m_data = nullptr;
  size_t m_count = 0;
};
