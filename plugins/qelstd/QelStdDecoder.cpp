// The entry points of the standard decoder plug-in. Images are decoded from the bytes the host
// maps; each open image is one handle, usable from any thread.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <type_traits>

#include "PlugInRecords.h"
#include "PlugInVersion.h"
#include "QelStdFormats.h"
#include "WinGlobal.h"

// Answers the host's decoder calls from a table of numeric handles to open images. QDE_OpenImageW
// lets OpenStdImage recognise the mapped bytes and stores the result under a new handle; the
// information and decode calls find it through FindImage, and QDE_CloseImage drops it. A decode
// writes straight into a global-memory DIB through AllocatePackedDIB, and a RAW mosaic also leaves
// a RawRecord behind. One mutex guards both maps but is not held while pixels are decoded. The
// mapped bytes are not copied, so they must stay in place until the image is closed.
PLUGIN_VERSION_RECORD(
    "FileVersion=1.0.0.1\0"
    "Translation=040904e4\0"
    "040904e4\\CompanyName=Qel Systems\0"
    "040904e4\\FileDescription=Standard image decoder\0")

#define QELSTD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The written NUL after the last entry and the literal's own NUL together form the empty text that
// ends the list; IsRawName and the format record both depend on it.
const char kRawExtensions[] = "nef\0crw\0arw\0dng\0orf\0raf\0rw2\0pef\0srw\0";

// Only the pointer to the extension list is stored, so callers must pass static text. The cleared
// record and the copies of one byte less than each field keep both texts NUL-terminated.
PlugInFormatRecord MakeFormat(const char (&code)[5], const char* text, const char* shortName, const char* extensions) {
  PlugInFormatRecord format;
  memset(&format, 0, sizeof format);
  format.formatCode = MakeFormatCode(code);
  strncpy(format.text, text, sizeof format.text - 1);
  strncpy(format.shortName, shortName, sizeof format.shortName - 1);
  format.extensions = extensions;
  return format;
}

struct QelStdInfo {
  PlugInFormatRecord formats[8];
  PlugInInfoRecord info;
  QelStdInfo() {
    formats[0] = MakeFormat("PNG ", "Portable Network Graphics", "PNG", "png\0");
    formats[1] = MakeFormat("JPEG", "JPEG image", "JPEG", "jpg\0jpeg\0jpe\0jfif\0");
    formats[2] = MakeFormat("TIFF", "Tagged Image File Format", "TIFF", "tif\0tiff\0");
    formats[3] = MakeFormat("WEBP", "WebP image", "WEBP", "webp\0");
    formats[4] = MakeFormat("GIF ", "Graphics Interchange Format", "GIF", "gif\0");
    formats[5] = MakeFormat("BMP ", "Windows bitmap", "BMP", "bmp\0dib\0");
    formats[6] = MakeFormat("CR2\0", "Camera RAW (CR2)", "CR2", "cr2\0");
    formats[7] = MakeFormat("RAW ", "Camera RAW", "RAW", kRawExtensions);
    memset(&info, 0, sizeof info);
    strncpy(info.name, "Qel Standard Decoder", sizeof info.name - 1);
    info.itemCount = 8;
    // The record points into its own object, so a QelStdInfo must not be copied or moved;
    // GetQelStdInfo keeps the single instance for the life of the process.
    info.items = formats;
  }
};

QelStdInfo& GetQelStdInfo() {
  static QelStdInfo info;
  return info;
}

std::mutex g_imagesLock;
std::map<uint64_t, std::shared_ptr<StdImage>> g_images;
// Handles start at 1, so the 0 that a failed open leaves behind never names an image.
std::atomic<uint64_t> g_nextHandle{1};

// The RAW information of each image's last RAW decode, kept until the image is closed.
struct RawRecord {
  RawInfoRecord record;
  std::u16string text;
};
std::map<uint64_t, std::unique_ptr<RawRecord>> g_rawRecords;

// A typed settings text with no camera tone curves: the develop keeps its default curves.
const char16_t kRawDevelopText[] = u"<command><parameters></parameters></command>";

// The target must hold 255 characters: at most 254 are copied and the last place is kept for the
// NUL.
void CopyText(char16_t* to, const std::u16string& from) {
  size_t n = std::min<size_t>(from.size(), 254);
  std::copy_n(from.begin(), n, to);
  to[n] = 0;
}

// Builds the record outside the lock and then replaces what an earlier decode of the same handle
// left, which ends the life of that earlier pointer.
const RawInfoRecord* KeepRawInfo(uint64_t handle, const StdRawInfo& info) {
  auto held = std::make_unique<RawRecord>();
  RawInfoRecord& r = held->record;
  memset(&r, 0, sizeof r);
  held->text = kRawDevelopText;
  r.flags = RAWINFO_DEVELOP_TEXT | RAWINFO_DEVELOP_VALUES | RAWINFO_RENDER_VALUES | RAWINFO_CAMERA |
            RAWINFO_ORIENTATION | RAWINFO_REDUCTION | RAWINFO_RENDER_PARAMS | RAWINFO_DEMOSAIC_GAINS;
  // The text lives in the heap-held RawRecord, so this pointer stays good when the owning pointer
  // moves into the map.
  r.developText = held->text.c_str();
  const int32_t values[8] = {info.levelMultiplier, info.blackLevel, info.planes, info.whiteLevel, info.pattern, 1, 1, 3};
  memcpy(r.renderValues, values, sizeof values);
  for (int k = 0; k < 4; ++k) {
    r.developValues[k] = info.multipliers[k];
    r.demosaicGains[k] = info.multipliers[k];
  }
  r.cameraValues[0] = info.iso;
  r.cameraValues[1] = info.shutterMicroseconds;
  r.cameraValues[2] = info.apertureHundredths;
  r.cameraValues[3] = info.focalTenths;
  CopyText(r.cameraTexts[0], info.maker);
  CopyText(r.cameraTexts[1], info.model);
  CopyText(r.cameraTexts[2], info.lens);
  r.orientation[0] = info.orientation;
  r.orientation[1] = info.flip;
  r.reduction[0] = 0;
  r.reduction[1] = info.sensorWidth;
  r.reduction[2] = info.sensorHeight;
  // This points into the image itself rather than into the record, so it is good only while the
  // image exists.
  r.renderParams = &info.render;
  const RawInfoRecord* kept = &held->record;
  std::lock_guard<std::mutex> lock(g_imagesLock);
  g_rawRecords[handle] = std::move(held);
  return kept;
}

// The returned share keeps the image alive for the running call even when another thread closes
// the handle meanwhile.
std::shared_ptr<StdImage> FindImage(uint64_t handle) {
  std::lock_guard<std::mutex> lock(g_imagesLock);
  auto at = g_images.find(handle);
  return at == g_images.end() ? nullptr : at->second;
}

// A separator resets the dot, so a dot in a folder name does not count: "a.b/IMG" has no
// extension, while "a.b/IMG.NEF" gives "nef".
bool IsRawName(const char16_t* path) {
  if (!path) return false;
  const char16_t* dot = nullptr;
  for (const char16_t* at = path; *at; ++at)
    if (*at == u'.') dot = at;
    else if (*at == u'/' || *at == u'\\') dot = nullptr;
  if (!dot) return false;
  char ext[8] = {};
  for (int i = 0; i < 7 && dot[1 + i]; ++i) {
    char16_t c = dot[1 + i];
    ext[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
  }
  if (strcmp(ext, "cr2") == 0) return true;
  for (const char* at = kRawExtensions; *at; at += strlen(at) + 1)
    if (strcmp(ext, at) == 0) return true;
  return false;
}

// The page goes straight into a packed bottom-up DIB in movable global memory.
struct QelStdOutput {
  HGLOBAL block = nullptr;
  // Frees a block that was not taken, which covers a decode that fails after its memory was
  // allocated.
  ~QelStdOutput() {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
  }
  // Unlocks the block and passes its ownership to the caller; the destructor then has nothing left
  // to free.
  HGLOBAL Take() {
    HGLOBAL taken = block;
    if (taken) GlobalUnlock(taken);
    block = nullptr;
    return taken;
  }
};

uint8_t* AllocatePackedDIB(void* context, int width, int height, int bits, ptrdiff_t* stride) {
  QelStdOutput* output = static_cast<QelStdOutput*>(context);
  if (output->block) return nullptr;  // one picture per decode
  // Rows are rounded up to four bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4
  // gives 12 bytes, of which the last 3 are padding. Movable memory is not cleared, hence the
  // memset of that padding below.
  const size_t rowStride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
  output->block = GlobalAlloc(GMEM_MOVEABLE, 40 + rowStride * size_t(height));
  if (!output->block) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(GlobalLock(output->block));
  BITMAPINFOHEADER header;
  memset(&header, 0, sizeof header);
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = WORD(bits);
  header.biCompression = BI_RGB;
  memcpy(base, &header, 40);
  const size_t rowBytes = size_t(width) * size_t(bits / 8);
  if (rowBytes != rowStride)
    for (int y = 0; y < height; ++y) memset(base + 40 + rowStride * size_t(y) + rowBytes, 0, rowStride - rowBytes);
  *stride = -ptrdiff_t(rowStride);
  // The top row lies last in memory and the stride is negative, so a decoder that writes from the
  // top down fills a bottom-up DIB. The height must be at least 1.
  return base + 40 + rowStride * size_t(height - 1);
}

}  // namespace

QELSTD_EXPORT int32_t QDE_Init(const PlugInHostBlock*) { return 0; }
QELSTD_EXPORT int32_t QDE_Free() { return 0; }

QELSTD_EXPORT int32_t QDE_GetPlugInInfo(const PlugInInfoRecord** info) {
  if (!info) return -1;
  *info = &GetQelStdInfo().info;
  return 0;
}
static_assert(std::is_same_v<decltype(&QDE_GetPlugInInfo), PlugInGetInfoFn>);  // the host's call type

QELSTD_EXPORT int32_t QDE_GetSupportedMetadata(uint32_t, int32_t* count, const void** entries) {
  if (count) *count = 0;
  if (entries) *entries = nullptr;
  return 0;
}

QELSTD_EXPORT int32_t QDE_OpenImageW(const ImageOpenRecord* record, uint64_t* handle) {
  if (!record || !handle) return -1;
  *handle = 0;
  if (!record->data || record->byteCount == 0) return -1;
  // Recognition runs before the lock is taken, so a slow file does not hold up calls on other
  // images.
  std::unique_ptr<StdImage> image =
      OpenStdImage(record->data, record->byteCount, IsRawName(static_cast<const char16_t*>(record->path)));
  if (!image) return -1;
  uint64_t id = g_nextHandle++;
  std::lock_guard<std::mutex> lock(g_imagesLock);
  g_images[id] = std::shared_ptr<StdImage>(std::move(image));
  *handle = id;
  return 0;
}

QELSTD_EXPORT int32_t QDE_CloseImage(uint64_t handle) {
  std::lock_guard<std::mutex> lock(g_imagesLock);
  g_rawRecords.erase(handle);
  return g_images.erase(handle) ? 0 : -1;
}

QELSTD_EXPORT int32_t QDE_GetImageInfo(uint64_t handle, ImageInfoRecord* info) {
  std::shared_ptr<StdImage> image = FindImage(handle);
  if (!image || !info) return -1;
  info->formatCode = image->formatCode;
  info->pageCount = uint32_t(image->GetPageCount());
  // Flags are only added here and in QDE_GetPageInfo, so the caller must hand over a cleared
  // record.
  if (info->pageCount > 1) info->flags |= 0x1;
  return 0;
}

QELSTD_EXPORT int32_t QDE_GetPageInfo(uint64_t handle, int32_t page, PageInfoRecord* info) {
  std::shared_ptr<StdImage> image = FindImage(handle);
  if (!image || !info) return -1;
  StdPageInfo page_info;
  // A page out of range has its own code, -9, apart from the -1 of a bad handle or an unreadable
  // page.
  if (page < 0 || page >= image->GetPageCount()) return -9;
  if (!image->Describe(page, page_info)) return -1;
  info->width = page_info.width;
  info->height = page_info.height;
  info->bitsPerSample = page_info.bitsPerSample;
  info->samplesPerPixel = page_info.samples;
  if (page_info.grey) info->flags |= PAGEINFO_GREY;
  return 0;
}

QELSTD_EXPORT int32_t QDE_IsAutoRotated(uint64_t) { return 1; }

QELSTD_EXPORT int32_t QDE_PageDecode(uint64_t handle, const PageDecodeParams* params, PageDecodeOutput* output) {
  std::shared_ptr<StdImage> image = FindImage(handle);
  if (!image || !params || !output) return -1;
  QelStdOutput packed;
  StdPicture picture;
  picture.allocate = AllocatePackedDIB;
  picture.context = &packed;
  // Of the parameters only the page number is used. The second test refuses a decode that reports
  // success without having asked for memory.
  if (!image->Decode(params->page, picture) || !packed.block) return -1;
  output->dib = packed.Take();
  if (const StdRawInfo* info = image->GetRawInfo()) {
    output->flags |= DECODEOUT_EXTRA_RECORD;
    output->rawInfo = const_cast<RawInfoRecord*>(KeepRawInfo(handle, *info));
  }
  return 0;
}

QELSTD_EXPORT int32_t QDE_ErrorHandler(int32_t*) { return 1; }
