/*
 * Shows the properties of one element as a column of pages, with a hint when there is nothing to
 * show and a scroll bar when the pages are taller than the view. OnDocumentNotification chooses
 * the element, SetElement collects its image property and layers, and ShowPages assigns them to
 * pages that OnCreate built once, matched by kind. Scrolling and resizing move the placed pages
 * without assigning them again. The pane owns the pages through the plain pointers in m_pages and
 * also links them to the canvas.
 */
#include "PropertyWnd.h"

#include <algorithm>

#include "AppServices.h"
#include "DpiScale.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "MultiLanguage.h"
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyCanvas.h"
#include "PropertyImageWnd.h"
#include "PropertyLayer.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TElement.h"
#include "UpdateNotificationData.h"

namespace {
// The page table in creation order: kind and window id; the image page is kind 1.
constexpr int kPanelKinds[] = {105, 107, 110, 106, 108, 112, 113, 114, 115, 116};
}  // namespace

IMPLEMENT_DYNAMIC(CPropertyWnd, CWnd)

BEGIN_MESSAGE_MAP(CPropertyWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPropertyWnd::CPropertyWnd()
    : m_pImageProperty(nullptr),
      m_pElement(nullptr),
      m_bScrollBarVisible(0),
      m_nScrollPos(0),
      m_nScope(1),
      m_pCanvas(nullptr) {}

// Deletes pages that OnDestroy has not already removed from the list.
CPropertyWnd::~CPropertyWnd() {
  for (CPropertySubWnd* page : m_pages) delete page;
}

int CPropertyWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const int width = CDpiScale::ScaleX(320);
  // A page enters m_pages only after its window exists; otherwise it is deleted here, since
  // nothing else owns it.
  auto* image = new CPropertyImageWnd;
  if (image->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this,
                    IDC_PROPERTY_IMAGE_PAGE))
    m_pages.push_back(image);
  else
    delete image;
  for (int kind : kPanelKinds) {
    CPropertyAdjustmentLayerSettings* panel = CreateAdjustmentLayerPanel(kind);
    if (panel == nullptr) continue;
    // The window id is derived from the kind, so 105 becomes 363 and 116 becomes 374.
    if (!panel->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                       CRect(0, 0, width, panel->GetPanelHeight()), this, kind + 258)) {
      delete panel;
      continue;
    }
    // The sliders are child windows of the panel, so this must follow Create.
    panel->CreateControls();
    m_pages.push_back(panel);
  }
  // The pages were created visible; this hides them until an element is set.
  ResetPages();

  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  LPCWSTR hintDefault = u"Click an object on the Timeline or Display Area to show its Properties.";
  CString hint = language ? language->GetString(u"PropertyWindow", u"IDS_PROPERTY_WINDOW_DEFAULT_TEXT", hintDefault)
                          : CString(hintDefault);
  m_hint.Create(hint, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_PROPERTY_HINT);
  m_hint.SetText(hint);
  m_hint.SetBkColor(GetSkinColor98());
  m_hint.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_hint.SetTextFont(SkinFontTahoma16);

  if (m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this,
                         IDC_PROPERTY_SCROLL)) {
    // A page as large as the range leaves nothing to scroll. UpdateScrollBar sets real values once
    // there is content.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    CClientDC screen(this);
    // Prepares a memory DC with the skin bitmap selected. The DCs are members because the scroll
    // bar is given pointers to them.
    auto imageDC = [&](CDC& dc, SKINIMAGE* skin) {
      dc.CreateCompatibleDC(&screen);
      if (skin != nullptr && skin->bitmap != nullptr) ::SelectObject(dc.m_hDC, skin->bitmap);
    };
    imageDC(m_horizontalScrollDC, GetSkinImageHorizontalScroll());
    imageDC(m_verticalScrollDC, GetSkinImageVerticalScroll());
    m_scrollBar.PrepareImages(&m_horizontalScrollDC, &m_verticalScrollDC);
    m_scrollBar.ShowWindow(SW_HIDE);
  }
  return 0;
}

// WM_DESTROY reaches the parent before its children are destroyed, so the page windows are closed
// here before their objects are deleted. Clearing the list keeps the destructor from deleting them
// again.
void CPropertyWnd::OnDestroy() {
  CWnd::OnDestroy();
  for (CPropertySubWnd* page : m_pages) {
    if (page->m_hWnd != nullptr) page->DestroyWindow();
    delete page;
  }
  m_pages.clear();
  m_layers.clear();
  m_pElement = nullptr;
  m_pImageProperty = nullptr;
}

// Kind 1 finds the image page; for other pages the kind is the layer type. Null means that no page
// exists for it.
CPropertySubWnd* CPropertyWnd::FindPage(int kind) const {
  for (CPropertySubWnd* page : m_pages)
    if (page->GetKind() == kind) return page;
  return nullptr;
}

// Returns a counted handle, with which a caller can keep the layer alive while the pane drops its
// own list. An unknown layer gives an empty handle.
CRefHandle<CPropertyLayer> CPropertyWnd::FindLayerHandle(const CPropertyLayer* layer) const {
  for (const CRefHandle<CPropertyLayer>& shown : m_layers)
    if (shown.Get() == layer) return shown;
  return CRefHandle<CPropertyLayer>();
}

// Detaches the pages from their targets, hides them and resets their tops. The height is kept,
// because the layout relies on it later.
void CPropertyWnd::ResetPages() {
  const int width = CDpiScale::ScaleX(320);
  for (CPropertySubWnd* page : m_pages) {
    // The image page has no layer, so it is cleared through its own setter.
    if (auto* image = dynamic_cast<CPropertyImageWnd*>(page))
      image->SetImageProperty(nullptr);
    else
      page->SetTarget(nullptr, 1);
    CRect client;
    page->GetClientRect(&client);
    page->SetWindowPos(nullptr, 0, 0, width, client.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    page->SetTop(0);
  }
}

// Setting the same element again does nothing unless force is nonzero, which is needed when its
// layers have changed. A selected element shows its image and whole layer list with scope 1. One
// that is not selected shows just the layers with a selection, with scope 0 and no image page.
void CPropertyWnd::SetElement(CTElement* element, int force) {
  if (element == m_pElement && force == 0) return;
  // This releases the pane's layer handles, so a caller still using a layer must hold its own.
  m_layers.clear();
  m_pElement = element;
  m_pImageProperty = nullptr;
  // A rebuild starts at the top.
  m_nScrollPos = 0;
  if (element != nullptr) {
    CLayerPropertyController* controller = element->GetLayerController();
    if (element->IsSelected()) {
      m_pImageProperty = element->GetImageProperty();
      if (controller != nullptr) controller->GetLayers(m_layers);
      m_nScope = 1;
    } else {
      if (controller != nullptr) controller->GetLayersWithSelection(m_layers);
      m_nScope = 0;
    }
  }
  ShowPages();
}

// At 100% scale the width is 320 - 1 = 319, less the scroll bar when that is visible. The bar
// width must match the one in OnSize.
int CPropertyWnd::PageWidth() const {
  int width = CDpiScale::ScaleX(320) - CDpiScale::ScaleX(1);
  return m_bScrollBarVisible ? width - CDpiScale::ScaleXStep(17) : width;
}

void CPropertyWnd::PlacePage(CPropertySubWnd* page, int y) {
  CRect client;
  page->GetClientRect(&client);
  page->SetWindowPos(nullptr, CDpiScale::ScaleX(1), y, PageWidth(), client.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Stores the position without scrolling; LayoutPages subtracts the scroll position from it.
  page->SetTop(y);
}

void CPropertyWnd::ShowPages() {
  if (m_hWnd == nullptr) return;
  ResetPages();
  // An element without layers or image is treated like no element: the hint is shown and scrolling
  // is reset.
  if (m_pElement == nullptr || (m_layers.empty() && m_pImageProperty == nullptr)) {
    if (m_hint.m_hWnd != nullptr) m_hint.ShowWindow(SW_SHOW);
    if (m_scrollBar.m_hWnd != nullptr) m_scrollBar.ShowWindow(SW_HIDE);
    m_bScrollBarVisible = 0;
    m_nScrollPos = 0;
    Invalidate(TRUE);
    return;
  }
  if (m_hint.m_hWnd != nullptr) m_hint.ShowWindow(SW_HIDE);
  CRect client;
  GetClientRect(&client);
  // Must run before pages are placed, because PageWidth depends on whether the bar is visible.
  UpdateScrollBar(client);
  int y = 0;
  if (m_pImageProperty != nullptr) {
    // The cast relies on kind 1 being used by the image page alone.
    if (auto* image = static_cast<CPropertyImageWnd*>(FindPage(1))) {
      image->SetPane(this);
      image->SetImageProperty(m_pImageProperty);
      PlacePage(image, y);
      CRect r;
      image->GetClientRect(&r);
      y += r.Height();
    }
  }
  for (const CRefHandle<CPropertyLayer>& layer : m_layers) {
    CPropertySubWnd* page = FindPage(layer->GetType());
    // Layers without a page take no space, and GetContentHeight skips them in the same way.
    if (page == nullptr) continue;
    page->SetPane(this);
    page->SetTarget(layer.Get(), m_nScope);
    PlacePage(page, y);
    CRect r;
    page->GetClientRect(&r);
    y += r.Height();
  }
  Invalidate(TRUE);
}

// Has to count the same pages as ShowPages, or the scroll range would not fit the column. An image
// page of 230 and two panels of 150 give 530.
int CPropertyWnd::GetContentHeight() const {
  int height = 0;
  CRect r;
  if (m_pImageProperty != nullptr)
    if (CPropertySubWnd* image = FindPage(1)) {
      image->GetClientRect(&r);
      height += r.Height();
    }
  for (const CRefHandle<CPropertyLayer>& layer : m_layers)
    if (CPropertySubWnd* page = FindPage(layer->GetType())) {
      page->GetClientRect(&r);
      height += r.Height();
    }
  return height;
}

// Shows the bar only when the content is taller than the view; if it fits, the scroll position
// returns to 0.
void CPropertyWnd::UpdateScrollBar(const CRect& client) {
  if (m_scrollBar.m_hWnd == nullptr) return;
  int view = client.Height(), content = GetContentHeight();
  if (view < content) {
    m_scrollBar.EnableWindow(TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
    m_bScrollBarVisible = 1;
  } else {
    m_scrollBar.EnableWindow(FALSE);
    m_scrollBar.ShowWindow(SW_HIDE);
    m_bScrollBarVisible = 0;
    m_nScrollPos = 0;
  }
  if (!m_bScrollBarVisible) return;
  // Keeps the position valid after a resize: with content 900 and view 600 it can be at most 300.
  m_nScrollPos = std::max(0, std::min(m_nScrollPos, content - view));
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // Leaves the bar alone when nothing has changed, which saves a redraw.
  if (info.nMin == 0 && info.nMax == content && static_cast<int>(info.nPage) == view && info.nPos == m_nScrollPos)
    return;
  SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE | SIF_POS, 0, content, static_cast<UINT>(view), m_nScrollPos, 0};
  m_scrollBar.SetScrollInfo(&set, TRUE);
}

// Moves the visible pages by the scroll position without changing their stored tops. A page with
// top 230 lands at y = 180 when scrolled by 50.
void CPropertyWnd::LayoutPages() {
  for (CPropertySubWnd* page : m_pages) {
    if (!page->IsWindowVisible()) continue;
    CRect r;
    page->GetClientRect(&r);
    ::SetWindowPos(page->m_hWnd, HWND_TOP, CDpiScale::ScaleX(1), page->GetTop() - m_nScrollPos, PageWidth(), r.Height(),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

void CPropertyWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  const int margin = CDpiScale::ScaleX(30), hintHeight = CDpiScale::ScaleY(50);
  if (m_hint.m_hWnd != nullptr)
    m_hint.MoveWindow(client.left + margin, (client.Height() - hintHeight) / 2, client.Width() - 2 * margin, hintHeight);
  const int bar = CDpiScale::ScaleXStep(17);
  if (m_scrollBar.m_hWnd != nullptr) m_scrollBar.MoveWindow(client.right - bar, 0, bar, client.Height());
  // Comes before LayoutPages, since it can change both the page width and the scroll position.
  if (m_pElement != nullptr && (m_pImageProperty != nullptr || !m_layers.empty())) UpdateScrollBar(client);
  LayoutPages();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Skips erasing because OnPaint fills the whole client area.
BOOL CPropertyWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPropertyWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSkinColor98());
  // Pages start at ScaleX(1), which leaves this separator strip at the left edge uncovered.
  dc.FillSolidRect(0, 0, CDpiScale::ScaleX(1), client.Height(), GetSkinColorSeparator());
}

void CPropertyWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Mouse wheel messages go to the window with the focus, so the pane takes it here.
  SetFocus();
  if (!m_bScrollBarVisible || m_scrollBar.m_hWnd == nullptr) return;
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  int page = static_cast<int>(info.nPage), pos = info.nPos;
  switch (nSBCode) {
    case SB_LINEUP: pos -= CDpiScale::ScaleY(20); break;
    case SB_LINEDOWN: pos += CDpiScale::ScaleY(20); break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = info.nMax - page; break;
    // SB_ENDSCROLL ends up here and leaves the position as it is.
    default: break;
  }
  // One clamp serves every case above. With range 900, page 600 and position 100, a page down asks
  // for 700 and gets 300.
  pos = std::max(0, std::min(pos, info.nMax - page));
  m_scrollBar.SetScrollPos(pos, TRUE);
  m_nScrollPos = pos;
  LayoutPages();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CPropertyWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (!m_bScrollBarVisible || m_scrollBar.m_hWnd == nullptr) return TRUE;
  int delta = zDelta;
  // Movements smaller than one notch are dropped and not added up.
  if (delta > -WHEEL_DELTA && delta < WHEEL_DELTA) return TRUE;
  UINT code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
  // One line step per notch, so a delta of 240 gives two steps.
  int steps = std::max(1, (delta > 0 ? delta : -delta) / WHEEL_DELTA);
  LPARAM bar = reinterpret_cast<LPARAM>(m_scrollBar.m_hWnd);
  // Going through WM_VSCROLL reuses the clamping and layout of OnVScroll.
  for (int i = 0; i < steps; ++i) SendMessage(WM_VSCROLL, code, bar);
  SendMessage(WM_VSCROLL, SB_ENDSCROLL, bar);
  return TRUE;
}

void CPropertyWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CWnd::OnLButtonDown(nFlags, point);
}

// Passes a value from the canvas to the image page, the opposite direction to
// SendRotationToCanvas.
void CPropertyWnd::UpdateImagePage(int kind, int value) {
  if (auto* image = static_cast<CPropertyImageWnd*>(FindPage(1))) image->ShowCanvasRotation(kind, value);
}

void CPropertyWnd::RepaintCanvas() {
  if (m_pCanvas != nullptr) m_pCanvas->Repaint();
}

// Final is 0 for values sent during a drag and 1 when the slider is released. Without a canvas the
// call has no effect.
void CPropertyWnd::SendRotationToCanvas(int operation, int angle, int final) {
  if (m_pCanvas != nullptr) m_pCanvas->ApplyToolValue(operation, angle, final);
}

void CPropertyWnd::OnDocumentNotification(CTDocument* document, CUpdateNotificationData* data) {
  if (data == nullptr || m_hWnd == nullptr) return;
  // Gives an element only if exactly one is selected. None or several give null, which makes the
  // pane show its hint.
  auto onlySelected = [&]() -> CTElement* {
    if (document == nullptr) return nullptr;
    CTElementList selected;
    document->CollectSelected(selected);
    return selected.size() == 1 ? selected.front().Get() : nullptr;
  };
  switch (data->m_nKind) {
    // The notification's value serves as the force flag, so its sender decides whether an
    // unchanged selection is rebuilt.
    case CUpdateNotificationData::SelectionChanged: SetElement(onlySelected(), data->m_nValue); break;
    case CUpdateNotificationData::ElementActivated: SetElement(data->m_pSubject, 1); break;
    // If another element is the sole selection, the pane stays with that one and does not rebuild
    // when already showing it. Otherwise the changed element is shown with force, because its
    // layer list is out of date.
    case CUpdateNotificationData::LayersChanged: {
      CTElement* selected = onlySelected();
      if (selected != nullptr && selected != data->m_pSubject)
        SetElement(selected, 0);
      else
        SetElement(data->m_pSubject, 1);
      break;
    }
    case CUpdateNotificationData::ImagePropertiesChanged:
      // Refreshes the control values in place, without a rebuild that would reset the scroll
      // position.
      if (data->m_elements.size() == 1)
        if (CPropertySubWnd* image = FindPage(1)) image->UpdateControls();
      break;
    default: break;
  }
}
