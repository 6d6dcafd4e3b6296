// Looking at windows on an X display as a user's desktop would: a mapped top-level window found by
// the start of its title, closed as a window manager closes it (WM_DELETE_WINDOW). For the tests
// and benchmarks that run programs on an Xvfb server.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

namespace xdisplay {

// Windows come and go while programs start: a request about one that went is no error here.
inline int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

inline bool TitleOf(Display* display, Window window, std::string& title) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False), netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return true;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
    return true;
  }
  return false;
}

// The first viewable window below root whose title starts with prefix, or 0.
inline Window FindTitled(Display* display, Window root, const std::string& prefix) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    std::string title;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        TitleOf(display, children[i], title) && title.compare(0, prefix.size(), prefix) == 0)
      found = children[i];
    if (!found) found = FindTitled(display, children[i], prefix);
  }
  if (children) XFree(children);
  return found;
}

// The colour (0xRRGGBB) of a pixel of the window as the screen shows it; 0 when unreadable.
inline unsigned long PixelOf(Display* display, Window window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  if (rootX < 0 || rootY < 0 || rootX >= DisplayWidth(display, 0) || rootY >= DisplayHeight(display, 0)) return 0;
  XImage* image = XGetImage(display, DefaultRootWindow(display), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

inline void AskToClose(Display* display, Window window) {
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

}  // namespace xdisplay
