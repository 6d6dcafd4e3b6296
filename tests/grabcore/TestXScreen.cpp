/*
 * Builds known pictures on an X server through one Xlib connection, with plain windows, one-colour
 * cursors and RandR monitors. The constructor opens the connection, and Open must be true before
 * any other call, since the drawing methods use it unchecked. State remembers the windows, the
 * current cursor and the monitors made here, so that a new cursor reaches every window and the
 * destructor can undo it all. Each change ends in XSync, so a recorder with its own connection
 * sees it once the call has returned.
 */
#include "TestXScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

struct CTestXScreen::State {
  Display* dpy = nullptr;
  std::vector<::Window> windows;
  Cursor cursor = 0;
  std::vector<Atom> monitors;
};

CTestXScreen::CTestXScreen(const std::string& display) : m(new State) { m->dpy = XOpenDisplay(display.c_str()); }

CTestXScreen::~CTestXScreen() {
  if (!m->dpy) return;
  // Monitors belong to the server and outlast the connection that defined them, so they are
  // deleted while it is still open.
  ResetOutputs();
  for (::Window w : m->windows) XDestroyWindow(m->dpy, w);
  if (m->cursor) XFreeCursor(m->dpy, m->cursor);
  XCloseDisplay(m->dpy);
}

bool CTestXScreen::Open() const { return m->dpy != nullptr; }

unsigned long CTestXScreen::Window(int x, int y, int width, int height, uint32_t rgb) {
  XSetWindowAttributes a{};
  // Override-redirect keeps a window manager from moving or decorating the window, so it stays
  // exactly at (x, y).
  a.override_redirect = True;
  // The colour is used directly as a pixel value, which relies on a true-colour screen with red,
  // green and blue in 0xRRGGBB order.
  a.background_pixel = rgb;
  ::Window w = XCreateWindow(m->dpy, DefaultRootWindow(m->dpy), x, y, (unsigned)width, (unsigned)height, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  // A window made after SetPointer takes the current cursor here; SetPointer itself reaches only
  // the windows that exist at that time.
  if (m->cursor) XDefineCursor(m->dpy, w, m->cursor);
  XMapRaised(m->dpy, w);
  m->windows.push_back(w);
  XSync(m->dpy, False);
  Fill(w, 0, 0, width, height, rgb);
  return w;
}

void CTestXScreen::Fill(unsigned long window, int x, int y, int width, int height, uint32_t rgb) {
  GC gc = XCreateGC(m->dpy, window, 0, nullptr);
  XSetForeground(m->dpy, gc, rgb);
  XFillRectangle(m->dpy, window, gc, x, y, (unsigned)width, (unsigned)height);
  XFreeGC(m->dpy, gc);
  XSync(m->dpy, False);
}

void CTestXScreen::Move(unsigned long window, int x, int y) {
  XMoveWindow(m->dpy, window, x, y);
  XSync(m->dpy, False);
}

namespace {

Cursor SolidCursor(Display* dpy, int width, int height, int hotX, int hotY, uint32_t rgb, bool visible) {
  ::Window root = DefaultRootWindow(dpy);
  // Bitmap rows are padded to whole bytes, so a 16 x 16 cursor needs 2 x 16 = 32 bytes. The same
  // bits serve as source and mask: all ones show the foreground everywhere, all zeros make every
  // pixel transparent.
  std::vector<char> bits((size_t)(width + 7) / 8 * height, visible ? (char)0xFF : 0);
  Pixmap source = XCreateBitmapFromData(dpy, root, bits.data(), (unsigned)width, (unsigned)height);
  Pixmap mask = XCreateBitmapFromData(dpy, root, bits.data(), (unsigned)width, (unsigned)height);
  XColor fg{}, bg{};
  // X colours have 16 bits a channel. Multiplying by 257 repeats the byte, so 0xFF becomes 0xFFFF
  // and 0x40 becomes 0x4040.
  fg.red = (unsigned short)(((rgb >> 16) & 0xFF) * 257);
  fg.green = (unsigned short)(((rgb >> 8) & 0xFF) * 257);
  fg.blue = (unsigned short)((rgb & 0xFF) * 257);
  fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
  Cursor c = XCreatePixmapCursor(dpy, source, mask, &fg, &bg, (unsigned)hotX, (unsigned)hotY);
  // The server no longer needs the pixmaps once the cursor exists.
  XFreePixmap(dpy, source);
  XFreePixmap(dpy, mask);
  return c;
}

}  // namespace

void CTestXScreen::SetPointer(int width, int height, int hotX, int hotY, uint32_t rgb) {
  Cursor c = SolidCursor(m->dpy, width, height, hotX, hotY, rgb, true);
  for (::Window w : m->windows) XDefineCursor(m->dpy, w, c);
  XDefineCursor(m->dpy, DefaultRootWindow(m->dpy), c);
  // The old cursor is freed only after every window and the root have been given the new one.
  if (m->cursor) XFreeCursor(m->dpy, m->cursor);
  m->cursor = c;
  XSync(m->dpy, False);
}

void CTestXScreen::HidePointer() {
  Cursor c = SolidCursor(m->dpy, 8, 8, 0, 0, 0, false);
  for (::Window w : m->windows) XDefineCursor(m->dpy, w, c);
  XDefineCursor(m->dpy, DefaultRootWindow(m->dpy), c);
  if (m->cursor) XFreeCursor(m->dpy, m->cursor);
  m->cursor = c;
  XSync(m->dpy, False);
}

void CTestXScreen::Warp(int x, int y) {
  // Source window 0 makes the move unconditional, and the root as destination makes x and y screen
  // coordinates.
  XWarpPointer(m->dpy, 0, DefaultRootWindow(m->dpy), 0, 0, 0, 0, x, y);
  XSync(m->dpy, False);
}

void CTestXScreen::SetOutputs(const std::vector<std::vector<int>>& rects) {
  // Names start again at TEST0 on each call, so the monitors of an earlier call go first.
  ResetOutputs();
  ::Window root = DefaultRootWindow(m->dpy);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m->dpy, root);
  for (size_t i = 0; i < rects.size(); ++i) {
    XRRMonitorInfo* info = XRRAllocateMonitor(m->dpy, i == 0 ? 1 : 0);
    std::string name = "TEST" + std::to_string(i);
    info->name = XInternAtom(m->dpy, name.c_str(), False);
    info->primary = i == 0;
    info->x = rects[i][0];
    info->y = rects[i][1];
    info->width = rects[i][2];
    info->height = rects[i][3];
    info->mwidth = info->mheight = 300;
    if (i == 0 && resources && resources->noutput > 0) info->outputs[0] = resources->outputs[0];
    XRRSetMonitor(m->dpy, root, info);
    // The atom is kept because monitors are deleted by name in ResetOutputs.
    m->monitors.push_back(info->name);
    XFree(info);
  }
  if (resources) XRRFreeScreenResources(resources);
  XSync(m->dpy, False);
}

void CTestXScreen::ResetOutputs() {
  for (Atom a : m->monitors) XRRDeleteMonitor(m->dpy, DefaultRootWindow(m->dpy), a);
  m->monitors.clear();
  XSync(m->dpy, False);
}
