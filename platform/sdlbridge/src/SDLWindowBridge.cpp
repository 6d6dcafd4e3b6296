/*
 * Renders with SDL into a memory surface and copies its top-left part to a window through GDI.
 * CreateRenderer makes the surface and renderer together, and until then Present and PaintTo do
 * nothing. The client size is asked for at each paint, so a resize needs no call here.
 */
#include "SDLWindowBridge.h"

#include <SDL.h>

#include <algorithm>

CSDLWindowBridge* CSDLWindowBridge::CreateFrom(HWND hwnd) {
  if (!hwnd || !::IsWindow(hwnd)) {
    SDL_SetError("not a window");
    return nullptr;
  }
  // The caller owns the bridge and must delete it.
  return new CSDLWindowBridge(hwnd);
}

CSDLWindowBridge::~CSDLWindowBridge() { DestroyRenderer(); }

void CSDLWindowBridge::GetWindowSize(int* width, int* height) const {
  RECT r{};
  if (!::IsWindow(m_hWnd) || !::GetClientRect(m_hWnd, &r)) r = RECT{};
  if (width) *width = std::max(0L, static_cast<long>(r.right - r.left));
  if (height) *height = std::max(0L, static_cast<long>(r.bottom - r.top));
}

// The size is fixed at the first call: an 800 x 600 window on a 1920 x 1080 screen gets 1920 x
// 1080 pixels.
SDL_Renderer* CSDLWindowBridge::CreateRenderer() {
  if (m_renderer) return m_renderer;
  int w = 0, h = 0;
  GetWindowSize(&w, &h);
  w = std::max({w, ::GetSystemMetrics(SM_CXVIRTUALSCREEN), 1});
  h = std::max({h, ::GetSystemMetrics(SM_CYVIRTUALSCREEN), 1});
  // ARGB8888 is B, G, R, A in memory: the order of a 32-bit DIB.
  m_surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!m_surface) return nullptr;
  m_renderer = SDL_CreateSoftwareRenderer(m_surface);
  if (!m_renderer) {
    SDL_FreeSurface(m_surface);
    m_surface = nullptr;
  }
  return m_renderer;
}

void CSDLWindowBridge::DestroyRenderer() {
  // The renderer draws on the surface, so it goes first.
  if (m_renderer) SDL_DestroyRenderer(m_renderer);
  if (m_surface) SDL_FreeSurface(m_surface);
  m_renderer = nullptr;
  m_surface = nullptr;
}

void CSDLWindowBridge::PaintTo(HDC dc) const {
  if (!m_surface || !dc) return;
  int w = 0, h = 0;
  GetWindowSize(&w, &h);
  // The window may have outgrown the surface since it was made.
  w = std::min(w, m_surface->w);
  h = std::min(h, m_surface->h);
  if (w <= 0 || h <= 0) return;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The full row length in pixels, not w, so each row starts at the right place: a pitch of 7680
  // bytes gives 1920.
  bmi.bmiHeader.biWidth = m_surface->pitch / 4;
  bmi.bmiHeader.biHeight = -h;  // top-down rows, as the surface keeps them
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  ::StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, m_surface->pixels, &bmi, DIB_RGB_COLORS, SRCCOPY);
}

void CSDLWindowBridge::Present() {
  if (!m_surface || !::IsWindow(m_hWnd)) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  PaintTo(dc);
  ::ReleaseDC(m_hWnd, dc);
}

unsigned CSDLWindowBridge::ReadPixel(int x, int y) const {
  // The limits are those of the surface, which can reach beyond the client area.
  if (!m_surface || x < 0 || y < 0 || x >= m_surface->w || y >= m_surface->h) return 0;
  const auto* row = static_cast<const unsigned char*>(m_surface->pixels) + static_cast<size_t>(y) * m_surface->pitch;
  unsigned v = 0;
  SDL_memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
  return v;
}
