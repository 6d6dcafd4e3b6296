// Bitmaps, icons, cursors and accelerator tables from resources (as orvane-rc stores them) and
// from image files. Every size read from the data is checked against what is there before use.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "UserPrivate.h"
#include "Utf.h"
#include "WinGdi.h"
#include "WinResource.h"

namespace {

const int kMaxSide = 16384;  // larger images are refused

// The common form every decoder produces and Resize and IconFromImage consume. Pixel (x, y) is at
// y * width + x with no row padding, and andMask is either empty or exactly as long as pixels.
struct CImage32 {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;  // top-down 0xAARRGGBB, straight alpha
  // Set for every PNG, and for a DIB only when some 32-bit pixel has a nonzero top byte. It
  // decides whether alpha or andMask makes an icon transparent.
  bool hasAlpha = false;
  std::vector<BYTE> andMask;  // top-down, one byte per pixel (1 = transparent), may be empty
};

// Takes long so that the sides are checked before the decoders narrow them to int and allocate
// width * height pixels.
bool SizeOk(long w, long h) { return w <= kMaxSide && h <= kMaxSide && GdiImageSizeAllowed(w, h); }

bool DecodePng(const BYTE* data, size_t size, CImage32* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // Reads only the PNG header, so the size is known and can be refused before the pixel buffer is
  // allocated. Leaving between this call and the final read needs png_image_free.
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (!SizeOk(img.width, img.height)) {
    png_image_free(&img);
    return false;
  }
  // libpng converts whatever the file holds to this layout. Bytes in the order B, G, R, A read as
  // 0xAARRGGBB in a little-endian DWORD.
  img.format = PNG_FORMAT_BGRA;
  out->width = static_cast<int>(img.width);
  out->height = static_cast<int>(img.height);
  out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0);
  // A row stride of 0 tells libpng that the rows are tightly packed, as CImage32 stores them.
  if (!png_image_finish_read(&img, nullptr, out->pixels.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  out->hasAlpha = true;
  return true;
}

bool IsPng(const BYTE* data, size_t size) { return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0; }

// A DIB (header, colour table, bits) to 32-bit pixels. With `icon`, the height counts the XOR
// image and the AND mask stacked, as icon and cursor files store them.
bool DecodeDib(const BYTE* data, size_t size, bool icon, CImage32* out) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, data, sizeof bih);
  // Longer headers are accepted: only the first fields are read, but biSize steps over the whole
  // header to reach the colour table.
  if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biSize > size) return false;
  long w = bih.biWidth, h = bih.biHeight;
  // A negative height marks rows stored top first. The sign is removed here, and the row loop uses
  // topDown to give top-down output in both cases.
  bool topDown = h < 0;
  if (topDown) h = -h;
  // A 32 x 32 icon states a height of 64, so 64 / 2 = 32 rows of colour are read, followed by 32
  // rows of mask.
  if (icon) h /= 2;
  if (!SizeOk(w, h)) return false;
  int bpp = bih.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  if (bih.biCompression != BI_RGB && !(bih.biCompression == BI_BITFIELDS && bpp == 32)) return false;
  // A colour table longer than the depth allows is a broken file, not one to clamp silently.
  if (bpp <= 8 && bih.biClrUsed > (1u << bpp)) return false;
  // biClrUsed of 0 means a full table. At 4 bits per pixel that is 16 colours, or 64 bytes; depths
  // above 8 have no table counted here.
  size_t colors = bpp <= 8 ? (bih.biClrUsed && bih.biClrUsed <= (1u << bpp) ? bih.biClrUsed : (1u << bpp)) : 0;
  // The 12 bytes are the three colour masks that follow a 40-byte header with BI_BITFIELDS; longer
  // headers hold them inside biSize. BitmapFromData and LoadImageUncached repeat this sum, so the
  // three must change together.
  size_t offset = bih.biSize + (bih.biCompression == BI_BITFIELDS && bih.biSize == 40 ? 12 : 0) + colors * 4;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
  // 32 bytes. The mask row of the same image takes 4 bytes.
  size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // offset is compared first because size - offset is unsigned and would wrap to a huge value if
  // the header and table ran past the end.
  if (offset > size || stride * static_cast<size_t>(h) > size - offset) return false;
  const BYTE* palette = data + bih.biSize;
  const BYTE* bits = data + offset;
  const BYTE* mask = nullptr;
  // The mask is optional: when the data ends before a whole one, mask stays null, andMask stays
  // empty and the image still decodes.
  if (icon && maskStride * static_cast<size_t>(h) <= size - offset - stride * static_cast<size_t>(h))
    mask = bits + stride * static_cast<size_t>(h);
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels.assign(static_cast<size_t>(w) * h, 0);
  if (mask) out->andMask.assign(static_cast<size_t>(w) * h, 0);
  bool anyAlpha = false;
  for (long y = 0; y < h; ++y) {
    // In a bottom-up image of 32 rows, output row 0 comes from stored row 31. The mask rows follow
    // the same order and use the same index.
    long srcRow = topDown ? y : h - 1 - y;
    const BYTE* row = bits + stride * static_cast<size_t>(srcRow);
    DWORD* dst = &out->pixels[static_cast<size_t>(y) * w];
    for (long x = 0; x < w; ++x) {
      DWORD px;
      if (bpp == 32) {
        std::memcpy(&px, row + x * 4, 4);
        // A single nonzero top byte makes the whole image count as having alpha. If all are zero
        // the byte is taken as unused, and opacity is filled in after the loop.
        if (px >> 24) anyAlpha = true;
      } else if (bpp == 24) {
        px = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
      } else {
        // Packed pixels start at the high end of a byte. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0; at 1 bit, x = 9 reads byte 1 shifted by 6.
        size_t index = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> ((1 - x % 2) * 4)) & 0xF : (row[x / 8] >> (7 - x % 8)) & 1;
        px = 0;
        // An index past a shortened table stays black and does not read colour out of the pixel
        // data behind it.
        if (index < colors) px = palette[index * 4] | (palette[index * 4 + 1] << 8) | (palette[index * 4 + 2] << 16);
      }
      dst[x] = px;
      if (mask) {
        const BYTE* mrow = mask + maskStride * static_cast<size_t>(srcRow);
        out->andMask[static_cast<size_t>(y) * w + x] = (mrow[x / 8] >> (7 - x % 8)) & 1;
      }
    }
  }
  out->hasAlpha = anyAlpha;
  // Without alpha, opaque unless the AND mask says otherwise.
  if (!anyAlpha)
    for (size_t i = 0; i < out->pixels.size(); ++i)
      if (out->andMask.empty() || !out->andMask[i]) out->pixels[i] |= 0xFF000000u;
  return true;
}

// An icon or cursor file (ICONDIR): the entry closest to the wanted size (0: the first).
bool DecodeIconFile(const BYTE* data, size_t size, int cx, int cy, CImage32* out, POINT* hot) {
  if (size < 6) return false;
  WORD reserved, type, count;
  std::memcpy(&reserved, data, 2);
  std::memcpy(&type, data + 2, 2);
  std::memcpy(&count, data + 4, 2);
  // The directory is a 6-byte header and 16 bytes for each entry, with type 1 for icons and 2 for
  // cursors. Checking the full length here lets the loop read every entry without further tests.
  if (reserved != 0 || (type != 1 && type != 2) || count == 0 || 6 + static_cast<size_t>(count) * 16 > size) return false;
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const BYTE* e = data + 6 + i * 16;
    // A side is stored in one byte, so 256 is written as 0.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    // The score is the summed distance of both sides, and a side of 0 in the request adds nothing.
    // For 32 x 32, entries of 16 x 16 and 48 x 48 both score 32, and the earlier one wins because
    // only a smaller score replaces it. With no size wanted the score is the index, so entry 0
    // wins.
    long score = (cx || cy) ? std::labs(w - (cx ? cx : w)) + std::labs(h - (cy ? cy : h)) : i;
    if (best < 0 || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  const BYTE* e = data + 6 + best * 16;
  DWORD bytes, offset;
  std::memcpy(&bytes, e + 8, 4);
  std::memcpy(&offset, e + 12, 4);
  // Written as a subtraction after the offset test, so that a large offset plus a large length
  // cannot wrap round and pass.
  if (offset > size || bytes > size - offset) return false;
  // Only cursor entries keep the hot spot in these two words; in icon entries they mean something
  // else, so *hot keeps the caller's value.
  if (type == 2 && hot) {
    WORD hx, hy;
    std::memcpy(&hx, e + 4, 2);
    std::memcpy(&hy, e + 6, 2);
    *hot = POINT{hx, hy};
  }
  const BYTE* image = data + offset;
  // An entry holds either a whole PNG or a DIB without file header. The DIB is decoded with icon
  // set, since its height includes the mask.
  return IsPng(image, bytes) ? DecodePng(image, bytes, out) : DecodeDib(image, bytes, true, out);
}

// Any image file the loaders take: PNG, BMP (with its file header), ICO or CUR.
bool DecodeImageFile(const BYTE* data, size_t size, int cx, int cy, CImage32* out, POINT* hot) {
  // PNG and BMP are recognised by their first bytes and anything else is tried as an icon
  // directory, which does its own checks. cx and cy only choose an entry there; the result can
  // still have another size.
  if (IsPng(data, size)) return DecodePng(data, size, out);
  if (size >= sizeof(BITMAPFILEHEADER) && data[0] == 'B' && data[1] == 'M')
    return DecodeDib(data + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER), false, out);
  return DecodeIconFile(data, size, cx, cy, out, hot);
}

CImage32 Resize(const CImage32& src, int cx, int cy) {
  // A target side of zero or less, or an unchanged size, gives back a copy of the source.
  if ((cx == src.width && cy == src.height) || cx <= 0 || cy <= 0) return src;
  CImage32 dst;
  dst.width = cx;
  dst.height = cy;
  dst.hasAlpha = src.hasAlpha;
  dst.pixels.resize(static_cast<size_t>(cx) * cy);
  if (!src.andMask.empty()) dst.andMask.resize(dst.pixels.size());
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) {
      // Nearest neighbour: each target pixel takes one source pixel, with the division rounding
      // down. From 48 to 32 wide, x = 31 reads 31 * 48 / 32 = 46, so the index stays inside the
      // source. Nothing is blended, which keeps mask values at 0 or 1.
      size_t s = static_cast<size_t>(y * src.height / cy) * src.width + x * src.width / cx;
      dst.pixels[static_cast<size_t>(y) * cx + x] = src.pixels[s];
      if (!src.andMask.empty()) dst.andMask[static_cast<size_t>(y) * cx + x] = src.andMask[s];
    }
  return dst;
}

HBITMAP Dib32(int w, int h, void** bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // The negative height makes the section top-down. With 32-bit rows needing no padding, its
  // memory has the same layout as CImage32::pixels and can be filled in one copy.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
}

HICON IconFromImage(const CImage32& img, BOOL fIcon, int xHot, int yHot) {
  void* bits = nullptr;
  HBITMAP color = Dib32(img.width, img.height, &bits);
  if (!color) return nullptr;
  std::memcpy(bits, img.pixels.data(), img.pixels.size() * 4);
  // The AND mask: transparent where the mask says so or where alpha is 0.
  int maskStride = ((img.width + 15) / 16) * 2;
  // CreateBitmap wants rows padded to 16 bits, unlike the 32 bits of a DIB: 17 pixels take (17 +
  // 15) / 16 * 2 = 4 bytes.
  std::vector<BYTE> maskBits(static_cast<size_t>(maskStride) * img.height, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      size_t i = static_cast<size_t>(y) * img.width + x;
      // With alpha present the mask from the file is ignored and a new one is made from the pixels
      // whose alpha is exactly 0; partly transparent pixels stay unmasked.
      bool clear = img.hasAlpha ? (img.pixels[i] >> 24) == 0 : (!img.andMask.empty() && img.andMask[i]);
      if (clear) maskBits[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  HBITMAP mask = CreateBitmap(img.width, img.height, 1, 1, maskBits.data());
  ICONINFO ii{fIcon, static_cast<DWORD>(xHot), static_cast<DWORD>(yHot), mask, color};
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect makes its own copies of both bitmaps, so these are released whether or not
  // it succeeded.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

bool ReadFileBytes(LPCWSTR path, std::vector<BYTE>* out) {
  std::string p = Utf16ToUtf8(path);
  // Windows separators are turned into slashes before the file is opened.
  std::replace(p.begin(), p.end(), '\\', '/');
  std::ifstream f(p, std::ios::binary);
  if (!f) {
    // Every failure to open is reported with this code, whatever the cause. An empty file is not a
    // failure here: it gives an empty vector, which the decoders then refuse.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// The pointer handed out refers to the resource's own memory, so callers read from it and never
// free it. A missing or unreadable resource gives false.
bool ResourceBytes(HINSTANCE inst, LPCWSTR name, LPCWSTR type, const BYTE** data, DWORD* size) {
  HRSRC res = FindResourceW(inst, name, type);
  if (!res) return false;
  HGLOBAL g = LoadResource(inst, res);
  *data = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
  *size = SizeofResource(inst, res);
  return *data != nullptr;
}

// A bitmap from a packed DIB or a PNG, as a DIB section of the data's own format
// (LR_CREATEDIBSECTION) or a 32-bit device bitmap.
HBITMAP BitmapFromData(const BYTE* data, size_t size, int cx, int cy, bool dibSection) {
  HBITMAP src = nullptr;
  int w = 0, h = 0;
  CImage32 png;
  if (IsPng(data, size)) {
    if (!DecodePng(data, size, &png)) return nullptr;
    void* bits;
    src = Dib32(png.width, png.height, &bits);
    if (!src) return nullptr;
    // Bitmaps hold premultiplied colour, as AlphaBlend takes it.
    auto* out = static_cast<DWORD*>(bits);
    // Each colour is multiplied by alpha / 255, and the 127 rounds to nearest: 200 at alpha 128
    // becomes (25600 + 127) / 255 = 100. Icons do not come through here and keep straight alpha.
    for (size_t i = 0; i < png.pixels.size(); ++i) {
      DWORD p = png.pixels[i], a = p >> 24;
      out[i] = (a << 24) | ((((p >> 16) & 0xFF) * a + 127) / 255 << 16) | ((((p >> 8) & 0xFF) * a + 127) / 255 << 8) |
               ((p & 0xFF) * a + 127) / 255;
    }
    w = png.width;
    h = png.height;
  } else {
    CImage32 check;
    // The decoded pixels are dropped; only the checks and the size are used. The raw bits are
    // copied further down so that the section keeps the depth and palette of the data, and those
    // copies rely on this call having bounded offset and stride.
    if (!DecodeDib(data, size, false, &check)) return nullptr;  // validates every size first
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, data, sizeof bih);
    size_t colors = bih.biBitCount <= 8 ? (bih.biClrUsed && bih.biClrUsed <= (1u << bih.biBitCount) ? bih.biClrUsed
                                                                                                     : (1u << bih.biBitCount))
                                        : 0;
    size_t offset = bih.biSize + (bih.biCompression == BI_BITFIELDS && bih.biSize == 40 ? 12 : 0) + colors * 4;
    // The header and colour table are copied so that they are aligned for GDI.
    std::vector<BYTE> info(offset + 1024, 0);
    std::memcpy(info.data(), data, offset);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    void* bits = nullptr;
    src = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!src) return nullptr;
    size_t stride = ((static_cast<size_t>(bih.biWidth) * bih.biBitCount + 31) / 32) * 4;
    // Rows are copied in stored order. The header passed to CreateDIBSection still has the
    // original sign of biHeight, so the section reads them in the right direction.
    std::memcpy(bits, data + offset, stride * static_cast<size_t>(std::abs(bih.biHeight)));
    w = check.width;
    h = check.height;
  }
  // A side of 0 means keep the image's own. A 32 x 16 image asked for with cx = 64 and cy = 0
  // becomes 64 x 16; the ratio is not preserved.
  bool resize = (cx && cx != w) || (cy && cy != h);
  // Only an unscaled section keeps the data's own format. Any other result is drawn into a new
  // 32-bit bitmap below, and src is then freed.
  if (dibSection && !resize) return src;
  int tw = cx ? cx : w, th = cy ? cy : h;
  void* bits = nullptr;
  HBITMAP dst = dibSection ? Dib32(tw, th, &bits) : CreateBitmap(tw, th, 1, 32, nullptr);
  if (!dst) {
    DeleteObject(src);
    return nullptr;
  }
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  HGDIOBJ o1 = SelectObject(from, src), o2 = SelectObject(to, dst);
  // Shrinking in this mode drops rows and columns and does not combine them, which would mix
  // palette colours.
  SetStretchBltMode(to, COLORONCOLOR);
  if (resize)
    StretchBlt(to, 0, 0, tw, th, from, 0, 0, w, h, SRCCOPY);
  else
    BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
  // The old objects go back first, because a bitmap must not be deleted while it is selected into
  // a DC, and src is deleted just below.
  SelectObject(from, o1);
  SelectObject(to, o2);
  DeleteDC(from);
  DeleteDC(to);
  DeleteObject(src);
  return dst;
}

HICON CursorFromResourceData(const BYTE* data, DWORD size, BOOL fIcon, int cx, int cy) {
  if (size < sizeof(KERNEL_CURSOR_RESOURCE)) return nullptr;
  KERNEL_CURSOR_RESOURCE head;
  std::memcpy(&head, data, sizeof head);
  // The first test guarantees size >= sizeof head, so this subtraction cannot wrap. An image
  // length larger than the bytes left is refused.
  if (std::memcmp(head.mark, KERNEL_CURSOR_RESOURCE_MARK, 8) != 0 || head.cbImage > size - sizeof head) return nullptr;
  // What follows the header is a complete image file. The hot spot from the header is passed along
  // and replaces the one in the file unless it is negative.
  return UserCreateIconFromFileData(data + sizeof head, head.cbImage, fIcon, head.xHotspot, head.yHotspot, cx, cy);
}

// LR_SHARED images and loaded accelerator tables, one per module, type and name. They live as
// long as the process, so the tables are never destroyed.
typedef std::tuple<HINSTANCE, UINT, UString> CSharedKey;
// Guards both containers below. It is held for lookups and stores but not while a resource is
// being loaded.
std::mutex g_sharedLock;
std::map<CSharedKey, HANDLE>& g_shared = *new std::map<CSharedKey, HANDLE>;
// The image handles LoadImageW has cached, kept for UserIsSharedImage to look up by handle.
// Accelerator tables go into g_shared only.
std::set<HANDLE>& g_sharedSet = *new std::set<HANDLE>;

// Gives equal names equal keys: the integer 101 becomes "#101", the same as that string, and ASCII
// letters are raised so that "Logo" and "LOGO" match. The size is not part of the key, so a shared
// image is returned as first loaded, whatever size a later call asks for.
CSharedKey KeyOf(HINSTANCE inst, UINT type, LPCWSTR name) {
  UString n = IS_INTRESOURCE(name) ? u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name))) : UString(name);
  for (auto& c : n)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return CSharedKey{inst, type, n};
}

bool StillValid(UINT type, HANDLE h) {
  // A program may have deleted a shared bitmap itself, so the cached handle is checked before it
  // is handed out again.
  if (type == IMAGE_BITMAP) return GetObjectType(h) == OBJ_BITMAP;
  if (type == 100) return true;  // accelerator tables are never destroyed while shared
  ICONINFO ii{};
  if (!GetIconInfo(static_cast<HICON>(h), &ii)) return false;
  // GetIconInfo creates new bitmaps for its caller, so they must be deleted here or each cache hit
  // would leak two.
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return true;
}

HANDLE LoadImageUncached(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  bool fromFile = (flags & LR_LOADFROMFILE) != 0;
  if (type == IMAGE_BITMAP) {
    if (fromFile) {
      std::vector<BYTE> file;
      if (!ReadFileBytes(name, &file)) return nullptr;
      if (IsPng(file.data(), file.size()))
        return BitmapFromData(file.data(), file.size(), cx, cy, flags & LR_CREATEDIBSECTION);
      if (file.size() < sizeof(BITMAPFILEHEADER) || file[0] != 'B' || file[1] != 'M') {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
      }
      // The packed DIB is the header and colour table, then the bits at bfOffBits.
      BITMAPFILEHEADER bfh;
      std::memcpy(&bfh, file.data(), sizeof bfh);
      std::vector<BYTE> packed(file.begin() + sizeof bfh, file.end());
      BITMAPINFOHEADER bih{};
      // With fewer than 40 bytes bih stays zero and the data goes on unchanged, to be refused by
      // the size check in DecodeDib.
      if (packed.size() >= sizeof bih) std::memcpy(&bih, packed.data(), sizeof bih);
      size_t colors = bih.biBitCount <= 8 ? (bih.biClrUsed && bih.biClrUsed <= (1u << bih.biBitCount) ? bih.biClrUsed
                                                                                                       : (1u << bih.biBitCount))
                                          : 0;
      size_t table = bih.biSize + (bih.biCompression == BI_BITFIELDS && bih.biSize == 40 ? 12 : 0) + colors * 4;
      // Files may leave a gap between colour table and bits, while a packed DIB has none. With a
      // 40-byte table part and bfOffBits of 70, the 70 - 14 - 40 = 16 bytes between are cut out.
      // If the offset points into the table or past the end, the data stays as it is and the bits
      // are taken to start right after the table.
      if (bfh.bfOffBits >= sizeof bfh + table && bfh.bfOffBits <= file.size() && table <= packed.size()) {
        packed.resize(table);
        packed.insert(packed.end(), file.begin() + bfh.bfOffBits, file.end());
      }
      HBITMAP b = BitmapFromData(packed.data(), packed.size(), cx, cy, flags & LR_CREATEDIBSECTION);
      if (!b) SetLastError(ERROR_INVALID_DATA);
      return b;
    }
    const BYTE* data;
    DWORD size;
    if (!ResourceBytes(inst, name, RT_BITMAP, &data, &size)) return nullptr;
    const size_t mark = 8;
    // A PNG stored as a bitmap resource has this mark in front. It is removed so that IsPng finds
    // the PNG signature first; data without the mark is taken as it stands.
    if (size >= mark && std::memcmp(data, KERNEL_PNG_RESOURCE_MARK, mark) == 0) {
      data += mark;
      size -= mark;
    }
    HBITMAP b = BitmapFromData(data, size, cx, cy, flags & LR_CREATEDIBSECTION);
    if (!b) SetLastError(ERROR_INVALID_DATA);
    return b;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BOOL fIcon = type == IMAGE_ICON;
  // An explicit size wins over LR_DEFAULTSIZE. Without the flag a 0 is passed on and means the
  // image's own size.
  if (!cx && (flags & LR_DEFAULTSIZE)) cx = GetSystemMetrics(fIcon ? SM_CXICON : SM_CXCURSOR);
  if (!cy && (flags & LR_DEFAULTSIZE)) cy = GetSystemMetrics(fIcon ? SM_CYICON : SM_CYCURSOR);
  if (fromFile) {
    std::vector<BYTE> file;
    if (!ReadFileBytes(name, &file)) return nullptr;
    // The hot spot of -1 asks for the one stored in the file, if it is a cursor file.
    HICON h = UserCreateIconFromFileData(file.data(), static_cast<DWORD>(file.size()), fIcon, -1, -1, cx, cy);
    if (!h) SetLastError(ERROR_INVALID_DATA);
    return h;
  }
  if (!inst) {
    // The system's own icons and cursors.
    return fIcon ? LoadIconW(nullptr, name) : LoadCursorW(nullptr, name);
  }
  const BYTE* data;
  DWORD size;
  if (!ResourceBytes(inst, name, fIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR, &data, &size)) return nullptr;
  HICON h = CursorFromResourceData(data, size, fIcon, cx, cy);
  if (!h) SetLastError(ERROR_INVALID_DATA);
  return h;
}

}  // namespace

HICON UserCreateIconFromFileData(const BYTE* data, DWORD size, BOOL fIcon, int xHot, int yHot, int cx, int cy) {
  if (!data) return nullptr;
  CImage32 img;
  POINT hot{0, 0};
  if (!DecodeImageFile(data, size, cx, cy, &img, &hot)) return nullptr;
  // One negative coordinate is enough to replace both. Formats other than cursor files leave hot
  // at 0, 0.
  if (xHot < 0 || yHot < 0) {
    xHot = hot.x;
    yHot = hot.y;
  }
  int w = cx ? cx : img.width, h = cy ? cy : img.height;
  if (w != img.width || h != img.height) {
    // The hot spot scales with the image.
    xHot = xHot * w / img.width;
    yHot = yHot * h / img.height;
    // Must come after the hot spot is scaled, which needs the old width and height: x = 8 in a
    // 32-pixel image becomes 8 * 48 / 32 = 12 at 48 pixels.
    img = Resize(img, w, h);
  }
  return IconFromImage(img, fIcon, xHot, yHot);
}

HANDLE WINAPI LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only resources of a module are cached. Files and the system's own images skip the cache even
  // when LR_SHARED is given.
  bool shared = (flags & LR_SHARED) && !(flags & LR_LOADFROMFILE) && inst;
  CSharedKey key;
  if (shared) {
    key = KeyOf(inst, type, name);
    std::lock_guard<std::mutex> g(g_sharedLock);
    auto it = g_shared.find(key);
    if (it != g_shared.end()) {
      if (StillValid(type, it->second)) return it->second;
      // A handle that is no longer valid leaves both containers together, and the image is then
      // loaded again as if it had never been cached.
      g_sharedSet.erase(it->second);
      g_shared.erase(it);
    }
  }
  // Runs without the lock, so decoding one image does not hold up lookups of others.
  HANDLE h = LoadImageUncached(inst, name, type, cx, cy, flags);
  if (h && shared) {
    std::lock_guard<std::mutex> g(g_sharedLock);
    g_shared[key] = h;
    g_sharedSet.insert(h);
  }
  return h;
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  // Without LR_SHARED each call makes a new bitmap, which the caller owns and must delete.
  return static_cast<HBITMAP>(LoadImageW(inst, name, IMAGE_BITMAP, 0, 0, 0));
}

HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags) {
  HANDLE copy = nullptr;
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectW(h, sizeof bm, &bm)) return nullptr;
    int w = cx ? cx : bm.bmWidth, hh = cy ? cy : std::abs(bm.bmHeight);
    void* bits;
    // The copy is 32-bit whatever depth the source has; the flag only chooses between a DIB
    // section and a device bitmap.
    HBITMAP dst = (flags & LR_CREATEDIBSECTION) ? Dib32(w, hh, &bits) : CreateBitmap(w, hh, 1, 32, nullptr);
    if (!dst) return nullptr;
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ o1 = SelectObject(from, h), o2 = SelectObject(to, dst);
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, w, hh, from, 0, 0, bm.bmWidth, std::abs(bm.bmHeight), SRCCOPY);
    SelectObject(from, o1);
    SelectObject(to, o2);
    DeleteDC(from);
    DeleteDC(to);
    copy = dst;
  } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    copy = CopyIcon(static_cast<HICON>(h));
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The original is destroyed only once the copy exists, so after a failure the caller still has a
  // usable handle.
  if (copy && (flags & LR_COPYDELETEORG)) {
    if (type == IMAGE_BITMAP)
      DeleteObject(h);
    else
      DestroyIcon(static_cast<HICON>(h));
  }
  return copy;
}

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE inst, LPCWSTR name) {
  // Keeps accelerator tables apart from images of the same name in g_shared, as the IMAGE_ types
  // are 0 to 2. StillValid tests for the same number, so change both together.
  const UINT kAccelKey = 100;
  CSharedKey key = KeyOf(inst, kAccelKey, name ? name : u"");
  {
    std::lock_guard<std::mutex> g(g_sharedLock);
    auto it = g_shared.find(key);
    // Every later load of the same name returns this one table and does not read the resource
    // again.
    if (it != g_shared.end()) return static_cast<HACCEL>(it->second);
  }
  const BYTE* data;
  DWORD size;
  if (!name || !ResourceBytes(inst, name, RT_ACCELERATOR, &data, &size)) return nullptr;
  std::vector<ACCEL> entries;
  // Reads whole entries only and ignores a shorter rest: with 8-byte entries, 20 bytes give at
  // most two.
  for (DWORD at = 0; at + sizeof(ACCELTABLEENTRY) <= size; at += sizeof(ACCELTABLEENTRY)) {
    ACCELTABLEENTRY e;
    std::memcpy(&e, data + at, sizeof e);
    // Bit 0x80 marks the last entry of the resource and is not an accelerator flag, so it is
    // masked off here and ends the loop below, even if more data follows.
    entries.push_back(ACCEL{static_cast<BYTE>(e.fFlags & 0x7F), e.wAnsi, e.wId});
    if (e.fFlags & 0x80) break;
  }
  if (entries.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HACCEL h = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
  std::lock_guard<std::mutex> g(g_sharedLock);
  g_shared[key] = h;
  return h;
}

bool UserIsSharedImage(HANDLE h) {
  std::lock_guard<std::mutex> g(g_sharedLock);
  return g_sharedSet.count(h) != 0;
}

// Cursors and icons of a program's resources (LoadCursorW/LoadIconW with a module) are shared
// and keep the size their image has.
HCURSOR UserLoadResourceCursor(HINSTANCE inst, LPCWSTR name, BOOL icon) {
  // Size 0 without LR_DEFAULTSIZE makes an icon file with several images give its first entry,
  // unscaled. With a module, repeated calls return the same shared handle.
  return static_cast<HCURSOR>(LoadImageW(inst, name, icon ? IMAGE_ICON : IMAGE_CURSOR, 0, 0, LR_SHARED));
}
