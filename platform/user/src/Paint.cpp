// The paint cycle: update regions, WM_PAINT/WM_NCPAINT/WM_ERASEBKGND, and device contexts on the
// top-level window's surface (children draw into their top-level window's surface).
#include <algorithm>
#include <set>

#include "UserPrivate.h"
#include "WinGdi.h"

namespace {

// A DC given out: its window, and the top-level window and part of its surface that it draws on.
struct CDcOwner {
  HWND hwnd;
  HWND top;
  // The bounding box of the visible region in surface coordinates, not the exact region; ReleaseDC
  // hands it to UserPresentWindow.
  RECT area;
};

// GetDCEx adds an entry for each surface DC it makes and ReleaseDC takes it out. Screen DCs have
// no entry, so for them WindowFromDC gives null and ReleaseDC presents nothing.
std::map<HDC, CDcOwner>& DcOwners() {
  static std::map<HDC, CDcOwner> owners;  // guarded by UserLock
  return owners;
}

// Moves the client rectangle to (0,0): a client of {10,30,210,130} gives {0,0,200,100}.
RECT ClientBox(const CUserWindow* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Window (0,0) and client (0,0) in the top-level window's surface coordinates.
POINT SurfaceOrigin(const CUserWindow* w, bool client) {
  // Both origins are measured from the same base, so their difference is the place on the surface:
  // with the top-level window at (100,50), a client origin of (130,90) becomes (30,40).
  const CUserWindow* top = UserTopLevelLocked(const_cast<CUserWindow*>(w));
  POINT topOrigin = UserWindowOriginLocked(top);
  POINT o = client ? UserClientOriginLocked(w) : UserWindowOriginLocked(w);
  return POINT{o.x - topOrigin.x, o.y - topOrigin.y};
}

RECT Offset(RECT r, POINT o) {
  OffsetRect(&r, o.x, o.y);
  return r;
}

// Lists a window before its children, so that parents paint first. An invisible window ends the
// walk for its whole subtree, while a visible one that needs no paint is still searched for
// children that do.
void PaintOneLocked(CUserWindow* w, std::vector<HWND>& out, bool children) {
  if (!UserIsVisibleLocked(w)) return;
  if (UserNeedsPaintLocked(w)) out.push_back(w->hwnd);
  if (children)
    for (CUserWindow* c : w->children) PaintOneLocked(c, out, true);
}

}  // namespace

// The result is in surface coordinates, not in those of w. It starts from the window or client
// rectangle and is then only cut down: by shape, ancestors, siblings, children and the surface's
// size.
CUserRegion UserVisibleRegionLocked(const CUserWindow* w, bool client, bool clipChildren, bool clipSiblings) {
  POINT o = SurfaceOrigin(w, client);
  RECT own = client ? ClientBox(w) : RECT{0, 0, w->window.right - w->window.left, w->window.bottom - w->window.top};
  CUserRegion rgn(Offset(own, o));
  if (w->shape) {
    CUserRegion shape = CUserRegion::FromHrgn(w->shape);
    // The shape is measured from the window's corner, so it moves by the window origin even when
    // the client area was asked for.
    shape.Offset(SurfaceOrigin(w, false).x, SurfaceOrigin(w, false).y);
    rgn.Intersect(shape);
  }
  // Each ancestor's client area clips its descendants. The walk ends at the top-level window,
  // whose parent is the desktop.
  for (const CUserWindow* c = w; c->parent && !c->parent->IsDesktop(); c = c->parent) {
    const CUserWindow* p = c->parent;
    rgn.Intersect(Offset(ClientBox(p), SurfaceOrigin(p, true)));
    // The clipSiblings argument counts for w itself only; an ancestor loses the parts under its
    // siblings only if its own style has WS_CLIPSIBLINGS.
    if (c == w ? clipSiblings || (c->style & WS_CLIPSIBLINGS) : (c->style & WS_CLIPSIBLINGS) != 0) {
      POINT po = SurfaceOrigin(p, true);
      for (const CUserWindow* s : p->children) {
        // The children list runs from front to back: siblings ahead of c cover it, those after it
        // do not. Changing that order changes what gets clipped here.
        if (s == c) break;
        if (s->style & WS_VISIBLE) rgn.Subtract(Offset(s->window, po));
      }
    }
  }
  if (clipChildren) {
    POINT co = SurfaceOrigin(w, true);
    // A child's window rectangle is in its parent's client coordinates, hence the client origin
    // even when the region is for the whole window.
    for (const CUserWindow* c : w->children)
      if (c->style & WS_VISIBLE) rgn.Subtract(Offset(c->window, co));
  }
  if (const CUserWindow* top = UserTopLevelLocked(const_cast<CUserWindow*>(w)); top && top->surface)
    rgn.Intersect(RECT{0, 0, top->surface->Width(), top->surface->Height()});
  return rgn;
}

// The new surface does not take over the old one's pixels. An unchanged size keeps the surface and
// its picture, and a negative width or height counts as 0.
void UserResizeSurfaceLocked(CUserWindow* w) {
  int width = std::max<int>(0, w->window.right - w->window.left);
  int height = std::max<int>(0, w->window.bottom - w->window.top);
  if (w->surface && w->surface->Width() == width && w->surface->Height() == height) return;
  w->surface = std::make_shared<CGdiSurface>(width, height);  // DCs still out keep the old one
}

// Takes the region in client coordinates of w, applies the RDW flags to w and then to the children
// it touches. For a dead or invisible window nothing changes, not even with RDW_VALIDATE.
void UserInvalidateLocked(CUserWindow* w, const CUserRegion& region, UINT flags) {
  if (!w || w->dead || !UserIsVisibleLocked(w)) return;
  CUserRegion rgn = region;
  rgn.Intersect(ClientBox(w));
  if (flags & RDW_INVALIDATE) {
    w->update.Add(rgn);
    if (flags & RDW_ERASE) w->erase = true;
    if (flags & RDW_FRAME) w->ncPaint = true;
  }
  if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  if (flags & RDW_VALIDATE) {
    w->update.Subtract(rgn);
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOFRAME) w->ncPaint = false;
    // With no update region left there is nothing to erase, so a pending erase is dropped even
    // without RDW_NOERASE.
    if (w->update.Empty()) w->erase = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag, the children are included unless
  // w has WS_CLIPCHILDREN.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (children) {
    for (CUserWindow* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      // Cut from the caller's region and still in the parent's client coordinates, as are
      // c->window and c->client.
      CUserRegion part = region;
      part.Intersect(c->window);
      if (part.Empty()) continue;
      RECT box = part.Box();
      // A part that reaches outside the child's client area touches its frame. With window
      // {10,10,110,60} and client {12,30,108,58}, the part {10,10,50,40} starts above 30, so the
      // frame is repainted too.
      if ((flags & RDW_INVALIDATE) &&
          (box.left < c->client.left || box.top < c->client.top || box.right > c->client.right ||
           box.bottom > c->client.bottom))
        c->ncPaint = true;
      // Now in the child's own client coordinates: {10,10,50,40} less (12,30) is {-2,-20,38,10},
      // which the next call cuts to {0,0,38,10}.
      part.Offset(-c->client.left, -c->client.top);
      // RDW_ALLCHILDREN is added so that, below the first level, a child's WS_CLIPCHILDREN does
      // not stop the walk.
      UserInvalidateLocked(c, part, flags | RDW_ALLCHILDREN);
    }
  }
  // Each window wakes its own queue, since a child may belong to another thread than its parent.
  // After a validation this wakes only if something is still due.
  if (w->queue && UserNeedsPaintLocked(w)) UserWakeQueueLocked(*w->queue, QS_PAINT);
}

namespace {

// The lock covers the locked window and its descendants, so the search goes from w up through its
// parents.
bool UpdateLockedLocked(const CUserWindow* w) {
  HWND locked = UserState().lockedUpdate;
  if (!locked) return false;
  for (const CUserWindow* p = w; p; p = p->parent)
    if (p->hwnd == locked) return true;
  return false;
}

}  // namespace

bool UserNeedsPaintLocked(const CUserWindow* w) {
  // A locked window keeps gathering its update region; it is painted once unlocked.
  return !w->dead && (!w->update.Empty() || w->internalPaint || w->ncPaint) && !UpdateLockedLocked(w);
}

// Searches the top-level windows in order and returns the first window of this thread that is due
// and not already marked as painting; null if there is none.
HWND UserFindPaintWindowLocked(DWORD threadId) {
  std::vector<HWND> list;
  for (CUserWindow* c : UserState().desktop->children) {
    // Another thread's top-level window is skipped only when it has no children, as a child of it
    // may belong to this thread.
    if (c->threadId != threadId && c->children.empty()) continue;
    PaintOneLocked(c, list, true);
    for (HWND h : list) {
      CUserWindow* w = UserWindowLocked(h);
      if (w && w->threadId == threadId && !w->painting) return h;
    }
    list.clear();
  }
  return nullptr;
}

// Works out the surface, origin and visible region under UserLock, then creates the DC with the
// lock released. A null or desktop handle gives a screen DC.
HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd) return GdiCreateScreenDC();
  std::shared_ptr<CGdiSurface> surface;
  POINT origin;
  HRGN vis;
  HWND topHwnd;
  RECT area;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return nullptr;
    if (w->IsDesktop()) {
      lock.unlock();
      return GdiCreateScreenDC();
    }
    CUserWindow* top = UserTopLevelLocked(w);
    if (!top->surface) UserResizeSurfaceLocked(top);
    // The shared pointer keeps this surface alive after the lock is released, even if the window
    // is resized meanwhile.
    surface = top->surface;
    topHwnd = top->hwnd;
    bool client = !(flags & DCX_WINDOW);
    origin = SurfaceOrigin(w, client);
    bool clipChildren = (w->style & WS_CLIPCHILDREN) || (flags & DCX_CLIPCHILDREN);
    bool clipSiblings = (flags & DCX_CLIPSIBLINGS) != 0;
    // The origin stays the child's own, so the child draws in its usual coordinates but may reach
    // beyond its edges.
    if (w->cls && (w->cls->wc.style & CS_PARENTDC) && w->parent && !w->parent->IsDesktop() && client) {
      // Parent DC: clipped to the parent's client area, not the child's.
      CUserRegion r = UserVisibleRegionLocked(w->parent, true, false, false);
      area = r.Box();
      vis = r.ToHrgn();
    } else {
      CUserRegion r = UserVisibleRegionLocked(w, client, clipChildren, clipSiblings);
      if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        CUserRegion c = CUserRegion::FromHrgn(clip);
        // The caller's region is relative to the DC's origin and r to the surface: with origin
        // (30,40), {0,0,10,10} becomes {30,40,40,50}.
        c.Offset(origin.x, origin.y);
        if (flags & DCX_INTERSECTRGN) r.Intersect(c);
        else r.Subtract(c);
      }
      if (flags & DCX_INTERSECTUPDATE) {
        CUserRegion u = w->update;
        u.Offset(origin.x, origin.y);
        r.Intersect(u);
      }
      area = r.Box();
      vis = r.ToHrgn();
    }
  }
  // With either of these flags the region passes to this function, so the caller must neither use
  // nor delete it after the call.
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) DeleteObject(clip);
  HDC dc = GdiCreateSurfaceDC(surface, origin, vis);
  if (vis) DeleteObject(vis);
  if (dc) {
    auto lock = UserLock();
    DcOwners()[dc] = CDcOwner{hwnd, topHwnd, area};
  }
  return dc;
}

HDC WINAPI GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC WINAPI GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE); }

// Finds the window through the table, not through the handle passed in, which is ignored.
int WINAPI ReleaseDC(HWND, HDC hdc) {
  if (!hdc) return 0;
  CDcOwner owner{};
  {
    auto lock = UserLock();
    auto it = DcOwners().find(hdc);
    if (it != DcOwners().end()) {
      owner = it->second;
      // The entry goes before the DC does. If the handle value were free first, another thread
      // could get it for a new DC and lose its fresh entry here.
      DcOwners().erase(it);
    }
  }
  BOOL done = GdiDeleteSurfaceDC(hdc);
  // What the DC could draw on reaches the display.
  if (owner.top && !IsRectEmpty(&owner.area)) UserPresentWindow(owner.top, &owner.area);
  return done ? 1 : 0;
}

HWND WINAPI WindowFromDC(HDC hdc) {
  auto lock = UserLock();
  auto it = DcOwners().find(hdc);
  return it == DcOwners().end() ? nullptr : it->second.hwnd;
}

// Sends the frame and erase messages that are due but leaves the update region in place, so a
// WM_PAINT still follows. The lock is not held while sending, and the window is looked up again
// afterwards because a handler may destroy it.
void UserSendNcPaintAndErase(HWND hwnd) {
  bool nc = false;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    nc = w->ncPaint;
    // Cleared before the message goes out, so a frame invalidated by the handler stays marked.
    w->ncPaint = false;
  }
  // A WPARAM of 1 stands for the whole frame instead of a region.
  if (nc) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  bool erase = false;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    erase = w->erase;
    w->erase = false;
  }
  if (erase) {
    HDC dc = GetDCEx(hwnd, nullptr, DCX_INTERSECTUPDATE | DCX_CACHE);
    LRESULT done = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(hwnd, dc);
    if (!done) {
      auto lock = UserLock();
      if (CUserWindow* w = UserWindowLocked(hwnd)) w->erase = true;  // BeginPaint reports fErase
    }
  }
}

// Takes the steps in a fixed order: hide the caret, paint the frame, take over the update region,
// get a DC clipped to it, erase. EndPaint must follow to release the DC and show the caret again.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  HideCaret(hwnd);
  bool nc;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return nullptr;
    nc = w->ncPaint;
    w->ncPaint = false;
  }
  if (nc) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  CUserRegion update;
  bool erase;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return nullptr;
    update = w->update;
    // The client area may have shrunk since the region was gathered.
    update.Intersect(ClientBox(w));
    erase = w->erase;
    // Cleared before erasing and painting, so whatever is invalidated from here on stays for the
    // next WM_PAINT instead of being lost.
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
  }
  HRGN clip = update.ToHrgn();
  // GetDCEx deletes clip, so it is not deleted here.
  HDC dc = GetDCEx(hwnd, clip, DCX_INTERSECTRGN | DCX_CACHE);
  ps->hdc = dc;
  // A bounding box, which may be larger than what can be drawn: {0,0,10,10} and {50,50,60,60} give
  // {0,0,60,60}.
  ps->rcPaint = update.Box();
  // Stays TRUE when an erase was due but there is no DC to do it with. Otherwise the window's
  // answer decides, and FALSE means nothing is left to erase.
  ps->fErase = TRUE;
  if (erase && dc) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  else if (!erase) ps->fErase = FALSE;
  return dc;
}

// Does not touch the update region, which BeginPaint has already cleared.
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) ReleaseDC(hwnd, ps->hdc);  // which shows what it painted
  ShowCaret(hwnd);
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  return RedrawWindow(hwnd, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// A pending erase goes away only if this empties the update region, as RDW_NOERASE is not passed.
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* r) { return RedrawWindow(hwnd, r, nullptr, RDW_VALIDATE); }
BOOL WINAPI ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE); }

// The rectangle and the result are read before any erase message is sent, so they do not show what
// the handlers change. A null r only asks whether anything is due.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT r, BOOL erase) {
  bool any;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    if (r) *r = w->update.Box();
    any = !w->update.Empty();
  }
  if (any && erase) UserSendNcPaintAndErase(hwnd);
  return any;
}

int WINAPI GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  CUserRegion u;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !rgn) return ERROR;
    u = w->update;
  }
  HRGN tmp = u.ToHrgn();
  // The caller's region is overwritten and its type returned, NULLREGION when nothing is due.
  int type = CombineRgn(rgn, tmp, nullptr, RGN_COPY);
  DeleteObject(tmp);
  if (!u.Empty() && erase) UserSendNcPaintAndErase(hwnd);
  return type;
}

namespace {

// Collects handles under the lock and sends messages after it, since a handler may destroy windows
// on the list.
void PaintNow(HWND hwnd, UINT flags) {
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    bool children = (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN);
    if (w->IsDesktop()) {
      for (CUserWindow* c : w->children) PaintOneLocked(c, list, children);
    } else {
      PaintOneLocked(w, list, children);
    }
  }
  for (HWND h : list) {
    if (flags & RDW_UPDATENOW) {
      bool needs;
      {
        auto lock = UserLock();
        CUserWindow* w = UserWindowLocked(h);
        // Checked again for each window, as painting an earlier one may have validated, hidden
        // from update or destroyed it.
        needs = w && UserNeedsPaintLocked(w);
      }
      if (needs) SendMessageW(h, WM_PAINT, 0, 0);
    } else {
      // RDW_ERASENOW without RDW_UPDATENOW: frame and background now, WM_PAINT later.
      UserSendNcPaintAndErase(h);
    }
  }
}

}  // namespace

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN hrgn, UINT flags) {
  std::vector<HWND> targets;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    CUserWindow* w = hwnd ? UserWindowLocked(hwnd) : s.desktop;
    if (!w) return FALSE;
    // A region wins over a rectangle, and with neither the whole client area is meant.
    auto apply = [&](CUserWindow* t, bool whole) {
      CUserRegion rgn;
      if (whole || (!rect && !hrgn)) {
        rgn.Add(ClientBox(t));
      } else if (hrgn) {
        rgn = CUserRegion::FromHrgn(hrgn);
      } else {
        rgn.Add(*rect);
      }
      UserInvalidateLocked(t, rgn, flags);
    };
    if (w->IsDesktop()) {
      // For the desktop each top-level window is taken whole, and the rectangle or region is
      // ignored.
      for (CUserWindow* c : w->children) apply(c, true);
    } else {
      apply(w, false);
    }
  }
  // Runs after the lock above has ended, because it sends messages.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(hwnd ? hwnd : GetDesktopWindow(), flags);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  PaintNow(hwnd, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return TRUE;
}

BOOL WINAPI LockWindowUpdate(HWND hwnd) {
  auto lock = UserLock();
  CUserState& state = UserState();
  if (!hwnd) {
    HWND was = state.lockedUpdate;
    if (!was) return FALSE;
    // Must come before the walk, since UserNeedsPaintLocked answers false for these windows while
    // the lock stands.
    state.lockedUpdate = nullptr;
    // What gathered while locked is painted now.
    std::vector<CUserWindow*> pending{UserWindowLocked(was)};
    while (!pending.empty()) {
      CUserWindow* w = pending.back();
      pending.pop_back();
      // Null when the locked window has been destroyed since.
      if (!w) continue;
      if (w->queue && UserNeedsPaintLocked(w)) UserWakeQueueLocked(*w->queue, QS_PAINT);
      for (CUserWindow* c : w->children) pending.push_back(c);
    }
    return TRUE;
  }
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || w->IsDesktop() || state.lockedUpdate) return FALSE;  // one window at a time
  state.lockedUpdate = hwnd;
  return TRUE;
}

BOOL WINAPI PrintWindow(HWND hwnd, HDC hdc, UINT flags) {
  if (!IsWindow(hwnd) || !hdc) return FALSE;
  UINT prf = PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | ((flags & PW_CLIENTONLY) ? 0 : PRF_NONCLIENT);
  // The window draws itself into the caller's DC. The TRUE below says that the message was sent,
  // not that anything was drawn.
  SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(hdc), prf);
  return TRUE;
}

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN hrgnUpdate,
                          LPRECT prcUpdate, UINT flags) {
  // Target positions are noted under the lock and applied after it, because SetWindowPos is called
  // without it.
  std::vector<std::pair<HWND, RECT>> moves;
  RECT area;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return ERROR;
    area = scroll ? *scroll : ClientBox(w);
    // Scroll {0,0,100,100} with clip {50,0,200,50} leaves {50,0,100,50}.
    if (clip) IntersectRect(&area, &area, clip);
    if (flags & SW_SCROLLCHILDREN)
      for (CUserWindow* c : w->children) {
        RECT r = c->window;
        OffsetRect(&r, dx, dy);
        moves.emplace_back(c->hwnd, r);
      }
  }
  // Pixels are not moved: the whole area is repainted instead, which gives the same picture.
  if (prcUpdate) *prcUpdate = area;
  if (hrgnUpdate) SetRectRgn(hrgnUpdate, area.left, area.top, area.right, area.bottom);
  for (auto& [h, r] : moves)
    SetWindowPos(h, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (flags & (SW_INVALIDATE | SW_ERASE))
    RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                                           ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0));
  return SIMPLEREGION;
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* r, const RECT* clip) {
  // Children move along only when no scroll rectangle is given.
  return ScrollWindowEx(hwnd, dx, dy, r, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | (r ? 0 : SW_SCROLLCHILDREN)) !=
         ERROR;
}
