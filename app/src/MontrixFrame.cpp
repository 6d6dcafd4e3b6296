// CMontrixFrame: creation, pane layout, the sizing-edge and toggle messages, close, destruction,
// timers and device changes.
#include "MontrixFrame.h"
#include "EditCommands.h"
#include "EditWnd.h"

#include "AppNames.h"
#include "CaptionWnd.h"
#include "CaptionButtonManager.h"
#include "DlgProduceProcess.h"
#include "FrameCanvas.h"
#include "Dbt.h"
#include "DpiScale.h"
#include "DriveList.h"
#include "GenericOptions.h"
#include "MontrixApp.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "LibraryWnd.h"
#include "AudioRecorderWnd.h"
#include "TabPageItem.h"
#include "CanvasWnd.h"
#include "PaneWnd.h"
#include "PropertyWnd.h"
#include "CanvasPaneLink.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "WndLayoutManager.h"
#include "XTPSkinManager.h"
#include "CodejockLanguageManger.h"
#include "DocumentPreviewProject.h"
#include "FrameRequestQueue.h"
#include "PreviewEngineLink.h"

// Runs the main window, which draws its own title bar and arranges the library, canvas, edit,
// caption and property panes above a timeline scroll bar. OnCreate publishes the window in the
// application context, then makes menus, skin bitmaps and panes in that order. LayoutPanes
// computes the stored pane rectangles from the saved sizes and options on a resize, while the
// splitter and toggle messages shift those same rectangles and write the new sizes or switches
// back. OnClose takes the panes apart while the window still exists, and OnDestroy then withdraws
// the window's services from the context.
IMPLEMENT_DYNCREATE(CMontrixFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMontrixFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChangeMessage)
ON_WM_COPYDATA()
ON_WM_SETFOCUS()
ON_WM_NCACTIVATE()
ON_WM_ERASEBKGND()
ON_WM_HSCROLL()
ON_MESSAGE(WM_MX_REDRAW_TITLEBAR, OnRedrawTitleBar)
ON_MESSAGE(WM_MX_TITLEBAR_BUTTON, OnTitleBarButton)
ON_MESSAGE(WM_MX_EDIT_SPLITTER_MOVED, OnEditSplitterMoved)
ON_MESSAGE(WM_MX_LIBRARY_SPLITTER_MOVED, OnLibrarySplitterMoved)
ON_MESSAGE(WM_MX_UPDATE_TIMELINE_SCROLL, OnUpdateTimelineScroll)
ON_MESSAGE(WM_MX_UNDO_CHANGED, OnUndoChanged)
ON_MESSAGE(WM_MX_RELAYOUT_PANES, OnRelayoutPanes)
ON_MESSAGE(WM_MX_TOGGLE_LIBRARY, OnToggleLibrary)
ON_MESSAGE(WM_MX_ACTIVATE_INSTANCE, OnActivateInstance)
ON_MESSAGE(WM_MX_PAUSE_PLAYBACK, OnPausePlayback)
ON_MESSAGE(WM_MX_PREVIEW_CLOSED, OnPreviewClosed)
ON_MESSAGE(WM_MX_AFTER_STARTUP, OnAfterStartup)
ON_MESSAGE(WM_MX_FRAMES_CACHED, OnFramesCached)
ON_MESSAGE(WM_MX_PRODUCE_FINISHED, OnProduceFinished)
ON_MESSAGE(WM_MX_REFRESH_CANVAS, OnRefreshCanvas)
ON_MESSAGE(WM_MX_RECORDING_HANDED_OFF, OnRecordingHandedOff)
ON_MESSAGE(WM_MX_DRAGENTER, OnMxDragEnter)
ON_MESSAGE(WM_MX_DRAGOVER, OnMxDragOver)
ON_MESSAGE(WM_NCCREATE, OnNcCreateMessage)
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_NCHITTEST()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCLBUTTONUP()
ON_WM_NCLBUTTONDBLCLK()
ON_WM_NCRBUTTONDOWN()
ON_WM_NCRBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_NCMOUSEHOVER()
ON_WM_NCMOUSELEAVE()
ON_WM_LBUTTONUP()
ON_WM_GETMINMAXINFO()
ON_COMMAND(ID_FILE_NEW_PROJECT, OnNewProject)
ON_COMMAND(ID_FILE_OPEN_PROJECT, OnOpenProject)
ON_COMMAND(ID_FILE_SAVE_PROJECT, OnSaveProject)
ON_COMMAND(ID_FILE_SAVE_PROJECT_AS, OnSaveProjectAs)
ON_COMMAND_RANGE(ID_FILE_RECENT_FIRST, ID_FILE_RECENT_LAST, OnOpenRecentProject)
ON_COMMAND(ID_FILE_IMPORT_MEDIA, OnImportMedia)
ON_COMMAND(ID_FILE_EXIT, OnExit)
ON_COMMAND(ID_FILE_EXPORT_AS_ZIP, OnExportAsZip)
ON_COMMAND(ID_FILE_IMPORT_ZIPPED_PROJECT, OnImportZippedProject)
ON_COMMAND(10014, OnDisplayAreaSettings)
ON_COMMAND(ID_HELP_CHECK_UPDATES, OnCheckForUpdates)
ON_COMMAND(ID_HELP_CHECK_MESSAGES, OnCheckForMessages)
ON_COMMAND(ID_FILE_PRODUCE, OnProduce)
ON_COMMAND(ID_HELP_ABOUT, OnHelpAbout)
ON_COMMAND(ID_FILE_PRODUCE_SELECTION, OnProduceSelection)
ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
ON_COMMAND_RANGE(ID_DISPLAY_SCALE_FIT, ID_DISPLAY_SCALE_300, OnDisplayScale)
ON_COMMAND_RANGE(ID_HELP_CONTENTS, ID_HELP_CONTENTS, OnHelpLink)
ON_COMMAND_RANGE(ID_HELP_PRODUCT_SUPPORT, ID_HELP_COMMUNITY, OnHelpLink)
END_MESSAGE_MAP()

namespace {

// The clip styles keep the panes and their children from painting over each other.
const DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Members of the skin's image set.
const int kSkinImageTrackLockEffect = 41;
const int kSkinImageHorizontalScroll = 56;
const int kSkinImageVerticalScroll = 57;

// The values here stand if the option page is not read: library open, property pane hidden.
struct GenericLayout {
  DWORD showTabpageContainer = 1;
  DWORD showPropertyWnd = 0;
};

GenericLayout ReadGenericLayout() {
  GenericLayout layout;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) {
    layout.showTabpageContainer = g.GetShowTabpageContainer();
    layout.showPropertyWnd = g.GetShowPropertyWnd();
  });
  return layout;
}

// A popup of a menu resource whose single popup is the menu shown.
void LoadPopup(CMenu& into, UINT resource) {
  CMenu bar;
  if (!bar.LoadMenu(resource)) return;
  HMENU popup = ::GetSubMenu(bar.m_hMenu, 0);
  // RemoveMenu detaches the popup without destroying it. Left attached, it would go with the bar
  // in DestroyMenu and leave the CMenu with a dead handle. If loading fails, the target keeps no
  // handle, which is why callers test m_hMenu.
  if (popup && ::RemoveMenu(bar.m_hMenu, 0, MF_BYPOSITION)) into.Attach(popup);
  bar.DestroyMenu();
}

// Takes the pointer by reference so it ends up null; a DC that was never made is accepted.
void DeleteDC(CDC*& dc) {
  if (!dc) return;
  dc->DeleteDC();
  delete dc;
  dc = nullptr;
}

}  // namespace

CMontrixFrame::CMontrixFrame()
    : m_bNonClientRepaint(FALSE),
      m_bCloseFromTitleBar(FALSE),
      m_pLibraryWnd(nullptr),
      m_pCanvasWnd(nullptr),
      m_pEditWnd(nullptr),
      m_pCaptionWnd(nullptr),
      m_pPropertyWnd(nullptr),
      m_pHorizontalScrollDC(nullptr),
      m_pVerticalScrollDC(nullptr),
      m_pTiledBackgroundDC(nullptr),
      m_hHandoffMapping(nullptr),
      m_pHandoffView(nullptr),
      m_hHandoffEvent(nullptr),
      m_hHandoffStopEvent(nullptr),
      m_hHandoffThread(nullptr),
      m_bHasUnreadMessages(FALSE),
      m_bSpaceHeld(FALSE),
      m_nLastKey(-1),
      m_hDeviceNotify(nullptr) {
  // The rectangles stay empty until the first LayoutPanes, so GetPaneRect gives an empty rectangle
  // before that.
  m_rcCanvas.SetRectEmpty();
  m_rcLibrary.SetRectEmpty();
  m_rcEdit.SetRectEmpty();
  m_rcCaption.SetRectEmpty();
  m_rcProperty.SetRectEmpty();
}

CMontrixFrame::~CMontrixFrame() {
  StopHandOffMonitor();
  DestroyPropertyPane();
  SetFrameCacheSources(nullptr);
  DeleteDC(m_pHorizontalScrollDC);
  DeleteDC(m_pVerticalScrollDC);
  DeleteDC(m_pTiledBackgroundDC);
  if (m_timelineScrollBar.m_hWnd) m_timelineScrollBar.DestroyWindow();
  for (CMenu* menu : {&m_fileMenu, &m_editMenu, &m_toolsMenu, &m_helpMenu, &m_displayScaleMenu})
    if (menu->m_hMenu) menu->DestroyMenu();  // the File menu takes the recent-projects popup with it
  // Destroying the File menu has already destroyed this popup. Detach drops the stale handle,
  // which the CMenu destructor would otherwise destroy again.
  if (m_recentProjectsMenu.m_hMenu) m_recentProjectsMenu.Detach();
}

BOOL CMontrixFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The edit command target gets commands first; what it handles does not reach the frame's own
  // message map.
  if (EditCommandTarget().OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMontrixFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // LoadFrame calls this once early with a blank structure just to learn the class name, and again
  // for the real creation. Only the second call has an instance handle.
  if (cs.hInstance) {
    // A second start finds the first by this class name.
    WNDCLASSW wc{};
    // Copies MFC's registered class under the program's own name. If the copy cannot be
    // registered, cs keeps MFC's class and the window is still made.
    if (::GetClassInfoW(AfxGetInstanceHandle(), cs.lpszClass, &wc)) {
      wc.lpszClassName = MONTRIX_MAIN_WINDOW_CLASS;
      wc.hInstance = AfxGetInstanceHandle();
      WNDCLASSW existing{};
      // Looks for the class before registering it, because RegisterClassW fails on a name that is
      // already registered.
      if (::GetClassInfoW(wc.hInstance, MONTRIX_MAIN_WINDOW_CLASS, &existing) || ::RegisterClassW(&wc))
        cs.lpszClass = MONTRIX_MAIN_WINDOW_CLASS;
    }
    // Static because cs keeps a bare pointer to the text and the window is created after this
    // function has returned.
    static CString title;
    title = GetAppName();
    cs.lpszName = title;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    // Without FWS_ADDTOTITLE, MFC does not add a document name to the window title by itself.
    cs.style &= ~(WS_BORDER | FWS_ADDTOTITLE);
    cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  }
  return TRUE;
}

int CMontrixFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  ::SetMenu(m_hWnd, nullptr);  // the frame's menus open from its own title bar
  CMontrixApp* app = GetMontrixApp();
  // The panes and workers made from here on find the window and its frame cache in the context.
  CreateFrameCache();
  if (app) app->MainWindowCreated(this);
  CString folder = app ? app->GetProgramFolder() : CString();
  XTPResourceImages()->SetHandle(folder + u"/Styles", u"VISUALSTUDIO2015DARK_INI");
  ::SetClassLongPtrW(m_hWnd, GCL_STYLE, ::GetClassLongPtrW(m_hWnd, GCL_STYLE) & ~(CS_HREDRAW | CS_VREDRAW));
  if (CTDocument* document = Document()) document->Attach(this);
  LoadToolkitLanguage(0);
  LoadPopup(m_fileMenu, 131);
  LoadPopup(m_editMenu, 132);
  LoadPopup(m_toolsMenu, 133);
  LoadPopup(m_helpMenu, 134);
  LoadPopup(m_displayScaleMenu, 379);
  if (m_helpMenu.m_hMenu) {
    m_helpMenu.RemoveMenu(192, MF_BYCOMMAND);
    m_helpMenu.RemoveMenu(193, MF_BYCOMMAND);
  }
  m_recentProjectsMenu.CreatePopupMenu();
  if (m_fileMenu.m_hMenu) {
    CString text = u"Recent Projects";
    if (auto language = GetAppLanguage()) text = language->GetString(u"Menu", u"IDS_FILE_RECENTPROJECTS", text);
    // Position 2 makes it the third entry. From here on the File menu owns the popup's handle,
    // which is why the destructor only detaches it.
    m_fileMenu.InsertMenu(2, MF_BYPOSITION | MF_POPUP | MF_STRING, (UINT_PTR)m_recentProjectsMenu.m_hMenu, text);
  }
  LocalizeMenus();
  UpdateRecentProjectsMenu();
  // Has to come before CreatePanes, which hands the two scroll DCs to the timeline scroll bar.
  CreateSkinDCs();
  m_dropTarget.forwardAsMessages = 1;
  m_dropTarget.Register(this);
  // Loads the saved pane sizes that LayoutPanes will ask for once the panes exist.
  CWndLayoutManager::GetInstance()->Load();
  CreatePanes();
  int margin = CDpiScale::ScaleX(4), space = CDpiScale::ScaleY(4);
  m_tipWindow.SetMargins(CSize(margin < 0 ? 0 : margin, CDpiScale::ScaleY(4) < 0 ? 0 : CDpiScale::ScaleY(4)));
  m_tipWindow.SetLineSpace(space < 0 ? 0 : space);
  m_tipWindow.Create(this);
  m_tipWindow.ShowWindow(SW_HIDE);
  UpdateWindowTitle();
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // With the all-classes flag Windows ignores the class GUID, so the filter leaves it zero.
  // OnClose unregisters the handle.
  m_hDeviceNotify = ::RegisterDeviceNotificationW(m_hWnd, &filter,
                                                  DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  // Posted rather than sent, so it is handled from the message queue after OnCreate has returned.
  PostMessage(WM_MX_AFTER_STARTUP, 0, 0);
  return 0;
}

void CMontrixFrame::CreateSkinDCs() {
  CClientDC screen(this);
  // Makes a memory DC with a skin bitmap selected into it. A DC that exists is left as it is, and
  // a missing skin image gives a DC without the picture.
  auto imageDC = [&](CDC*& dc, int image) {
    if (dc) return;
    dc = new CDC;
    dc->CreateCompatibleDC(&screen);
    if (SKINIMAGE* skin = SkinImageAt(image); skin && skin->bitmap) ::SelectObject(dc->m_hDC, skin->bitmap);
  };
  imageDC(m_pHorizontalScrollDC, kSkinImageHorizontalScroll);
  imageDC(m_pVerticalScrollDC, kSkinImageVerticalScroll);
  if (m_pTiledBackgroundDC) return;
  m_pTiledBackgroundDC = new CDC;
  m_pTiledBackgroundDC->CreateCompatibleDC(&screen);
  SKINIMAGE* tile = SkinImageAt(kSkinImageTrackLockEffect);
  // Falls back to 1 for a missing or empty tile, which keeps the divisions below from dividing by
  // zero.
  int w = tile && tile->width > 0 ? tile->width : 1, h = tile && tile->height > 0 ? tile->height : 1;
  // Rounds up so the tiles cover at least 3840 pixels: a tile 100 wide gives (3840 + 99) / 100 =
  // 39 columns, 3900 pixels.
  int columns = (3840 + w - 1) / w;
  int height = 30 * CDpiScale::ScaleYStep(5) + CDpiScale::ScaleXStep(55);
  // Rounds up in the same way: a height of 205 with tiles 64 high gives 268 / 64 = 4 rows, 256
  // pixels; the bitmap cuts off the excess.
  int rows = (height + h - 1) / h;
  CBitmap bitmap;
  // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and would give a
  // monochrome result.
  bitmap.CreateCompatibleBitmap(&screen, w * columns, height);
  m_pTiledBackgroundDC->SelectObject(&bitmap);
  bitmap.Detach();  // the DC keeps it until it goes
  m_pTiledBackgroundDC->FillSolidRect(0, 0, w * columns, height, SkinColorAt(69));
  // Without a tile picture the background stays the plain skin colour filled in above.
  if (!tile || !tile->bitmap) return;
  CDC source;
  source.CreateCompatibleDC(&screen);
  HGDIOBJ old = ::SelectObject(source.m_hDC, tile->bitmap);
  // Full constant alpha, so the tile's own per-pixel alpha alone decides how much of the fill
  // colour shows through.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      ::AlphaBlend(m_pTiledBackgroundDC->m_hDC, column * w, row * h, w, h, source.m_hDC, 0, 0, w, h, blend);
  ::SelectObject(source.m_hDC, old);
}

// Makes the panes that do not exist yet, with empty rectangles; OnSize places them later. A pane
// that cannot be created leaves its pointer null, and OnSize then skips the layout altogether.
void CMontrixFrame::CreatePanes() {
  struct PaneSpec {
    CCustomWnd** pane;
    const char16_t* className;
    UINT id;
    int skinColor;
    int separator;
    bool visible;
  } panes[] = {
      {&m_pLibraryWnd, u"OrvaneMXLibrary", IDC_MONTRIX_LIBRARY, 18, CPaneWnd::SeparatorRight, true},
      {&m_pCanvasWnd, u"OrvaneMXCanvas", IDC_MONTRIX_CANVAS, 19, CPaneWnd::NoSeparator, true},
      {&m_pEditWnd, u"OrvaneMXEdit", IDC_MONTRIX_EDIT, 23, CPaneWnd::SeparatorTop, true},
  };
  // The full library window is tried first. If it cannot be created, the pointer stays null and
  // the loop below puts a plain CPaneWnd in its place.
  if (!m_pLibraryWnd) {
    CLibraryWnd* library = new CLibraryWnd;
    if (library->Create(u"OrvaneMXLibrary", this, CRect(0, 0, 0, 0), IDC_MONTRIX_LIBRARY, kPaneStyle))
      m_pLibraryWnd = library;
    else
      delete library;
  }
  if (!m_pCaptionWnd) m_pCaptionWnd = CreateCaptionPane(this, kPaneStyle);
  for (const PaneSpec& spec : panes) {
    // Skips what is already there, normally the library made above.
    if (*spec.pane) continue;
    CCustomWnd* pane = spec.id == IDC_MONTRIX_CANVAS ? NewCanvasWnd()
                       : spec.id == IDC_MONTRIX_EDIT ? static_cast<CCustomWnd*>(new CEditWnd)
                                                     : new CPaneWnd(spec.skinColor, spec.separator);
    if (!pane->Create(spec.className, this, CRect(0, 0, 0, 0), spec.id, kPaneStyle)) {
      delete pane;
      continue;
    }
    if (!spec.visible) pane->ShowWindow(SW_HIDE);
    *spec.pane = pane;
  }
  // Has to follow the loop, which is where the canvas pane is made.
  WireCanvasPane();
  CreatePropertyPane();
  if (!m_timelineScrollBar.m_hWnd &&
      m_timelineScrollBar.Create(WS_CHILD | WS_VISIBLE | 0x4, CRect(0, 0, 0, 0), this, IDC_MONTRIX_TIMELINE_SCROLL)) {
    // Starting values of range 0 to 100 and page 10. SIF_DISABLENOSCROLL greys the bar out when
    // there is nothing to scroll instead of hiding it.
    SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, 100, 10, 0, 0};
    m_timelineScrollBar.SetScrollInfo(&info, TRUE);
    m_timelineScrollBar.PrepareImages(m_pHorizontalScrollDC, m_pVerticalScrollDC);
  }
}

const CRect& CMontrixFrame::GetPaneRect(int id) const {
  switch (id) {
    case IDC_MONTRIX_CANVAS: return m_rcCanvas;
    case IDC_MONTRIX_LIBRARY: return m_rcLibrary;
    case IDC_MONTRIX_EDIT: return m_rcEdit;
    case IDC_MONTRIX_CAPTION: return m_rcCaption;
    // An id that is not listed above also gets the property pane's rectangle.
    default: return m_rcProperty;
  }
}

// Cuts the window to a rectangle in its own coordinates. A maximized window loses 8 pixels on the
// left, right and bottom: at 1936 by 1056 the region runs from x = 8 to 1930 (1928 + 2) and from y
// = 0 to 1048.
void CMontrixFrame::SetWindowRegion(BOOL maximized) {
  CRect r;
  GetWindowRect(&r);
  r.OffsetRect(-r.left, -r.top);
  if (maximized) {
    r.left += 8;
    r.right -= 8;
    r.bottom -= 8;
  }
  HRGN region = ::CreateRectRgn(r.left, r.top, r.right + 2, r.bottom);
  ::SetWindowRgn(m_hWnd, region, TRUE);  // the window owns it from now on
}

void CMontrixFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  BOOL maximized = nType == SIZE_MAXIMIZED || IsZoomed();
  SetWindowRegion(maximized);
  // WM_SIZE also arrives while the window is being created and after OnClose has deleted the
  // panes; without this test LayoutPanes would use null pointers.
  if (!m_pLibraryWnd || !m_pCanvasWnd || !m_pEditWnd || !m_pCaptionWnd || !m_pPropertyWnd || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  LayoutPanes(client, nType != SIZE_RESTORED);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Works from the bottom up: the edit height and library width are fixed first, and the canvas
// takes what is left. The maximized flag selects the saved sizes that are read and written back.
void CMontrixFrame::LayoutPanes(const CRect& C, BOOL maximized) {
  CWndLayoutManager* layout = CWndLayoutManager::GetInstance();
  GenericLayout options = ReadGenericLayout();
  int scrollHeight = CDpiScale::ScaleYStep(17);
  int edit = layout->GetEditHeight(maximized);
  BOOL editClamped = FALSE;
  // The edit pane may take two thirds of the client height at most: in a client 900 high, a saved
  // 700 becomes 600.
  if (edit > (C.bottom - C.top) * 2 / 3) {
    edit = (C.bottom - C.top) * 2 / 3;
    editClamped = TRUE;
  }
  // The scroll bar's strip stays free below the edit pane. With a client 900 high, an edit height
  // of 300 and a strip of 17, the pane runs from 583 to 883.
  m_rcEdit.SetRect(C.left, C.bottom - C.top - edit - scrollHeight, C.right, C.bottom - scrollHeight);
  int library = layout->GetLibraryWidth(maximized);
  BOOL libraryClamped = FALSE;
  // Keeps a scaled 420 pixels for the panes to the right: at 100% in a client 1600 wide, the
  // library stops at 1180.
  if (library > C.right - C.left - CDpiScale::ScaleXStep(420)) {
    library = C.right - C.left - CDpiScale::ScaleXStep(420);
    libraryClamped = TRUE;
  }
  // With its page area closed the library shrinks to the strip of tab titles.
  if (!options.showTabpageContainer) library = layout->GetTabPageTitleWidth();
  m_rcLibrary.SetRect(C.left, C.top + CDpiScale::ScaleYStep(1), library, m_rcEdit.top);
  // The caption's place overlaps the foot of the canvas. It is kept up to date although the pane
  // is hidden below.
  m_rcCaption.SetRect(library, m_rcEdit.top - CDpiScale::ScaleYStep(1) - CDpiScale::ScaleYStep(193), C.right,
                      m_rcEdit.top - CDpiScale::ScaleYStep(1));
  // When the property pane is off, its left edge equals its right edge, so it gets no width and
  // the canvas reaches the client's edge.
  int propertyLeft = options.showPropertyWnd ? C.right - CDpiScale::ScaleX(320) : C.right;
  m_rcCanvas.SetRect(library, C.top + CDpiScale::ScaleYStep(1), propertyLeft, m_rcEdit.top);
  m_rcProperty.SetRect(propertyLeft, C.top + CDpiScale::ScaleYStep(1), C.right, m_rcEdit.top);

  // The moves are collected and applied together, so the panes do not shift one after another.
  // DeferWindowPos may return a different handle, so place stores it after each call.
  HDWP moves = ::BeginDeferWindowPos(6);
  auto place = [&](CWnd* pane, const CRect& r, bool show) {
    moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(m_pLibraryWnd, m_rcLibrary, true);
  place(m_pCanvasWnd, m_rcCanvas, true);
  place(m_pEditWnd, m_rcEdit, true);
  place(m_pCaptionWnd, m_rcCaption, false);
  place(m_pPropertyWnd, m_rcProperty, options.showPropertyWnd != 0);
  if (m_timelineScrollBar.m_hWnd)
    place(&m_timelineScrollBar,
          CRect(C.left + CDpiScale::ScaleXStep(105), C.bottom - scrollHeight, C.right, C.bottom), true);
  ::EndDeferWindowPos(moves);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  // Reads the scroll position back so the update below can apply it again to the bar's new width.
  m_timelineScrollBar.GetScrollInfo(&info, SIF_POS);
  UpdateTimelineScrollBar(info.nPos, 0);
  // The clamped flag tells the layout manager that this height was forced by the window size.
  layout->SetEditHeight(m_rcEdit.Height(), editClamped, maximized);
  // While the library is closed its rectangle is just the title strip; saving that would overwrite
  // the width to go back to when it opens.
  if (options.showTabpageContainer) layout->SetLibraryWidth(m_rcLibrary.Width(), libraryClamped, maximized);
}

// Takes a pointer to the drag distance, which the sender has to keep alive until this returns. The
// edit pane's bottom stays put and its top moves: with dy = -20, a top of 583 becomes 563 and the
// pane grows by 20.
LRESULT CMontrixFrame::OnEditSplitterMoved(WPARAM, LPARAM lParam) {
  if (!m_pEditWnd || !m_pEditWnd->m_hWnd || !lParam) return 0;
  int dy = reinterpret_cast<const EDGE_DRAG_DELTA*>(lParam)->dy;
  m_rcEdit.top += dy;
  // The panes above share this edge and have to follow it, or they would overlap the edit pane or
  // leave a gap.
  m_rcLibrary.bottom = m_rcCanvas.bottom = m_rcProperty.bottom = m_rcEdit.top;
  m_rcCaption.bottom = m_rcEdit.top - CDpiScale::ScaleYStep(1);
  m_rcCaption.top = m_rcCaption.bottom - CDpiScale::ScaleYStep(193);
  HDWP moves = ::BeginDeferWindowPos(5);
  auto place = [&](CWnd* pane, const CRect& r, UINT show) {
    moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | show);
  };
  place(m_pEditWnd, m_rcEdit, SWP_SHOWWINDOW);
  place(m_pLibraryWnd, m_rcLibrary, SWP_SHOWWINDOW);
  place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
  // Flag 0 moves the property pane without changing whether it is shown.
  place(m_pPropertyWnd, m_rcProperty, 0);
  place(m_pCaptionWnd, m_rcCaption, SWP_HIDEWINDOW);
  ::EndDeferWindowPos(moves);
  CWndLayoutManager* layout = CWndLayoutManager::GetInstance();
  layout->SetEditHeight(m_rcEdit.Height(), FALSE, FALSE);
  if (ReadGenericLayout().showTabpageContainer) layout->SetLibraryWidth(m_rcLibrary.Width(), FALSE, FALSE);
  return 1;
}

// Here lParam is the distance itself, not a pointer as in the edit splitter's message; a negative
// value narrows the library.
LRESULT CMontrixFrame::OnLibrarySplitterMoved(WPARAM, LPARAM lParam) {
  if (!m_pLibraryWnd || !m_pLibraryWnd->m_hWnd) return 0;
  int dx = (int)lParam;
  CWndLayoutManager* layout = CWndLayoutManager::GetInstance();
  // The distance is added to the saved width, while the rectangles below move by the same amount,
  // so both stay in step.
  layout->SetLibraryWidth(layout->GetLibraryWidth(FALSE) + dx, FALSE, FALSE);
  m_rcLibrary.right += dx;
  m_rcCanvas.left += dx;
  m_rcCaption.left += dx;
  HDWP moves = ::BeginDeferWindowPos(3);
  auto place = [&](CWnd* pane, const CRect& r, UINT show) {
    moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | show);
  };
  place(m_pLibraryWnd, m_rcLibrary, SWP_SHOWWINDOW);
  place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
  place(m_pCaptionWnd, m_rcCaption, SWP_HIDEWINDOW);
  ::EndDeferWindowPos(moves);
  layout->SetEditHeight(m_rcEdit.Height(), FALSE, FALSE);
  return 1;
}

// Flips the property pane between shown and hidden, and gives or takes the scaled 320 pixels from
// the canvas. The new state comes from the stored option, so it has to be stored again below for
// the next layout to agree.
LRESULT CMontrixFrame::OnRelayoutPanes(WPARAM, LPARAM) {
  if (!m_pPropertyWnd || !m_pPropertyWnd->m_hWnd) return 0;
  BOOL show = !ReadGenericLayout().showPropertyWnd;
  CRect C;
  GetClientRect(&C);
  int edge = show ? C.right - CDpiScale::ScaleX(320) : C.right;
  BOOL captionVisible = m_pCaptionWnd && m_pCaptionWnd->IsWindowVisible();
  m_rcProperty.left = edge;
  m_rcCanvas.right = edge;
  // A hidden caption keeps its old right edge; the next LayoutPanes computes it afresh.
  if (captionVisible) m_rcCaption.right = edge;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.SetShowPropertyWnd(show); });
  HDWP moves = ::BeginDeferWindowPos(3);
  auto place = [&](CWnd* pane, const CRect& r, bool visible) {
    moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(m_pCanvasWnd, m_rcCanvas, true);
  place(m_pCaptionWnd, m_rcCaption, captionVisible);
  place(m_pPropertyWnd, m_rcProperty, show != FALSE);
  ::EndDeferWindowPos(moves);
  Invalidate(TRUE);
  return 1;
}

// Despite the name, wParam carries the state wanted, not a request to flip. Asking for the present
// state just places the canvas and caption again and returns 0; a change is stored, laid out and
// answered with 1.
LRESULT CMontrixFrame::OnToggleLibrary(WPARAM wParam, LPARAM) {
  if (!m_pLibraryWnd || !m_pLibraryWnd->m_hWnd) return 0;
  // The library's caption page is not here yet: no caption is to be shown.
  BOOL showCaption = FALSE;
  DWORD requested = (DWORD)wParam;
  GenericLayout options = ReadGenericLayout();
  HDWP moves = ::BeginDeferWindowPos(5);
  auto place = [&](CWnd* pane, const CRect& r, UINT show) {
    moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | show);
  };
  if (requested == options.showTabpageContainer) {
    if (showCaption) {
      m_rcCanvas.left = m_rcLibrary.right;
      m_rcCanvas.bottom = m_rcCaption.top - CDpiScale::ScaleYStep(1);
      m_rcCaption.right = m_rcCanvas.right;
    } else {
      m_rcCanvas.bottom = m_rcEdit.top;
    }
    place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
    place(m_pCaptionWnd, m_rcCaption, showCaption ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    ::EndDeferWindowPos(moves);
    return 0;
  }
  WithOptions<CGenericOptions>(COptions::SlotGeneric,
                               [&](CGenericOptions& g) { g.SetShowTabpageContainer(requested); });
  CWndLayoutManager* layout = CWndLayoutManager::GetInstance();
  // Opening brings back the width saved for the window's present state, maximized or not; closing
  // leaves the tab titles.
  m_rcLibrary.right = requested ? layout->GetLibraryWidth(IsZoomed()) : layout->GetTabPageTitleWidth();
  m_rcCanvas.left = m_rcLibrary.right;
  m_rcCaption.left = m_rcLibrary.right;
  place(m_pLibraryWnd, m_rcLibrary, SWP_SHOWWINDOW);
  place(m_pCanvasWnd, m_rcCanvas, SWP_SHOWWINDOW);
  place(m_pEditWnd, m_rcEdit, SWP_SHOWWINDOW);
  place(m_pCaptionWnd, m_rcCaption, showCaption ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  place(m_pPropertyWnd, m_rcProperty, 0);
  ::EndDeferWindowPos(moves);
  return 1;
}

// System command ids that arrive as ordinary commands are turned into WM_SYSCOMMAND, so they take
// the same path as the window's own system commands.
BOOL CMontrixFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE:
    case SC_CLOSE: SendMessage(WM_SYSCOMMAND, LOWORD(wParam), 0); return TRUE;
    default: return CFrameWnd::OnCommand(wParam, lParam);
  }
}

void CMontrixFrame::OnSetFocus(CWnd*) {}  // the focus is not passed on

// Skips the default handling, which would paint the standard caption over the custom title bar.
// TRUE lets the activation change go ahead.
BOOL CMontrixFrame::OnNcActivate(BOOL) { return TRUE; }

BOOL CMontrixFrame::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSkinColorSeparator());
  // Tells Windows the background is done, so it is not erased a second time.
  return TRUE;
}

LRESULT CMontrixFrame::OnRedrawTitleBar(WPARAM, LPARAM) {
  OnNcPaint();
  return 1;
}

LRESULT CMontrixFrame::OnTitleBarButton(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case 1:
      SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      m_bCloseFromTitleBar = TRUE;
      break;
    case 2: SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    case 3: SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case 4: SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case 9: LaunchRecorder(); break;
    case 11:
    case 12:
      // Button 11 selects tool mode 0 and button 12 mode 1; nothing happens while no canvas
      // commands are connected.
      if (m_pCanvasCommands) m_pCanvasCommands->SetToolMode(wParam == 11 ? 0 : 1);
      break;
    case 14: ProduceAndShare(0); break;
    case 17: OnCheckForMessages(); break;
    default: break;
  }
  return 1;
}

// Brings the window to the front, maximized. During producing the window is left alone, though the
// answer is still 1.
LRESULT CMontrixFrame::OnActivateInstance(WPARAM, LPARAM) {
  CMontrixApp* app = GetMontrixApp();
  if (app && app->IsProducing()) return 1;
  HWND foreground = ::GetForegroundWindow();
  // Without a foreground window both ids are equal, so no input queues are joined or parted.
  DWORD mine = ::GetCurrentThreadId(), theirs = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : mine;
  // Windows limits which threads may take the foreground. Sharing the foreground thread's input
  // state lets the SetForegroundWindow below succeed, and the two have to be parted again
  // afterwards.
  if (theirs != mine) ::AttachThreadInput(mine, theirs, TRUE);
  // Topmost and then not topmost, the two calls that follow lift the window above the others
  // without leaving it pinned there.
  ShowWindow(SW_SHOWMAXIMIZED);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
  if (theirs != mine) ::AttachThreadInput(mine, theirs, FALSE);
  return 1;
}

// Closes in a fixed order: ask, stop the work, save the layout, take the panes down, and then let
// the base class destroy the window. If the save prompt refuses, nothing has been touched yet.
void CMontrixFrame::OnClose() {
  if (!PromptSaveProject(TRUE)) return;
  // Otherwise an autosave could fire while the panes are being taken down.
  KillTimer(TIMER_AUTOSAVE);
  if (CTDocument* document = Document()) document->StopBackgroundWork();
  if (auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, m_pLibraryWnd)) library->StopPageActivity(CTabPageItem::KindAudioRecorder);
  // Needs the live window handle, so it comes before any destruction.
  CWndLayoutManager::GetInstance()->Save(m_hWnd);
  DestroyPropertyPane();
  UnwireCanvasPane();
  // Each window is destroyed before its object is deleted, and the pointer is cleared so that a
  // late size or device message finds null.
  for (CCustomWnd** pane : {&m_pCanvasWnd, &m_pLibraryWnd, &m_pEditWnd, &m_pCaptionWnd}) {
    if (!*pane) continue;
    if ((*pane)->m_hWnd) (*pane)->DestroyWindow();
    delete *pane;
    *pane = nullptr;
  }
  if (m_hDeviceNotify) {
    ::UnregisterDeviceNotification(m_hDeviceNotify);
    m_hDeviceNotify = nullptr;
  }
  CFrameWnd::OnClose();
}

// Runs during the window's destruction, after OnClose has removed the panes. The context's entries
// for this window are cleared here so that later lookups do not find a dead handle.
void CMontrixFrame::OnDestroy() {
  if (CMontrixApp* app = GetMontrixApp()) app->MainWindowDestroyed(this);
  CCaptionButtonManager::DestroyInstance();
  CFrameWnd::OnDestroy();
}

void CMontrixFrame::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case TIMER_MESSAGE_CHECK: UpdateMessageIndicator(); break;
    case TIMER_MESSAGE_CHECK_SOON:
    case TIMER_MESSAGE_CHECK_STARTUP:
    case TIMER_MESSAGE_CHECK_LATER:
      // These timers fire once; a Windows timer repeats until it is killed.
      KillTimer(nIDEvent);
      UpdateMessageIndicator();
      break;
    case TIMER_AUTOSAVE: {
      // Stopped during the save and started again after it. AutoSave may open a message box, whose
      // message loop would deliver further ticks, and the next interval counts from the end of the
      // save.
      KillTimer(TIMER_AUTOSAVE);
      CMontrixApp* app = GetMontrixApp();
      if (!app) break;
      auto controller = app->GetPreviewController();
      // No autosave while the preview plays; that turn is skipped and the next comes a full
      // interval later. Having no controller counts as paused.
      if (!controller || controller->IsPaused()) app->AutoSave(FALSE);
      app->ResetAutoSaveTimer();
      break;
    }
    case TIMER_SPACE_HELD:
      KillTimer(TIMER_SPACE_HELD);
      m_bSpaceHeld = TRUE;
      break;
    default: CFrameWnd::OnTimer(nIDEvent); break;
  }
}

LRESULT CMontrixFrame::OnDeviceChangeMessage(WPARAM wParam, LPARAM lParam) {
  return OnDeviceChange((UINT)wParam, (DWORD_PTR)lParam);
}

// The recorder page hears about each device event, but drives and media are looked at only when a
// device has arrived or gone.
BOOL CMontrixFrame::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  if (auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, m_pLibraryWnd))
    if (auto* recorder = DYNAMIC_DOWNCAST(CAudioRecorderWnd, library->GetPageWindow(CTabPageItem::KindAudioRecorder)))
      recorder->OnDeviceChange(nEventType, dwData);
  CMontrixApp* app = GetMontrixApp();
  CDriveList* drives = app ? app->GetDriveList() : nullptr;
  if ((nEventType == DBT_DEVICEARRIVAL || nEventType == DBT_DEVICEREMOVECOMPLETE) && drives) {
    CTDocument* document = Document();
    CMediaInfoManager* media = document ? document->GetMediaInfoManager() : nullptr;
    // With equal counts the missing-file check is skipped, and the clips are refreshed only if
    // that check reports a change. Refresh runs afterwards in either case.
    if (drives->GetCount(FALSE) != drives->GetCount(TRUE) && media &&
        media->UpdateMissingFiles(nEventType == DBT_DEVICEREMOVECOMPLETE))
      document->RefreshMediaAvailability();
    drives->Refresh();
  }
  return TRUE;
}

CToolTipDlg* CMontrixFrame::GetAudioPointToolTip() {
  // The window is made on first use and the same one is returned later. The frame owns it, so
  // callers must not delete it.
  if (!m_audioPointToolTip.m_hWnd) m_audioPointToolTip.Create(33888, nullptr);
  return &m_audioPointToolTip;
}

CToolTipDlg* CMontrixFrame::GetAudioNextPointToolTip() {
  if (!m_audioNextPointToolTip.m_hWnd) m_audioNextPointToolTip.Create(33888, nullptr);
  return &m_audioNextPointToolTip;
}

CToolTipDlg* CMontrixFrame::GetTimelineToolTip() {
  if (!m_timelineToolTip.m_hWnd) m_timelineToolTip.Create(33888, nullptr);
  return &m_timelineToolTip;
}

BOOL CMontrixFrame::LoadToolkitLanguage(int language) {
  CMontrixApp* app = GetMontrixApp();
  CCodejockLanguageManger manager(app ? app->GetProgramFolder().GetString() : u".");
  LANGUAGE_DLL dll;
  // 0 stands for the default, 1033, which is US English. OnCreate asks for it this way.
  LANGID id = (LANGID)(language ? language : 1033);
  if (!manager.FindLanguageDll(id, dll)) return FALSE;
  return manager.LoadLanguageDll(dll.strPath) ? TRUE : FALSE;
}

// Null when there is no application object or no open document; the callers here test for it.
CTDocument* CMontrixFrame::Document() const {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}
