/*
 * Hands out images from one process-wide factory and keeps a registry from pixel memory address to
 * the list of images on that memory. A creation call takes the recursive m_lock, builds or finds
 * an image, and leaves one reference in the registry and one in the caller's handle. When
 * CDIBHandle::Release sees only the registry's reference left, it calls UnregisterImage, which
 * takes the entry out and so deletes the image. Exceptions caught while creating set m_failed and
 * give an empty handle. The end of the file builds on this with contiguous copies and a master
 * image with cached display versions.
 */
#include "DibFactory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DibConvert.h"
#include "Utf.h"

namespace {

// Holds the factory for the whole process. It stays empty until CreateInstance runs and is empty
// again after DestroyInstance, so users of GetInstance have to test the result.
CDIBFactoryRef g_instance;
std::atomic<CDIBFactory::TraceSink> g_traceSink{nullptr};

// Releases the global reference at process end when the exit handler did not.
struct StaticCleanup {
  // g_cleanup is defined after g_instance, so it is destroyed first and the reference is still
  // valid here. If DestroyInstance has already run, the block is null and this does nothing.
  ~StaticCleanup() { g_instance.Release(); }
} g_cleanup;

// Gives the byte size that registry entries are matched on. The sign of the height is dropped, so
// 480 and -480 give the same size. The arithmetic is 64-bit, and a size above 0x7FFFFFFF comes
// back as -1 instead of wrapping.
int32_t SizeFor(int width, int height, int bitCount) {
  int64_t stride = bitCount == 32 ? GetStride32(width) : GetDIBStride(width, bitCount);
  int64_t size = stride * (height < 0 ? -int64_t(height) : height);
  return size > 0x7FFFFFFF ? -1 : int32_t(size);
}

}  // namespace

// ---- CDIBFactoryRef ----

CDIBFactoryRef::CDIBFactoryRef(const CDIBFactoryRef& other) : m_block(other.m_block) {
  if (m_block) m_block->count.fetch_add(1);
}

CDIBFactoryRef& CDIBFactoryRef::operator=(const CDIBFactoryRef& other) {
  // References to the same block need no count change, which also covers self-assignment.
  if (other.m_block != m_block) {
    if (other.m_block) other.m_block->count.fetch_add(1);
    Release();
    m_block = other.m_block;
  }
  return *this;
}

void CDIBFactoryRef::Release() {
  DIBFactoryRefBlock* block = m_block;
  // Cleared before the count drops. Handles released while the factory is being deleted call
  // GetInstance, and they must find the global empty rather than take a new reference to the dying
  // block.
  m_block = nullptr;
  // fetch_sub returns the value before the subtraction, so 1 means this was the last reference.
  if (block && block->count.fetch_sub(1) == 1) DeleteObject(block);
}

void CDIBFactoryRef::DeleteObject(DIBFactoryRefBlock* block) {
  delete block->factory;
  delete block;
}

// A null pointer is ignored, and a second call on the same reference does nothing because the
// first cleared its block.
void ReleaseDIBFactoryRef(CDIBFactoryRef* ref) {
  if (ref) ref->Release();
}

// ---- singleton ----

bool CDIBFactory::CreateInstance() {
  // A repeated call keeps the existing factory. A new block starts with count 1 for the local
  // `ref`, and the assignment adds the global's own reference.
  if (!g_instance) {
    CDIBFactoryRef ref;
    ref.m_block = new DIBFactoryRefBlock{new CDIBFactory, 1};
    g_instance = ref;
  }
  return true;
}

// The copy carries its own count, so a caller that holds it keeps the factory alive even after
// DestroyInstance.
CDIBFactoryRef CDIBFactory::GetInstance() { return g_instance; }

// Drops only the global's reference. The factory itself is deleted when the last CDIBFactoryRef
// lets go.
bool CDIBFactory::DestroyInstance() {
  g_instance.Release();
  return true;
}

// The map holds plain list pointers, so clearing it releases no handle and runs no image
// destructor.
CDIBFactory::~CDIBFactory() {
  // Images still registered now are left alive: the process is ending.
  m_registry.clear();
}

// A null sink sends the trace text back to the debugger output.
void CDIBFactory::SetTraceSink(TraceSink sink) { g_traceSink = sink; }

void CDIBFactory::Trace(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 characters is cut off, and the buffer is still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::u16string wide = Utf8ToUtf16(text);
  // The sink is loaded once, so a change on another thread cannot make it null between the test
  // and the call. The text it receives lives only until the call returns.
  if (TraceSink sink = g_traceSink.load()) {
    sink(wide.c_str());
  } else {
    OutputDebugStringA(text);  // the debugger output: standard error while tracing
  }
}

// ---- registry list ----

CDIBFactory::RegistryList::Entry* CDIBFactory::RegistryList::FindBySize(int width, int height, int bitCount) {
  int32_t size = SizeFor(width, height, bitCount);
  // Only the byte size is compared, not width, height or depth, and the first match wins. An 8-bit
  // image of 200 by 100 and one of 100 by 200 both take 20000 bytes and therefore match the same
  // entry.
  for (Entry& e : m_entries)
    if (e.size == size) return &e;
  return nullptr;
}

CDIBFactory::RegistryList::Entry* CDIBFactory::RegistryList::FindByHeader(const BITMAPINFOHEADER* header) {
  return header ? FindBySize(header->biWidth, header->biHeight, header->biBitCount) : nullptr;
}

// Returns the entry that already has this size, or adds `handle` and returns it. Register compares
// the result with its own handle to learn which happened. The handle must hold an image.
CDIBHandle CDIBFactory::RegistryList::FindOrAdd(const CDIBHandle& handle) {
  int32_t size = handle->GetImageSize();
  for (Entry& e : m_entries)
    if (e.size == size) return e.handle;
  Add(handle, size);
  return handle;
}

// With a null `dib` the first entry of that size is taken; otherwise the entry must also be that
// very image, since several may share a size. No match gives an empty handle.
CDIBHandle CDIBFactory::RegistryList::RemoveBySize(int32_t size, const CDIB* dib) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->size == size && (!dib || it->handle.IsSameAs(dib))) {
      // The reference is moved out before the erase, so the image outlives its entry and the
      // caller decides when it is released.
      CDIBHandle taken = std::move(it->handle);
      m_entries.erase(it);
      return taken;
    }
  }
  return CDIBHandle();
}

// ---- registry ----

void CDIBFactory::Unregister(const void* address, int32_t imageSize) {
  CDIBHandle taken;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = m_registry.find(static_cast<const BYTE*>(address));
    if (it == m_registry.end()) return;
    RegistryList* list = it->second;
    if (list) {
      taken = list->RemoveBySize(imageSize);
      if (!list->IsEmpty()) return;  // `taken` is released after the registry is consistent
    }
    delete list;
    m_registry.erase(it);
  }
  // Runs after the lock scope has closed. If one outside handle remains, the count falls from 2 to
  // 1 and Release calls UnregisterImage, which no longer finds the image and returns.
  taken.Release();
}

// Reached from CDIBHandle::Release when a count falls from 2 to 1. That also happens to an
// unregistered image with two handles, so finding nothing is a normal result.
void CDIBFactory::UnregisterImage(const CDIB* dib) {
  // Taking the entry out first and releasing it last keeps the map consistent while the image
  // is deleted, which can unregister its parent under the same lock.
  CDIBHandle taken;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  auto it = m_registry.find(dib->GetMemoryKey());
  if (it == m_registry.end()) return;
  RegistryList* list = it->second;
  if (list) {
    taken = list->RemoveBySize(dib->GetImageSize(), dib);
    if (taken.IsNull()) return;  // an image that was never registered
    if (!list->IsEmpty()) {
      taken.Release();
      return;
    }
  }
  // The node goes before the image, so the registry never keeps a key for memory that the deletion
  // may free.
  delete list;
  m_registry.erase(it);
  taken.Release();
}

// Counts distinct memory addresses, while GetRegisteredImageCount counts images; views on shared
// memory make the second number larger.
size_t CDIBFactory::GetRegistryNodeCount() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_registry.size();
}

size_t CDIBFactory::GetRegisteredImageCount() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  size_t n = 0;
  for (auto& [key, list] : m_registry) n += list ? list->Count() : 0;
  return n;
}

// Enters an image under its memory address. The handle may come back changed: emptied when the
// image has no memory, or switched to an image of the same size already registered there.
CDIBHandle& CDIBFactory::Register(CDIBHandle& handle) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CDIB* dib = handle.Get();
  const BYTE* key = dib ? dib->GetMemoryKey() : nullptr;
  if (!key) {
    handle.Release();
    return handle;
  }
  auto it = m_registry.find(key);
  if (it != m_registry.end() && it->second) {
    CDIBHandle found = it->second->FindOrAdd(handle);
    if (found != handle) {
      // Must come before the assignment, which may drop the last reference to `dib` and delete it.
      dib->DisownMemory();  // the registered image keeps the memory
      handle = found;
    }
    return handle;
  }
  if (it != m_registry.end()) m_registry.erase(it);
  RegistryList* list = new RegistryList;
  list->Add(handle, dib->GetImageSize());
  m_registry[key] = list;
  return handle;
}

// Takes over `dib`. Callers must go on with `out` and not the raw pointer, because Register may
// replace or delete the image.
CDIBHandle& CDIBFactory::Adopt(CDIBHandle& out, CDIB* dib) {
  out.Attach(dib);
  return Register(out);
}

// Answers a request for memory that is already registered; the caller must hold m_lock. An entry
// of equal size is returned as it is, and another size gets a new view with the first entry as
// parent. False means the caller has to create and register the image itself.
bool CDIBFactory::LookupMemory(CDIBHandle& out, const BYTE* memory, int width, int height, int bitCount,
                               int colorCount, const RGBQUAD* colorTable, BOOL grey16,
                               const BITMAPINFOHEADER* header) {
  auto it = m_registry.find(memory);
  if (it == m_registry.end()) return false;
  RegistryList* list = it->second;
  if (list) {
    RegistryList::Entry* e =
        header ? list->FindByHeader(header) : list->FindBySize(width, height, bitCount);
    if (e) {
      out = e->handle;
      return true;
    }
    if (RegistryList::Entry* first = list->First()) {
      CDIBHandle parent = first->handle;
      CDIB* view = header ? new CDIB(const_cast<BITMAPINFOHEADER*>(header), parent)
                          : new CDIB(width, height, bitCount, colorCount, colorTable, grey16, parent, 0);
      out.Attach(view);
      list->Add(out, view->GetImageSize());
      return true;
    }
  }
  // A null or empty list is removed here, so the caller can register a new image under the same
  // address.
  delete list;
  m_registry.erase(it);
  return false;
}

// ---- factory operations ----

CDIBHandle& CDIBFactory::GetDIB(CDIBHandle& out, int width, int height, int bitCount, int colorCount,
                                const RGBQUAD* colorTable, BYTE* memory, BOOL grey16, int reserved,
                                DWORD attributes) {
  (void)reserved;
  // This may delete the image `out` held, so `colorTable` and `memory` must not belong to an image
  // that only `out` keeps alive.
  out.Release();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    if (memory && LookupMemory(out, memory, width, height, bitCount, colorCount, colorTable, grey16, nullptr))
      return out;
    CDIB* dib = new CDIB(width, height, bitCount, colorCount, colorTable, memory, grey16, m_allowStrips, attributes);
    out.Attach(dib);
    // Registered directly and not through Register, because LookupMemory has already ruled out an
    // entry for memory passed in.
    RegistryList* list = new RegistryList;
    list->Add(out, dib->GetImageSize());
    m_registry[dib->GetMemoryKey()] = list;
    return out;
  } catch (...) {
    out.Release();
    m_failed = 1;
    // Bits divided by 8192 give kilobytes: 1024 x 768 at 24 bits is 24576 * 768 / 8192 = 2304 KB,
    // without row padding.
    Trace("CDIBFactory::GetDIB: DIB allocation failed (%d x %d x %d BPP - %d KB)\n", width, height, bitCount,
          DibMulDiv(width * bitCount, height, 8192));
    // Locks m_lock a second time on this thread, which works because the mutex is recursive.
    DumpReport();
    return out;
  }
}

CDIBHandle& CDIBFactory::CreateGrey8(CDIBHandle& out, int width, int height, BYTE* memory) {
  RGBQUAD table[256];
  // Entry i is the grey level i, so a pixel's value is also its brightness.
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return GetDIB(out, width, height, 8, 256, table, memory);
}

CDIBHandle& CDIBFactory::CreateView(CDIBHandle& out, int width, int height, int bitCount, int colorCount,
                                    const RGBQUAD* colorTable, BOOL grey16, const CDIBHandle& parent,
                                    size_t byteOffset) {
  CDIBHandle keep = parent;  // `parent` may be `out`
  out.Release();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    // Adopt may answer with an image already registered at the same address and size instead of
    // the new view.
    return Adopt(out, new CDIB(width, height, bitCount, colorCount, colorTable, grey16, keep, byteOffset));
  } catch (...) {
    m_failed = 1;
    out.Release();
    return out;
  }
}

CDIBHandle& CDIBFactory::CreateFromHBITMAP(CDIBHandle& out, HBITMAP bitmap) {
  out.Release();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    // A copied 32-bit section is deleted, unless an image already uses its bits.
    const BYTE* bits = GetDIBSectionBits(bitmap);
    // A bitmap that is not a DIB section has null bits here, so `take` is true, but
    // InitFromHBITMAP then leaves it alone.
    BOOL take = !(bits && m_registry.count(bits));
    CDIB* dib = new CDIB(bitmap, take);
    // No header means the bitmap was not a usable DIB section. The result is empty and m_failed
    // stays unchanged.
    if (!dib->GetHeader()) {
      dib->DisownMemory();
      delete dib;
      return out;
    }
    return Adopt(out, dib);
  } catch (...) {
    m_failed = 1;
    out.Release();
    return out;
  }
}

CDIBHandle& CDIBFactory::CreateFromHGLOBAL(CDIBHandle& out, HGLOBAL block, BOOL copy) {
  out.Release();
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    BOOL take = TRUE;
    if (!copy) {
      // A 32-bit block is copied and freed, unless its pixels are registered.
      const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
      if (!h) return out;
      if (GlobalSize(block) >= sizeof(BITMAPINFOHEADER) && h->biBitCount == 32) {
        // Finds where the pixels start: with biSize 40 and no colours they begin 40 bytes into the
        // block. The address is only compared with registry keys, not read.
        size_t colors = h->biClrUsed > 256 ? 256 : h->biClrUsed;
        const BYTE* pixels = reinterpret_cast<const BYTE*>(h) + h->biSize + colors * 4;
        if (m_registry.count(pixels)) take = FALSE;
      }
      GlobalUnlock(block);
    }
    CDIB* dib = new CDIB(block, take, copy);
    // InitFromHGLOBAL leaves the header null when the block cannot be locked; a block with a bad
    // layout throws instead and sets m_failed.
    if (!dib->GetHeader()) {
      delete dib;
      return out;
    }
    return Adopt(out, dib);
  } catch (...) {
    m_failed = 1;
    out.Release();
    return out;
  }
}

// The header is handed over to this call: it is freed when there is no memory to go with it or
// when a registered image answers the request.
CDIBHandle& CDIBFactory::CreateFromHeader(CDIBHandle& out, BITMAPINFOHEADER* header, BYTE* memory) {
  out.Release();
  if (!memory) {
    FreeDIBHeader(header);
    return out;
  }
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  bool registered = m_registry.count(memory) != 0;
  try {
    if (registered) {
      // Worked out before LookupMemory, which returns true both for an existing image and for a
      // new view. Only the existing image leaves the header unused.
      bool shared = false;
      {
        auto it = m_registry.find(memory);
        shared = it->second && it->second->FindByHeader(header);
      }
      if (LookupMemory(out, memory, 0, 0, 0, 0, nullptr, FALSE, header)) {
        if (shared) FreeDIBHeader(header);  // the registered image answered; the header is not used
        return out;
      }
    }
    CDIB* dib = new CDIB(header, memory);
    out.Attach(dib);
    RegistryList* list = new RegistryList;
    list->Add(out, dib->GetImageSize());
    m_registry[memory] = list;
    return out;
  } catch (...) {
    // The view constructor frees the header it was given; unregistered memory is ours to free.
    m_failed = 1;
    out.Release();
    if (!registered) FreeDIBMemory(memory);
    return out;
  }
}

CDIBHandle& CDIBFactory::CopyDIB(CDIBHandle& out, const CDIBHandle& source) {
  CDIBHandle src = source;  // `source` may be `out`
  out.Release();
  CDIB* s = src.Get();
  if (!s || !s->GetHeader()) {
    m_failed = 1;
    return out;
  }
  BOOL grey16 = s->GetFormat() == DIB_FORMAT_GREY16;
  // Strips, 32-bit images and images without a single block go row by row into memory the factory
  // allocates; the rest are copied as one block.
  if (s->IsStriped() || s->GetFormat() == DIB_FORMAT_BGRA32 || !s->GetBits()) {
    GetDIB(out, s->GetWidth(), s->GetHeight(), s->GetBitCount(), s->GetColorCount(), s->GetColorTable(), nullptr,
           grey16);
    if (CDIB* d = out.Get()) {
      // The strides may differ, so the shorter one keeps both the read and the write inside their
      // rows.
      size_t bytes = size_t(s->GetStride() < d->GetStride() ? s->GetStride() : d->GetStride());
      for (int y = 0; y < s->GetHeight(); ++y) std::memcpy(d->GetScanLine(y), s->GetScanLine(y), bytes);
    }
  } else {
    BYTE* memory = AllocDIBMemory(size_t(s->GetImageSize()));
    if (memory) {
      std::memcpy(memory, s->GetBits(), size_t(s->GetImageSize()));
      GetDIB(out, s->GetWidth(), s->GetHeight(), s->GetBitCount(), s->GetColorCount(), s->GetColorTable(), memory,
             grey16);
    }
  }
  if (CDIB* d = out.Get())
    d->AddAttributes(s->GetAttributes());
  else
    m_failed = 1;
  return out;
}

void CDIBFactory::DumpReport() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  Trace("----------------------\n");
  Trace("CDIBFactory DIB Report\n");
  Trace("----------------------\n");
  // Views and shared memory count once: an image inside a counted range is skipped.
  std::vector<std::pair<const BYTE*, const BYTE*>> counted;
  int count = 0;
  float megabytes = 0;
  // An address counts as inside when it lies in an earlier range, whose end is exclusive. Later
  // images at the same address are skipped, so the first one sets the size counted there.
  for (auto& [key, list] : m_registry) {
    if (!list) continue;
    for (auto& e : list->Entries()) {
      CDIB* dib = e.handle.Get();
      if (!dib) continue;
      const BYTE* begin = dib->GetMemoryKey();
      bool inside = false;
      for (auto& r : counted)
        if (begin >= r.first && begin < r.second) inside = true;
      if (inside) continue;
      ++count;
      counted.emplace_back(begin, begin + dib->GetImageSize());
      megabytes += float(dib->GetImageSize()) / 1048576.0f;
    }
  }
  Trace("Total: %d DIBs, %.1f MB\n", count, double(megabytes));
  Trace("----------------------\n\n");
}

// ---- contiguous copies ----

CDIBHandle MakeContiguousDIB(const CDIBHandle& source) {
  // An empty or unstriped source is returned as the same image, so the result is not always a
  // separate copy.
  CDIB* s = source.Get();
  if (!s || !s->IsStriped()) return source;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return CDIBHandle();
  int saved = factory->GetAllowStrips();
  // The setting belongs to the whole factory, so the old value is put back below. GetDIB catches
  // its own failures, so that step is reached even when no copy was made.
  factory->SetAllowStrips(0);
  CDIBHandle copy;
  factory->GetDIB(copy, s->GetWidth(), s->GetHeight(), s->GetBitCount());
  if (CDIB* d = copy.Get()) {
    d->AddAttributes(s->GetAttributes());
    for (int y = 0; y < s->GetHeight(); ++y) std::memcpy(d->GetScanLine(y), s->GetScanLine(y), size_t(d->GetStride()));
  }
  factory->SetAllowStrips(saved);
  return copy;
}

// ---- CDIBAndCachedVersions ----

CDIBAndCachedVersions::CDIBAndCachedVersions() {
  m_master.Release();
  m_display.Release();
  m_cached1.Release();
  m_cached2.Release();
  delete m_cache;
  m_cache = nullptr;
  m_flag1 = 1;
  m_flag2 = 1;
}

CDIBAndCachedVersions::~CDIBAndCachedVersions() {
  delete m_cache;
  m_cached2.Release();
  m_cached1.Release();
  m_display.Release();
  m_master.Release();
}

CDIBHandle CDIBAndCachedVersions::GetImage() {
  CDIB* master = m_master.Get();
  if (!master) return CDIBHandle();
  int format = master->GetFormat();
  if (format != DIB_FORMAT_RGBA64 && format != DIB_FORMAT_GREY16) return m_master;
  // The reduced version is made on first use and kept until SetImage. If the reduction fails,
  // m_display is emptied, the caller gets an empty handle and the next call tries again.
  if (m_display.IsNull()) {
    m_display = m_master;
    if (!ReduceDIBTo8BitsPerChannel(m_display, nullptr, nullptr)) m_display.Release();
  }
  return m_display;
}

// Both overloads fill and reuse m_display, so the one called first after SetImage settles what
// both return for 16-bit formats.
CDIBHandle CDIBAndCachedVersions::GetImage(bool displayVersion) {
  CDIB* master = m_master.Get();
  if (!displayVersion || !master) return m_master;
  int format = master->GetFormat();
  if (format != DIB_FORMAT_RGBA64 && format != DIB_FORMAT_GREY16) return m_master;
  if (m_display.IsNull())
    m_display = format == DIB_FORMAT_RGBA64 ? ConvertRGBA64ToBGRA32(m_master) : ConvertGrey16ToBGRA32(m_master);
  return m_display;
}

void CDIBAndCachedVersions::SetImage(const CDIBHandle& image, bool dropCacheObject) {
  // The cache object survives only when the same non-null image is set again and the caller does
  // not ask to drop it. The test has to run before m_master is overwritten.
  if (image.IsNull() || image != m_master || dropCacheObject) {
    delete m_cache;
    m_cache = nullptr;
  }
  m_master = image;
  m_display.Release();
  m_cached1.Release();
  m_cached2.Release();
}

void CDIBAndCachedVersions::SetImage(const CDIBHandle& image) {
  m_master = image;
  m_display.Release();
  m_cached1.Release();
  m_cached2.Release();
  delete m_cache;
  m_cache = nullptr;
}
