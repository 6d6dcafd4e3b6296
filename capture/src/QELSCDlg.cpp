// The main panel: construction, skin, menu, initialisation, commands and closing. Layout and the
// height animation are in QELSCDlgLayout.cpp.
#include "capture/QELSCDlg.h"

#include <memory>

#include "Dbt.h"
#include "DpiScale.h"
#include "QelVideoEngine.h"
#include "WtsApi32.h"
#include "WinResourceUser.h"
#include "XTPResourceManager.h"
#include "XTPSkinManager.h"
#include "capture/AboutDlg.h"
#include "capture/AnnotationOptions.h"
#include "capture/LanguageString.h"
#include "capture/OptionDlg.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/GeneralOptions.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"
#include "capture/TimeDlg.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CQELSCDlg, CXTPDialog)

BEGIN_MESSAGE_MAP(CQELSCDlg, CXTPDialog)
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_NCHITTEST()
  ON_WM_LBUTTONDOWN()
  ON_WM_SYSCOMMAND()
  ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
  ON_MESSAGE(WM_GETICON, OnGetIcon)
  ON_MESSAGE(WM_HOTKEY, OnHotKey)
  ON_WM_TIMER()
  ON_BN_CLICKED(IDC_BTN_EXPAND, OnExpand)
  ON_BN_CLICKED(IDC_BTN_COLLAPSE, OnCollapse)
  ON_BN_CLICKED(IDC_BTN_RECORD, OnRecord)
  ON_BN_CLICKED(IDC_BTN_PAUSE, OnPause)
  ON_BN_CLICKED(IDC_BTN_RESUME, OnResume)
  ON_BN_CLICKED(IDC_BTN_SAVE, OnSave)
  ON_BN_CLICKED(IDC_BTN_DISCARD, OnDiscard)
  ON_BN_CLICKED(IDC_SW_SYSTEM_AUDIO, OnSystemAudioSwitch)
  ON_BN_CLICKED(IDC_SW_MICROPHONE, OnMicrophoneSwitch)
  ON_CBN_SELCHANGE(IDC_CMB_MICROPHONE, OnSelchangeMicrophone)
  ON_BN_CLICKED(IDC_SW_WEBCAM, OnWebcamSwitch)
  ON_CBN_SELCHANGE(IDC_CMB_WEBCAM, OnSelchangeWebcam)
  ON_MESSAGE(WM_WEBCAM_LOST, OnWebcamLost)
  ON_MESSAGE(MM_WIM_DATA, OnWaveInData)
  ON_MESSAGE(MM_WIM_CLOSE, OnWaveInClose)
  ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
  ON_MESSAGE(WM_RECORD_CLOCK, OnRecordClock)
  ON_MESSAGE(WM_RECORD_PROGRESS, OnRecordProgress)
  ON_MESSAGE(WM_CANCEL_SAVE, OnCancelSave)
  ON_MESSAGE(WM_RECORDING_ENDED, OnRecordingEnded)
  ON_MESSAGE(WM_LEFTOVERS_RESCUED, OnLeftoversRescued)
  ON_MESSAGE(WM_OPEN_RECORDING_IN_EDITOR, OnOpenRecordingInEditor)
  ON_COMMAND(ID_RECORD_START, OnMenuStartRecording)
  ON_COMMAND(ID_RECORD_EXIT, OnExit)
  ON_COMMAND(ID_HELP_ABOUT, OnAbout)
  ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
  ON_COMMAND(ID_ADD_TIME_STAMP, OnAddTimeStamp)
  ON_COMMAND(ID_ADD_CAPTION, OnAddCaption)
  ON_COMMAND(ID_ADD_WATERMARK, OnAddWatermark)
  ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
  ON_CBN_SELCHANGE(IDC_CMB_REGION_SIZE, OnSelchangeRegionSize)
  ON_BN_CLICKED(IDC_BTN_LOCK_RATIO, OnLockRatio)
  ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_WIDTH, OnDeltaposSpinWidth)
  ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_HEIGHT, OnDeltaposSpinHeight)
  ON_EN_CHANGE(IDC_EDIT_WIDTH, OnChangeEditWidth)
  ON_EN_CHANGE(IDC_EDIT_HEIGHT, OnChangeEditHeight)
  ON_EN_KILLFOCUS(IDC_EDIT_WIDTH, OnKillfocusEditWidth)
  ON_EN_KILLFOCUS(IDC_EDIT_HEIGHT, OnKillfocusEditHeight)
  ON_MESSAGE(WM_REGION_SIZE_CHANGED, OnRegionSizeChanged)
  ON_WM_MOVE()
END_MESSAGE_MAP()

CQELSCDlg::CQELSCDlg(CWnd* pParent) : CXTPDialog(IDD_QELSC_DIALOG, pParent) {
  // The constructor sets toolkit looks and remembered values only; no control exists yet, so
  // everything that needs a window waits for OnInitDialog. Each use of app is guarded, and without
  // one the member defaults stay.
  COrvaneCaptureApp* app = GetCaptureApp();
  const CString appFolder = app ? app->GetAppFolder() : CString();
  // The toolkit's skin and themes; the stand-in draws its dark look whatever they hold.
  CXTPSkinManager* skin = XTPSkinManager();
  // Adds the colour flag and keeps the options already set.
  skin->SetApplyOptions(skin->GetApplyOptions() | XTP_SKIN_APPLYCOLORS);
  skin->LoadSkin(appFolder + u"/Theme/Styles/Vista.cjstyles", u"NormalBlue.ini");
  skin->SetAutoApplyNewThreads(FALSE);
  // Windows colours hold red in the lowest byte, so the bytes read backwards: 0x322B21 is red 21,
  // green 2B, blue 32.
  skin->SetSchemaColor(0, 0x322B21);  // #212B32
  skin->SetSchemaColor(1, 0xDFD8CE);  // #CED8DF
  skin->SetSchemaColor(2, 0xBCBCBC);
  XTPResourceImages()->SetHandle(appFolder + u"/theme/Styles", u"VISUALSTUDIO2015DARK_INI");
  // The toolkit's own texts, when the language pack is there.
  if (HMODULE resources = LoadLibraryW(appFolder + u"/Languages/XTPResource.dll"))
    XTPResourceManager()->SetResourceHandle(resources);

  // Each access object is a temporary that ends with its own statement, so the group is not held
  // open for the rest of the constructor.
  if (COptions* options = app ? app->GetOptions() : nullptr) {
    CLockedOptionsRef ref = options->GetRecordOptions();
    m_nSystemAudio = COptionsAccess<CRecordOptions>(ref)->GetIsSystemAudio();
    m_nMicrophone = COptionsAccess<CRecordOptions>(ref)->GetIsMicrophone();
    m_nCaptureX = COptionsAccess<CRecordOptions>(ref)->GetLastSrcX();
    m_nCaptureY = COptionsAccess<CRecordOptions>(ref)->GetLastSrcY();
  }
  // The camera starts off whatever was used last, while the microphone and system sound follow the
  // saved options.
  m_bWebcamOn = 0;
  m_bMicrophoneOn = m_nMicrophone != 0;
  m_bSystemAudioOn = m_nSystemAudio != 0;
  // The size starts as the whole primary screen; the saved position above is not adjusted to it
  // here.
  m_nCaptureWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nCaptureHeight = GetSystemMetrics(SM_CYSCREEN);
}

// The recording goes first, while the sources, the engine and the window handle it may use are
// still there. Much of this has normally been done by OnDestroy; the tests let it run again or run
// here for the first time.
CQELSCDlg::~CQELSCDlg() {
  // A recording still running is stopped (the controller asks whether to keep it).
  delete m_pTranscribe;
  m_pTranscribe = nullptr;
  // Destroying a std::thread that is still joinable ends the whole program, so it has to be joined
  // before the members go.
  if (m_rescue.joinable()) m_rescue.join();  // a panel that was never destroyed as a window
  CloseLevelMeter();
  m_handoff.Release();
  for (HICON icon : {m_hIcon, m_hIconSmall, m_hIconLarge})
    if (icon) DestroyIcon(icon);
  if (m_hWnd) {
    UnregisterHotKey(m_hWnd, ID_HOTKEY_START);
    UnregisterHotKey(m_hWnd, ID_HOTKEY_SAVE);
  }
  StopWatchingSecondStarts();
  XTPSkinManager()->LoadSkin(u"");
  QELVE::ShutdownQELVedioEngine();
  // The callbacks are taken off before the animation objects are released, so that no timer update
  // reaches a panel half torn down.
  if (m_pEventHandler) DetachTimerEventHandler(m_pEventHandler);
  if (m_pAnimationTimer) m_pAnimationTimer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
  m_pHeightVariable.Release();
  m_pTransitionLibrary.Release();
  m_pAnimationTimer.Release();
  m_pAnimationManager.Release();
  m_pEventHandler.Release();
  // The application holds a bare pointer to m_skin, a member of this panel. Clearing it makes
  // GetSkinPicture fall back to its empty picture.
  if (COrvaneCaptureApp* app = GetCaptureApp()) app->SetSkin(nullptr);
}

// The first pass attaches the control members to their windows, so they are usable only after the
// base OnInitDialog has run. The two DDX_Text lines move the region size between the edits and the
// numbers, in the direction the UpdateData call gives.
void CQELSCDlg::DoDataExchange(CDataExchange* pDX) {
  CXTPDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CMB_REGION_SIZE, m_cmbRegionSize);
  DDX_Control(pDX, IDC_EDIT_WIDTH, m_editWidth);
  DDX_Control(pDX, IDC_SPIN_WIDTH, m_spinWidth);
  DDX_Control(pDX, IDC_EDIT_HEIGHT, m_editHeight);
  DDX_Control(pDX, IDC_SPIN_HEIGHT, m_spinHeight);
  DDX_Control(pDX, IDC_BTN_LOCK_RATIO, m_btnLockRatio);
  DDX_Control(pDX, IDC_STC_CLOCK, m_stcClock);
  DDX_Control(pDX, IDC_BTN_SAVE, m_btnSave);
  DDX_Control(pDX, IDC_BTN_DISCARD, m_btnDiscard);
  DDX_Control(pDX, IDC_BTN_RECORD, m_btnRecord);
  DDX_Control(pDX, IDC_BTN_RESUME, m_btnResume);
  DDX_Control(pDX, IDC_BTN_PAUSE, m_btnPause);
  DDX_Control(pDX, IDC_BTN_EXPAND, m_btnExpand);
  DDX_Control(pDX, IDC_BTN_COLLAPSE, m_btnCollapse);
  DDX_Control(pDX, IDC_CMB_WEBCAM, m_cmbWebcam);
  DDX_Control(pDX, IDC_SW_WEBCAM, m_swWebcam);
  DDX_Control(pDX, IDC_CMB_MICROPHONE, m_cmbMicrophone);
  DDX_Control(pDX, IDC_SW_MICROPHONE, m_swMicrophone);
  DDX_Control(pDX, IDC_SW_SYSTEM_AUDIO, m_swSystemAudio);
  DDX_Control(pDX, IDC_WEBCAM_POS, m_wndWebcamPos);
  DDX_Text(pDX, IDC_EDIT_WIDTH, m_nRegionWidth);
  DDX_Text(pDX, IDC_EDIT_HEIGHT, m_nRegionHeight);
}

// Has to run before LocalizeMenu, which takes the check mark bitmap from m_skin. The application
// gets a pointer, not a copy, for other windows to draw from.
void CQELSCDlg::LoadSkinImages() {
  COrvaneCaptureApp* app = GetCaptureApp();
  m_skin.Load(app ? app->GetThemeFolder() : CString());
  if (app) app->SetSkin(&m_skin);
}

void CQELSCDlg::LocalizeMenu() {
  CMenu* menu = m_pMenu;
  if (!menu || !menu->m_hMenu) return;
  const LPCWSTR topKeys[3][2] = {{u"IDS_MENU_CAPTURE", u"Record"}, {u"IDS_MENU_SETTING", u"Tools"},
                                 {u"IDS_MENU_HELP", u"Help"}};
  // The top entries are popups without a command id, so they are addressed by position, and the
  // order of topKeys must follow the menu resource. Passing each submenu's own handle back keeps
  // it attached while the text changes.
  for (UINT i = 0; i < 3; ++i)
    menu->ModifyMenu(i, MF_BYPOSITION | MF_STRING | MF_POPUP, (UINT_PTR)menu->GetSubMenu(i)->m_hMenu,
                     AppString(u"OrvaneCapture", topKeys[i][0], topKeys[i][1]));
  SetMenu(menu);
  struct Item {
    UINT id;
    LPCWSTR key, text;
  };
  const Item items[] = {{ID_RECORD_START, u"IDS_RECORD", u"Record"},
                        {ID_RECORD_EXIT, u"IDS_EXIT", u"Exit"},
                        {ID_TOOLS_OPTIONS, u"IDS_OPTIONS", u"Options"},
                        {ID_ADD_TIME_STAMP, u"IDS_ADD_STAMP", u"Add System Time Stamp"},
                        {ID_ADD_CAPTION, u"IDS_ADD_CAPTION", u"Add Caption"},
                        {ID_ADD_WATERMARK, u"IDS_ADD_WARTERMARK", u"Add Watermark"},
                        {ID_HELP_CONTENTS, u"IDS_HELP_CONTENTS", u"&Help Contents..."},
                        {ID_HELP_ABOUT, u"IDS_HELP_ABOUT", u"About Orvane Montrix..."}};
  // These entries have ids, so their order in the table is free. The id is passed a second time
  // because ModifyMenu would otherwise replace it.
  for (const Item& item : items)
    menu->ModifyMenu(item.id, MF_BYCOMMAND | MF_STRING, item.id, AppString(u"Menu", item.key, item.text));
  // The annotation popup is the first entry of the second menu and, having no id, is again reached
  // by position.
  CMenu* tools = menu->GetSubMenu(1);
  CMenu* annotation = tools ? tools->GetSubMenu(0) : nullptr;
  if (tools && annotation)
    tools->ModifyMenu(0, MF_BYPOSITION | MF_STRING | MF_POPUP, (UINT_PTR)annotation->m_hMenu,
                      AppString(u"Menu", u"IDS_ANNOTATION", u"Annotation"));
  // The menu borrows this bitmap and does not free it, so m_skin must keep it as long as the menu
  // is in use. The null before it leaves unchecked entries without a picture.
  HBITMAP check = m_skin.Get(CRecorderSkin::MenuChecked).bitmap;
  for (UINT id : {ID_ADD_TIME_STAMP, ID_ADD_CAPTION, ID_ADD_WATERMARK})
    ::SetMenuItemBitmaps(menu->m_hMenu, id, MF_BYCOMMAND, nullptr, check);
}

// Works by position: entry 2 of the second menu and the first three entries of its annotation
// popup. A change to the menu resource has to be carried over here.
void CQELSCDlg::EnableToolsMenu(int enable) {
  if (!m_pMenu) return;
  const UINT flags = MF_BYPOSITION | (enable ? MF_ENABLED : (MF_GRAYED | MF_DISABLED));
  CMenu* tools = m_pMenu->GetSubMenu(1);
  if (!tools) return;
  tools->EnableMenuItem(2, flags);
  if (CMenu* annotation = tools->GetSubMenu(0))
    for (UINT i = 0; i < 3; ++i) annotation->EnableMenuItem(i, flags);
}

// Order matters below: the controls are attached by the base call, the menu is there before it is
// translated and checked, and the skin is loaded before the menu takes its bitmap. The rescue
// thread starts last, when the window can receive its message.
BOOL CQELSCDlg::OnInitDialog() {
  CXTPDialog::OnInitDialog();
  COrvaneCaptureApp* app = GetCaptureApp();
  // Microphones and cameras coming and going (the session's are registered last).
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // With all interface classes asked for, Windows ignores the class id in the filter, so it can
  // stay zero. The events arrive as WM_DEVICECHANGE and go to OnDeviceChange.
  m_hDeviceNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);

  // The system menu's About item; restore, maximise and size do not apply to the panel.
  CString about = AppString(u"Menu", u"IDS_HELP_ABOUT", u"About Orvane Montrix...");
  // FALSE gives this window its own copy of the system menu, so the changes do not touch other
  // windows.
  if (CMenu* system = GetSystemMenu(FALSE); system && !about.IsEmpty()) {
    system->AppendMenu(MF_SEPARATOR);
    system->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    for (UINT command : {SC_RESTORE, SC_MAXIMIZE, SC_SIZE})
      system->EnableMenuItem(command, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  }
  HINSTANCE instance = AfxGetResourceHandle();
  m_hIconSmall = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, CDpiScale::ScaleX(16),
                                   CDpiScale::ScaleY(16), 0);
  m_hIconLarge = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, CDpiScale::ScaleX(32),
                                   CDpiScale::ScaleY(32), 0);
  // Sizes of 0 with LR_DEFAULTSIZE give the system's icon size, while the two icons above follow
  // the DPI scale. This one is set on the window and drawn by OnPaint; the other two answer
  // OnGetIcon.
  m_hIcon = (HICON)LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  SetWindowText(AppString(u"OrvaneCapture", u"IDS_STATIC_APP_NAME", u"Orvane Video Recorder 3"));

  // The global hot keys; a key already taken elsewhere is simply not registered.
  if (app) {
    int vk = 0, hasKey = 0, modifiers = 0;
    app->GetHotkey(0, &vk, &hasKey, &modifiers);
    app->RegisterHotKey(m_hWnd, ID_HOTKEY_START, hasKey, modifiers, (UINT)vk);
    app->GetHotkey(1, &vk, &hasKey, &modifiers);
    app->RegisterHotKey(m_hWnd, ID_HOTKEY_SAVE, hasKey, modifiers, (UINT)vk);
  }
  m_haccel = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATOR));
  // The menu is loaded only when the dialog template brought none. It is a member because it must
  // live as long as the window shows it.
  if (!GetMenu()) {
    m_menu.LoadMenu(IDR_MAINMENU);
    SetMenu(&m_menu);
  }
  m_pMenu = GetMenu();
  RefreshMonitorList();
  LoadSkinImages();
  LocalizeMenu();
  // The annotation switches as the options hold them.
  if (app && app->GetOptions() && m_pMenu && m_pMenu->GetSubMenu(1)) {
    CLockedOptionsRef ref = app->GetOptions()->GetAnnotationOptions();
    CMenu* annotation = m_pMenu->GetSubMenu(1)->GetSubMenu(0);
    // The order time stamp, caption, watermark is the order of the popup's entries, and
    // ToggleAnnotation relies on the same positions 0, 1 and 2.
    int flags[3] = {COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampAdd(),
                    COptionsAccess<CAnnotationOptions>(ref)->GetCaptionAdd(),
                    COptionsAccess<CAnnotationOptions>(ref)->GetWatermarkAdd()};
    for (UINT i = 0; annotation && i < 3; ++i)
      annotation->CheckMenuItem(i, MF_BYPOSITION | (flags[i] ? MF_CHECKED : MF_UNCHECKED));
  }
  // The capture region as the record options left it, then the panel around it.
  m_bFirstMove = 1;
  RestoreRegion();
  BuildUI();
  m_handoff.Create();
  FinishRegionStartUp();
  if (m_nMicrophone && m_cmbMicrophone.m_hWnd) {
    // Row n of the list belongs to m_waveInIds[n]. GetCurSel gives -1 when nothing is selected,
    // and the device id then stays as it was.
    int row = m_cmbMicrophone.GetCurSel();
    if (row >= 0 && row < (int)m_waveInIds.size()) m_nWaveInId = m_waveInIds[row];
  }
  WatchSecondStarts();
  m_bSessionNotify = WTSRegisterSessionNotification(m_hWnd, NOTIFY_FOR_ALL_SESSIONS) ? 1 : 0;
  RescueLeftovers();
  return TRUE;
}

// Starts a background thread that turns what is left in the temporary folder into recordings in
// the output folder. The settings are read here, on the panel's thread, before it starts.
void CQELSCDlg::RescueLeftovers() {
  CString temp, output;
  {
    CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
    if (ref.IsEmpty()) return;
    COptionsAccess<CGeneralOptions> general(ref);
    temp = general->GetTempFolder();
    output = general->GetOutputFolder();
  }
  const CString stem = LoadLanguageString(u"TranscribeDlg", u"IDS_STATIC_TRANSCRIBE_SAVE_DEFAULT_NAME", u"Capture",
                                          GetCaptureApp() ? GetCaptureApp()->GetLanguageFile() : CString());
  // Mixing and muxing a long recording takes a while: the panel is usable meanwhile.
  HWND panel = m_hWnd;
  // The thread gets copies of the strings and a window handle, never the panel object. It posts
  // even when there is nothing to tell, so that the handler can join it. A text travels as a heap
  // object that then belongs to the receiver: OnLeftoversRescued, or OnDestroy if the panel goes
  // first.
  m_rescue = std::thread([panel, temp, output, stem] {
    const CString text = CTranscribe::RescueLeftovers(temp, output, stem);
    ::PostMessageW(panel, WM_LEFTOVERS_RESCUED, 0, text.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(new CString(text)));
  });
}

LRESULT CQELSCDlg::OnLeftoversRescued(WPARAM, LPARAM lParam) {
  // Takes over the text from the thread, so it is freed on every way out; null means there is
  // nothing to show.
  std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
  // Posting was the thread's last step, so this join hardly waits.
  if (m_rescue.joinable()) m_rescue.join();
  if (text) ShowNotice(*text);
  return 0;
}

// Called from OnClose and again from OnDestroy; the cleared flag and handle keep the session and
// device registrations from being undone twice. It needs the window to exist still, as the session
// registration is tied to it.
void CQELSCDlg::UnregisterNotifications() {
  if (m_bSessionNotify && m_hWnd) WTSUnRegisterSessionNotification(m_hWnd);
  m_bSessionNotify = 0;
  m_webcamView.Stop();
  m_webcamView.Shutdown();
  if (m_hDeviceNotify) UnregisterDeviceNotification(m_hDeviceNotify);
  m_hDeviceNotify = nullptr;
}

// Creates the event that FindRunningInstance opens by name in a second process. It is auto-reset
// and starts unset, so one signal brings the panel forward once. A timer polls it, so the answer
// may take up to SECOND_START_CHECK_MS.
void CQELSCDlg::WatchSecondStarts() {
  m_hSecondStart = CreateEventW(nullptr, FALSE, FALSE, COrvaneCaptureApp::kPanelEventName);
  if (m_hSecondStart) SetTimer(ID_TIMER_SECOND_START, SECOND_START_CHECK_MS, nullptr);
}

// Safe to repeat, as both OnDestroy and the destructor call it. The timer needs a window, which
// may be gone by then, whereas the event handle is closed in either case.
void CQELSCDlg::StopWatchingSecondStarts() {
  if (!m_hSecondStart) return;
  if (m_hWnd) KillTimer(ID_TIMER_SECOND_START);
  CloseHandle(m_hSecondStart);
  m_hSecondStart = nullptr;
}

void CQELSCDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != ID_TIMER_SECOND_START) {
    CXTPDialog::OnTimer(nIDEvent);
    return;
  }
  // A timeout of 0 only looks and never blocks the panel. A successful wait also resets the event,
  // so the next tick does not react to the same signal.
  if (!m_hSecondStart || WaitForSingleObject(m_hSecondStart, 0) != WAIT_OBJECT_0) return;
  // What the second start would do with the panel if it could reach it.
  ShowWindow(SW_RESTORE);
  ::SetForegroundWindow(m_hWnd);
  ::SetForegroundWindow(::GetLastActivePopup(m_hWnd));
}

// Sees keys before the controls do; returning TRUE swallows the message. Accelerators come first,
// so a combination in that table wins over the rules below.
BOOL CQELSCDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_haccel && ::TranslateAcceleratorW(m_hWnd, m_haccel, pMsg)) return TRUE;
  if (pMsg->message == WM_KEYDOWN) {
    // Neither Escape nor Enter ends the panel or presses a button; Enter applies a pending size.
    if (pMsg->wParam == VK_RETURN) {
      // Only the edit that has the key and an unapplied change is applied: 1 stands for the width,
      // 0 for the height.
      if (pMsg->hwnd == m_editWidth.m_hWnd && m_bWidthChanged) ApplyEditedSize(1);
      if (pMsg->hwnd == m_editHeight.m_hWnd && m_bHeightChanged) ApplyEditedSize(0);
      return TRUE;
    }
    if (pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->wParam == VK_TAB) {
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      // Stops Tab at both ends instead of wrapping round: forward at the record button, backward
      // at the width edit.
      if ((!shift && pMsg->hwnd == m_btnRecord.m_hWnd) || (shift && pMsg->hwnd == m_editWidth.m_hWnd)) return TRUE;
    }
  }
  if (pMsg->message == WM_CHAR && (pMsg->hwnd == m_editWidth.m_hWnd || pMsg->hwnd == m_editHeight.m_hWnd)) {
    // Sizes take digits only (and Backspace, and what Ctrl makes of a key).
    WPARAM c = pMsg->wParam;
    // Ctrl combinations arrive as control characters, for instance Ctrl+V as 22, and would be lost
    // without the last test.
    if (!(c >= u'0' && c <= u'9') && c != VK_BACK && !(GetKeyState(VK_CONTROL) & 0x8000)) return TRUE;
  }
  return CXTPDialog::PreTranslateMessage(pMsg);
}

LRESULT CQELSCDlg::OnHotKey(WPARAM wParam, LPARAM) {
  if (m_pCountdown) {
    // During the countdown the stop key calls the recording off, as the countdown says; the
    // start key starts nothing more.
    if (wParam == ID_HOTKEY_SAVE && m_pCountdown->GetSafeHwnd()) m_pCountdown->EndDialog(IDCANCEL);
    return Default();
  }
  if (wParam == ID_HOTKEY_START) {
    // The start key follows the state: 1 records, 2 pauses, 4 resumes, and other states give 0 and
    // do nothing. The command is posted as a button click, so it takes the same path as the mouse
    // and runs after this handler has returned.
    int command = m_nRecordState == 2 ? IDC_BTN_PAUSE : m_nRecordState == 4 ? IDC_BTN_RESUME
                  : m_nRecordState == 1 ? IDC_BTN_RECORD : 0;
    if (command) PostMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  } else if (wParam == ID_HOTKEY_SAVE) {
    // Posted in whatever state the recorder is in; the state is not looked at here.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_SAVE, BN_CLICKED), 0);
  }
  return Default();
}

// Flips one annotation switch through the getter and setter passed in, then shows the new value as
// a check mark at that position. The value changes in the shared options only; SaveAll writes it
// at exit.
void CQELSCDlg::ToggleAnnotation(UINT position, int (CAnnotationOptions::*get)() const,
                                 void (CAnnotationOptions::*set)(int32_t)) {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (ref.IsEmpty() || !m_pMenu) return;
  COptionsAccess<CAnnotationOptions> annotation(ref);
  int on = (annotation.Get()->*get)() ? 0 : 1;
  (annotation.Get()->*set)(on);
  if (CMenu* menu = m_pMenu->GetSubMenu(1) ? m_pMenu->GetSubMenu(1)->GetSubMenu(0) : nullptr)
    menu->CheckMenuItem(position, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
}

void CQELSCDlg::OnAddTimeStamp() {
  ToggleAnnotation(0, &CAnnotationOptions::GetTimeStampAdd, &CAnnotationOptions::SetTimeStampAdd);
}

void CQELSCDlg::OnAddCaption() {
  ToggleAnnotation(1, &CAnnotationOptions::GetCaptionAdd, &CAnnotationOptions::SetCaptionAdd);
}

void CQELSCDlg::OnAddWatermark() {
  ToggleAnnotation(2, &CAnnotationOptions::GetWatermarkAdd, &CAnnotationOptions::SetWatermarkAdd);
}

void CQELSCDlg::OnOptions() {
  // The dialog tests the hot keys itself; the panel's own come back with the values it leaves.
  UnregisterHotKey(m_hWnd, ID_HOTKEY_START);
  UnregisterHotKey(m_hWnd, ID_HOTKEY_SAVE);
  {
    // The block destroys the dialog before the hot keys are registered again.
    COptionDlg options(this);
    if (COrvaneCaptureApp* app = GetCaptureApp()) options.SetCloseImage(app->GetDialogCloseImage());
    options.DoModal();
  }
  if (COrvaneCaptureApp* app = GetCaptureApp()) {
    int vk = 0, hasKey = 0, modifiers = 0;
    // Asks for the values anew after the dialog instead of reusing earlier ones, with index 0 for
    // start and 1 for save.
    app->GetHotkey(0, &vk, &hasKey, &modifiers);
    app->RegisterHotKey(m_hWnd, ID_HOTKEY_START, hasKey, modifiers, (UINT)vk);
    app->GetHotkey(1, &vk, &hasKey, &modifiers);
    app->RegisterHotKey(m_hWnd, ID_HOTKEY_SAVE, hasKey, modifiers, (UINT)vk);
  }
}

void CQELSCDlg::OnAbout() {
  CAboutDlg about;
  if (COrvaneCaptureApp* app = GetCaptureApp()) about.SetCloseImage(app->GetDialogCloseImage());
  about.DoModal();
}

void CQELSCDlg::OnHelpContents() {
  // The address is looked up like a text, so a language file can point to its own help page.
  OpenWebAddress(AppString(u"Menu", u"IDS_HELP_RECORDER_CONTENTS", u"https://www.qelsystems.com/help/orvane-capture"));
}

// Posts the close message so that the menu takes the same path, with the same refusals, as the
// window's close button.
void CQELSCDlg::OnExit() { PostMessage(WM_CLOSE); }

// Closing is refused in state 3, and also when the running recording says it cannot close. Past
// those two tests the panel does go, so the state is reset and the settings are collected while
// the controls and the region window still exist.
void CQELSCDlg::OnClose() {
  if (m_nRecordState == 3) return;
  if (m_pTranscribe && !m_pTranscribe->CanClose()) return;
  SetRecordState(1);
  // The region and the sources as they are now; written with the other options at exit.
  COrvaneCaptureApp* app = GetCaptureApp();
  if (app && app->GetOptions()) {
    CLockedOptionsRef ref = app->GetOptions()->GetRecordOptions();
    COptionsAccess<CRecordOptions> record(ref);
    // With nothing selected the index is -1, and the selection saved earlier is kept.
    if (m_cmbRegionSize.m_hWnd && m_cmbRegionSize.GetCurSel() >= 0) record->SetDimensionSel(m_cmbRegionSize.GetCurSel());
    // Position and size come from the region window itself, which OnDestroy destroys later. The
    // constructor reads the position back at the next start.
    CRect region = GetRegionWindowRect();
    record->SetLastSrcX(region.left);
    record->SetLastSrcY(region.top);
    record->SetLastRecordWidth(region.Width());
    record->SetLastRecordHeight(region.Height());
    record->SetIsSystemAudio(m_nSystemAudio);
    record->SetIsMicrophone(m_nMicrophone);
  }
  UnregisterNotifications();
  CXTPDialog::OnClose();
}

void CQELSCDlg::OnDestroy() {
  // Both hot keys go with the panel.
  UnregisterHotKey(m_hWnd, ID_HOTKEY_START);
  UnregisterHotKey(m_hWnd, ID_HOTKEY_SAVE);
  StopWatchingSecondStarts();
  CloseLevelMeter();
  if (m_rescue.joinable()) {
    // Waits for the rescue to finish, which can hold up closing after a long recording. Only after
    // the join is it certain that no further message will be posted.
    m_rescue.join();
    // Its notice, if it was still on its way, goes with the panel.
    MSG msg;
    // Messages still queued would vanish with the window and leak their text, so they are taken
    // out and freed. Deleting null is harmless when there was no notice.
    while (PeekMessageW(&msg, m_hWnd, WM_LEFTOVERS_RESCUED, WM_LEFTOVERS_RESCUED, PM_REMOVE))
      delete reinterpret_cast<CString*>(msg.lParam);
  }
  UnregisterNotifications();  // when the panel goes without being closed
  // Stops animation ticks before the windows they would resize are destroyed.
  if (m_pAnimationTimer) m_pAnimationTimer->Disable();
  if (m_regionWnd.m_hWnd) m_regionWnd.DestroyWindow();
  CXTPDialog::OnDestroy();
}

BOOL CQELSCDlg::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  // Only the width and height are used, so screen coordinates do no harm; the drawing starts at 0,
  // 0.
  GetWindowRect(&rc);
  const CSkinPicture& background = m_skin.Get(CRecorderSkin::Background);
  if (background.Empty()) {
    // Without a background picture the panel gets the same dark colour as the toolkit's colour 0.
    pDC->FillSolidRect(0, 0, rc.Width(), rc.Height(), 0x322B21);
    return TRUE;
  }
  HDC source = CreateCompatibleDC(pDC->m_hDC);
  HGDIOBJ old = SelectObject(source, background.bitmap);
  BitBlt(pDC->m_hDC, 0, 0, rc.Width(), rc.Height(), source, 0, 0, SRCCOPY);
  // A bitmap must not stay selected in a context that is being deleted, so the old one goes back
  // in first. The bitmap itself belongs to m_skin.
  SelectObject(source, old);
  DeleteDC(source);
  // TRUE tells Windows that the background is done, so it does not erase again.
  return TRUE;
}

void CQELSCDlg::OnPaint() {
  if (IsIconic()) {
    // The paint context must be created even for an icon: it marks the area as painted, and
    // without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.m_hDC, 0);
    CRect rc;
    GetClientRect(&rc);
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // Centres the icon, rounding an odd gap up: 35 wide with a 32 icon gives (35 - 32 + 1) / 2 =
    // 2.
    dc.DrawIcon((rc.Width() - cx + 1) / 2, (rc.Height() - cy + 1) / 2, m_hIcon);
    return;
  }
  CXTPDialog::OnPaint();
}

LRESULT CQELSCDlg::OnNcHitTest(CPoint point) {
  LRESULT hit = CXTPDialog::OnNcHitTest(point);
  // Reporting the border as caption lets the user drag the panel by its edge.
  return hit == HTBORDER ? HTCAPTION : hit;
}

void CQELSCDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  // A click on the panel's free area takes the focus from a size edit, which makes its kill-focus
  // handler run.
  SetFocus();
  CXTPDialog::OnLButtonDown(nFlags, point);
}

LRESULT CQELSCDlg::OnQueryDragIcon(WPARAM, LPARAM) { return (LRESULT)m_hIcon; }

LRESULT CQELSCDlg::OnGetIcon(WPARAM wParam, LPARAM) {
  // Any request other than ICON_SMALL gets the large icon. The panel keeps ownership of both and
  // destroys them in its destructor.
  return (LRESULT)(wParam == ICON_SMALL ? m_hIconSmall : m_hIconLarge);
}

}  // namespace Capture
