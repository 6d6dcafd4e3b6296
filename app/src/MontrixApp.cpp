// CMontrixApp: start-up and shutdown, the program folders and the plug-in manager's start.
#include "MontrixApp.h"
#include "VCSplashWnd.h"

#include "AdvancedOptions.h"
#include "CommCtrl.h"
#include "ShellAPI.h"
#include "AppNames.h"
#include "AppServices.h"
#include "CrashDump.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "DriveList.h"
#include "GenericOptions.h"
#include "HookTable.h"
#include "MediaInfoManager.h"
#include "MontrixFrame.h"
#include "MouseWheelHook.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "Options.h"
#include "PlugInManager.h"
#include "PreviewEngineLink.h"
#include "PrivateValues.h"
#include "ProjectConverter20.h"
#include "QelVideoEngine.h"
#include "ShlObj.h"
#include "SkinLoader.h"
#include "TDocument.h"
#include "Timeline.h"
#include "TransitionItemList.h"
#include "UndoManager.h"
#include "CommandFactory.h"
#include "Win32Utils.h"
#include "WndLayoutManager.h"
#include "gdiplus.h"
#include "qelID/QelIDClient.h"

// Brings the Montrix program up and takes it down again. InitInstance settles the single-instance
// question first, then builds the application context, the skin, the document, the engine link and
// the plug-ins, and makes the main frame last because the frame uses what came before it.
// ExitInstance releases these parts, with the context going near the end since the options and the
// document's teardown still need it. MFC calls ExitInstance even when InitInstance returns FALSE,
// so the teardown tests pointers and flags to tell what was started. The small getters reach the
// frame, options and language for the rest of the program.
CMontrixApp* GetMontrixApp() { return dynamic_cast<CMontrixApp*>(AfxGetApp()); }

CMontrixApp::CMontrixApp()
    : CWinApp(u"Montrix"),
      m_strRegistryKey(MONTRIX_REGISTRY_KEY),
      m_hInstanceSemaphore(nullptr),
      m_hLoadThread(nullptr),
      m_pDocument(nullptr),
      m_pVideoEngine(nullptr),
      m_gdiplusToken(0),
      m_bGdiplusStarted(FALSE),
      m_bProducing(FALSE),
      m_bServicesStarted(FALSE),
      m_bFirstRun(FALSE),
      m_bMouseWheelHook(FALSE),
      m_bHasPreviewDialogPos(FALSE),
      m_ptPreviewDialog{-1, -1},
      m_pConverter(nullptr),
      m_pDriveList(nullptr) {
  m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
  // Windows groups taskbar buttons by this ID, so it is set here, before the program has shown a
  // window.
  SetCurrentProcessExplicitAppUserModelID(u"Montrix.AppID.NoVersion");
}


std::shared_ptr<CMultiLanguage> CMontrixApp::GetLanguage() const { return GetAppLanguage(); }
COptions* CMontrixApp::GetOptions() const { return GetAppOptions(); }
std::u16string CMontrixApp::GetDisplayName() { return GetAppName().GetString(); }
std::u16string CMontrixApp::GetRegistryKey() { return MONTRIX_REGISTRY_KEY; }

CMontrixFrame* CMontrixApp::GetMainFrame() const { return dynamic_cast<CMontrixFrame*>(m_pMainWnd); }

// The flag, not the point, tells whether a position was stored: {-1, -1} could also be a real
// place on a multi-monitor desktop.
void CMontrixApp::SetPreviewDialogPos(POINT point) {
  m_ptPreviewDialog = point;
  m_bHasPreviewDialogPos = TRUE;
}

// Null until the main frame exists, because dynamic_cast of a null m_pMainWnd gives null; callers
// have to test the result.
CDC* CMontrixApp::GetHorizontalScrollDC() const {
  CMontrixFrame* frame = GetMainFrame();
  return frame ? frame->GetHorizontalScrollDC() : nullptr;
}
CDC* CMontrixApp::GetVerticalScrollDC() const {
  CMontrixFrame* frame = GetMainFrame();
  return frame ? frame->GetVerticalScrollDC() : nullptr;
}
CDC* CMontrixApp::GetTiledBackgroundDC() const {
  CMontrixFrame* frame = GetMainFrame();
  return frame ? frame->GetTiledBackgroundDC() : nullptr;
}

BOOL CMontrixApp::ReadCommandLineFiles() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<CString> files;
  // Index 0 is the program itself. A failed parse leaves the list empty, and the reader below
  // still runs.
  for (int i = 1; arguments && i < count; ++i) files.push_back(arguments[i]);
  // The argument array and its strings are one allocation, so a single LocalFree releases them;
  // the CStrings hold copies by then.
  if (arguments) ::LocalFree(arguments);
  return ReadCommandLineFilesFrom(files, m_commandLine);
}

BOOL CMontrixApp::InitInstance() {
  PrepareCrashDumps();
  bool running = false;
  m_hInstanceSemaphore = CreateInstanceSemaphore(&running);
  ::SetUnhandledExceptionFilter(CrashExceptionFilter);
  // Read before the running test, because a second start has to pass these files on to the first.
  ReadCommandLineFiles();
  if (running) {
    HandOverToRunningInstance(m_commandLine);
    return FALSE;
  }
  // Everything below that asks for options, language or engine finds them in this context. A
  // second start leaves above and never builds it.
  BuildContext();
  PrepareCrashMessage();  // in the language just loaded

  WCHAR module[MAX_PATH] = {};
  ::GetModuleFileNameW(m_hInstance, module, MAX_PATH);
  m_strProgramFolder = module;
  // The later of the two separators ends the folder. For C:\Apps\Montrix\Montrix.exe the last one
  // is at index 15, and Left(15) gives C:\Apps\Montrix. With no separator both searches give -1
  // and the path stays whole.
  int slash = std::max(m_strProgramFolder.ReverseFind(u'/'), m_strProgramFolder.ReverseFind(u'\\'));
  if (slash >= 0) m_strProgramFolder = m_strProgramFolder.Left(slash);
  m_strThemeFolder = m_strProgramFolder + u"/theme";
  SetSkinRootFolder(m_strThemeFolder);
  DWORD theme = 0;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { theme = g.GetThemeID(); });
  InitSkin((int)theme);
  // Publishes the media item look taken from the skin, so it has to follow InitSkin.
  SkinLoaded();
  if (!m_pConverter) m_pConverter = new CProjectConverter20(GetAppOptions());

  CString recovered;
  // Has to run before SetExitUnexpected(1) below, which marks the present run and would make a
  // clean last exit look like a crash. A recovered project replaces whatever the command line
  // named.
  if (OfferCrashRecovery(recovered)) {
    m_bSplashShown = m_splashFactory.ShowSplash(RUNTIME_CLASS(CVCSplashWnd), THREAD_PRIORITY_NORMAL);
    m_commandLine.hasFiles = 1;
    m_commandLine.kinds = CommandLineFiles::KindProject;
    m_commandLine.projectPath = recovered;
    m_commandLine.isRecoveredAutoSave = 1;
  } else if (!m_commandLine.hasFiles) {
    m_bSplashShown = m_splashFactory.ShowSplash(RUNTIME_CLASS(CVCSplashWnd), THREAD_PRIORITY_NORMAL);
  }

  int64_t lastRun = 0;
  m_bFirstRun = !ReadLastRunTime(GetRegistryKey(), lastRun);
  m_bServicesStarted = qelID::GetQelIDClient().Initialise(this);

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  Gdiplus::GdiplusStartupInput input;
  // The result is kept because ExitInstance may shut GDI+ down only after a successful start.
  m_bGdiplusStarted = Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) == Gdiplus::Ok;
  if (!AfxOleInit()) {
    AfxMessageBox(100u);
    return FALSE;
  }
  AfxEnableControlContainer();
  EnableTaskbarInteraction(FALSE);
  SetRegistryKey(u"Qel Systems");
  InitHookTable();
  CTimeline* timeline = CTimeline::GetInstance();
  // The zoom table is built before the scale adapter is published, as the adapter converts through
  // the timeline's current unit.
  timeline->BuildZoomTable();
  TimelineScaleCreated(timeline);
  CreateProgramDataFolders();
  if (!m_pDocument) {
    m_pDocument = new CTDocument(GetAppOptions());
    m_pDocument->InitNew();
    OpenDocumentChanged();
  }
  // The canvas's playback reads the engine through the link: it must exist before the frame
  // makes the canvas and its controller.
  CPreviewEngineLink::Start();
  StartPlugInManager();
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  if (!m_pDriveList) {
    m_pDriveList = new CDriveList();
    m_pDriveList->Refresh();
  }
  // Program strings looked up without a module, and the frame's menus, are found through this
  // handle.
  AfxSetResourceHandle(m_hInstance);
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [](CAdvancedOptions& a) { a.SetExitUnexpected(1); });
  Pause(1000);

  CMontrixFrame* frame = new CMontrixFrame;
  // Set before LoadFrame because OnCreate runs inside that call, and GetMainFrame reads this
  // pointer.
  m_pMainWnd = frame;
  if (!frame->LoadFrame(128, WS_OVERLAPPEDWINDOW, nullptr, nullptr)) {
    // The window could not be made: nothing would run, so start-up fails like a failed allocation.
    m_pMainWnd = nullptr;
    return FALSE;
  }
  CWndLayoutManager::RestorePlacement(m_strRegistryKey, u"ModeWndPos", frame->m_hWnd, SW_SHOWMAXIMIZED);
  frame->UpdateWindow();
  m_splashFactory.CloseSplash(frame);
  if (!IsWindowsVersionAtLeast(12)) {
    // Tells ExitInstance that the hook was set up and needs its second Toggle.
    m_bMouseWheelHook = TRUE;
    CMouseWheelHook::Init(frame->m_hWnd);
    CMouseWheelHook::Toggle();
  }
  if (qelID::IQelIDStatistics* statistics = qelID::GetUsageStatistics()) statistics->IncrementCounter(u"launch");
  return TRUE;
}

int CMontrixApp::ExitInstance() {
  AfxOleTerm(FALSE);
  if (m_bServicesStarted) {
    qelID::GetQelIDClient().Shutdown();
    m_bServicesStarted = FALSE;
  }
  if (m_bMouseWheelHook) CMouseWheelHook::Toggle();
  if (m_hInstanceSemaphore) {
    ::CloseHandle(m_hInstanceSemaphore);
    m_hInstanceSemaphore = nullptr;
  }
  CUndoManager::DestroyInstance();
  CCommandFactory::DestroyInstance();
  if (m_bGdiplusStarted) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_bGdiplusStarted = FALSE;
  }
  if (m_pDocument) {
    // The media workers stop while the document they belong to is still whole.
    if (CMediaInfoManager* media = m_pDocument->GetMediaInfoManager()) media->StopWorkers();
    // The file's name comes from the open document, so this has to run before m_pDocument is
    // cleared.
    DeleteAutoSaveFile();
    CTDocument* document = m_pDocument;
    m_pDocument = nullptr;
    // Called with the pointer already null but the old document still alive, so its media bin can
    // drop the adapter before both go.
    OpenDocumentChanged();
    delete document;
  }
  CPreviewEngineLink::Shutdown();
  if (m_pVideoEngine) {
    // Clears the context's engine entries first, so no lookup can return an engine that is shut
    // down.
    VideoEngineEnding();
    QELVE::ShutdownQELVedioEngine();
    m_pVideoEngine = nullptr;
  }
  ReleaseSkin();
  CWndLayoutManager::DestroyInstance();
  CTransitionItemList::DestroyInstance();
  CDIBFactory::DestroyInstance();
  CDirect2DManager::DestroyInstance();
  // The converter was built on the option store, so it goes before TearDownContext lets the store
  // go.
  delete m_pConverter;
  m_pConverter = nullptr;
  delete m_pDriveList;
  m_pDriveList = nullptr;
  if (COptions* options = GetAppOptions()) {
    options->SaveAll();
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [](CAdvancedOptions& a) {
      a.SetExitUnexpected(0);
      a.SetAutoSaveFile(CString());
    });
  }
  // The published scale holds a plain pointer to the timeline and has to leave the context before
  // the timeline is released.
  TimelineScaleEnding();
  CTimeline::ReleaseInstance();  // after the document, whose teardown still reads the scale
  TearDownContext();
  return CWinApp::ExitInstance();
}

void CMontrixApp::CreateProgramDataFolders() {
  WCHAR local[MAX_PATH] = {};
  CString base = SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) ? CString(local)
                                                                                              : CString(u"C:");
  // Parents come first, since CreateDirectoryW makes just the last folder of a path.
  for (const char16_t* sub : {u"/Qel Systems", u"/Qel Systems/Orvane Montrix", u"/Qel Systems/Orvane Montrix/30",
                              u"/Qel Systems/Orvane Montrix/30/Temp"})
    ::CreateDirectoryW(base + sub, nullptr);  // an existing folder is fine; failures are ignored
}

void CMontrixApp::StartPlugInManager() {
  PlugInHostInfo host;
  host.resourceModule = m_hInstance;
  host.companyName = u"Qel Systems";
  host.productName = u"Orvane Montrix 3";
  host.version = u"3.0.0.0";
  CPlugInManager& manager = CPlugInManager::GetInstance();
  manager.Init(host, 0);
  // Keeps Windows from stopping start-up with its critical-error boxes while plug-ins load; the
  // former mode is put back afterwards.
  UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS);
  manager.ScanFolder(12);
  manager.LoadPlugInByName(u"QDE_QelStd.qpl");
  ::SetErrorMode(previous);
}

void CMontrixApp::Pause(DWORD milliseconds) { ::Sleep(milliseconds); }
