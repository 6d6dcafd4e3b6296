// The test driver: input at screen points, pumping, and window pixels (PNG written by hand:
// stored deflate blocks, so no compression library is needed).
#include <cstdio>
#include <cstring>

#include "KernelClock.h"
#include "UserDevices.h"
#include "UserFileDrop.h"
#include "UserPrivate.h"
#include "UserTestDriver.h"

namespace {

// Both tables share the order left, right, middle, so a button number picks a matching press and
// release: 1 gives WM_RBUTTONDOWN and WM_RBUTTONUP.
const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};

// Finds the key that types c and sets *shift when Shift must be held with it. The result 0 means
// no key gives the character, and TypeText then skips it.
UINT CharToVk(char16_t c, bool* shift) {
  *shift = false;
  // Letter keys have the codes of the capital letters: 'a' (97) becomes 65.
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') {
    *shift = true;
    return c;
  }
  if (c >= '0' && c <= '9') return c;
  BYTE keys[256] = {};
  // Other characters are found by translating key after key, first with Shift up and then with it
  // down, so the lowest key code wins and an unshifted match is preferred on the same key.
  for (UINT vk = 1; vk < 256; ++vk) {
    char16_t out;
    keys[VK_SHIFT] = 0;
    if (UserVkToChar(vk, keys, &out) && out == c) return vk;
    keys[VK_SHIFT] = 0x80;
    if (UserVkToChar(vk, keys, &out) && out == c) {
      *shift = true;
      return vk;
    }
  }
  return 0;
}

// Table-driven CRC-32, one byte per step. The final inversion is left to the caller, so Chunk
// flips all bits of the result itself.
uint32_t Crc(const BYTE* p, size_t n, uint32_t crc = 0xFFFFFFFF) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight shifts push a byte through the reflected polynomial. For i = 128, seven plain shifts
      // leave 1 and the eighth gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void Be32(std::vector<BYTE>& v, uint32_t x) {
  v.push_back(static_cast<BYTE>(x >> 24));
  v.push_back(static_cast<BYTE>(x >> 16));
  v.push_back(static_cast<BYTE>(x >> 8));
  v.push_back(static_cast<BYTE>(x));
}

// The length counts the data alone, but the checksum also covers the four type letters. An empty
// IEND therefore takes 12 bytes: length 0, type, CRC.
void Chunk(std::vector<BYTE>& out, const char* type, const std::vector<BYTE>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  std::vector<BYTE> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFF);
}

}  // namespace

namespace {

// On a display the input goes through the display server and comes back as its events, as a
// person's does; input the display cannot give back (off its windows) is queued directly.
void Mouse(UINT msg, int x, int y, WPARAM data = 0) {
  if (!UserPresentFakeMouse(msg, POINT{x, y}, data)) UserInjectMouse(msg, POINT{x, y}, data, 0);
}

}  // namespace

void CUserTestDriver::MouseMove(int x, int y) { Mouse(WM_MOUSEMOVE, x, y); }

void CUserTestDriver::MouseDown(int x, int y, int button) {
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(kDown[button % 3], x, y);
}

void CUserTestDriver::MouseUp(int x, int y, int button) {
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(kUp[button % 3], x, y);
}

void CUserTestDriver::Click(int x, int y, int button) {
  MouseDown(x, y, button);
  Mouse(kUp[button % 3], x, y);
}

// Sends two plain press and release pairs at one point, with no pointer move between them; no
// double-click message is made here.
void CUserTestDriver::DoubleClick(int x, int y, int button) {
  Click(x, y, button);
  Mouse(kDown[button % 3], x, y);
  Mouse(kUp[button % 3], x, y);
}

void CUserTestDriver::Wheel(int x, int y, int delta) {
  Mouse(WM_MOUSEMOVE, x, y);
  // Narrowing to 16 bits keeps a negative delta from filling the upper bits of WPARAM: -120
  // becomes 0xFF88.
  Mouse(WM_MOUSEWHEEL, x, y, static_cast<WORD>(static_cast<SHORT>(delta)));
}

void CUserTestDriver::DropFiles(int x, int y, const std::vector<std::u16string>& files) {
  Mouse(WM_MOUSEMOVE, x, y);
  UserInjectFileDrop(POINT{x, y}, files);
}

// Keys are queued directly, without the trip through the display server that Mouse tries first.
void CUserTestDriver::KeyDown(UINT vk) { UserInjectKey(vk, false, 0, false, 0); }
void CUserTestDriver::KeyUp(UINT vk) { UserInjectKey(vk, true, 0, false, 0); }
void CUserTestDriver::KeyPress(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void CUserTestDriver::TypeText(const char16_t* text) {
  for (; text && *text; ++text) {
    bool shift;
    UINT vk = CharToVk(*text, &shift);
    if (!vk) continue;
    if (shift) KeyDown(VK_SHIFT);
    KeyPress(vk);
    if (shift) KeyUp(VK_SHIFT);
  }
}

// Returns the number of messages dispatched. The time limit is checked between messages only, so a
// slow handler can overrun it, and a maxMs of 0 dispatches nothing.
int CUserTestDriver::PumpUntilIdle(DWORD maxMs) {
  int count = 0;
  ULONGLONG end = UserTicks() + maxMs;
  MSG msg;
  while (UserTicks() < end) {
    // On a display, idle means also that the display owes this thread no more events.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && !(UserPresentSettle() && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)))
      break;
    // WM_QUIT has only been peeked at, so it stays queued for the program's own message loop.
    if (msg.message == WM_QUIT) break;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

void CUserTestDriver::Present() { UserPresentSettle(); }

void CUserTestDriver::PumpFor(DWORD ms) {
  ULONGLONG end = UserTicks() + ms;
  MSG msg;
  if (KernelClockIsManual()) {
    // The test clock moves by the millisecond, dispatching what each one brings.
    for (;;) {
      // Draining before the time check means the messages of the last millisecond are handled too,
      // and that a call with 0 ms still pumps once.
      PumpUntilIdle();
      if (UserTicks() >= end) return;
      KernelClockAdvance(1);
    }
  }
  for (ULONGLONG now = UserTicks(); now < end; now = UserTicks()) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    HANDLE none = nullptr;
    // No handles are passed, so only new input or the end of the remaining time ends this wait.
    MsgWaitForMultipleObjectsEx(0, &none, static_cast<DWORD>(end - now), QS_ALLINPUT, 0);
  }
}

namespace {

// The top-level surface that holds a window's pixels and the window's (or its client area's)
// rectangle on it.
bool WindowArea(HWND hwnd, bool client, std::shared_ptr<CGdiSurface>& surface, RECT& area) {
  // The surface is handed out as a shared pointer, so it outlives the lock that is released on
  // return.
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return false;
  CUserWindow* top = UserTopLevelLocked(w);
  if (!top->surface) return false;
  surface = top->surface;
  POINT topOrigin = UserWindowOriginLocked(top);
  POINT o = client ? UserClientOriginLocked(w) : UserWindowOriginLocked(w);
  const RECT& r = client ? w->client : w->window;
  // Both origins are in screen coordinates, so their difference is the place on the surface. A
  // top-level origin of (100,50) and an 80x20 child at (130,90) give {30,40,110,60}.
  area = RECT{o.x - topOrigin.x, o.y - topOrigin.y, o.x - topOrigin.x + r.right - r.left,
              o.y - topOrigin.y + r.bottom - r.top};
  return true;
}

// One pixel of the surface as 0xAARRGGBB; 0 outside it.
DWORD SurfacePixel(const CGdiSurface& surface, int sx, int sy) {
  if (sx < 0 || sy < 0 || sx >= surface.Width() || sy >= surface.Height()) return 0;
  // Bytes lie in memory as blue, green, red, alpha, and rows are Stride() bytes apart.
  const BYTE* p = surface.Bits() + static_cast<size_t>(sy) * surface.Stride() + sx * 4;
  return (DWORD(p[3]) << 24) | (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
}

}  // namespace

bool CUserTestDriver::ReadPixels(HWND hwnd, bool client, std::vector<DWORD>& pixels, int& width, int& height) {
  std::shared_ptr<CGdiSurface> surface;
  RECT area;
  if (!WindowArea(hwnd, client, surface, area)) return false;
  width = area.right - area.left;
  height = area.bottom - area.top;
  // Negative sizes are clamped to 0 here, and the loops below then do not run.
  pixels.assign(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = SurfacePixel(*surface, area.left + x, area.top + y);
  return true;
}

// Read on its own, not through a copy of the whole window: tests check many single pixels.
DWORD CUserTestDriver::Pixel(HWND hwnd, int x, int y) {
  std::shared_ptr<CGdiSurface> surface;
  RECT area;
  // SurfacePixel checks only the surface's edges; without this test a point outside the client
  // area would read a neighbour's pixel.
  if (!WindowArea(hwnd, true, surface, area) || x < 0 || y < 0 || x >= area.right - area.left ||
      y >= area.bottom - area.top)
    return 0;
  return SurfacePixel(*surface, area.left + x, area.top + y);
}

bool CUserTestDriver::SavePng(HWND hwnd, const std::string& path, bool client) {
  std::vector<DWORD> px;
  int w, h;
  if (!ReadPixels(hwnd, client, px, w, h) || w <= 0 || h <= 0) return false;
  std::vector<BYTE> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      DWORD c = px[static_cast<size_t>(y) * w + x];
      BYTE a = c >> 24;
      // Undoes the alpha multiplication, as PNG stores plain colours: 64 at alpha 128 becomes 127.
      // Alpha 0 gives 0 instead of a division by zero.
      auto un = [&](BYTE v) { return a ? static_cast<BYTE>(std::min(255, v * 255 / a)) : BYTE(0); };
      raw.push_back(un((c >> 16) & 0xFF));
      raw.push_back(un((c >> 8) & 0xFF));
      raw.push_back(un(c & 0xFF));
      raw.push_back(a);
    }
  }
  std::vector<BYTE> z{0x78, 0x01};
  // Adler-32 of the uncompressed rows, which closes the zlib stream.
  uint32_t s1 = 1, s2 = 0;
  for (BYTE b : raw) {
    s1 = (s1 + b) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465. Each
  // block has a flag byte (1 on the last), the length and its complement, low byte first.
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<BYTE>(n));
    z.push_back(static_cast<BYTE>(n >> 8));
    z.push_back(static_cast<BYTE>(~n));
    z.push_back(static_cast<BYTE>(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
    if (last) break;
  }
  Be32(z, (s2 << 16) | s1);
  std::vector<BYTE> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<BYTE> ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  // Eight bits per channel, colour type 6 (RGBA), then default compression and filtering and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose writes out what is still buffered, so its failure counts too. It stands first so that
  // the file is closed even after a short write.
  ok = fclose(f) == 0 && ok;
  return ok;
}

void CUserTestDriver::DeviceInterfaceChange(WPARAM event, const GUID& interfaceClass, const char16_t* name) {
  UserBroadcastDeviceInterface(event, interfaceClass, name);
}

void CUserTestDriver::ResetInput() {
  // Comes before the lock: the mutex is not recursive, and losing the capture can call a window
  // procedure, which must run with it released.
  ReleaseCapture();
  auto lock = UserLock();
  CUserState& s = UserState();
  s.trackHwnd = nullptr;
  s.trackFlags = 0;
  memset(s.asyncKeys, 0, sizeof s.asyncKeys);
  // Only the calling thread's queue is cleared, of raw and hit-tested input; its posted messages
  // and timers stay.
  if (auto q = UserQueueOfThreadLocked(UserThreadId())) {
    memset(q->keyState, 0, sizeof q->keyState);
    q->input.clear();
    q->cooked.clear();
  }
  s.lastClickMsg = 0;
  s.mouseHwnd = nullptr;
  s.clipped = false;
}

HWND CUserTestDriver::FindDialog(const char16_t* title) {
  DWORD thread = GetCurrentThreadId();
  std::vector<HWND> tops;
  {
    auto lock = UserLock();
    // Children are in z-order, so the first match is the topmost dialog. A null title accepts any
    // dialog of this thread.
    for (CUserWindow* w : UserState().desktop->children)
      if (w->threadId == thread && (w->style & WS_VISIBLE) && w->cls->name == u"#32770" &&
          (!title || w->text == title))
        tops.push_back(w->hwnd);
  }
  return tops.empty() ? nullptr : tops.front();
}

BOOL CUserTestDriver::PressDialogButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!button || !IsWindowEnabled(button)) return FALSE;
  // Posted, not sent: the call returns before the dialog reacts, and the caller has to pump
  // messages. The button itself sees no input.
  return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, 0 /* BN_CLICKED */), reinterpret_cast<LPARAM>(button));
}
