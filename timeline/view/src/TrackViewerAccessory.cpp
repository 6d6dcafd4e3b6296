// The "Add Track" strip: the track-height slider, the marker and the Add Track button.
#include "TrackViewerAccessory.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "MultiLanguage.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TipHelpers.h"
#include "TrackViewer.h"
#include "Win32Utils.h"

// Shows a skinned strip with, from left to right, a vertical slider, a marker image and a button,
// and passes the user's actions to the document behind the viewer given to Create. OnCreate
// fetches the skin images and builds the two controls, OnSize places them and works out the
// marker's rectangle, and OnPaint draws the background and the marker from that rectangle. Slider
// moves, clicks and hovering come back as messages from the controls. The document is looked up
// anew for each action, so the strip also stands without one.
IMPLEMENT_DYNAMIC(CTrackViewerAccessory, CWnd)

BEGIN_MESSAGE_MAP(CTrackViewerAccessory, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_COMMAND(IDC_ADD_TRACK_BUTTON, OnAddTrack)
ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderMoved)
ON_MESSAGE(WM_MX_ROUNDBUTTON_HOVER, OnButtonHover)
ON_MESSAGE(WM_MX_ROUNDBUTTON_LEAVE, OnButtonLeave)
END_MESSAGE_MAP()

CTrackViewerAccessory::CTrackViewerAccessory() = default;

CTrackViewerAccessory::~CTrackViewerAccessory() {
  // The window has to go while this object is still whole; in CWnd's destructor the members of
  // this class would already be gone.
  if (m_hWnd) DestroyWindow();
}

BOOL CTrackViewerAccessory::Create(CWnd* parent, UINT id, CTrackViewer* viewer) {
  // Must be set before the window is created: WM_CREATE arrives inside CWnd::Create, and OnCreate
  // reads the document through this pointer.
  m_pViewer = viewer;
  const char16_t* className = u"OrvaneMXTrackViewerAccessory";
  RegisterWindowClassOnce(className);
  return CWnd::Create(className, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id);
}

CTDocument* CTrackViewerAccessory::Document() const { return m_pViewer ? m_pViewer->GetDocument() : nullptr; }

int CTrackViewerAccessory::OnCreate(LPCREATESTRUCT cs) {
  if (!m_slider.m_hWnd) {
    SKINIMAGE* top = GetSkinImageTrackSliderChannelTop();
    SKINIMAGE* bottom = GetSkinImageTrackSliderChannelBottom();
    SKINIMAGE* thumb = GetSkinImageTrackSliderButtonSmall();
    // A missing skin image is passed as a null bitmap with a zero size.
    m_slider.SetSkin(SkinColorAt(52), top ? top->bitmap : nullptr, bottom ? bottom->bitmap : nullptr,
                     thumb ? thumb->bitmap : nullptr, thumb ? thumb->GetSize() : SIZE{0, 0},
                     bottom ? bottom->GetSize() : SIZE{0, 0}, FALSE);
    if (m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS | TBS_VERT,
                        CRect(0, 0, CDpiScale::ScaleXStep(20), CDpiScale::ScaleXStep(42)), this, IDC_TRACK_HEIGHT_SLIDER)) {
      m_slider.SetRange(0, 30, FALSE);
      // Without a document the slider starts at the value the member already holds.
      if (CTDocument* doc = Document()) m_nSliderValue = doc->GetTrackSizeOption();
      m_slider.SetPos(m_nSliderValue);
    }
  }
  m_pMarkerImage = GetSkinImageSliderFlag();
  m_pButtonImage = GetSkinImageTrackAdd();
  if (!m_button.m_hWnd && m_button.Create(u"Add Track", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_ADD_TRACK_BUTTON)) {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    const CString text =
        language ? language->GetString(u"TrackViewer", u"IDS_TRACK_VIEWER_ADD_TRACK", u"Add a track") : CString(u"Add a track");
    if (m_pButtonImage)
      m_button.SetImage(FALSE, m_pButtonImage->bitmap, m_pButtonImage->GetSize(), m_pButtonImage->stateCount,
                        m_pButtonImage->horizontal, SkinColorAt(53), text, 0);
  }
  return CWnd::OnCreate(cs);
}

void CTrackViewerAccessory::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  CRect client;
  GetClientRect(&client);
  // x runs from left to right. With scaling at one to one, a slider 20 wide starts at 12, the
  // marker at 12 + 20 + 4 = 36, and after a marker 10 wide the button starts at 36 + 10 + 12 = 58.
  int x = CDpiScale::ScaleXStep(12);
  if (m_slider.m_hWnd) {
    CRect r;
    m_slider.GetWindowRect(&r);
    m_slider.SetWindowPos(nullptr, x, (client.Height() - r.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    x += r.Width() + CDpiScale::ScaleXStep(4);
  }
  if (m_pMarkerImage && m_pMarkerImage->bitmap) {
    const int top = (client.Height() - m_pMarkerImage->height) / 2;
    m_rcMarker = RECT{x, top, x + m_pMarkerImage->width, top + m_pMarkerImage->height};
  } else {
    // With no image the rectangle has no width but keeps x, since the button is placed from its
    // right edge.
    m_rcMarker = RECT{x, 0, x, 0};
  }
  if (m_button.m_hWnd) {
    const int w = m_button.GetStateImageWidth(), h = m_button.GetStateImageHeight();
    m_button.SetWindowPos(nullptr, m_rcMarker.right + CDpiScale::ScaleXStep(12), (client.Height() - h) / 2, w, h,
                          SWP_NOZORDER);
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Claims the background is done, because OnPaint fills the whole client area; erasing first would
// flicker.
BOOL CTrackViewerAccessory::OnEraseBkgnd(CDC*) { return TRUE; }

void CTrackViewerAccessory::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // The CPaintDC above already exists here, so the update region is validated even on this early
  // return.
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);  // copied to the window when it goes
  mem.FillSolidRect(&client, SkinColorAt(52));
  mem.FillSolidRect(0, client.bottom - 1, client.Width(), 1, GetSkinColorSeparator());
  mem.FillSolidRect(client.right - 1, 0, 1, client.Height(), GetSkinColorSeparator());
  if (m_pMarkerImage && m_pMarkerImage->bitmap) {
    CDC image;
    image.CreateCompatibleDC(&paint);
    // The image belongs to the skin and a bitmap can be selected into only one DC at a time, so it
    // is taken out again before this DC goes.
    HGDIOBJ previous = ::SelectObject(image.m_hDC, m_pMarkerImage->bitmap);
    mem.AlphaBlend(m_rcMarker.left, m_rcMarker.top, m_pMarkerImage->width, m_pMarkerImage->height, &image, 0, 0,
                   m_pMarkerImage->width, m_pMarkerImage->height, *GetAlphaBlendFunction(255));
    ::SelectObject(image.m_hDC, previous);
  }
}

void CTrackViewerAccessory::OnAddTrack() {
  if (CTDocument* doc = Document()) doc->AddTrack(TRUE);
}

LRESULT CTrackViewerAccessory::OnSliderMoved(WPARAM wParam, LPARAM) {
  CTDocument* doc = Document();
  if (!doc) return 1;
  m_nSliderValue = static_cast<int>(wParam);
  // The option is stored first because the height adjustment takes no argument and has to find the
  // new value in the document.
  doc->SetTrackSizeOption(m_nSliderValue);
  doc->AdjustAllTrackHeights();
  return 1;
}

LRESULT CTrackViewerAccessory::OnButtonHover(WPARAM wParam, LPARAM) {
  if (!wParam) return 1;
  CRect r;
  m_button.GetWindowRect(&r);
  CString text;
  m_button.GetWindowText(text);
  ShowTipWindow(m_pTipWindow, CPoint(r.right, r.bottom), text, CString(), 0, 500, 5000, FALSE, FALSE);
  return 1;
}

LRESULT CTrackViewerAccessory::OnButtonLeave(WPARAM, LPARAM) {
  HideTipWindow(m_pTipWindow);
  return 1;
}
