// The frame's properties pane: made with the other panes, told about the canvas, gone on close.
#include "CanvasPaneLink.h"
#include "CanvasWnd.h"
#include "CustomWnd.h"
#include "MontrixFrame.h"
#include "PropertySubWnd.h"
#include "PropertyWnd.h"

// The canvas window may not exist yet or may be gone, so both the pointer and its handle are
// tested. Painting is only requested here, not forced.
void CCanvasPaneLink::Repaint() {
  if (m_pCanvas != nullptr && m_pCanvas->m_hWnd != nullptr)
    m_pCanvas->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CCanvasPaneLink::ApplyToolValue(int operation, int value, int final) {
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvas)) canvas->OnImagePropertyChanged(operation, value, final);
}

void CMontrixFrame::CreatePropertyPane() {
  // A second call must not replace the link that the live pane still points to.
  if (m_pPropertyWnd) return;
  m_pCanvasLink = std::make_unique<CCanvasPaneLink>(m_pCanvasWnd);
  auto* pane = new CPropertyWnd;
  pane->SetCanvasWnd(m_pCanvasLink.get());
  if (!CreateRegisteredChild(pane, PROPERTYWND_CLASSNAME, this, CRect(0, 0, 0, 0), IDC_MONTRIX_PROPERTY,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
    // m_pPropertyWnd is still null on this path, so a later call can try again.
    delete pane;
    return;
  }
  pane->ShowWindow(SW_HIDE);
  m_pPropertyWnd = pane;
  // The move tool's rotation feedback reaches the image page.
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd))
    canvas->SetPropertyWnd([pane](int kind, int value) { pane->UpdateImagePage(kind, value); });
}

void CMontrixFrame::DestroyPropertyPane() {
  if (!m_pPropertyWnd) return;
  // The canvas holds a callback that captured the raw pane pointer, so it is cleared before the
  // pane is deleted.
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd)) canvas->SetPropertyWnd(nullptr);
  if (m_pPropertyWnd->m_hWnd) m_pPropertyWnd->DestroyWindow();
  delete m_pPropertyWnd;
  m_pPropertyWnd = nullptr;
}
