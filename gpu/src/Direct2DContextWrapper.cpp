/*
 * Wraps a Direct2D device context and factory: converts between DIBs and GPU bitmaps and keeps a
 * pool of bitmaps for reuse, under m_lock. A pooled bitmap is marked in use when handed out;
 * ReturnBitmapToPool merely queues it, and EndDraw frees the queue, since the frame's drawing may
 * read it until then. Bitmaps left free for some frames are dropped, as are free ones when an
 * upload runs out of memory. Error tracing and the one-time unsupported message go through
 * process-wide hooks.
 */
#include "Direct2DContextWrapper.h"

#include <atomic>
#include <cstring>

#include <AfxString.h>
#include <WinDialog.h>
#include <WinResource.h>

#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"

namespace {

// Atomic because the whole process shares them and a hook may be set while another thread is
// tracing; null means the system's own output.
std::atomic<D2DTraceHook> g_traceHook{nullptr};
std::atomic<D2DMessageHook> g_messageHook{nullptr};
std::atomic<bool> g_unsupportedShown{false};

const char kWrapperFile[] = "Direct2DContextWrapper";
// Frames a free pooled bitmap may go untaken before it is let go.
constexpr int32_t kPoolIdleFrames = 2;

// FNV-1a over the four bytes, lowest first; taking them by shifts gives the same hash on any byte
// order, and unsigned overflow simply wraps.
uint32_t WrapperFnv1a(uint32_t value) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < 4; ++i) {
    h ^= (value >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

// The shifted seed makes the order count; a plain XOR would give 100 by 200 the same hash as 200
// by 100, and 0 for every square.
void WrapperHashCombine(size_t& seed, size_t h) { seed ^= h + 0x9E3779B9 + (seed << 6) + (seed >> 2); }

CString WrapperLoadText(UINT id, const char16_t* fallback) {
  WCHAR buffer[512];
  int n = LoadStringW(nullptr, id, buffer, 512);
  // A string that is absent or empty gives 0 characters and so the fallback.
  return n > 0 ? CString(buffer, n) : CString(fallback);
}

}  // namespace

size_t BitmapSizeHash::operator()(const D2D1_SIZE_U& size) const {
  size_t seed = 0;
  WrapperHashCombine(seed, WrapperFnv1a(size.width));
  WrapperHashCombine(seed, WrapperFnv1a(size.height));
  return seed;
}

void SetD2DTraceHook(D2DTraceHook hook) { g_traceHook.store(hook); }
void SetD2DMessageHook(D2DMessageHook hook) { g_messageHook.store(hook); }
void ResetUnsupportedSystemMessage() { g_unsupportedShown.store(false); }

void D2DDebugTrace(LPCWSTR text) {
  if (D2DTraceHook hook = g_traceHook.load()) hook(text);
  else OutputDebugStringW(text);
}

void TraceD2DError(HRESULT hr, const char* file, int line, const char* function) {
  CString fileName(file), functionName(function);
  CString text;
  text.Format(u"   *** D2D ERROR *** 0x%X occurred in %s at line %d in function %s\n", static_cast<unsigned>(hr),
              file ? fileName.GetString() : nullptr, line, function ? functionName.GetString() : nullptr);
  D2DDebugTrace(text);
}

void ShowUnsupportedSystemMessage() {
  // exchange returns the old value, so of several threads failing at once just one shows the
  // message, until ResetUnsupportedSystemMessage.
  if (g_unsupportedShown.exchange(true)) return;
  CString text = WrapperLoadText(
      8222, u"此计算机不支持此应用程序所需的功能。请确保已安装系统的所有更新和显卡驱动程序。");
  CString caption = WrapperLoadText(8221, u"操作不受支持");
  if (D2DMessageHook hook = g_messageHook.load()) hook(text, caption);
  else MessageBoxW(nullptr, text, caption, MB_ICONWARNING);
}

// UNKNOWN doubles as the mark of an unsupported format for IsGPUCompatibleDIBFormat; grey pixels
// travel as alpha.
DXGI_FORMAT DIBFormatToDXGIFormat(int dibFormat) {
  switch (dibFormat) {
    case DIB_FORMAT_RGBA64: return DXGI_FORMAT_R16G16B16A16_UNORM;
    case DIB_FORMAT_GREY8: return DXGI_FORMAT_A8_UNORM;
    case DIB_FORMAT_BGRA32: return DXGI_FORMAT_B8G8R8A8_UNORM;
    default: return DXGI_FORMAT_UNKNOWN;
  }
}

bool IsGPUCompatibleDIBFormat(int dibFormat) { return DIBFormatToDXGIFormat(dibFormat) != DXGI_FORMAT_UNKNOWN; }

CDirect2DContextWrapper::CDirect2DContextWrapper(ID2D1Factory1* factory, ID2D1DeviceContext* context)
    : m_context(context), m_factory(factory), m_pool(8, BitmapSizeHash(), BitmapSizeEqual()) {
  m_pool.max_load_factor(1.0f);
}

CDirect2DContextWrapper::~CDirect2DContextWrapper() {
  // Both containers share ownership of the entries, so both are emptied before the context and
  // factory go.
  m_returned.clear();
  m_pool.clear();
  m_context.Release();
  m_factory.Release();
}

// Adds a reference that the caller must drop, for example by taking the pointer with
// CComPtr::Attach instead of assignment.
ID2D1DeviceContext* CDirect2DContextWrapper::GetDeviceContext() {
  if (m_context) m_context->AddRef();
  return m_context;
}

ID2D1Factory1* CDirect2DContextWrapper::GetFactory() {
  if (m_factory) m_factory->AddRef();
  return m_factory;
}

void CDirect2DContextWrapper::BeginDraw() {
  if (m_context) m_context->BeginDraw();
}

HRESULT CDirect2DContextWrapper::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  HRESULT hr = m_context ? m_context->EndDraw(tag1, tag2) : E_POINTER;
  if (FAILED(hr)) {
    TraceD2DError(hr, kWrapperFile, __LINE__, "CDirect2DContextWrapper::EndDraw");
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
  }
  // Runs after a failed draw too; otherwise returned bitmaps would stay marked in use.
  ReleaseFrameBitmaps();
  return hr;
}

bool CDirect2DContextWrapper::Supports16bpc() {
  return m_context && m_context->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM);
}

HRESULT CDirect2DContextWrapper::CreatePlainBitmap(D2D1_SIZE_U size, const void* bits, UINT32 pitch, DXGI_FORMAT format,
                                                   D2D1_BITMAP_OPTIONS options, ID2D1Bitmap1** out) {
  D2D1_BITMAP_PROPERTIES1 props{{format, D2D1_ALPHA_MODE_PREMULTIPLIED}, 0.0f, 0.0f, options, nullptr};
  return m_context->CreateBitmap(size, bits, pitch, &props, out);
}

void CDirect2DContextWrapper::GetBlankD2DBitmap(CComPtr<ID2D1Bitmap1>& out, D2D1_SIZE_U size, DXGI_FORMAT format,
                                                D2D1_BITMAP_OPTIONS options, bool pooled) {
  out.Release();
  if (!m_context) return;
  // Lowered before the search, so pool entries are compared with the format really used.
  if (format == DXGI_FORMAT_R16G16B16A16_UNORM && !Supports16bpc()) format = DXGI_FORMAT_B8G8R8A8_UNORM;
  std::lock_guard<std::mutex> hold(m_lock);
  if (pooled) {
    auto range = m_pool.equal_range(size);
    for (auto it = range.first; it != range.second; ++it) {
      CDirect2DReusableBitmap* entry = it->second.get();
      if (!entry || !entry->m_bitmap || entry->m_inUse) continue;
      // The pool is keyed by size alone, so format and options have to be compared too.
      if (entry->m_bitmap->GetPixelFormat().format != format || entry->m_bitmap->GetOptions() != options) continue;
      entry->m_inUse = 1;
      out = entry->m_bitmap;
      return;
    }
  }
  CComPtr<ID2D1Bitmap1> made;
  HRESULT hr = CreatePlainBitmap(size, nullptr, 0, format, options, &made);
  if (FAILED(hr)) {
    TraceD2DError(hr, kWrapperFile, __LINE__, "CDirect2DContextWrapper::GetBlankD2DBitmap");
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
    return;
  }
  // Enters the pool already in use, so the next request can't be given the same bitmap.
  if (pooled) m_pool.emplace(size, std::make_shared<CDirect2DReusableBitmap>(made, 1));
  out = made;
}

void CDirect2DContextWrapper::GetD2DBitmapFromDIB(CComPtr<ID2D1Bitmap1>& out, CDIBHandle dib, bool pooled,
                                                  bool greyAsAlpha, bool premultiply) {
  out.Release();
  if (dib.IsNull() || !m_context) return;
  D2D1_SIZE_U size{static_cast<UINT32>(dib->GetWidth()), static_cast<UINT32>(dib->GetHeight())};
  int format = dib->GetFormat();
  // The bitmap is created as premultiplied; where alpha is fully opaque the colors would not
  // change, so that pass is saved.
  if (premultiply && (format == DIB_FORMAT_BGRA32 || format == DIB_FORMAT_RGBA64) && !IsDIBAlphaOpaque(dib)) {
    dib = PremultiplyDIB(dib);
    if (dib.IsNull()) return;
  }
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  int savedStrips = factory ? factory->GetAllowStrips() : 0;
  // Strips are off while the conversions below allocate, since the upload needs one block; restore
  // puts the factory's setting back on whichever return is taken.
  if (factory) factory->SetAllowStrips(0);
  struct StripsRestore {
    CDIBFactoryRef& factory;
    int saved;
    ~StripsRestore() {
      if (factory) factory->SetAllowStrips(saved);
    }
  } restore{factory, savedStrips};

  bool wide = Supports16bpc();
  int target;
  // Sixteen-bit grey meant as alpha goes straight to eight bits; otherwise FindNearestDIBFormat
  // picks, with RGBA64 offered when 16-bit buffers are supported.
  if (wide && greyAsAlpha && format == DIB_FORMAT_GREY16) {
    target = DIB_FORMAT_GREY8;
  } else {
    static const int kWide[] = {DIB_FORMAT_BGRA32, DIB_FORMAT_GREY8, DIB_FORMAT_RGBA64};
    static const int kNarrow[] = {DIB_FORMAT_BGRA32, DIB_FORMAT_GREY8};
    target = wide ? FindNearestDIBFormat(format, kWide, 3) : FindNearestDIBFormat(format, kNarrow, 2);
  }
  if (target != format) dib = ConvertDIBFormat(dib, target);
  if (dib.IsNull() || !IsGPUCompatibleDIBFormat(dib->GetFormat())) return;
  // One pointer and one stride describe the pixels to Direct2D, so they must lie in one block.
  if (dib->IsStriped()) {
    dib = MakeContiguousDIB(dib);
    if (dib.IsNull()) return;
  }
  DXGI_FORMAT dxgi = DIBFormatToDXGIFormat(dib->GetFormat());
  const BYTE* bits = dib->GetBits();
  UINT32 stride = static_cast<UINT32>(dib->GetStride());

  // Taken after the conversions, so slow pixel work doesn't hold up other users of the pool.
  std::lock_guard<std::mutex> hold(m_lock);
  if (pooled) {
    auto range = m_pool.equal_range(size);
    for (auto it = range.first; it != range.second; ++it) {
      CDirect2DReusableBitmap* entry = it->second.get();
      if (!entry || !entry->m_bitmap || entry->m_inUse) continue;
      if (entry->m_bitmap->GetPixelFormat().format != dxgi || entry->m_bitmap->GetOptions() != D2D1_BITMAP_OPTIONS_NONE)
        continue;
      D2D1_RECT_U all{0, 0, size.width, size.height};
      // A failed copy returns before m_inUse is set, so the entry stays free and out stays null.
      if (FAILED(entry->m_bitmap->CopyFromMemory(&all, bits, stride))) return;
      entry->m_inUse = 1;
      out = entry->m_bitmap;
      return;
    }
  }
  CComPtr<ID2D1Bitmap1> made;
  HRESULT hr = CreatePlainBitmap(size, bits, stride, dxgi, D2D1_BITMAP_OPTIONS_NONE, &made);
  // Free entries are given up and the creation is tried once more; those in use or returned this
  // frame stay.
  if (hr == E_OUTOFMEMORY) {
    D2DDebugTrace(u"   *** CreateBitmap failed! Not enough VRAM available!  About to try freeing up some memory ***\n");
    for (auto it = m_pool.begin(); it != m_pool.end();) {
      if (it->second && !it->second->m_inUse) {
        it = m_pool.erase(it);
        D2DDebugTrace(u"   *** Deleted an unused GPU bitmap ***\n");
      } else {
        ++it;
      }
    }
    hr = CreatePlainBitmap(size, bits, stride, dxgi, D2D1_BITMAP_OPTIONS_NONE, &made);
  }
  if (FAILED(hr)) {
    TraceD2DError(hr, kWrapperFile, __LINE__, "CDirect2DContextWrapper::GetD2DBitmapFromDIB");
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
    return;
  }
  if (pooled) m_pool.emplace(size, std::make_shared<CDirect2DReusableBitmap>(made, 1));
  out = made;
}

void CDirect2DContextWrapper::GetDIBFromD2DBitmap(CDIBHandle& out, ID2D1Bitmap* source, bool unpremultiply) {
  out.Release();
  if (!source || !m_context) return;
  // GetSize answers in DIPs, which equal pixels at 96 dpi.
  D2D1_SIZE_F sizeF = source->GetSize();
  int width = static_cast<int>(sizeF.width), height = static_cast<int>(sizeF.height);
  D2D1_PIXEL_FORMAT pf = source->GetPixelFormat();
  int bits;
  switch (pf.format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM: bits = 32; break;
    case DXGI_FORMAT_R16G16B16A16_UNORM: bits = 64; break;
    case DXGI_FORMAT_A8_UNORM: bits = 8; break;
    default: return;
  }
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return;
  CDIBHandle dib;
  if (bits == 8) factory->CreateGrey8(dib, width, height);
  else factory->GetDIB(dib, width, height, bits);
  if (dib.IsNull()) return;
  // Map needs a CPU-readable bitmap, which Direct2D can't draw, so the pixels pass through a copy
  // in the source's format.
  D2D1_BITMAP_PROPERTIES1 props{pf, 0.0f, 0.0f,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1Bitmap1> staging;
  D2D1_SIZE_U size{static_cast<UINT32>(width), static_cast<UINT32>(height)};
  if (FAILED(m_context->CreateBitmap(size, nullptr, 0, &props, &staging))) return;
  D2D1_POINT_2U origin{0, 0};
  D2D1_RECT_U all{0, 0, size.width, size.height};
  if (FAILED(staging->CopyFromBitmap(&origin, source, &all))) return;
  D2D1_MAPPED_RECT mapped;
  if (FAILED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return;
  size_t rowBytes = static_cast<size_t>(bits / 8) * width;
  BYTE* dst = dib->GetBits();
  int stride = dib->GetStride();
  // Row by row because pitch and stride may differ: 3 pixels of 32 bits are 12 bytes, while the
  // mapped pitch can be larger.
  for (int i = 0; i < height; ++i) memcpy(dst + static_cast<size_t>(i) * stride, mapped.bits + static_cast<size_t>(i) * mapped.pitch, rowBytes);
  staging->Unmap();
  // Eight-bit pixels are alpha alone, with no color to divide.
  if (unpremultiply && bits != 8) dib = UnpremultiplyDIB(dib);
  out = dib;
}

// The pool is searched by pointer; a bitmap that isn't in it is just released. The caller's
// pointer is null afterwards either way.
void CDirect2DContextWrapper::ReturnBitmapToPool(CComPtr<ID2D1Bitmap1>& bitmap) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& entry : m_pool) {
      if (entry.second && entry.second->m_bitmap.p == bitmap.p) {
        m_returned.insert(entry.second);
        break;
      }
    }
  }
  bitmap.Release();
}

// Free entries are counted before this frame's returns are freed, so a return isn't counted in its
// own frame: given back in frame 1, an untaken bitmap counts 1 at the end of frame 2 and 2 at the
// end of frame 3, where it reaches kPoolIdleFrames and goes.
void CDirect2DContextWrapper::ReleaseFrameBitmaps() {
  std::vector<std::shared_ptr<CDirect2DReusableBitmap>> idle;  // released after the lock
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto it = m_pool.begin(); it != m_pool.end();) {
    CDirect2DReusableBitmap* entry = it->second.get();
    if (entry && !entry->m_inUse && ++entry->m_idleFrames >= kPoolIdleFrames) {
      idle.push_back(std::move(it->second));
      it = m_pool.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& entry : m_returned) {
    entry->m_inUse = 0;
    entry->m_idleFrames = 0;
  }
  m_returned.clear();
}

// Drops free entries whatever their idle count, without waiting for the end of a frame.
void CDirect2DContextWrapper::ReleaseFreeBitmaps() {
  std::vector<std::shared_ptr<CDirect2DReusableBitmap>> free;  // released after the lock
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto it = m_pool.begin(); it != m_pool.end();) {
    // One given back during this frame stays taken until EndDraw: the frame may still read it.
    if (it->second && !it->second->m_inUse) {
      free.push_back(std::move(it->second));
      it = m_pool.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts free, taken and returned bitmaps alike.
size_t CDirect2DContextWrapper::GetPoolSize() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pool.size();
}
