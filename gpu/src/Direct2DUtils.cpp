/*
 * Supplies what custom Direct2D effects need: colour and rectangle conversion, shader bytecode
 * read from disk, and lookup tables turned into resource textures. Shader loading goes from the
 * folder function through a process-wide cache to the plain file reader, and paths that could not
 * be read are kept in a separate list that callers can fetch. The three lookup-table functions
 * differ only in texel layout and share one helper, which creates a texture on first use and
 * updates it afterwards. The cache and the list each have their own mutex.
 */
#include "Direct2DUtils.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <Shlwapi.h>

#include "Direct2DContextWrapper.h"

namespace {

const char kD2DUtilsFile[] = "Direct2DUtils";

// An empty texture pointer means create, a filled one means update in place. An update cannot
// resize, so the caller must keep width and height for the life of the texture. Rows are tightly
// packed: 16 by 16 texels of 4 bytes give a stride of 64 and a size of 1024.
HRESULT UtilsTextureLUT(ID2D1EffectContext* context, UINT32 width, UINT32 height, const BYTE* data,
                        UINT32 bytesPerTexel, D2D1_BUFFER_PRECISION precision, D2D1_CHANNEL_DEPTH depth,
                        CComPtr<ID2D1ResourceTexture>& texture, const char* function) {
  if (!context || !data) return E_INVALIDARG;
  UINT32 extents[2] = {width, height};
  D2D1_EXTEND_MODE modes[2] = {D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP};
  UINT32 strides[1] = {width * bytesPerTexel};
  UINT32 size = width * height * bytesPerTexel;
  HRESULT hr;
  if (texture) {
    UINT32 minimum[2] = {0, 0};
    hr = texture->Update(minimum, extents, strides, 2, data, size);
  } else {
    D2D1_RESOURCE_TEXTURE_PROPERTIES props{extents, 2, precision, depth, D2D1_FILTER_MIN_MAG_MIP_LINEAR, modes};
    // The new texture is held locally, so a failed call leaves the caller's pointer empty and the
    // next call tries to create again.
    CComPtr<ID2D1ResourceTexture> made;
    hr = context->CreateResourceTexture(nullptr, &props, data, strides, size, &made);
    if (SUCCEEDED(hr)) texture = made;
  }
  if (FAILED(hr)) {
    TraceD2DError(hr, kD2DUtilsFile, __LINE__, function);
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
  }
  return hr;
}

}  // namespace

D2D1_RECT_F RectToD2DRectF(const RECT& rect) {
  return D2D1_RECT_F{static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                     static_cast<float>(rect.bottom)};
}

// COLORREF keeps red in the lowest byte, and k is 1/255. 0x000080FF at 50 percent gives red 1,
// green about 0.502, blue 0 and alpha 0.5. The percentage is not clamped.
D2D1_COLOR_F ColorRefToD2DColor(COLORREF color, int32_t percent) {
  const float k = 0.003921569f;
  return D2D1_COLOR_F{static_cast<float>(color & 0xFF) * k, static_cast<float>((color >> 8) & 0xFF) * k,
                      static_cast<float>((color >> 16) & 0xFF) * k, static_cast<float>(percent) * 0.01f};
}

// On success the caller owns the buffer and must free it with delete[]. An empty path throws,
// while a file that cannot be opened or read returns false with a null buffer and a zero count.
bool LoadEffectFromFile(LPCWSTR path, BYTE*& buffer, UINT32& count) {
  buffer = nullptr;
  count = 0;
  if (!path || !*path) throw std::invalid_argument("LoadEffectFromFile: empty path");
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Every path closes the file and frees what it allocated.
  DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE) {
    D2DDebugTrace(u"    GetFileSize() FAILED in LoadEffectFromFile()\n");
    CloseHandle(file);
    return false;
  }
  // An empty file still gets one byte, so a successful read never returns null; count is then 0.
  BYTE* bytes = new BYTE[size ? size : 1];
  DWORD read = 0;
  if (!ReadFile(file, bytes, size, &read, nullptr)) {
    D2DDebugTrace(u"    ReadFile FAILED in LoadEffectFromFile()\n");
    delete[] bytes;
    CloseHandle(file);
    return false;
  }
  CloseHandle(file);
  buffer = bytes;
  count = read;
  return true;
}

namespace {

std::mutex g_unreadableLock;
std::vector<std::u16string> g_unreadable;

// Keeps a path in the list at most once, and takes it out again when a later read succeeds.
void NoteShader(const std::u16string& path, bool readable) {
  std::lock_guard<std::mutex> hold(g_unreadableLock);
  auto at = std::find(g_unreadable.begin(), g_unreadable.end(), path);
  if (readable && at != g_unreadable.end()) g_unreadable.erase(at);
  if (!readable && at == g_unreadable.end()) g_unreadable.push_back(path);
}

}  // namespace

std::vector<std::u16string> UnreadableEffectShaders() {
  std::lock_guard<std::mutex> hold(g_unreadableLock);
  // Returns a copy made under the lock, so the caller can walk it while other threads load
  // shaders.
  return g_unreadable;
}

// Reads each path from disk until it succeeds once, then serves the bytes from memory. Failures
// are not cached, so a file that turns up later is found. The key is the path as written, so two
// spellings of one file are two entries.
bool LoadEffectFromFileOnce(LPCWSTR path, std::shared_ptr<const BYTE[]>& bytes, UINT32& count) {
  struct Shader {
    std::shared_ptr<const BYTE[]> bytes;
    UINT32 count = 0;
  };
  static std::mutex lock;
  static std::unordered_map<std::u16string, Shader> read;
  bytes.reset();
  count = 0;
  if (!path || !*path) throw std::invalid_argument("LoadEffectFromFileOnce: empty path");
  const std::u16string key(path);
  {
    // The lock covers the lookup only and is free during the disk read, so a slow file does not
    // hold up other threads.
    std::lock_guard<std::mutex> hold(lock);
    auto found = read.find(key);
    if (found != read.end()) {
      bytes = found->second.bytes;
      count = found->second.count;
      return true;
    }
  }
  BYTE* buffer = nullptr;
  UINT32 length = 0;
  if (!LoadEffectFromFile(path, buffer, length)) {
    NoteShader(key, false);
    return false;
  }
  NoteShader(key, true);
  // The array form of shared_ptr frees with delete[], matching how the buffer was allocated. Bytes
  // handed out stay valid for as long as a caller holds them.
  Shader shader{std::shared_ptr<const BYTE[]>(buffer), length};
  std::lock_guard<std::mutex> hold(lock);
  // Two threads may read the same file at once; the first one's bytes are kept.
  const Shader& kept = read.emplace(key, std::move(shader)).first->second;
  bytes = kept.bytes;
  count = kept.count;
  return true;
}

HRESULT LoadPixelShaderFromCustomEffectsFolder(ID2D1EffectContext* context, REFGUID shaderId, LPCWSTR fileName) {
  WCHAR path[261] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, 261);
  // A return value equal to the buffer size means the path was cut off, so it is refused.
  if (n == 0 || n >= 261) return E_FAIL;
  // The folder is the text before the last separator.
  for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
    if (path[i] == u'\\' || path[i] == u'/') {
      path[i] = 0;
      break;
    }
  }
  if (!PathAppendW(path, u"D2DCustomEffects") || !PathAppendW(path, fileName)) return E_FAIL;
  std::shared_ptr<const BYTE[]> bytes;
  UINT32 count = 0;
  if (!LoadEffectFromFileOnce(path, bytes, count)) return E_FAIL;
  // The context is tested only after the read, so a null one still fills the cache or the
  // unreadable list.
  HRESULT hr = context ? context->LoadPixelShader(shaderId, bytes.get(), count) : E_INVALIDARG;
  if (FAILED(hr)) {
    TraceD2DError(hr, kD2DUtilsFile, __LINE__, "LoadPixelShaderFromCustomEffectsFolder");
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
  }
  return hr;
}

HRESULT CreateOrUpdateResourceTextureLUT2D1(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const float* data, CComPtr<ID2D1ResourceTexture>& texture) {
  return UtilsTextureLUT(context, width, height, reinterpret_cast<const BYTE*>(data), 4,
                         D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_1, texture,
                         "CreateOrUpdateResourceTextureLUT2D1");
}

HRESULT CreateOrUpdateResourceTextureLUT2D4(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const uint8_t* data, CComPtr<ID2D1ResourceTexture>& texture) {
  return UtilsTextureLUT(context, width, height, data, 4, D2D1_BUFFER_PRECISION_8BPC_UNORM, D2D1_CHANNEL_DEPTH_4,
                         texture, "CreateOrUpdateResourceTextureLUT2D4");
}

HRESULT CreateOrUpdateResourceTextureLUT2D4(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const float* data, CComPtr<ID2D1ResourceTexture>& texture) {
  // Four floats make 16 bytes a texel, against 4 for the byte version above.
  return UtilsTextureLUT(context, width, height, reinterpret_cast<const BYTE*>(data), 16,
                         D2D1_BUFFER_PRECISION_32BPC_FLOAT, D2D1_CHANNEL_DEPTH_4, texture,
                         "CreateOrUpdateResourceTextureLUT2D4");
}

HRESULT SampleLUT2D(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                    const std::function<float(float u, float v)>& f, CComPtr<ID2D1ResourceTexture>& texture) {
  // With fewer than two texels a side the step 1 / (n - 1) gives no coordinate.
  if (width < 2 || height < 2 || !f) return E_INVALIDARG;
  std::vector<float> table(static_cast<size_t>(width) * height);
  // Dividing by n - 1 puts the first and last texels exactly on the ends of the range: a width of
  // 5 gives a step of 0.25 and u = 0, 0.25, 0.5, 0.75, 1. u runs along a row and v down the rows.
  float du = 1.0f / static_cast<float>(width - 1), dv = 1.0f / static_cast<float>(height - 1);
  for (UINT32 i = 0; i < height; ++i)
    for (UINT32 j = 0; j < width; ++j) table[static_cast<size_t>(i) * width + j] = f(j * du, i * dv);
  return CreateOrUpdateResourceTextureLUT2D1(context, width, height, table.data(), texture);
}
