// The drag image window: layered at 123/255, painted by the dragged item through a memory DC.
#include "DragDropWnd.h"

#include "DragDropRender.h"
#include "Win32Utils.h"

BEGIN_MESSAGE_MAP(CDragDropWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

int32_t CDragDropWnd::Create(RECT rect, CWnd* parent, IDragDropRender* item, int32_t kind, int32_t count) {
  if (!item) return 0;
  // Stored before CreateEx because OnPaint reads all three. The item is only borrowed, so it must
  // stay alive while this window can still paint.
  m_item = item;
  m_kind = kind;
  m_count = count;
  RegisterWindowClassOnce(u"DragDropWnd");
  CWnd* owner = parent ? parent : AfxGetMainWnd();
  // WS_EX_TRANSPARENT: the image sits under the pointer, and the drag must keep finding the
  // window below it.
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, u"DragDropWnd", u"", 0x80000100, rect.left,
                rect.top, rect.right - rect.left, rect.bottom - rect.top, AfxSafeHwnd(owner), nullptr))
    return 0;
  ShowWindow(SW_SHOWNOACTIVATE);
  return 1;
}

int CDragDropWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  typedef BOOL(WINAPI * SetLayeredProc)(HWND, COLORREF, BYTE, DWORD);
  if (HMODULE user = LoadLibraryW(u"User32.DLL")) {
    if (auto set = reinterpret_cast<SetLayeredProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(user, "SetLayeredWindowAttributes")))) {
      // The layered style has to be set first: SetLayeredWindowAttributes fails on a window
      // without it. With LWA_ALPHA alone the colour key argument is ignored.
      SetWindowLongW(m_hWnd, GWL_EXSTYLE, GetWindowLongW(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
      set(m_hWnd, 255, 123, LWA_ALPHA);
    }
    FreeLibrary(user);
  }
  return CWnd::OnCreate(lpCreateStruct);
}

// Claims the erase as done, which avoids flicker; OnPaint copies over the whole client area.
BOOL CDragDropWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CDragDropWnd::OnPaint() {
  // Constructed before anything can return, since BeginPaint validates the update area; otherwise
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
    return;
  CBitmap* old = memory.SelectObject(&bitmap);
  // The flag is false for kind 2 and true for every other kind.
  if (m_item) m_item->RenderDragImage(memory.GetSafeHdc(), m_kind != 2, m_count);
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap is destroyed before the memory DC, being declared later, and GDI will not delete a
  // bitmap that is still selected.
  memory.SelectObject(old);
}
