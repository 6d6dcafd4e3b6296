// Counted handle of a CDIB. Every count change runs under the DIB factory's lock (when a factory
// exists) and is atomic; when only the registry's own reference is left, the image leaves the
// registry, which deletes it.
#pragma once

#include <atomic>
#include <cstdint>

class CDIB;

struct DIBHandleBlock {
  CDIB* dib;
  std::atomic<int32_t> count;
};

class CDIBHandle {
 public:
  CDIBHandle() = default;
  CDIBHandle(const CDIBHandle& other);
  CDIBHandle(CDIBHandle&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
  explicit CDIBHandle(CDIB* dib);
  ~CDIBHandle();
  CDIBHandle& operator=(const CDIBHandle& other);
  CDIBHandle& operator=(CDIBHandle&& other) noexcept;

  // Releases this handle, then holds `dib` in a new block with count 1 (null leaves it empty).
  void Attach(CDIB* dib);
  void AddRef();
  void Release();

  CDIB* Get() const { return m_block ? m_block->dib : nullptr; }
  CDIB* operator->() const { return m_block->dib; }
  bool IsNull() const { return m_block == nullptr; }
  bool IsSameAs(const CDIB* dib) const { return Get() == dib; }
  bool operator==(const CDIBHandle& other) const { return m_block == other.m_block; }
  bool operator!=(const CDIBHandle& other) const { return m_block != other.m_block; }
  // Users plus the registry's own reference; 0 for an empty handle.
  int32_t GetRefCount() const { return m_block ? m_block->count.load() : 0; }

 private:
  DIBHandleBlock* m_block = nullptr;
};

void DestroyDIBHandle(CDIBHandle* handle);
