// The X screen behind the screen DC, the cursor and desktop duplication, for the other stand-ins
// and their tests. There is an X screen when DISPLAY names a server that answers and
// ORVANE_HEADLESS is not 1; both are read at every call, so a test may start a server of its own
// and point DISPLAY at it. All calls share one connection under one lock and may come from any
// thread. A server that goes away makes the calls fail (the next call connects again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WinDef.h"

// True while an X screen serves the screen DC.
bool GdiXScreenAvailable();
// The root window's size; {0, 0} without an X screen.
SIZE GdiXScreenSize();

// Reads the part of `rc` (root coordinates) that lies on the screen and hands its pixels to `use`
// (32-bit B, G, R, X, top row first, `pitch` bytes apart; `part` is that part in root
// coordinates), with the connection's lock held, so `use` must not call back here. False when
// there is no X screen, nothing of `rc` is on it, or the read fails.
bool GdiXScreenRead(const RECT& rc, const std::function<void(const BYTE* pixels, ptrdiff_t pitch, const RECT& part)>& use);

// The pointer as XFixes reports it: its position, image (straight-alpha B, G, R, A, rows top
// down) and hot spot, and the image's serial, which changes with the image. Without pixels the
// image is not fetched again when `knownSerial` is the current serial.
struct GDI_X_CURSOR {
  POINT position = {0, 0};
  POINT hotSpot = {0, 0};
  int width = 0;
  int height = 0;
  unsigned long serial = 0;
  bool visible = false;  // an image with any pixel that is not fully transparent
  std::vector<DWORD> pixels;
};
bool GdiXScreenCursor(GDI_X_CURSOR* cursor, unsigned long knownSerial = 0);

// The screen's outputs (RandR monitors, the primary first when one is marked): each one's
// rectangle on the root, whether it is primary, its rotation in quarter turns, and its name.
struct GDI_X_OUTPUT {
  RECT rect = {0, 0, 0, 0};
  bool primary = false;
  int rotation = 0;
  std::u16string name;
};
std::vector<GDI_X_OUTPUT> GdiXScreenOutputs();

// A watch of changes to the screen's pixels (XDamage on the root). Wait returns as soon as part
// of the screen changed since the last Wait (true, with the changed rectangles), or false when
// the kernel clock reaches `deadlineNs` (KernelClockNanoseconds) first. Drawing that another
// client finished before Wait began is always seen by that Wait.
class CGdiXScreenWatch {
 public:
  CGdiXScreenWatch();
  ~CGdiXScreenWatch();
  CGdiXScreenWatch(const CGdiXScreenWatch&) = delete;
  CGdiXScreenWatch& operator=(const CGdiXScreenWatch&) = delete;
  bool Valid() const { return m_id != 0; }
  bool Wait(ULONGLONG deadlineNs, std::vector<RECT>* changed);

 private:
  uint64_t m_id = 0;
};
