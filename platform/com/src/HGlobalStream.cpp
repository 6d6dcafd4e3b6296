// A stream over a movable global memory block, growing it on writes past the end.
#include <cstring>

#include "objbase.h"

namespace {

// Serves IStream calls straight from a movable global memory block, whose GlobalSize is taken as
// the stream's length. Read, Write, Seek and CopyTo share one position, kept as an offset so that
// it survives the block being moved. Write and SetSize both go through Resize, which may replace
// the handle. The block is locked only while bytes are copied. CreateStreamOnHGlobal builds the
// object and GetHGlobalFromStream hands back its current block.
class CHGlobalStream final : public OrvaneComObject<IStream> {
 public:
  CHGlobalStream(HGLOBAL block, BOOL deleteOnRelease) : m_block(block), m_deleteOnRelease(deleteOnRelease) {}

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv) return STG_E_INVALIDPOINTER;
    SIZE_T size = GlobalSize(m_block);
    ULONG n = 0;
    // Seek may leave the position past the end, so it is compared first; otherwise the unsigned
    // subtraction would wrap. With 10 bytes, position 8 and cb 5, n is 2 and the call returns
    // S_FALSE.
    if (m_position < size) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, size - m_position));
    if (n) {
      BYTE* bytes = static_cast<BYTE*>(GlobalLock(m_block));
      memcpy(pv, bytes + m_position, n);
      GlobalUnlock(m_block);
      m_position += n;
    }
    if (pcbRead) *pcbRead = n;
    return n == cb ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (!pv) return STG_E_INVALIDPOINTER;
    if (pcbWritten) *pcbWritten = 0;
    ULONGLONG end = m_position + cb;
    // Growth comes before the lock because Resize may change the handle. Position 8 plus 5 bytes
    // in a 10-byte block resizes it to 13.
    if (end > GlobalSize(m_block) && FAILED(Resize(end))) return STG_E_MEDIUMFULL;
    if (cb) {
      BYTE* bytes = static_cast<BYTE*>(GlobalLock(m_block));
      memcpy(bytes + m_position, pv, cb);
      GlobalUnlock(m_block);
    }
    m_position = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<LONGLONG>(m_position);
    else if (origin == STREAM_SEEK_END) base = static_cast<LONGLONG>(GlobalSize(m_block));
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    // Moving by -4 from the end of a 10-byte block gives 6. A target past the end is accepted and
    // does not grow the block until something is written there.
    LONGLONG target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = m_position;
    return S_OK;
  }

  // The position stays where it was, so after shrinking below it Read returns no bytes.
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return Resize(size.QuadPart); }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override {
    if (!target) return STG_E_INVALIDPOINTER;
    SIZE_T size = GlobalSize(m_block);
    ULONGLONG n = m_position < size ? std::min<ULONGLONG>(cb.QuadPart, size - m_position) : 0;
    ULONG written = 0;
    HRESULT hr = S_OK;
    if (n) {
      BYTE* bytes = static_cast<BYTE*>(GlobalLock(m_block));
      hr = target->Write(bytes + m_position, static_cast<ULONG>(n), &written);
      GlobalUnlock(m_block);
    }
    m_position += n;
    if (pcbRead) pcbRead->QuadPart = n;
    if (pcbWritten) pcbWritten->QuadPart = written;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = GlobalSize(m_block);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    return E_NOTIMPL;
  }

  // The stream keeps ownership. A later Write or SetSize may replace the handle, so callers should
  // ask again after either.
  HGLOBAL Block() const { return m_block; }

 private:
  ~CHGlobalStream() override {
    if (m_deleteOnRelease && m_block) GlobalFree(m_block);
  }
  HRESULT Resize(ULONGLONG size) {
    // The cap of 2,147,483,647 bytes keeps the size representable in SIZE_T even where that is 32
    // bits.
    if (size > 0x7FFFFFFFull) return E_OUTOFMEMORY;
    HGLOBAL grown = GlobalReAlloc(m_block, static_cast<SIZE_T>(size), GMEM_MOVEABLE);
    // A failed reallocation leaves the old block valid, so m_block is replaced only on success.
    if (!grown) return E_OUTOFMEMORY;
    m_block = grown;
    return S_OK;
  }

  HGLOBAL m_block;
  BOOL m_deleteOnRelease;
  ULONGLONG m_position = 0;
};

}  // namespace

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (!hGlobal) {
    // An empty block is enough, since the first Write grows it. Without fDeleteOnRelease the
    // caller has to fetch this handle and free it.
    hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!hGlobal) return E_OUTOFMEMORY;
  }
  *ppstm = new CHGlobalStream(hGlobal, fDeleteOnRelease);
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal) {
  if (!phglobal) return E_INVALIDARG;
  *phglobal = nullptr;
  // The cast yields null for a null pointer and for other IStream implementations, so both end in
  // E_INVALIDARG.
  auto* stream = dynamic_cast<CHGlobalStream*>(pstm);
  if (!stream) return E_INVALIDARG;
  *phglobal = stream->Block();
  return S_OK;
}
