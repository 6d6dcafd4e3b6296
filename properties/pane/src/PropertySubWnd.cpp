/*
 * Provides what the pages of the pane share: a painted background, a header that shows the window
 * text as title, and a close button at the right. SetTarget stores the layer and scope and builds
 * the title. Closing removes the properties that the scope covers and then tells the document, so
 * the pane must have been set with SetPane for it to take effect.
 */
#include "PropertySubWnd.h"

#include "AppContext.h"
#include "DpiScale.h"
#include "LayerProperty.h"
#include "MultiLanguage.h"
#include "PropertyLayer.h"
#include "PropertyWnd.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TElement.h"
#include "Win32Utils.h"

IMPLEMENT_DYNAMIC(CPropertySubWnd, CWnd)

BEGIN_MESSAGE_MAP(CPropertySubWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_PROPERTY_PAGE_CLOSE, OnClose)
END_MESSAGE_MAP()

CPropertySubWnd::CPropertySubWnd(int kind)
    : m_nKind(kind), m_nTop(0), m_pLayer(nullptr), m_pPane(nullptr), m_nScope(0) {}

CPropertySubWnd::~CPropertySubWnd() = default;

// The title is the first property's name, with the count added when above one, as in "Name (3)". A
// null layer detaches the page and empties the title.
void CPropertySubWnd::SetTarget(CPropertyLayer* layer, int scope) {
  m_pLayer = layer;
  m_nScope = scope;
  CString title;
  if (layer != nullptr) {
    if (CLayerProperty* first = layer->GetFirstProperty()) title = first->GetName();
    int count = layer->GetPropertyCount(scope == 0);
    if (count > 1) title.AppendFormat(u" (%d)", count);
  }
  if (m_hWnd != nullptr) {
    SetWindowText(title);
    if (m_btnClose.m_hWnd != nullptr) m_btnClose.ShowWindow(SW_SHOW);
  }
}

int CPropertySubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // The button is created with an empty rectangle; OnSize gives it its place.
  if (m_btnClose.m_hWnd == nullptr &&
      m_btnClose.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0), this, IDC_PROPERTY_PAGE_CLOSE)) {
    SKINIMAGE* image = GetSkinImageDialogClose();
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    CString text = language ? language->GetString(u"Common", u"IDS_APP_CLOSE", u"Close") : CString(u"Close");
    COLORREF header = GetSkinColor91();
    // Without a skin image the button still gets valid arguments: no bitmap, size 0 and one state.
    m_btnClose.SetImage(image ? image->bitmap : nullptr, image ? image->GetSize() : SIZE{0, 0},
                        image ? image->stateCount : 1, image ? image->horizontal : TRUE, header,
                        GetSkinColorCloseHoverBk(), GetSkinColorClosePressedBk(), header, header, text);
  }
  return 0;
}

BOOL CPropertySubWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPropertySubWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSkinColorDialogBk());
  int header = CDpiScale::ScaleY(30);
  dc.FillSolidRect(0, 0, client.Width(), header, GetSkinColor91());
  CString title;
  GetWindowText(title);
  if (title.IsEmpty()) return;
  CFont* old = dc.SelectObject(SkinFontTahoma16);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  CSize size = dc.GetTextExtent(title);
  // Centres the text in the header: with a height of 30 and text 16 high it runs from 7 to 23. The
  // side margins keep it clear of the close button.
  CRect text(client.left + CDpiScale::ScaleX(40), (header - size.cy) / 2, client.right - CDpiScale::ScaleX(40),
             (header - size.cy) / 2 + size.cy);
  dc.DrawText(title, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
  if (old != nullptr) dc.SelectObject(old);
}

void CPropertySubWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_btnClose.m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  // In a client area 300 wide the button spans x = 269 to 299.
  m_btnClose.MoveWindow(client.right - 31, client.top + 2, 30, 26);
}

void CPropertySubWnd::OnClose() {
  // Layer and clip are copied to locals first, because the removal can make the pane rebuild and
  // give this page another target.
  CPropertyLayer* layer = m_pLayer;
  CTElement* clip = m_pPane != nullptr ? m_pPane->GetElement() : nullptr;
  ShowWindow(SW_HIDE);
  if (layer == nullptr || clip == nullptr) return;
  CTDocument* document = clip->GetDocument();
  // The rebuild that the removal causes drops the pane's handle of the layer.
  CRefHandle<CPropertyLayer> keepLayer = m_pPane->FindLayerHandle(layer);
  // The handle holds the clip through the removal and also fills the list for the notification,
  // which is skipped if the clip is not found in the document.
  CTElementHandle keepClip = document != nullptr ? document->FindElementById(clip->GetId()) : CTElementHandle();
  if (m_nScope == 1)
    layer->RemoveAllProperties();
  else
    layer->RemoveSelectedProperties();
  if (document != nullptr && !keepClip.IsNull()) document->NotifyLayersChanged(clip, CTElementList{keepClip});
}

// The class has to be registered before Create can use its name.
BOOL CreateRegisteredChild(CWnd* window, LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style) {
  RegisterWindowClassOnce(className);
  return window->Create(className, u"", style, rect, parent, id);
}
