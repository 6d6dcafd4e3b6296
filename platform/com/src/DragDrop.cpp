// OLE drag and drop inside the process: drop-target registrations of windows, the modal drag
// loop on the thread's input, storage media, and outside file drops delivered as CF_HDROP drags.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "ShellExtras.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "UserFileDrop.h"
#include "WinGlobal.h"
#include "ole2.h"

namespace {

// Registered targets by window; each registration holds one reference.
struct CTargets {
  std::mutex lock;
  std::map<HWND, IDropTarget*> byWindow;
};

CTargets& Targets() {
  static CTargets* t = new CTargets;  // never destroyed: registrations may outlive static objects
  return *t;
}

// The pointer comes back without a reference of its own; it is borrowed from the registration, so
// callers look the window up again after running foreign code.
IDropTarget* RegisteredTarget(HWND hwnd) {
  CTargets& t = Targets();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.byWindow.find(hwnd);
  return it == t.byWindow.end() ? nullptr : it->second;
}

// The window under the point, or its nearest ancestor, that has a registered target.
HWND TargetWindowAt(POINT pt, IDropTarget** target) {
  *target = nullptr;
  HWND desktop = GetDesktopWindow();
  // A child without a target passes the drag up to its parent, and the walk stops short of the
  // desktop window.
  for (HWND w = WindowFromPoint(pt); w && w != desktop; w = GetAncestor(w, GA_PARENT)) {
    if (IDropTarget* t = RegisteredTarget(w)) {
      *target = t;
      return w;
    }
  }
  return nullptr;
}

// A negative GetKeyState means the key is down. That state follows the messages this thread has
// taken from its queue, so it matches the input being handled and not the keyboard at this
// instant.
DWORD KeyState() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

// The window that holds the capture while a drag runs; losing the capture cancels the drag.
thread_local bool t_captureLost = false;

// For WM_CAPTURECHANGED, lParam is the window that gains the capture. The flag is per thread, as
// is the drag loop that reads it.
LRESULT CALLBACK TrackerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != hwnd) t_captureLost = true;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window class is registered once per process, but each drag gets its own tracker, an empty
// popup without WS_VISIBLE that exists just to hold the capture.
HWND CreateTracker() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TrackerProc;
    wc.lpszClassName = u"OrvaneOleDragTracker";
    RegisterClassExW(&wc);
  });
  return CreateWindowExW(WS_EX_TOOLWINDOW, u"OrvaneOleDragTracker", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         nullptr, nullptr);
}

// One running drag: the target under the pointer and its last answer.
struct CDrag {
  // DoDragDrop fills these first three members by position, so their order must stay as it is.
  IDataObject* data;
  IDropSource* source;
  DWORD ok;
  HWND targetWnd = nullptr;
  IDropTarget* target = nullptr;
  DWORD effect = DROPEFFECT_NONE;
  POINT pt{};
  DWORD keys = 0;

  // The current target, while it is still registered on its window.
  IDropTarget* Live() {
    // A target's or source's own code may revoke the target or destroy its window in mid-drag.
    // Asking the table again keeps such a target from being called.
    if (target && IsWindow(targetWnd) && RegisteredTarget(targetWnd) == target) return target;
    target = nullptr;
    targetWnd = nullptr;
    return nullptr;
  }

  // Finds the target under the point and sends it DragOver, or, when window or target changed,
  // DragLeave to the old one and DragEnter to the new. The source then hears the resulting effect.
  void Track() {
    IDropTarget* now = nullptr;
    HWND wnd = TargetWindowAt(pt, &now);
    POINTL ptl{pt.x, pt.y};
    // This must precede the comparison: it clears a stale targetWnd, so a window that has been
    // registered again with another target gets a fresh DragEnter.
    IDropTarget* old = Live();
    if (wnd != targetWnd || now != old) {
      if (old) old->DragLeave();
      target = now;
      targetWnd = wnd;
      effect = DROPEFFECT_NONE;
      if (now) {
        DWORD e = ok;
        if (SUCCEEDED(now->DragEnter(data, keys, ptl, &e))) effect = e;
      }
    } else if (now) {
      DWORD e = ok;
      effect = SUCCEEDED(now->DragOver(keys, ptl, &e)) ? e : DROPEFFECT_NONE;
    }
    // An answer the source does not allow is dropped: with copy and move allowed (3), a target
    // answering link (4) ends up with no effect. The scroll flag passes in any case.
    effect &= ok | DROPEFFECT_SCROLL;
    if (source->GiveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorW(nullptr, (effect & ~DROPEFFECT_SCROLL) ? IDC_ARROW : IDC_NO));
  }
};

bool IsMouseMessage(UINT m) {
  // Moves over title bars and borders arrive as non-client messages, and the drag has to follow
  // those too.
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
// Keys count as input because Shift, Ctrl or Alt can change the effect without a mouse move. The
// system variants are needed since Alt arrives as WM_SYSKEYDOWN.
bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// A data object of dropped file names (CF_HDROP) for drops from outside the program.
class CFileDropData : public OrvaneComObject<IDataObject> {
 public:
  // Takes ownership of the block, which the destructor frees.
  explicit CFileDropData(HGLOBAL block) : m_block(block) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    HRESULT hr = QueryGetData(f);
    if (FAILED(hr)) return hr;
    m->tymed = TYMED_HGLOBAL;
    // The receiver gets its own copy to free with ReleaseStgMedium, so m_block stays valid for
    // further requests.
    m->hGlobal = OleDuplicateData(m_block, CF_HDROP, 0);
    m->pUnkForRelease = nullptr;
    return m->hGlobal ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (f->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // The requested tymed is a mask, so a caller that accepts a stream or a global block (5) still
    // passes.
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (dir != DATADIR_GET) return E_NOTIMPL;
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &f, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Being private, the destructor rules out a plain delete or a local object; the last Release
  // destroys it.
  ~CFileDropData() override { GlobalFree(m_block); }
  HGLOBAL m_block;
};

// An outside drop: enter at the point, then the drop when the target takes it, else leave.
void DeliverFileDrop(POINT pt, const std::vector<std::u16string>& files) {
  IDropTarget* target = nullptr;
  HWND wnd = TargetWindowAt(pt, &target);
  if (!target || files.empty()) return;
  POINT client = pt;
  // The file list carries the point in client coordinates of the window, while DragEnter and Drop
  // take the screen point.
  ScreenToClient(wnd, &client);
  HGLOBAL block = ShellCreateHDrop(files, client);
  if (!block) return;
  CFileDropData* data = new CFileDropData(block);
  POINTL ptl{pt.x, pt.y};
  const DWORD ok = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  DWORD effect = ok;
  if (FAILED(target->DragEnter(data, MK_LBUTTON, ptl, &effect))) effect = DROPEFFECT_NONE;
  // DragEnter may have revoked the registration, in which case neither Drop nor DragLeave is sent.
  if (RegisteredTarget(wnd) == target) {
    if (effect & ok) {
      // DragEnter overwrote the value with its choice, so Drop is offered the full set again.
      effect = ok;
      target->Drop(data, 0, ptl, &effect);
    } else {
      target->DragLeave();
    }
  }
  // Gives up the creation reference; a target that kept its own reference keeps the data alive.
  data->Release();
}

// Called from both OleInitialize and RegisterDragDrop, so whichever comes first installs the
// handler, once per process.
void InstallFileDrops() {
  static std::once_flag once;
  std::call_once(once, [] { UserSetFileDropHandler(DeliverFileDrop); });
}

// A format list enumerator.
class CFormatEnum : public OrvaneComObject<IEnumFORMATETC> {
 public:
  CFormatEnum(std::vector<FORMATETC> formats, size_t at) : m_formats(std::move(formats)), m_at(at) {}
  // Without a count, a caller asking for several could not tell how many arrived, so fetched may
  // be null only for n up to 1. With three formats and position 2, Next(2) yields one and S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG n, FORMATETC* out, ULONG* fetched) override {
    if (!out || (n > 1 && !fetched)) return E_INVALIDARG;
    ULONG got = 0;
    for (; got < n && m_at < m_formats.size(); ++got) out[got] = m_formats[m_at++];
    if (fetched) *fetched = got;
    return got == n ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
    // Clamping to what is left keeps m_at within the list, which the subtraction here relies on:
    // three formats, position 2, Skip(5) moves to 3 and returns S_FALSE.
    size_t left = m_formats.size() - m_at;
    m_at += std::min<size_t>(n, left);
    return n <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    m_at = 0;
    return S_OK;
  }
  // The copy continues from the same position, and its initial reference belongs to the caller.
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = new CFormatEnum(m_formats, m_at);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> m_formats;
  size_t m_at;
};

}  // namespace

HRESULT WINAPI OleInitialize(LPVOID) {
  InstallFileDrops();
  return CoInitialize(nullptr);
}

void WINAPI OleUninitialize() { CoUninitialize(); }

void WINAPI ReleaseStgMedium(LPSTGMEDIUM m) {
  if (!m) return;
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else {
    switch (m->tymed) {
      case TYMED_HGLOBAL:
        if (m->hGlobal) GlobalFree(m->hGlobal);
        break;
      case TYMED_ISTREAM:
        if (m->pstm) m->pstm->Release();
        break;
      case TYMED_ISTORAGE:
        if (m->pstg) m->pstg->Release();
        break;
      case TYMED_FILE:
        CoTaskMemFree(m->lpszFileName);
        break;
      case TYMED_GDI:
        if (m->hBitmap) DeleteObject(m->hBitmap);
        break;
      default: break;
    }
  }
  // Emptying the medium makes a second call on it free nothing.
  m->tymed = TYMED_NULL;
  m->hGlobal = nullptr;
  m->pUnkForRelease = nullptr;
}

HANDLE WINAPI OleDuplicateData(HANDLE src, CLIPFORMAT, UINT flags) {
  HGLOBAL h = static_cast<HGLOBAL>(src);
  SIZE_T size = GlobalSize(h);
  const void* from = GlobalLock(h);
  if (!from) return nullptr;
  // Zero flags mean a movable block. If the allocation fails, the copying is skipped, the source
  // is still unlocked and the result is null.
  HGLOBAL copy = GlobalAlloc(flags ? flags : GMEM_MOVEABLE, size);
  if (void* to = copy ? GlobalLock(copy) : nullptr) {
    memcpy(to, from, size);
    GlobalUnlock(copy);
  }
  GlobalUnlock(h);
  return copy;
}

HRESULT WINAPI SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** out) {
  // A null array is accepted when count is 0 and gives an empty enumerator.
  if (!out || (count && !formats)) return E_INVALIDARG;
  *out = new CFormatEnum(std::vector<FORMATETC>(formats, formats + count), 0);
  return S_OK;
}

HRESULT WINAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  InstallFileDrops();
  CTargets& t = Targets();
  std::lock_guard<std::mutex> g(t.lock);
  // Windows that went without revoking leave their entry (and its reference) behind, as on
  // Windows; a new window that gets the handle again may register afresh.
  for (auto it = t.byWindow.begin(); it != t.byWindow.end();) it = IsWindow(it->first) ? std::next(it) : t.byWindow.erase(it);
  if (t.byWindow.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  t.byWindow[hwnd] = target;
  return S_OK;
}

HRESULT WINAPI RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    // The lock ends with this block, before Release: the last Release may run the target's
    // destructor, and a call from there back into this table would block on a mutex already held.
    CTargets& t = Targets();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byWindow.find(hwnd);
    if (it == t.byWindow.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = it->second;
    t.byWindow.erase(it);
  }
  target->Release();
  return S_OK;
}

// Returns whatever ended the loop. DRAGDROP_S_DROP alone does not mean that data was taken: if no
// target accepted, *pdwEffect stays DROPEFFECT_NONE, so the caller must look at both.
HRESULT WINAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD ok, LPDWORD pdwEffect) {
  if (!data || !source || !pdwEffect) return E_INVALIDARG;
  *pdwEffect = DROPEFFECT_NONE;
  CDrag drag{data, source, ok};
  HWND tracker = CreateTracker();
  if (!tracker) return E_OUTOFMEMORY;
  // Releasing the capture at the end of an earlier drag on this thread sets the flag too, so it
  // has to be cleared before each drag.
  t_captureLost = false;
  SetCapture(tracker);
  // The drag starts where the input that started it was (later input may already be queued).
  DWORD pos = GetMessagePos();
  // The halves are signed, since screens left of or above the primary one have negative
  // coordinates: 0xFFF6 is -10, not 65526.
  drag.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  drag.keys = KeyState();
  bool escape = false;
  HRESULT hr;
  for (;;) {
    // The source is asked before any tracking or waiting, so it can end the drag at once. Each
    // Escape press is reported to it one time, and the decision to cancel is the source's.
    hr = source->QueryContinueDrag(escape ? TRUE : FALSE, drag.keys);
    escape = false;
    if (hr != S_OK) break;
    drag.Track();
    // Wait for the next input that matters, dispatching everything else.
    MSG msg;
    bool input = false;
    while (!input) {
      // A dispatched message can cost the tracker its capture, so the flag is tested before each
      // wait.
      if (t_captureLost) break;
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // This loop has swallowed WM_QUIT, so it is posted again with the same exit code for the
        // message loop outside. The drag itself then ends as cancelled.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        t_captureLost = true;
        break;
      }
      if (IsMouseMessage(msg.message)) {
        drag.pt = msg.pt;
        input = true;
      } else if (IsKeyMessage(msg.message)) {
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) escape = true;
        input = true;
      } else {
        DispatchMessageW(&msg);
      }
    }
    if (!input) {
      hr = DRAGDROP_S_CANCEL;
      break;
    }
    // Read after the message was taken, so a button release already shows as a missing bit when
    // the source is asked next.
    drag.keys = KeyState();
  }
  // The source's code has run since the last Track, so the target is checked again before its
  // closing call.
  IDropTarget* target = drag.Live();
  // A drop on a target whose last answer was no effect, or just the scroll flag, becomes a
  // DragLeave.
  if (hr == DRAGDROP_S_DROP && target && (drag.effect & ~DROPEFFECT_SCROLL) != DROPEFFECT_NONE) {
    DWORD effect = ok;
    POINTL ptl{drag.pt.x, drag.pt.y};
    if (FAILED(target->Drop(data, drag.keys, ptl, &effect))) effect = DROPEFFECT_NONE;
    *pdwEffect = effect & ok;
  } else if (target) {
    target->DragLeave();
  }
  // If another window has taken the capture meanwhile, it keeps it.
  if (GetCapture() == tracker) ReleaseCapture();
  DestroyWindow(tracker);
  return hr;
}
