/*
 * Hosts the media bin tab: a bottom band of tool buttons and two child views, thumbnails and list,
 * over the same media model. Both views are created up front and SetViewMode merely swaps which
 * one is visible. Buttons turn into calls on the model or the import dialog, and results come back
 * as window messages whose handlers lay out both views, then repaint the visible one. To receive
 * those messages the window registers its handle with the model and the application context in
 * OnCreate and withdraws it in OnDestroy.
 */
#include "MediaBinWnd.h"

#include "MemDC2.h"
#include "AppNames.h"
#include "Command.h"
#include "CustomMsgBox.h"
#include "DpiScale.h"
#include "LibraryPageWnd.h"
#include "MediaBinListView.h"
#include "MediaBinThumView.h"
#include "MediaImportDialog.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "SkinTables.h"
#include "TDocument.h"

IMPLEMENT_DYNAMIC(CMediaBinWnd, CTabPageItemBaseWnd)

BEGIN_MESSAGE_MAP(CMediaBinWnd, CTabPageItemBaseWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_MEDIABIN_IMPORT, OnImportButton)
ON_BN_CLICKED(IDC_MEDIABIN_DELETE, OnDeleteButton)
ON_BN_CLICKED(IDC_MEDIABIN_THUMB_VIEW, OnThumbViewButton)
ON_BN_CLICKED(IDC_MEDIABIN_LIST_VIEW, OnListViewButton)
ON_MESSAGE(WM_MX_MEDIA_DECODED, OnMediaDecoded)
ON_MESSAGE(WM_MX_MEDIABIN_REMOVED, OnMediaBinRemoved)
ON_MESSAGE(WM_MX_MEDIABIN_IMPORT_DISABLE, OnImportDisable)
ON_MESSAGE(WM_MX_MEDIABIN_CHANGED, OnMediaBinChanged)
ON_MESSAGE(WM_MX_MEDIABIN_SORTED, OnMediaBinSorted)
ON_MESSAGE(WM_MX_MEDIABIN_IMPORTING, OnMediaBinImporting)
ON_MESSAGE(WM_MX_MEDIABIN_IMPORT, OnImportRequest)
END_MESSAGE_MAP()

namespace {

// With no skin image the button keeps its default look and also gets no text from here.
void SetCheckImage(CMXCheckButton& button, const SKINIMAGE* image, const CString& text) {
  if (!image) return;
  button.SetImage(image->bitmap, image->GetSize(), image->stateCount, image->horizontal, GetSkinColorButtonBk(), text);
}

}  // namespace

// View mode 1 means thumbnails and 0 means the list.
CMediaBinWnd::CMediaBinWnd()
    : m_pCurrentView(nullptr), m_pThumbView(nullptr), m_pListView(nullptr), m_nViewMode(1), m_pModel(nullptr) {
  m_rcBand.SetRectEmpty();
}

CMediaBinWnd::~CMediaBinWnd() {
  // This window owns both views. A view's window is destroyed before its object is deleted, so no
  // messages can reach a freed object. The casts give the two pointers a common type for the list.
  for (CMediaBinSubWnd* view : {static_cast<CMediaBinSubWnd*>(m_pThumbView), static_cast<CMediaBinSubWnd*>(m_pListView)}) {
    if (!view) continue;
    if (view->m_hWnd) view->DestroyWindow();
    delete view;
  }
}

// A model given through SetModel wins; otherwise the current document is asked on each call, so
// the result follows a change of document. It can be null when there is no application or
// document.
CMediaInfoManager* CMediaBinWnd::GetModel() const {
  if (m_pModel) return m_pModel;
  CMontrixApp* app = GetMontrixApp();
  CTDocument* document = app ? app->GetDocument() : nullptr;
  return document ? document->GetMediaInfoManager() : nullptr;
}

void CMediaBinWnd::SetModel(CMediaInfoManager* model) {
  m_pModel = model;
  // If the window does not exist yet, OnCreate registers the handle later.
  if (model && m_hWnd) model->SetBinWindow(m_hWnd);
}

int CMediaBinWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CTabPageItemBaseWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const CRect none(0, 0, 0, 0);
  const DWORD style = WS_CHILD | WS_VISIBLE;
  // The handle test keeps a button that already exists from being created twice. The buttons start
  // with empty rectangles because Layout gives them their places.
  if (!m_btnImport.m_hWnd && m_btnImport.Create(u"Import Media", style, none, this, IDC_MEDIABIN_IMPORT))
    SetLibraryToolImage(m_btnImport, GetSkinImageMediaAdd(),
                 AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_IMPORT_MEDIA", u"Import Media"));
  if (!m_btnDelete.m_hWnd && m_btnDelete.Create(u"Delete Media", style, none, this, IDC_MEDIABIN_DELETE))
    SetLibraryToolImage(m_btnDelete, GetSkinImageMediaRemove(),
                 AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_DELETE_MEDIA", u"Delete Media"));
  if (!m_btnThumbView.m_hWnd && m_btnThumbView.Create(u"", style, none, this, IDC_MEDIABIN_THUMB_VIEW))
    SetCheckImage(m_btnThumbView, GetSkinImageMediaThumbView(),
                  AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_THUMBNAIL_VIEW", u"Thumbnail View"));
  if (!m_btnListView.m_hWnd && m_btnListView.Create(u"", style, none, this, IDC_MEDIABIN_LIST_VIEW))
    SetCheckImage(m_btnListView, GetSkinImageMediaListView(),
                  AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_LIST_VIEW", u"List View"));
  m_pThumbView = new CMediaBinThumView;
  m_pThumbView->CreateView(this, IDC_MEDIABIN_THUMB);
  m_pListView = new CMediaBinListView;
  m_pListView->CreateView(this, IDC_MEDIABIN_LIST);
  // This has to follow the creation of both views, since it shows one and hides the other.
  SetViewMode(1);
  if (CMediaInfoManager* model = GetModel()) model->SetBinWindow(m_hWnd);
  if (CAppContext* context = CAppContext::GetCurrent()) context->SetValue(AppMediaBinWindow, m_hWnd);
  return 0;
}

void CMediaBinWnd::OnDestroy() {
  if (CAppContext* context = CAppContext::GetCurrent()) {
    std::shared_ptr<HWND> shown = context->Get(AppMediaBinWindow);
    // The entry is cleared only if it still names this window, so a bin window that registered
    // later keeps its own. The model's handle below is treated the same way.
    if (shown && *shown == m_hWnd) context->Clear(AppMediaBinWindow);
  }
  if (CMediaInfoManager* model = GetModel())
    if (model->GetBinWindow() == m_hWnd) model->SetBinWindow(nullptr);
  CTabPageItemBaseWnd::OnDestroy();
}

// Places the button band along the bottom, two view buttons from the left edge and the two
// commands from the right edge. At 100% scale with R.right at 400 and 24-pixel images, the delete
// button is 24+2*4 = 32 wide and starts at 400-32-10 = 358; the import button starts 8+32 further
// left, at 318.
void CMediaBinWnd::Layout(const CRect& R) {
  const int bandHeight = CDpiScale::ScaleY(30);
  const int bandTop = R.bottom - bandHeight;
  m_rcBand.SetRect(R.left, bandTop, R.right, R.bottom);
  // Buttons are square and centred in the band: a side of 20 in a band of 30 starts 5 below its
  // top.
  auto place = [&](CWnd& button, int x, int side) {
    if (button.m_hWnd) button.MoveWindow(x, bandTop + (bandHeight - side) / 2, side, side, TRUE);
  };
  const int s1 = m_btnThumbView.GetStateImageHeight();
  const int s2 = m_btnListView.GetStateImageHeight();
  const int d = m_btnDelete.GetStateImageHeight() + 2 * CDpiScale::ScaleXStep(4);
  const int i = m_btnImport.GetStateImageHeight() + 2 * CDpiScale::ScaleXStep(4);
  place(m_btnThumbView, CDpiScale::ScaleX(10), s1);
  place(m_btnListView, CDpiScale::ScaleX(10) + s1 + CDpiScale::ScaleX(8), s2);
  place(m_btnDelete, R.right - d - CDpiScale::ScaleX(10), d);
  place(m_btnImport, R.right - d - CDpiScale::ScaleX(10) - CDpiScale::ScaleX(8) - i, i);
  // Both views get the same area between the title and the band, including the hidden one, so
  // switching needs no new layout. The lower limit of 0 keeps a very short window from producing a
  // negative height.
  const int top = GetTitleBandHeight();
  for (CWnd* view : {static_cast<CWnd*>(m_pThumbView), static_cast<CWnd*>(m_pListView)})
    if (view && view->m_hWnd) view->MoveWindow(R.left, top, R.Width(), std::max(0, bandTop - top), TRUE);
}

void CMediaBinWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  DrawBackground(&memory);
  DrawTitle(&memory);
  memory.FillSolidRect(&m_rcBand, GetSkinColorLibraryListBk());
  // The separator lies inside the band's top edge, so it has to be drawn after the band is filled.
  memory.FillSolidRect(m_rcBand.left, m_rcBand.top, m_rcBand.Width(), CDpiScale::ScaleY(1), GetSkinColorSeparator());
}

void CMediaBinWnd::SetViewMode(int mode) {
  m_nViewMode = mode;
  // Both check states are set on each call, so the two buttons stay opposite even if the button of
  // the active view is clicked again.
  m_btnThumbView.SetCheck(mode);
  m_btnListView.SetCheck(!mode);
  CMediaBinSubWnd* shown = mode ? static_cast<CMediaBinSubWnd*>(m_pThumbView) : m_pListView;
  CMediaBinSubWnd* hidden = mode ? static_cast<CMediaBinSubWnd*>(m_pListView) : m_pThumbView;
  // These flags limit the calls to visibility. The zero position and size are ignored, so the
  // views stay where Layout put them.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (shown && shown->m_hWnd) shown->SetWindowPos(nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
  if (hidden && hidden->m_hWnd) hidden->SetWindowPos(nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
  m_pCurrentView = shown;
}

void CMediaBinWnd::RepaintCurrentView() {
  // RDW_UPDATENOW makes the view paint before this returns instead of waiting for the next paint
  // message.
  if (m_pCurrentView && m_pCurrentView->m_hWnd)
    m_pCurrentView->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The hidden view is laid out too, because SetViewMode does not do so when it brings that view
// forward.
void CMediaBinWnd::RelayoutViews() {
  if (m_pThumbView && m_pThumbView->m_hWnd) m_pThumbView->Relayout();
  if (m_pListView && m_pListView->m_hWnd) m_pListView->Relayout();
}

// Posted rather than sent, so the main window handles it after the current handler has finished.
void CMediaBinWnd::PostUndoChanged() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_UNDO_CHANGED);
}

// Repaints without a new layout, which is enough when the items and their positions are unchanged;
// ReloadItems covers the rest.
void CMediaBinWnd::Refresh() { RepaintCurrentView(); }

void CMediaBinWnd::ReloadItems() {
  RelayoutViews();
  RepaintCurrentView();
}

// The model lets the dialog leave out files that are already in the bin. With a null model that
// check is skipped.
void CMediaBinWnd::ImportMedia() { RunMediaImportDialog(nullptr, GetModel()); }

void CMediaBinWnd::DeleteSelected() {
  CMediaInfoManager* model = GetModel();
  if (!model) return;
  int32_t inUse = 0;
  // The model reports through inUse when selected items are still used on the timeline, and a
  // nonzero value brings up the message. The views are not refreshed here; OnMediaBinRemoved does
  // that.
  model->RemoveSelected(1, &inUse);
  if (!inUse) return;
  CCustomMsgBox box(this);
  box.SetMessage(GetAppName(),
                 AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG",
                         u"Media Bin files cannot be deleted while in use on the Timeline. Remove the files from the "
                         u"Timeline, then try again."),
                 0, 0);
  box.DoModal();
}

void CMediaBinWnd::OnImportButton() { ImportMedia(); }
void CMediaBinWnd::OnDeleteButton() { DeleteSelected(); }
void CMediaBinWnd::OnThumbViewButton() { SetViewMode(1); }
void CMediaBinWnd::OnListViewButton() { SetViewMode(0); }

// The message carries the item's id in wParam and its address in lParam. An item that is gone, or
// an id that now belongs to another object, ends the handling here.
LRESULT CMediaBinWnd::OnMediaDecoded(WPARAM wParam, LPARAM lParam) {
  CMediaInfoManager* model = GetModel();
  // The post may have outlived the item: it is found again by id and the pointer only compared.
  CRefHandle<CMediaInfo> item = model ? model->FindById(int32_t(wParam)) : CRefHandle<CMediaInfo>();
  if (!item || reinterpret_cast<CMediaInfo*>(lParam) != item.Get()) return 1;
  if (m_nViewMode == 1 && m_pCurrentView == m_pThumbView && m_pThumbView->m_hWnd) {
    CRect cell = item->GetThumbnailItemRect();
    // The item's rectangle is in content coordinates. A cell at 500 with the view scrolled by 300
    // is on screen at 200, so just that cell is repainted.
    cell.OffsetRect(0, -m_pThumbView->GetScrollPosition());
    m_pThumbView->InvalidateRect(&cell, TRUE);
    m_pThumbView->UpdateWindow();
  }
  // Timeline clips are matched by file path, and they are refreshed whichever view is showing.
  if (IMediaBinDocument* document = model->GetDocument()) document->RefreshMediaClips(item->GetFilePath());
  return 1;
}

LRESULT CMediaBinWnd::OnMediaBinRemoved(WPARAM, LPARAM) {
  RelayoutViews();
  RepaintCurrentView();
  PostUndoChanged();
  return 1;
}

// The import button stays disabled until OnMediaBinChanged enables it, so whoever sends this
// message has to follow it with WM_MX_MEDIABIN_CHANGED.
LRESULT CMediaBinWnd::OnImportDisable(WPARAM, LPARAM) {
  m_btnImport.EnableButton(FALSE);
  return 1;
}

LRESULT CMediaBinWnd::OnMediaBinChanged(WPARAM, LPARAM) {
  // Layout comes before repainting, otherwise the view would be drawn with the old item positions.
  RelayoutViews();
  RepaintCurrentView();
  m_btnImport.EnableButton(TRUE);
  PostUndoChanged();
  return 1;
}

// Unlike a removal or a change, sorting does not notify the main window about undo.
LRESULT CMediaBinWnd::OnMediaBinSorted(WPARAM, LPARAM) {
  RelayoutViews();
  RepaintCurrentView();
  return 1;
}

LRESULT CMediaBinWnd::OnMediaBinImporting(WPARAM, LPARAM) {
  // Clears the empty-bin picture and button when an import begins. The repaint comes with a later
  // message.
  if (m_nViewMode == 1 && m_pCurrentView == m_pThumbView && m_pThumbView) m_pThumbView->HideEmptyState();
  return 1;
}

LRESULT CMediaBinWnd::OnImportRequest(WPARAM, LPARAM) {
  ImportMedia();
  return 1;
}
