/*
 * Forms the caption page: a title, the caption list and a bottom band with buttons to add and
 * remove. The page owns the list window and supplies its document; the list in turn calls
 * ShowCaptionAtPlayhead when a click clears the selection. Refresh merely repaints, while
 * ReloadItems makes the list collect its captions again. Calls that reach the list before its
 * window exists do nothing.
 */
#include "CaptionLibraryWnd.h"

#include "AppNames.h"
#include "DpiScale.h"
#include "LibraryPageWnd.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "SkinTables.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TipHelpers.h"

IMPLEMENT_DYNAMIC(CCaptionLibraryWnd, CTabPageItemBaseWnd)

BEGIN_MESSAGE_MAP(CCaptionLibraryWnd, CTabPageItemBaseWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_BN_CLICKED(IDC_ADD, OnAddCaption)
ON_BN_CLICKED(IDC_REMOVE, OnRemoveCaption)
ON_MESSAGE(WM_MX_BUTTON_HOVER, OnButtonTipShow)
ON_MESSAGE(WM_MX_BUTTON_LEAVE, OnButtonTipHide)
END_MESSAGE_MAP()

namespace {

// Accepts null and answers false for it, so lookup results can be passed in directly.
bool Usable(const CTElement* element) { return element && !element->IsLocked() && element->IsEnabled(); }

}  // namespace

CCaptionLibraryWnd::CCaptionLibraryWnd() : m_pList(nullptr), m_pDocument(nullptr) { m_rcButtonBand.SetRectEmpty(); }

CCaptionLibraryWnd::~CCaptionLibraryWnd() {
  if (m_pList) {
    // The window is destroyed before its object is deleted, while the object can still receive the
    // closing messages.
    if (m_pList->m_hWnd) m_pList->DestroyWindow();
    delete m_pList;
  }
}

// A document set on the page takes precedence over the application's. The result can be null, so
// callers test it.
CTDocument* CCaptionLibraryWnd::GetDocument() const {
  if (m_pDocument) return m_pDocument;
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}

int CCaptionLibraryWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  const CRect none(0, 0, 0, 0);
  const DWORD style = WS_CHILD | WS_VISIBLE;
  const CString add = AppText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_ADD", u"Add Caption");
  const CString remove = AppText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_REMOVE", u"Remove Caption");
  // The window test keeps an existing button from being created twice, and the image is set only
  // after creation succeeds.
  if (!m_addButton.m_hWnd && m_addButton.Create(add, style, none, this, IDC_ADD))
    SetLibraryToolImage(m_addButton, GetSkinImageMediaAdd(), add);
  if (!m_removeButton.m_hWnd && m_removeButton.Create(remove, style, none, this, IDC_REMOVE))
    SetLibraryToolImage(m_removeButton, GetSkinImageMediaRemove(), remove);
  if (!m_pList) {
    m_pList = new CCaptionLibrarySubWnd(this);
    m_pList->Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, none, this, IDC_LIST);
  }
  return CTabPageItemBaseWnd::OnCreate(lpCreateStruct);
}

void CCaptionLibraryWnd::Refresh() {
  if (m_pList && m_pList->m_hWnd) m_pList->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CCaptionLibraryWnd::ReloadItems() {
  if (m_pList && m_pList->m_hWnd) m_pList->Reload();
}

// Returns 1 whenever the list has a selection, even if there is no document to notify.
int CCaptionLibraryWnd::ApplySelectedItem() {
  if (!m_pList || !m_pList->HasSelectedItem()) return 0;
  if (CTDocument* document = GetDocument()) document->NotifyPlayheadMoved();
  return 1;
}

void CCaptionLibraryWnd::ResetItemView() {
  if (m_pList && m_pList->m_hWnd) m_pList->Clear();
}

void CCaptionLibraryWnd::Layout(const CRect& R) {
  // The band is stored before the early return, so OnPaint can draw it even when the child windows
  // are not there yet.
  m_rcButtonBand = CRect(R.left, R.bottom - CDpiScale::ScaleY(30), R.right, R.bottom);
  if (!m_addButton.m_hWnd || !m_removeButton.m_hWnd || !m_pList || !m_pList->m_hWnd) return;
  // The square buttons are placed from the right edge. Unscaled, with R.right = 300 and an image
  // 16 high, s is 24, the remove button starts at 266 and the add button at 234, which leaves 8
  // between them.
  const int s = m_addButton.GetStateImageHeight() + 2 * CDpiScale::ScaleXStep(4);
  const int top = m_rcButtonBand.top + (m_rcButtonBand.Height() - s) / 2;
  const int gap = CDpiScale::ScaleX(10);
  m_removeButton.MoveWindow(R.right - s - gap, top, s, s, TRUE);
  m_addButton.MoveWindow(R.right - 2 * s - gap - CDpiScale::ScaleX(8), top, s, s, TRUE);
  const int listTop = R.top + GetTitleBandHeight();
  // On a page too short for title and band the difference turns negative; the list then gets
  // height zero.
  m_pList->MoveWindow(R.left, listTop, R.Width(), std::max(0, int(m_rcButtonBand.top - listTop)), TRUE);
}

void CCaptionLibraryWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  DrawBackground(&memory);
  DrawTitle(&memory);
  memory.FillSolidRect(&m_rcButtonBand, GetSkinColorLibraryListBk());
  // The separator is drawn over the band's top edge, after the fill that would cover it, and is at
  // least one pixel high at any scale.
  memory.FillSolidRect(m_rcButtonBand.left, m_rcButtonBand.top, m_rcButtonBand.Width(), std::max(1, CDpiScale::ScaleY(1)),
                       GetSkinColorSeparator());
}

// A callback in m_showCaption replaces the main frame's handling; the frame is used only when none
// is set.
void CCaptionLibraryWnd::ShowCaptionAtPlayhead() {
  if (m_showCaption) {
    m_showCaption();
    return;
  }
  CMontrixApp* app = GetMontrixApp();
  if (CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr) frame->ShowCaptionAtPlayhead(0);
}

// Adds at the end of the current caption, on that caption's own track, when the caption is enabled
// and unlocked. Otherwise it falls back to the track from GetTrack(1) and the playhead time, and
// does nothing if that track is missing, locked or disabled.
void CCaptionLibraryWnd::OnAddCaption() {
  CTDocument* document = GetDocument();
  if (!document) return;
  CTElementHandle added;
  CTCaption* current = document->FindCurrentCaption(1);
  if (!current) current = document->FindCurrentCaption(0);
  if (Usable(current)) {
    auto* track = dynamic_cast<CTTrack*>(current->GetParent());
    document->AddCaptionAt(added, track, current->GetEnd(), 1);
    return;
  }
  CTTrack* track = document->GetTrack(1);
  if (Usable(track)) {
    CTimeStamp playhead;
    document->GetPlayheadTime(playhead);
    document->AddCaptionAt(added, track, playhead, 0);
  }
}

void CCaptionLibraryWnd::OnRemoveCaption() {
  if (CTDocument* document = GetDocument()) document->RemoveAllCaptions(1);
}

LRESULT CCaptionLibraryWnd::OnButtonTipShow(WPARAM wParam, LPARAM) {
  // The message carries the address of the hovered button in wParam.
  auto* button = reinterpret_cast<CMXButton*>(wParam);
  CMontrixApp* app = GetMontrixApp();
  CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (!button || !frame) return 1;
  CRect r;
  button->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, so the tip is placed at the button's lower right
  // corner without conversion.
  ShowTipWindow(frame->GetTipWindow(), CPoint(r.right, r.bottom), button->GetText(), CString(), 0, 500, 5000);
  return 1;
}

LRESULT CCaptionLibraryWnd::OnButtonTipHide(WPARAM, LPARAM) {
  CMontrixApp* app = GetMontrixApp();
  if (CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr) HideTipWindow(frame->GetTipWindow());
  return 1;
}
