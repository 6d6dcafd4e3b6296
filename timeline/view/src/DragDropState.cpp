// The library drag's state and its drag image window.
#include "DragDropState.h"

#include "DragDropWnd.h"

namespace {
CDragDropState* g_state = nullptr;
}

CDragDropState* CDragDropState::GetInstance() {
  if (!g_state) g_state = new CDragDropState;
  return g_state;
}

void CDragDropState::DestroyInstance() {
  delete g_state;
  g_state = nullptr;
}

int32_t CDragDropState::CreateDragWindow(CWnd* parent, int32_t kind, int32_t count) {
  if (m_window) return 1;
  m_window = new CDragDropWnd;
  int32_t made = m_window->Create(m_itemRect, parent, m_item, kind, count);
  if (!made) {
    delete m_window;
    m_window = nullptr;
  }
  return made;
}

void CDragDropState::ShowDragWindow(int32_t showCommand) {
  // Shown without activation: the image must never take the focus from the pane being dragged from.
  if (m_window && m_window->GetSafeHwnd()) m_window->ShowWindow(showCommand == SW_SHOW ? SW_SHOWNA : showCommand);
}

void CDragDropState::MoveDragWindow(POINT pt) {
  if (!m_window || !m_window->GetSafeHwnd()) return;
  CRect r;
  m_window->GetWindowRect(&r);
  ::SetWindowPos(m_window->GetSafeHwnd(), HWND_TOPMOST, pt.x - r.Width() / 2, pt.y - r.Height() / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
}

void CDragDropState::DestroyDragWindow() {
  if (!m_window || !m_window->GetSafeHwnd()) return;
  m_window->DestroyWindow();
  delete m_window;
  m_window = nullptr;
}
