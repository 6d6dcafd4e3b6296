#include "DibHandle.h"

#include "Dib.h"
#include "DibFactory.h"

namespace {

// Holds the factory lock for a count change, when a factory exists.
class CountGuard {
 public:
  CountGuard() : m_factory(CDIBFactory::GetInstance()) {
    if (m_factory) m_factory->Lock();
  }
  ~CountGuard() {
    if (m_factory) m_factory->Unlock();
  }
  CDIBFactory* Factory() const { return m_factory.Get(); }

 private:
  CDIBFactoryRef m_factory;
};

}  // namespace

CDIBHandle::CDIBHandle(const CDIBHandle& other) { *this = other; }

CDIBHandle::CDIBHandle(CDIB* dib) { Attach(dib); }

CDIBHandle::~CDIBHandle() { Release(); }

CDIBHandle& CDIBHandle::operator=(const CDIBHandle& other) {
  CountGuard guard;
  if (other.m_block != m_block) {
    DIBHandleBlock* block = other.m_block;
    if (block) block->count.fetch_add(1);  // before the release, which may free `other`'s owner
    Release();
    m_block = block;
  }
  return *this;
}

CDIBHandle& CDIBHandle::operator=(CDIBHandle&& other) noexcept {
  if (this != &other) {
    Release();
    m_block = other.m_block;
    other.m_block = nullptr;
  }
  return *this;
}

void CDIBHandle::Attach(CDIB* dib) {
  CountGuard guard;
  Release();
  if (dib) {
    m_block = new DIBHandleBlock{dib, 0};
    m_block->count.fetch_add(1);
  }
}

void CDIBHandle::AddRef() {
  CountGuard guard;
  if (m_block) m_block->count.fetch_add(1);
}

void CDIBHandle::Release() {
  if (!m_block) return;
  CountGuard guard;
  DIBHandleBlock* block = m_block;
  m_block = nullptr;
  int32_t was = block->count.fetch_sub(1);
  if (was == 2) {
    // Only the registry's reference is left: leaving the registry releases it, deleting the image.
    if (guard.Factory()) guard.Factory()->UnregisterImage(block->dib);
  } else if (was == 1) {
    delete block->dib;
    delete block;
  }
}

void DestroyDIBHandle(CDIBHandle* handle) {
  if (handle) handle->~CDIBHandle();
}
