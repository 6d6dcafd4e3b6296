// CSDLWindowBridge: an SDL renderer over a window of the window system, in place of
// SDL_CreateWindowFrom (which takes only the display's own window handles). The renderer is SDL's
// software renderer on pixels as large as the screen (or the window, when larger), so a resize
// keeps the renderer and its textures; the viewport limits drawing to the client area. Present
// copies the client-sized part to the window; PaintTo draws it again for WM_PAINT. Headless and on
// a display alike. Present, PaintTo and the renderer are for the window's thread.
#pragma once

#include <windows.h>

#include "WinGdi.h"
#include "WinUser.h"

struct SDL_Renderer;
struct SDL_Surface;

class CSDLWindowBridge {
 public:
  // Null when hwnd is not a window.
  static CSDLWindowBridge* CreateFrom(HWND hwnd);
  ~CSDLWindowBridge();
  CSDLWindowBridge(const CSDLWindowBridge&) = delete;
  CSDLWindowBridge& operator=(const CSDLWindowBridge&) = delete;

  HWND GetHwnd() const { return m_hWnd; }
  // The client area's size (0 x 0 once the window is gone).
  void GetWindowSize(int* width, int* height) const;
  // The one renderer of the bridge; null when it cannot be made.
  SDL_Renderer* CreateRenderer();
  void DestroyRenderer();
  SDL_Renderer* GetRenderer() const { return m_renderer; }
  // Shows what was rendered in the client area.
  void Present();
  // Draws the last rendered pixels (client area, from its top-left corner) on dc.
  void PaintTo(HDC dc) const;
  // The rendered pixel at client (x, y) as 0xAARRGGBB, 0 outside.
  unsigned ReadPixel(int x, int y) const;

 private:
  explicit CSDLWindowBridge(HWND hwnd) : m_hWnd(hwnd) {}

  HWND m_hWnd;
  SDL_Surface* m_surface = nullptr;
  SDL_Renderer* m_renderer = nullptr;
};
