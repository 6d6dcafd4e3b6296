// CWinThread and CWinApp: thread start, message loop with idle time, PreTranslateMessage chain.
#include <link.h>

#include "afxwin.h"
#include "objbase.h"

namespace {
// Set by the CWinApp constructor and cleared by its destructor. It is shared by all threads,
// unlike t_pThread.
CWinApp* g_pApp = nullptr;
HINSTANCE g_hResource = nullptr;
// Set by AfxThreadEntry for the threads it starts. The thread that built the application object
// has null here, and AfxGetThread finds it by thread id instead.
thread_local CWinThread* t_pThread = nullptr;

// True when `address` lies in a shared object the program loaded, not in the program itself
// (whose objects, stack and heap included, are the program's).
bool InLoadedLibrary(const void* address) {
  struct Search {
    uintptr_t address;
    bool first = true;
    bool inLibrary = false;
  } search{reinterpret_cast<uintptr_t>(address)};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        // dl_iterate_phdr reports the main program first, so only the first call of the callback
        // sees `first` still true.
        bool program = s->first;  // the program comes first
        s->first = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          // p_vaddr is relative to the load base. With base 0x7f0000000000, p_vaddr 0x1000 and
          // p_memsz 0x500, the segment covers 0x7f0000001000 up to but not including
          // 0x7f0000001500. p_memsz also takes in zero-initialised statics, which p_filesz would
          // leave out.
          uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          if (ph.p_type == PT_LOAD && s->address >= start && s->address < start + ph.p_memsz) {
            s->inLibrary = !program;
            // A nonzero return stops the iteration. An address that no segment holds, such as one
            // on the heap, leaves inLibrary false.
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.inLibrary;
}
}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

const AFX_MSGMAP* PASCAL CWinThread::GetThisMessageMap() {
  // The AfxSig_end entry is what stops the scan in DispatchThreadMessage, so each table must end
  // with one.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CWinThread::GetMessageMap() const { return GetThisMessageMap(); }

// The last message starts as 0, which is no mouse move, so the first move always counts as new in
// IsIdleMessage.
CWinThread::CWinThread()
    : m_pMainWnd(nullptr), m_pActiveWnd(nullptr), m_bAutoDelete(TRUE), m_hThread(nullptr), m_nThreadID(0),
      m_pfnThreadProc(nullptr), m_pThreadParams(nullptr), m_msgCur{}, m_ptCursorLast{-1, -1}, m_nMsgLast(0) {}

// A non-null procedure makes this a worker thread: AfxThreadEntry calls it in place of
// InitInstance and Run.
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread() {
  m_pfnThreadProc = pfnThreadProc;
  m_pThreadParams = pParam;
}

CWinThread::~CWinThread() {
  if (m_hThread != nullptr && m_nThreadID != 0 && this != g_pApp) ::CloseHandle(m_hThread);
  if (t_pThread == this) t_pThread = nullptr;
}

// Runs on the new thread. The exit code is kept in a local because Delete may free the thread
// object before the return.
DWORD WINAPI AfxThreadEntry(LPVOID pv) {
  CWinThread* pThread = static_cast<CWinThread*>(pv);
  t_pThread = pThread;
  UINT nResult;
  if (pThread->m_pfnThreadProc != nullptr) {
    nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
  } else if (!pThread->InitInstance()) {
    // A failed InitInstance skips the message loop, but ExitInstance still runs and supplies the
    // exit code.
    nResult = (UINT)pThread->ExitInstance();
  } else {
    nResult = (UINT)pThread->Run();
  }
  CWnd::DeleteTempMap();
  AfxDeleteTempGdiMap();
  // Cleared before Delete, so AfxGetThread cannot hand out the object while it is being destroyed.
  t_pThread = nullptr;
  pThread->Delete();
  return nResult;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // Always start suspended so the handle and id are in place before the thread can end.
  DWORD nId = 0;
  HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, AfxThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED,
                            &nId);
  if (h == nullptr) return FALSE;
  m_hThread = h;
  m_nThreadID = nId;
  // Once resumed, the thread may finish and delete this object. That is why the local handle is
  // used and no member is touched afterwards. A caller that passed CREATE_SUSPENDED has to resume
  // the thread itself.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
  return TRUE;
}

// An active window, when set, takes precedence over the main window.
CWnd* CWinThread::GetMainWnd() {
  if (m_pActiveWnd != nullptr) return m_pActiveWnd;
  return m_pMainWnd;
}

// After PumpMessage has returned FALSE, m_msgCur holds WM_QUIT, whose wParam is the code given to
// PostQuitMessage. If no message was ever fetched it is still zeroed, and the result is 0.
int CWinThread::ExitInstance() { return (int)m_msgCur.wParam; }

void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

// Tells Run whether the message just handled should start idle time over. WM_MOUSEMOVE at (10,20)
// gives TRUE, the same again gives FALSE, and a move to (11,20) gives TRUE.
BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // Moves to the same point again do not end idle time.
    if (m_nMsgLast == pMsg->message && m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y)
      return FALSE;
    m_ptCursorLast = pMsg->pt;
    m_nMsgLast = pMsg->message;
    return TRUE;
  }
  // Were paints counted, an idle update that causes painting would start idle time again and
  // again.
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // WM_SYSTIMER
}

// Run calls this with 0, 1, 2 and so on while the queue is empty. Count 0 updates the command UI
// and returns TRUE to ask for another call; count 1 drops the temporary objects and returns FALSE,
// which ends idle time.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd* pMainWnd = m_pMainWnd;
    if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible()) {
      AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  // Temporary wrappers, such as those CWnd::FromHandle makes, end here, so their pointers must not
  // be kept across idle time.
  CWnd::DeleteTempMap();
  AfxDeleteTempGdiMap();
  return FALSE;
}

// Searches the most derived map first, then its bases. The first match wins, so a derived class's
// handler hides one in a base.
BOOL CWinThread::DispatchThreadMessage(MSG* pMsg) {
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
      // Registered messages have run-time numbers from 0xC000 up. Their entries carry 0xC000 as
      // the message, and nSig holds the address of the variable with the real number. Other
      // messages must match directly and have the AfxSig_vwl signature.
      bool match = pMsg->message >= 0xC000 ? (e->nMessage == 0xC000 && *(const UINT*)e->nSig == pMsg->message)
                                          : (e->nMessage == pMsg->message && e->nSig == AfxSig_vwl);
      if (!match) continue;
      // The union turns the generic member pointer back into the type the handler was declared
      // with. The call relies on the handler taking WPARAM and LPARAM and returning nothing.
      union {
        AFX_PMSG pfn;
        void (CWinThread::*pfnThread)(WPARAM, LPARAM);
      } f;
      f.pfn = e->pfn;
      (this->*f.pfnThread)(pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  return FALSE;
}

// TRUE means the message is used up and must not be dispatched. PumpMessage and
// CDialog::RunModalLoop both filter through here.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // A null hwnd marks a message posted to the thread rather than to a window. One without a
  // handler goes on to the window filters.
  if (pMsg->hwnd == nullptr && DispatchThreadMessage(pMsg)) return TRUE;
  CWnd* pMainWnd = AfxGetMainWnd();
  if (CWnd::WalkPreTranslateTree(AfxSafeHwnd(pMainWnd), pMsg)) return TRUE;
  // The main window also sees messages of windows outside its tree.
  if (pMainWnd != nullptr && pMsg->hwnd != nullptr) {
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    if (pWnd->GetTopLevelParent() != pMainWnd) return pMainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

// FALSE only for WM_QUIT. A message consumed by PreTranslateMessage still returns TRUE, so the
// loop goes on.
BOOL CWinThread::PumpMessage() {
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  BOOL bIdle = TRUE;
  LONG lIdleCount = 0;
  for (;;) {
    // Idle work runs only while the queue is empty, and peeking without removal leaves the message
    // for PumpMessage. bIdle starts TRUE, so idle work can run before the first message.
    while (bIdle && !::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(lIdleCount++)) bIdle = FALSE;
    }
    // With the queue empty and idle work done, the first PumpMessage blocks in GetMessageW; the
    // loop then drains what has queued up before idling again.
    do {
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        bIdle = TRUE;
        lIdleCount = 0;
      }
    } while (::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
  // Created suspended whatever the caller asked, so that the priority is set before the thread
  // runs any code.
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    pThread->Delete();
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
  // With m_bAutoDelete set, a running thread may already have deleted the object. A caller that
  // needs the pointer starts the thread suspended and clears m_bAutoDelete before resuming it.
  return pThread;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  CObject* pObject = pThreadClass->CreateObject();
  // An object of an unrelated class is refused and deleted below; a failed CreateObject takes the
  // same path, where deleting null does nothing.
  CWinThread* pThread = pObject != nullptr && pObject->IsKindOf(RUNTIME_CLASS(CWinThread))
                            ? static_cast<CWinThread*>(pObject)
                            : nullptr;
  if (pThread == nullptr) {
    delete pObject;
    return nullptr;
  }
  if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    pThread->Delete();
    return nullptr;
  }
  pThread->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
  return pThread;
}

// ExitThread does not return to AfxThreadEntry, so the cleanup at its end is repeated here. With
// bDelete FALSE the thread object is left to its owner.
void AfxEndThread(UINT nExitCode, BOOL bDelete) {
  CWinThread* pThread = t_pThread;
  CWnd::DeleteTempMap();
  AfxDeleteTempGdiMap();
  t_pThread = nullptr;
  if (pThread != nullptr && bDelete) pThread->Delete();
  ::ExitThread(nExitCode);
}

CWinThread* AfxGetThread() {
  if (t_pThread != nullptr) return t_pThread;
  if (g_pApp != nullptr && g_pApp->m_nThreadID == ::GetCurrentThreadId()) return g_pApp;
  return nullptr;
}

// CWinApp

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_dwRestartManagerSupportFlags(0), m_nAutosaveInterval(300000), m_hInstance(nullptr), m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL), m_pszAppName(nullptr), m_pszExeName(nullptr), m_pszRegistryKey(nullptr),
      m_pszProfileName(nullptr), m_bTaskbarInteraction(TRUE) {
  if (lpszAppName != nullptr) {
    m_strAppName = lpszAppName;
    // Points into m_strAppName, so a change to that string needs this pointer set again.
    m_pszAppName = m_strAppName.GetString();
  }
  // The application object is normally a static, so Delete must not free it.
  m_bAutoDelete = FALSE;
  // Ties the application to the thread that constructs it; AfxGetThread compares this id.
  m_nThreadID = ::GetCurrentThreadId();
  m_hThread = ::GetCurrentThread();
  m_hInstance = ::GetModuleHandleW(nullptr);
  // A library's own application object (a static of a loaded shared object) leaves the program's
  // in place, as a library's module state does; it stands in only while the program has none.
  if (!InLoadedLibrary(this) || g_pApp == nullptr) g_pApp = this;
}

CWinApp::~CWinApp() {
  // An application object that never became the current one must not clear the one that is.
  if (g_pApp == this) g_pApp = nullptr;
}

int CWinApp::ExitInstance() { return (int)m_msgCur.wParam; }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : u"";
  m_pszRegistryKey = m_strRegistryKey.GetString();
  // The profile name is taken from the application name as it is now, so a later change of name
  // does not reach it.
  m_strProfileName = m_pszAppName ? m_pszAppName : u"";
  m_pszProfileName = m_strProfileName.GetString();
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
  // need not be null-terminated, so the CString is built from the returned length. A missing
  // string gives an empty key.
  int length = ::LoadStringW(AfxGetResourceHandle(), nIDRegistryKey, reinterpret_cast<LPWSTR>(&text), 0);
  CString key = length > 0 ? CString(text, length) : CString();
  SetRegistryKey(key.GetString());
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  // Adds an icon only when the caller chose none: MB_YESNO becomes MB_YESNO | MB_ICONQUESTION.
  // Other button sets, such as MB_RETRYCANCEL, stay without one.
  if ((nType & MB_ICONMASK) == 0) {
    UINT buttons = nType & MB_TYPEMASK;
    if (buttons == MB_OK || buttons == MB_OKCANCEL)
      nType |= MB_ICONEXCLAMATION;
    else if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
      nType |= MB_ICONQUESTION;
  }
  CWnd* owner = AfxGetMainWnd();
  // A disabled main window, for example one that CDialog::DoModal has disabled, is not used as
  // owner.
  HWND hOwner = owner && owner->m_hWnd && ::IsWindowEnabled(owner->m_hWnd) ? owner->m_hWnd : nullptr;
  return ::MessageBoxW(hOwner, lpszPrompt, m_pszAppName ? m_pszAppName : u"", nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  CWinApp* app = AfxGetApp();
  if (app) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return ::MessageBoxW(nullptr, lpszText, u"", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  WCHAR* text = nullptr;
  int length = ::LoadStringW(AfxGetResourceHandle(), nIDPrompt, reinterpret_cast<LPWSTR>(&text), 0);
  CString prompt = length > 0 ? CString(text, length) : CString();
  // A help id of -1 stands for the prompt's own id: prompt 100 without a help id gives 100.
  return AfxMessageBox(prompt.GetString(), nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

// S_FALSE, meaning COM was already initialised on this thread, also counts as success and also
// needs its matching AfxOleTerm.
BOOL AfxOleInit() { return SUCCEEDED(::CoInitialize(nullptr)) ? TRUE : FALSE; }
void AfxOleTerm(BOOL) { ::CoUninitialize(); }

int CWinApp::Run() {
  // The posted WM_QUIT makes the loop below end with exit code 0 instead of waiting for ever.
  if (m_pMainWnd == nullptr) ::PostQuitMessage(0);  // nothing to run for
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

CWinApp* AfxGetApp() { return g_pApp; }

// Answers for the calling thread, not the whole program: a worker thread gets null until its own
// thread object is given a window.
CWnd* AfxGetMainWnd() {
  CWinThread* pThread = AfxGetThread();
  return pThread != nullptr ? pThread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
  return g_pApp != nullptr && g_pApp->m_hInstance != nullptr ? g_pApp->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return g_hResource != nullptr ? g_hResource : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE hInstResource) { g_hResource = hInstResource; }
LPCTSTR AfxGetAppName() { return g_pApp != nullptr ? g_pApp->m_pszAppName : nullptr; }

// The application object must exist before this call, normally as a static; without one the result
// is -1.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return -1;
  if (hInstance != nullptr) pApp->m_hInstance = hInstance;
  pApp->m_lpCmdLine = lpCmdLine;
  pApp->m_nCmdShow = nCmdShow;
  // When either step fails, the message loop never runs. A main window already made is destroyed,
  // and ExitInstance gives the exit code.
  if (!pApp->InitApplication() || !pApp->InitInstance()) {
    if (pApp->m_pMainWnd != nullptr) pApp->m_pMainWnd->DestroyWindow();
    return pApp->ExitInstance();
  }
  return pApp->Run();
}
