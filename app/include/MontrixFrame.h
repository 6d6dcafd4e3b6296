// CMontrixFrame: the editor's one top-level window. It owns the five workspace panes and the
// timeline's scroll bar and lays them out, observes the open project (Update), receives the
// private messages of the other windows and workers, files handed over by a second start and
// recordings handed off by the recorder, runs the file, help and display commands, translates the
// keyboard before dispatch, and asks to save the project before it closes.
//
// Until the panes' own windows exist, the library, canvas, edit, caption and properties panes are
// CPaneWnd windows of their classes and ids that paint their colours.
//
// Reads (generic options) ShowTabpageContainer, ShowPropertyWnd, HistoryOpenedFiles; (advanced
// options) OpenFolder, SaveFolder, ImportMediaFolder, AutoSaveEnable; HKCU "Software\Qel Systems"
// "LCEnableTesting" (message-check interval). Threads: the UI thread, and the recording hand-off
// monitor (RecordingHandoffThread), which only posts to this window.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "AfxMenu.h"
#include "MXScrollControl.h"
#include "Observer.h"
#include "OleDropTargetEx.h"
#include "ToolTipDlg.h"
#include "XTPTipWindow.h"
#include "afxwin.h"

class CCustomWnd;
class CDlgProduceProcess;
class IFrameCanvas;
class CCanvasPaneLink;
class CPropertyWnd;
class CMediaFrameCacheManager;
class CMXEditablePreviewController;
class CPreviewEngineLink;
class CTDocumentPreviewProject;
class CTDocument;
class CUpdateNotificationData;

// Timers of the frame.
enum {
  TIMER_MESSAGE_CHECK = 1396,
  TIMER_MESSAGE_CHECK_SOON = 1397,
  TIMER_MESSAGE_CHECK_STARTUP = 1398,
  TIMER_MESSAGE_CHECK_LATER = 1399,
  TIMER_AUTOSAVE = 1400,
  TIMER_SPACE_HELD = 1401,
};

// Pane and control ids.
enum {
  IDC_MONTRIX_CANVAS = 1999,
  IDC_MONTRIX_LIBRARY = 2000,
  IDC_MONTRIX_EDIT = 2002,
  IDC_MONTRIX_TIMELINE_SCROLL = 2045,
  IDC_MONTRIX_CAPTION = 2109,
  IDC_MONTRIX_PROPERTY = 2112,
};

// Commands of the frame's menus and accelerators.
enum {
  ID_FILE_NEW_PROJECT = 135,
  ID_FILE_OPEN_PROJECT = 136,
  ID_FILE_RECENT_PROJECTS = 137,
  ID_FILE_SAVE_PROJECT = 138,
  ID_FILE_SAVE_PROJECT_AS = 139,
  ID_FILE_PRODUCE = 140,
  ID_FILE_PRODUCE_SELECTION = 141,
  ID_FILE_IMPORT_MEDIA = 142,
  ID_FILE_EXIT = 143,
  ID_FILE_EXPORT_AS_ZIP = 171,
  ID_FILE_IMPORT_ZIPPED_PROJECT = 172,
  ID_FILE_RECENT_FIRST = 2900,
  ID_FILE_RECENT_LAST = 2910,
  ID_TOOLS_OPTIONS = 175,
  ID_DISPLAY_SCALE_FIT = 10007,
  ID_DISPLAY_SCALE_300 = 10013,
  ID_DISPLAY_AREA_SETTINGS = 10014,
  ID_HELP_ABOUT = 180,
  ID_HELP_CONTENTS = 181,
  ID_HELP_CHECK_UPDATES = 182,
  ID_HELP_CHECK_MESSAGES = 183,
  ID_HELP_PRODUCT_SUPPORT = 188,
  ID_HELP_CUSTOMER_SUPPORT = 189,
  ID_HELP_PRODUCTS = 190,
  ID_HELP_COMMUNITY = 191,
};

// The recording hand-off's names (written by the recorder).
#define MONTRIX_HANDOFF_MAPPING u"QELMX3Map"
#define MONTRIX_HANDOFF_EVENT u"QELMX3Event"
#define MONTRIX_HANDOFF_SIZE 2048

class CTCaption;
class CMontrixFrame : public CFrameWnd, public CObserver {
  DECLARE_DYNCREATE(CMontrixFrame)
 public:
  CMontrixFrame();
  ~CMontrixFrame() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The document's observer (change notifications, kinds 1 to 31).
  void Update(CObservable* subject, CUpdateNotificationData* data) override;

  CCustomWnd* GetLibraryWnd() const { return m_pLibraryWnd; }
  CCustomWnd* GetCanvasWnd() const { return m_pCanvasWnd; }
  CCustomWnd* GetEditWnd() const { return m_pEditWnd; }
  CCustomWnd* GetCaptionWnd() const { return m_pCaptionWnd; }
  CPropertyWnd* GetPropertyWnd() const { return m_pPropertyWnd; }
  CMXScrollControl& GetTimelineScrollBar() { return m_timelineScrollBar; }
  std::shared_ptr<CMediaFrameCacheManager> GetFrameCacheManager() const { return m_frameCache; }
  CToolTipDlg* GetAudioPointToolTip();
  CToolTipDlg* GetAudioNextPointToolTip();
  CToolTipDlg* GetTimelineToolTip();
  CXTPTipWindow* GetTipWindow() { return &m_tipWindow; }
  COleDropTargetEx& GetDropTarget() { return m_dropTarget; }
  CDC* GetHorizontalScrollDC() const { return m_pHorizontalScrollDC; }
  CDC* GetVerticalScrollDC() const { return m_pVerticalScrollDC; }
  CDC* GetTiledBackgroundDC() const { return m_pTiledBackgroundDC; }
  CMenu& GetFileMenu() { return m_fileMenu; }
  CMenu& GetEditMenu() { return m_editMenu; }
  CMenu& GetToolsMenu() { return m_toolsMenu; }
  CMenu& GetHelpMenu() { return m_helpMenu; }
  CMenu& GetDisplayScaleMenu() { return m_displayScaleMenu; }
  CMenu& GetRecentProjectsMenu() { return m_recentProjectsMenu; }
  const CRect& GetPaneRect(int id) const;
  BOOL HasUnreadMessages() const { return m_bHasUnreadMessages; }
  BOOL IsSpaceHeld() const { return m_bSpaceHeld; }

  // Asks "Do you want to save the current project?" when the project is modified or an autosave
  // copy; FALSE when the user cancelled or the save failed.
  BOOL PromptSaveProject(BOOL closing);
  // Saves the open project (asking for a path when needed); false when cancelled or failed
  // (a failure is reported; the project stays modified and the autosave copy stays).
  bool SaveProject(bool rememberFolder, bool forceSaveAs);
  void UpdateRecentProjectsMenu();
  void UpdateWindowTitle();
  void LocalizeMenus();
  void PrepareDocumentSwitch();
  void OnDocumentReplaced();
  // The timeline's scroll position through the clamp; see TimelineScroll.h.
  void UpdateTimelineScrollBar(int pos, int useScrollWidth);
  static void ClampTimelineScrollPos(int& pos, int max, int page);
  void ShowCaptionAtPlayhead(int keepCaret);
  // Shows the caption pane with the caption attached, or hides it (MontrixFrameCaption.cpp).
  void ShowCaptionPane(CTCaption* caption, int keepCaret);
  // The caption pane's editor laid out and painted again while the pane shows.
  void RefreshVisibleCaptionPane();
  // Whether the window is the caption pane's editor (its keys are not the frame's shortcuts).
  bool IsCaptionEditorWindow(HWND hwnd) const;
  // After undo or redo of a caption edit (the context's AppCaptionPaneRefresh).
  void RefreshCaptionPane(CTCaption* caption);
  // Both the canvas pane and its preview window are repainted.
  void InvalidateCanvas();
  std::shared_ptr<CMXEditablePreviewController> CanvasController() const;
  // The canvas selects the layer of the one selected clip, or none.
  void SelectCanvasLayerOfSelection();
  void UpdateMessageIndicator();
  void ArmMessageCheckTimer();
  void CreateRecordingHandoff();
  void StopHandOffMonitor();
  BOOL LoadToolkitLanguage(int language);
  // Imports the paths on the UI thread (the monitor thread posts them here).
  void QueueRecordingImport(const CString& path);
  // Produce, options, recorder and display scale (MontrixFrameCommands.cpp).
  void ProduceAndShare(int selectionOnly);
  void LaunchRecorder();
  void SetDisplayScaleText(const CString& text);
  void SetDisplayScaleMenuState(int mark, const CString& text);
  void SetCanvasCommands(IFrameCanvas* canvas) { m_pCanvasCommands = canvas; }
  CDlgProduceProcess* GetProduceProcessDlg() const { return m_pProduceProcess.get(); }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg LRESULT OnDeviceChangeMessage(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnRedrawTitleBar(WPARAM, LPARAM);
  afx_msg LRESULT OnTitleBarButton(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnEditSplitterMoved(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnLibrarySplitterMoved(WPARAM, LPARAM lParam);
  afx_msg LRESULT OnUpdateTimelineScroll(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUndoChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnRelayoutPanes(WPARAM, LPARAM);
  afx_msg LRESULT OnToggleLibrary(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnActivateInstance(WPARAM, LPARAM);
  afx_msg LRESULT OnPausePlayback(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnPreviewClosed(WPARAM, LPARAM);
  afx_msg LRESULT OnAfterStartup(WPARAM, LPARAM);
  afx_msg LRESULT OnFramesCached(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnProduceFinished(WPARAM, LPARAM);
  afx_msg LRESULT OnRefreshCanvas(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnRecordingHandedOff(WPARAM, LPARAM);
  // Library drags over the frame (MontrixFrameDrag.cpp): never a drop, the drag image kept right.
  afx_msg LRESULT OnMxDragEnter(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMxDragOver(WPARAM wParam, LPARAM lParam);
  // The own non-client area (MontrixFrameChrome.cpp).
  afx_msg LRESULT OnNcCreateMessage(WPARAM, LPARAM);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseHover(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseLeave();
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnNewProject();
  afx_msg void OnOpenProject();
  afx_msg void OnSaveProject();
  afx_msg void OnSaveProjectAs();
  afx_msg void OnOpenRecentProject(UINT nID);
  afx_msg void OnImportMedia();
  afx_msg void OnExit();
  afx_msg void OnHelpLink(UINT nID);
  afx_msg void OnCheckForUpdates();
  afx_msg void OnCheckForMessages();
  afx_msg void OnProduce();
  afx_msg void OnHelpAbout();
  afx_msg void OnProduceSelection();
  afx_msg void OnOptions();
  afx_msg void OnDisplayScale(UINT nID);
  afx_msg void OnExportAsZip();          // MontrixFrameZip.cpp
  afx_msg void OnImportZippedProject();
  DECLARE_MESSAGE_MAP()

 private:
  void CreateSkinDCs();
  void CreateFrameCache();
  void SetFrameCacheSources(CTDocument* document);
  void CreatePanes();
  void CreatePropertyPane();  // MontrixFrameProperties.cpp
  void DestroyPropertyPane();
  // The canvas pane, wired to the open project, the frame cache and the document's selection.
  CCustomWnd* NewCanvasWnd();
  // Once the canvas exists: the frame's zoom and tool commands reach it, its zoom reaches the title bar.
  void WireCanvasPane();
  void UnwireCanvasPane();
  afx_msg void OnDisplayAreaSettings();
  void LayoutPanes(const CRect& client, BOOL maximized);
  void SetWindowRegion(BOOL maximized);
  void ImportPendingRecordings();
  // The project of the frame's application; null before start-up.
  CTDocument* Document() const;

  // The title band's height (the band and its bottom line).
  static int TitleBandHeight();
  CPoint WindowRelative(CPoint screen) const;
  void RepaintNonClient();

  BOOL m_bNonClientRepaint;
  BOOL m_bCloseFromTitleBar;
  BOOL m_bNonClientTracking = FALSE;
  BOOL m_bNonClientButtonDown = FALSE;
  IFrameCanvas* m_pCanvasCommands = nullptr;
  std::unique_ptr<IFrameCanvas> m_pFrameCanvasLink;  // the canvas pane behind m_pCanvasCommands
  std::unique_ptr<CDlgProduceProcess> m_pProduceProcess;
  CCustomWnd* m_pLibraryWnd;
  CCustomWnd* m_pCanvasWnd;
  CCustomWnd* m_pEditWnd;
  CCustomWnd* m_pCaptionWnd;
  CPropertyWnd* m_pPropertyWnd;
  std::unique_ptr<CCanvasPaneLink> m_pCanvasLink;  // what the properties pane repaints
  CRect m_rcCanvas, m_rcLibrary, m_rcEdit, m_rcCaption, m_rcProperty;
  CDC* m_pHorizontalScrollDC;
  CDC* m_pVerticalScrollDC;
  CDC* m_pTiledBackgroundDC;
  CXTPTipWindow m_tipWindow;
  COleDropTargetEx m_dropTarget;  // forwards as WM_MX_DRAGENTER / WM_MX_DRAGOVER
  CToolTipDlg m_audioPointToolTip, m_audioNextPointToolTip, m_timelineToolTip;
  std::shared_ptr<CMediaFrameCacheManager> m_frameCache;
  // Where the frame cache's misses find their media: the open project's items and the engine.
  std::unique_ptr<CTDocumentPreviewProject> m_frameCacheProject;
  std::unique_ptr<CPreviewEngineLink> m_frameCacheEngine;
  HANDLE m_hHandoffMapping;
  void* m_pHandoffView;
  HANDLE m_hHandoffEvent;
  HANDLE m_hHandoffStopEvent;
  HANDLE m_hHandoffThread;
  std::mutex m_pendingLock;          // recordings the monitor handed off, for the UI thread
  std::vector<CString> m_pendingImports;
  BOOL m_bHasUnreadMessages;
  BOOL m_bSpaceHeld;
  int64_t m_nLastKey;
  CMenu m_recentProjectsMenu, m_fileMenu, m_editMenu, m_toolsMenu, m_helpMenu, m_displayScaleMenu;
  CMXScrollControl m_timelineScrollBar;
  HDEVNOTIFY m_hDeviceNotify;

  friend DWORD WINAPI RecordingHandoffThread(LPVOID frame);
};

DWORD WINAPI RecordingHandoffThread(LPVOID frame);

// The zip component's callbacks: the project file is written back without the zip flag; an
// unpacked project (narrow path, success flag) is opened when the option says so.
void ZipSaveProjectCallback();
void ZipImportFinishedCallback(const char* path, int32_t success);

// Appends ".mtxpx" unless the path already ends in it (in any case).
void EnsureProjectExtension(CString& path);
// Loads an .mtxpx project into a new document and makes it the open one; false (after telling
// the user) when the file cannot be read, and the open project stays.
bool OpenProjectFile(CWnd* parent, const CString& path);
// The same for an older project's conversion: the document keeps the .mtxp path and is marked
// converted, so the next save asks for an .mtxpx path.
bool OpenConvertedProject(CWnd* parent, const CString& originalPath, const CString& convertedPath);

// Appends ".mtxpx" unless the path already ends in it (in any case).
void EnsureProjectExtension(CString& path);
// Loads an .mtxpx project into a new document and makes it the open one; false (after telling
// the user) when the file cannot be read, and the open project stays.
bool OpenProjectFile(CWnd* parent, const CString& path);
// The same for an older project's conversion: the document keeps the .mtxp path and is marked
// converted, so the next save asks for an .mtxpx path.
bool OpenConvertedProject(CWnd* parent, const CString& originalPath, const CString& convertedPath);
