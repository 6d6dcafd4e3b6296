// The program-wide allocator and registry of images. Images are registered by the address of
// their pixel memory, so a request over memory that an image already uses returns that image
// (same size) or a view on it (other geometry) instead of a second owner of the memory.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <mutex>

#include "Dib.h"

class CDIBFactory;

struct DIBFactoryRefBlock {
  CDIBFactory* factory;
  std::atomic<int32_t> count;
};

class CDIBFactoryRef {
 public:
  CDIBFactoryRef() = default;
  CDIBFactoryRef(const CDIBFactoryRef& other);
  CDIBFactoryRef& operator=(const CDIBFactoryRef& other);
  ~CDIBFactoryRef() { Release(); }

  void Release();
  CDIBFactory* Get() const { return m_block ? m_block->factory : nullptr; }
  CDIBFactory* operator->() const { return m_block->factory; }
  explicit operator bool() const { return m_block != nullptr; }
  bool IsNull() const { return m_block == nullptr; }

 private:
  friend class CDIBFactory;
  static void DeleteObject(DIBFactoryRefBlock* block);
  DIBFactoryRefBlock* m_block = nullptr;
};

void ReleaseDIBFactoryRef(CDIBFactoryRef* ref);

class CDIBFactory {
 public:
  class RegistryList {
   public:
    struct Entry {
      CDIBHandle handle;
      int32_t size;
    };
    void Add(const CDIBHandle& handle, int32_t size) { m_entries.push_back({handle, size}); }
    Entry* First() { return m_entries.empty() ? nullptr : &m_entries.front(); }
    Entry* FindBySize(int width, int height, int bitCount);
    Entry* FindByHeader(const BITMAPINFOHEADER* header);
    // The registered image of the same size, or `handle` appended.
    CDIBHandle FindOrAdd(const CDIBHandle& handle);
    // Takes out the first entry of `size` (of `dib` when given) and hands its reference back,
    // so the caller releases it after the registry is consistent again.
    CDIBHandle RemoveBySize(int32_t size, const CDIB* dib = nullptr);
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    size_t Count() const { return m_entries.size(); }
    std::list<Entry>& Entries() { return m_entries; }

   private:
    std::list<Entry> m_entries;
  };

  static bool CreateInstance();
  static CDIBFactoryRef GetInstance();
  static bool DestroyInstance();

  // Every result also comes back in the out handle; an empty handle means failure. Pixel memory
  // handed over is adopted and must come from AllocDIBMemory.
  CDIBHandle& GetDIB(CDIBHandle& out, int width, int height, int bitCount, int colorCount = 0,
                     const RGBQUAD* colorTable = nullptr, BYTE* memory = nullptr, BOOL grey16 = FALSE,
                     int reserved = 0, DWORD attributes = 0);
  CDIBHandle& CreateGrey8(CDIBHandle& out, int width, int height, BYTE* memory = nullptr);
  CDIBHandle& CreateView(CDIBHandle& out, int width, int height, int bitCount, int colorCount,
                         const RGBQUAD* colorTable, BOOL grey16, const CDIBHandle& parent, size_t byteOffset);
  CDIBHandle& CreateFromHBITMAP(CDIBHandle& out, HBITMAP bitmap);
  // Without `copy` the block is the image's, and freed when it cannot be made (unless its pixels
  // are registered).
  CDIBHandle& CreateFromHGLOBAL(CDIBHandle& out, HGLOBAL block, BOOL copy);
  // `header` from AllocDIBHeader, `memory` from AllocDIBMemory; both are adopted on success.
  CDIBHandle& CreateFromHeader(CDIBHandle& out, BITMAPINFOHEADER* header, BYTE* memory);
  CDIBHandle& CopyDIB(CDIBHandle& out, const CDIBHandle& source);
  // Registers a new image (in/out): the handle may come back holding the image registered earlier
  // for the same memory and size, or empty for an image without pixels.
  CDIBHandle& Register(CDIBHandle& handle);
  void Unregister(const void* address, int32_t imageSize);
  // Called by CDIBHandle::Release when only the registry's reference is left.
  void UnregisterImage(const CDIB* dib);
  void DumpReport();

  void Lock() { m_lock.lock(); }
  void Unlock() { m_lock.unlock(); }
  int GetAllowStrips() const { return m_allowStrips; }
  void SetAllowStrips(int allow) { m_allowStrips = allow; }
  DWORD HasFailed() const { return m_failed; }
  // Registry accounting for leak checks: nodes and entries.
  size_t GetRegistryNodeCount();
  size_t GetRegisteredImageCount();

  // The debug-trace channel of the factory's messages (null restores the default, which writes
  // to the debugger output, standard error while ORVANE_TRACE is set).
  typedef void (*TraceSink)(const char16_t* text);
  static void SetTraceSink(TraceSink sink);

 private:
  CDIBFactory() = default;
  ~CDIBFactory();
  friend class CDIBFactoryRef;
  // Registers `dib` (just built) or drops it for the image already registered; takes the lock.
  CDIBHandle& Adopt(CDIBHandle& out, CDIB* dib);
  // Looks up memory given to GetDIB / CreateFromHeader. Returns true with `out` set when the
  // registry answers the request, else drops a stale node; lock held by the caller.
  bool LookupMemory(CDIBHandle& out, const BYTE* memory, int width, int height, int bitCount, int colorCount,
                    const RGBQUAD* colorTable, BOOL grey16, const BITMAPINFOHEADER* header);
  void Trace(const char* format, ...);

  std::recursive_mutex m_lock;
  DWORD m_failed = 0;
  std::map<const BYTE*, RegistryList*> m_registry;
  int m_allowStrips = 0;
};

// A contiguous copy of a striped image; any other image comes back as the same handle.
CDIBHandle MakeContiguousDIB(const CDIBHandle& source);

// An image and its cached display version, one per canvas layer.
class CDIBAndCachedVersions {
 public:
  CDIBAndCachedVersions();
  virtual ~CDIBAndCachedVersions();
  CDIBAndCachedVersions(const CDIBAndCachedVersions&) = delete;
  CDIBAndCachedVersions& operator=(const CDIBAndCachedVersions&) = delete;

  struct CacheObject {
    virtual ~CacheObject() = default;
  };

  // The master, or for a 64-bit or 16-bit grey master its 8-bit-per-channel display version,
  // made on first use.
  CDIBHandle GetImage();
  const CDIBHandle& GetMaster() const { return m_master; }
  // Replaces the master and clears the cached versions.
  void SetImage(const CDIBHandle& image);
  // The canvas layer's forms: without `displayVersion` the picture itself; with it, a 64-bit or
  // 16-bit grey picture's 32-bit BGRA display copy, made on first use (empty when that fails).
  CDIBHandle GetImage(bool displayVersion);
  // Stores the picture and clears the cached versions; the cache object is dropped for an empty
  // or different picture, or when asked.
  void SetImage(const CDIBHandle& image, bool dropCacheObject);
  void SetCacheObject(CacheObject* cache) {
    delete m_cache;
    m_cache = cache;
  }
  CacheObject* GetCacheObject() const { return m_cache; }

 private:
  CDIBHandle m_master;
  CDIBHandle m_display;
  CDIBHandle m_cached1;
  CDIBHandle m_cached2;
  CacheObject* m_cache = nullptr;
  DWORD m_flag1 = 1;
  DWORD m_flag2 = 1;
};
