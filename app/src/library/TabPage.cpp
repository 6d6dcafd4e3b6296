/*
 * Builds the library pane: a strip of tab titles beside a container that holds one page window per
 * tab. A static table drives the creation of the pages, and their order there is the order of the
 * tabs. Choosing a tab arrives as a message, upon which the container hides the current page and
 * shows the new one. Widths live in the shared layout manager, so resizing and dragging the
 * splitter both end in LayoutChildren, which reads them back from there.
 */
#include "TabPage.h"

#include "AppNames.h"
#include "AudioEffectLibraryWnd.h"
#include "AudioRecorderWnd.h"
#include "CaptionLibraryWnd.h"
#include "CustomWnd.h"
#include "GenericOptions.h"
#include "ImageFilterLibraryWnd.h"
#include "MediaBinWnd.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "SkinTables.h"
#include "TabPageItem.h"
#include "TabPageItemBaseWnd.h"
#include "TabPageItemContainerWnd.h"
#include "TabPageTitle.h"
#include "TransitionLibraryWnd.h"
#include "Win32Utils.h"
#include "WndLayoutManager.h"

namespace {

const DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;

// The icon is a function rather than an image, so the skin image is fetched when the tab is
// created and not during static initialisation.
struct TabSpec {
  int kind;
  UINT id;
  const char16_t* titleKey;
  const char16_t* title;
  const char16_t* tooltipKey;
  const char16_t* tooltip;
  SKINIMAGE* (*icon)();
};

// Rows are in display order, which differs from the order of the ids: 2052 comes before 2051.
// Moving a row moves its tab.
const TabSpec kTabs[] = {
    {CTabPageItem::KindMedia, 2049, u"IDS_TABPAGE_MEDIA_TITLE", u"Media", u"IDS_TABPAGE_MEDIA_TOOLTIP",
     u"Use the Media Bin to open media and add it to your project.", GetSkinImageLibraryMedia},
    {CTabPageItem::KindCaptions, 2050, u"IDS_TABPAGE_CAPTION_TITLE", u"Captions", u"IDS_TABPAGE_CAPTION_TOOLTIP",
     u"Use the Captions tab to add text to your project.", GetSkinImageLibraryCaption},
    {CTabPageItem::KindAudioRecorder, 2052, u"IDS_TABPAGE_AUDIO_RECORDER_TITLE", u"Audio Recorder",
     u"IDS_TABPAGE_AUDIO_RECORDER_TOOLTIP", u"Use the Audio Recorder tab to record audio and add it to your project.",
     GetSkinImageLibraryAudioRecorder},
    {CTabPageItem::KindTransitions, 2051, u"IDS_TABPAGE_TRANSITION_TITLE", u"Transitions",
     u"IDS_TABPAGE_TRANSITION_TOOLTIP",
     u"Add transitions to your project to indicate beginning, ending, or changing scenes.",
     GetSkinImageLibraryTransition},
    {CTabPageItem::KindAudioEffects, 2053, u"IDS_TABPAGE_AUDIO_EFFECT_TITLE", u"Audio Effects",
     u"IDS_TABPAGE_AUDIO_EFFECT_TOOLTIP", u"Use audio effects to fade in or out of scenes in your project.",
     GetSkinImageLibraryAudioEffect},
    {CTabPageItem::KindFilters, 2089, u"IDS_TABPAGE_FILTER_TITLE", u"Filters", u"IDS_TABPAGE_FILTER_TOOLTIP",
     u"Use the Filters tab to add visual effects to your projects.", GetSkinImageLibraryFilter},
};

}  // namespace

BOOL CreateChildWindowOfClass(LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style,
                              CWnd* window) {
  // The class has to be registered before Create can use its name.
  RegisterWindowClassOnce(className);
  return window->Create(className, u"", style, rect, parent, id);
}

BOOL IsTabPageContainerShown() {
  // The container counts as shown if the options cannot be read.
  DWORD shown = 1;
  WithOptions<CGenericOptions>(COptions::SlotGeneric,
                               [&](CGenericOptions& g) { shown = g.GetShowTabpageContainer(); });
  return shown != 0;
}

IMPLEMENT_DYNAMIC(CTabPage, CWnd)

BEGIN_MESSAGE_MAP(CTabPage, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MX_TABTITLE_SPLITTER_MOVED, OnTitleSplitterMoved)
ON_MESSAGE(WM_MX_TABPAGE_SELECTED, OnTabPageSelected)
END_MESSAGE_MAP()

CTabPage::CTabPage() : m_pTitle(nullptr), m_pContainer(nullptr) {}

// The tab items go first, then the container, then the title strip. For the last two the window is
// destroyed before the object is deleted, so that no message can reach freed memory.
CTabPage::~CTabPage() {
  for (CTabPageItem* item : m_items) delete item;
  m_items.clear();
  if (m_pContainer) {
    if (m_pContainer->m_hWnd) m_pContainer->DestroyWindow();
    delete m_pContainer;
  }
  if (m_pTitle) {
    if (m_pTitle->m_hWnd) m_pTitle->DestroyWindow();
    delete m_pTitle;
  }
}

// Returns null if no tab of this kind has been created.
CTabPageItem* CTabPage::FindItem(int kind) const {
  for (CTabPageItem* item : m_items)
    if (item->m_nKind == kind) return item;
  return nullptr;
}

// The caller takes over the new page. An unknown kind gets a placeholder, so the result is usable
// without a null check.
CTabPageItemBaseWnd* CTabPage::CreatePage(int kind) {
  if (kind == CTabPageItem::KindMedia) return new CMediaBinWnd;
  if (kind == CTabPageItem::KindCaptions) return new CCaptionLibraryWnd;
  if (kind == CTabPageItem::KindTransitions) return new CTransitionLibraryWnd;
  if (kind == CTabPageItem::KindFilters) return new CImageFilterLibraryWnd;
  if (kind == CTabPageItem::KindAudioEffects) return new CAudioEffectLibraryWnd;
  if (kind == CTabPageItem::KindAudioRecorder) return new CAudioRecorderWnd;
  return new CTabPagePlaceholderWnd;
}

// The order matters: the container has to exist before CreatePages because it is the parent of the
// pages, and the items have to exist before the title strip receives them.
int CTabPage::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_pTitle = new CTabPageTitle;
  m_pTitle->Create(u"OrvaneMXTabPageTitle", this, CRect(0, 0, 0, 0), 2004, kChildStyle);
  m_pContainer = new CTabPageItemContainerWnd;
  CreateChildWindowOfClass(u"OrvaneMXTabPageContainer", this, CRect(0, 0, 0, 0), 2048, kChildStyle, m_pContainer);
  CreatePages();
  m_pTitle->SetItems(m_items);
  return CWnd::OnCreate(lpCreateStruct);
}

void CTabPage::CreatePages() {
  // A window class registered with 0 has no background brush, so Windows does not erase the pages
  // itself. All pages share this one class.
  const CString pageClass = AfxRegisterWndClass(0);
  for (const TabSpec& spec : kTabs) {
    const CString title = AppText(u"TabPage", spec.titleKey, spec.title);
    CTabPageItemBaseWnd* page = CreatePage(spec.kind);
    // Pages start with an empty rectangle; their parent is the container, not this window.
    page->Create(pageClass, title, kChildStyle, CRect(0, 0, 0, 0), m_pContainer, spec.id);
    CTabPageItem* item = new CTabPageItem(spec.kind);
    const CString tooltip = AppText(u"TabPage", spec.tooltipKey, spec.tooltip);
    item->Init(m_hWnd, page, spec.icon(), title, tooltip);
    m_items.push_back(item);
    // Set after the push, so the position equals the item's index in the list, starting at 0.
    item->m_nPosition = int(m_items.size()) - 1;
  }
}

void CTabPage::LayoutChildren(const CRect& R) {
  // A size message can arrive before both children exist, and there is nothing to lay out then.
  if (!m_pTitle || !m_pTitle->m_hWnd || !m_pContainer || !m_pContainer->m_hWnd) return;
  CWndLayoutManager* layout = CWndLayoutManager::GetInstance();
  // The first width serves as the x position where the container begins, and the second as the one
  // where it ends. With R.left at 0, 80 and 400 make a title strip of 80 and a container of 320.
  const int tw = layout->GetTabPageTitleWidth();
  // The library width depends on whether the window two levels up is maximised. Missing parents
  // count as not maximised.
  const int lw = layout->GetLibraryWidth(GetParent() && GetParent()->GetParent() ? GetParent()->GetParent()->IsZoomed() : FALSE);
  // Both moves are collected and applied together, so the shared edge does not tear during a
  // resize. DeferWindowPos may return a different handle, which is why the result is stored after
  // each call.
  HDWP moves = ::BeginDeferWindowPos(2);
  moves = ::DeferWindowPos(moves, m_pTitle->m_hWnd, nullptr, R.left, R.top, tw - R.left, R.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A hidden container is still positioned, so it is in the right place once it is shown.
  moves = ::DeferWindowPos(moves, m_pContainer->m_hWnd, nullptr, tw, R.top, lw - tw, R.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE | (IsTabPageContainerShown() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  ::EndDeferWindowPos(moves);
}

void CTabPage::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  LayoutChildren(client);
  // Paints at once, so the pane keeps up while the window is being resized.
  UpdateWindow();
}

BOOL CTabPage::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSkinColorLibraryBk());
  return TRUE;
}

void CTabPage::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSkinColorLibraryBk());
}

LRESULT CTabPage::OnTabPageSelected(WPARAM, LPARAM lParam) {
  CTabPageItem* item = reinterpret_cast<CTabPageItem*>(lParam);
  if (!m_pContainer) return 1;
  // The current page has to be hidden before the new item is set, because afterwards the container
  // would no longer refer to the old page. A null item leaves the container without a visible
  // page.
  m_pContainer->HideCurrentPage();
  if (item) {
    m_pContainer->SetCurrentItem(item);
    m_pContainer->ShowCurrentPage();
  }
  return 1;
}

// lParam points to the sender's drag data, so this message has to be sent, not posted, for the
// pointer to be valid here.
LRESULT CTabPage::OnTitleSplitterMoved(WPARAM, LPARAM lParam) {
  if (!m_hWnd || !lParam) return 0;
  const int dx = reinterpret_cast<const EDGE_DRAG_DELTA*>(lParam)->dx;
  CRect strip;
  m_pTitle->GetClientRect(&strip);
  // The new width is the strip's present width plus the movement: 80 with dx 15 gives 95, and a
  // negative dx narrows it. It has to be stored before LayoutChildren, which takes the width from
  // the layout manager.
  CWndLayoutManager::GetInstance()->SetTabPageTitleWidth(strip.Width() + dx);
  CRect client;
  GetClientRect(&client);
  LayoutChildren(client);
  UpdateWindow();
  // The window two levels up is told after this pane has been laid out. It receives dx itself in
  // lParam, not a pointer.
  if (CWnd* pane = GetParent())
    if (CWnd* frame = pane->GetParent()) frame->SendMessage(WM_MX_LIBRARY_SPLITTER_MOVED, 0, (LPARAM)dx);
  return 1;
}
