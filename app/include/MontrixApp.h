// CMontrixApp: the editor's application object. InitInstance starts every service in a fixed
// order (crash dumps, single instance, command line, language, engine, options, skin, crash
// recovery, the in-app services' client, GDI+, OLE, hooks, the timeline scale, the program
// folders, the project, the plug-ins, the image and Direct2D singletons, the drive list) into the
// program's application context, then creates and shows the main frame; ExitInstance tears them
// down in reverse order. It also carries the command line and hand-over, crash handling, autosave
// and recovery, project loading and media import. Everything runs on the UI thread (the crash
// filter runs on the crashing one).
//
// Registry (HKCU "Software\Qel Systems\Orvane Montrix\30"): ExitUnexpected (1 from start-up until
// a clean exit), AutoSaveFile, AutoSaveFolder, AutoSaveEnable, AutoSaveInterval, "ModeWndPos".
#pragma once

#include <memory>
#include <vector>

#include "CommandLineFiles.h"
#include "SplashFactory.h"
#include "afxwin.h"
#include "qelID/AppContext.h"

class CAppContext;
class CDriveList;
class CMontrixFrame;
class CMultiLanguage;
class COptions;
class CProjectConverter20;
class CTDocument;
class CThreadDeserializationObject;
class CTimeline;
class CMXEditablePreviewController;
namespace QELVE {
class IQELVideoEngine;
}

class CMontrixApp : public CWinApp, public qelID::AppContext {
 public:
  CMontrixApp();
  ~CMontrixApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  DWORD GetApplicationRecoveryPingInterval() override { return 5000; }

  std::shared_ptr<CMultiLanguage> GetLanguage() const;
  COptions* GetOptions() const;
  CTDocument* GetDocument() const { return m_pDocument; }
  QELVE::IQELVideoEngine* GetVideoEngine() const { return m_pVideoEngine; }
  CMontrixFrame* GetMainFrame() const;
  std::shared_ptr<CMXEditablePreviewController> GetPreviewController() const;
  CString GetProgramFolder() const { return m_strProgramFolder; }
  CDriveList* GetDriveList() const { return m_pDriveList; }
  CommandLineFiles* GetCommandLineInfo() { return &m_commandLine; }
  CAppContext* GetContext() const { return m_pContext.get(); }
  // The in-app services' view of the application.
  std::u16string GetDisplayName() override;
  std::u16string GetRegistryKey() override;
  // No earlier run of the in-app services was recorded (no silent update check then).
  BOOL IsFirstRun() const { return m_bFirstRun; }
  BOOL IsProducing() const { return m_bProducing; }
  // Whether this start showed the splash screen (a start with files shows none).
  BOOL WasSplashShown() const { return m_bSplashShown; }
  void SetProducing(BOOL producing) { m_bProducing = producing; }
  BOOL HasMouseWheelHook() const { return m_bMouseWheelHook; }
  void SetPreviewDialogPos(POINT point);
  BOOL HasPreviewDialogPos() const { return m_bHasPreviewDialogPos; }
  void GetPreviewDialogPos(POINT* point) const { *point = m_ptPreviewDialog; }
  CDC* GetHorizontalScrollDC() const;
  CDC* GetVerticalScrollDC() const;
  CDC* GetTiledBackgroundDC() const;

  // Command line and hand-over.
  virtual BOOL ReadCommandLineFiles();
  // Crash handling, autosave and recovery.
  CString GetAutoSaveFilePath() const;
  BOOL OfferCrashRecovery(CString& path);
  BOOL AutoSave(BOOL force);
  void ResetAutoSaveTimer();
  // Project loading.
  HANDLE StartProjectLoadThread(CThreadDeserializationObject* work);
  void ReplaceDocument(CTDocument* document);
  BOOL ConvertOldProject(const CString& path, CString& converted);
  // Media import.
  BOOL ImportMediaFiles(const std::vector<CString>& paths, int marker, BOOL rememberFolder);
  BOOL ConfirmExternalSources(const std::vector<CString>& paths);
  BOOL ImportDroppedFiles(const std::vector<CString>& paths, BOOL toTimeline, POINT position);

  // The main frame's services (its window, tip window, audio tooltips, frame cache) enter the
  // context when its window is made and leave it when the window goes.
  void MainWindowCreated(CMontrixFrame* frame);
  void MainWindowDestroyed(CMontrixFrame* frame);

 protected:
  void CreateProgramDataFolders();
  void StartPlugInManager();
  // The program's services: built after the single-instance test (language, engine, option store
  // and the subsystems' registrations), told about the open document and the main window, and
  // torn down last in reverse order.
  void BuildContext();
  void SkinLoaded();
  void TimelineScaleCreated(CTimeline* timeline);
  void OpenDocumentChanged();
  void VideoEngineEnding();
  void TimelineScaleEnding();
  void TearDownContext();
  // The fixed waits of start-up and project loading (a test's application records them instead).
  virtual void Pause(DWORD milliseconds);
  friend DWORD WINAPI ProjectLoadThreadProc(LPVOID work);

  CString m_strRegistryKey;
  CString m_strProgramFolder;
  CString m_strThemeFolder;
  HANDLE m_hInstanceSemaphore;
  HANDLE m_hLoadThread;
  CTDocument* m_pDocument;
  std::shared_ptr<CAppContext> m_pContext;
  struct ContextParts;
  std::unique_ptr<ContextParts> m_pParts;
  BOOL m_bAutoSaveFailed;  // the last autosave failed and was reported
  QELVE::IQELVideoEngine* m_pVideoEngine;
  ULONG_PTR m_gdiplusToken;
  BOOL m_bGdiplusStarted;
  BOOL m_bProducing;
  BOOL m_bServicesStarted;  // the service client's Initialise succeeded: Shutdown at exit
  BOOL m_bFirstRun;
  BOOL m_bMouseWheelHook;
  BOOL m_bHasPreviewDialogPos;
  POINT m_ptPreviewDialog;
  CommandLineFiles m_commandLine;
  CSplashFactory m_splashFactory;
  BOOL m_bSplashShown = FALSE;
  CProjectConverter20* m_pConverter;
  CDriveList* m_pDriveList;
};

DWORD WINAPI ProjectLoadThreadProc(LPVOID work);

// The running application object (theApp of the program, or a test's own).
CMontrixApp* GetMontrixApp();
// Deletes the project's autosave copy (AutoSaveFolder + the document's autosave file name).
void DeleteAutoSaveFile();
