// ExtractIconExW: icons of our own for a file's type (see ShellAPI.h).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellAPI.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "WinUser.h"

namespace {

// A white page with a folded top-right corner and a dark outline.
HICON DocumentIcon(int size) {
  std::vector<DWORD> px(static_cast<size_t>(size) * size, 0);
  // At size 32 the page spans x 4 to 27 over the full height and the fold is 8 pixels, so its
  // inner corner lies at (19, 8).
  int left = size / 8, right = size - size / 8 - 1, top = 0, bottom = size - 1, fold = size / 4;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      int cornerX = right - fold, cornerY = top + fold;
      // Row 0 keeps x up to 19, and each row below keeps one pixel more. Skipped pixels stay 0,
      // which the mask loop later reads as transparent.
      if (x > cornerX && y < cornerY && (x - cornerX) > (y - top)) continue;  // cut corner
      bool edge = x == left || x == right || y == top || y == bottom ||
                  (x > cornerX && y < cornerY && (x - cornerX) == (y - top)) || (x == cornerX && y <= cornerY) ||
                  (y == cornerY && x >= cornerX);
      px[static_cast<size_t>(y) * size + x] = edge ? 0xFF404040u : 0xFFFFFFFFu;
    }
  BITMAPINFO bmi{};
  // The negative height makes the rows run top-down, the order of px, so one straight copy fills
  // the bitmap.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return nullptr;
  std::copy(px.begin(), px.end(), static_cast<DWORD*>(bits));
  // CreateBitmap wants rows padded to 16-bit words: 20 pixels take 4 bytes, not 3.
  int stride = ((size + 15) / 16) * 2;
  std::vector<BYTE> mask(static_cast<size_t>(stride) * size, 0);
  // A set mask bit means transparent, with the leftmost pixel in the high bit: x = 10 sets 0x20 in
  // the row's second byte.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (!(px[static_cast<size_t>(y) * size + x] >> 24))
        mask[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  HBITMAP maskBmp = CreateBitmap(size, size, 1, 1, mask.data());
  ICONINFO ii{TRUE, 0, 0, maskBmp, color};
  HICON icon = CreateIconIndirect(&ii);
  // The icon holds its own copies of the bitmaps, so both are released here whether or not it was
  // made.
  DeleteObject(maskBmp);
  DeleteObject(color);
  return icon;
}

// Only s is folded to lower case, so tail must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

UINT WINAPI ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT count) {
  if (!file) return 0;
  DWORD attr = GetFileAttributesW(file);
  if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  // This count query has to come before the count test below, as it may be made with a count of 0.
  if (index == -1 && !large && !small) return 1;
  // One icon per file: index 0, or a resource id (negative) naming it.
  if (index > 0 || count == 0) return 0;
  std::string path = Utf16ToUtf8(file);
  std::vector<BYTE> data;
  if (EndsWithNoCase(path, ".ico")) {
    for (char& c : path)
      if (c == '\\') c = '/';
    std::ifstream f(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // An .ico that is empty, unreadable or not decodable falls back to the drawn page, as does a
  // file of another type.
  auto make = [&](int size) {
    HICON h = data.empty() ? nullptr
                           : UserCreateIconFromFileData(data.data(), static_cast<DWORD>(data.size()), TRUE, 0, 0,
                                                        size, size);
    return h ? h : DocumentIcon(size);
  };
  // The result is at most 1 even when both sizes are made, and only element 0 of each array is
  // written, whatever count says.
  UINT made = 0;
  if (large) {
    large[0] = make(GetSystemMetrics(SM_CXICON));
    if (large[0]) made = 1;
  }
  if (small) {
    small[0] = make(GetSystemMetrics(SM_CXSMICON));
    if (small[0]) made = 1;
  }
  return made;
}
