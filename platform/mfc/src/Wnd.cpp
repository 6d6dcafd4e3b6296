// CCmdTarget command routing, CWnd handle maps, window procedure and message-map dispatch.
#include "afxwin.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// State shared by the handle maps, the creation hook and message dispatch. It is kept per thread
// because a window's messages arrive on the thread that created it, so the maps need no lock, and
// a handle attached on one thread is not found from another.
struct WndThreadState {
  // Non-owning: Attach adds the entry and Detach removes it. An object has to leave this map
  // before it is deleted, or AfxWndProc would dispatch to freed memory.
  std::unordered_map<HWND, CWnd*> permanent;
  // Owns the wrappers that FromHandle makes for handles with no permanent object. They last until
  // DeleteTempMap runs or Attach claims the same handle.
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
  // The message now being dispatched on this thread. Default and the reflection methods read it
  // instead of taking parameters, so they make sense only inside a handler.
  MSG lastSent{};
  // The object waiting for its window. CbtHook sets it back to null when it attaches the object,
  // and the creating code reads that null as proof that the hook ran.
  CWnd* pWndInit = nullptr;
  HHOOK hHookCbt = nullptr;
  // While this is above zero, DeleteTempMap does nothing, so pointers from FromHandle stay usable.
  int nTempLock = 0;
  std::vector<std::pair<CWnd*, bool>> hookStack;  // AfxHookWindowCreate: previous pWndInit, own hook
};

WndThreadState& State() {
  static thread_local WndThreadState state;
  return state;
}

// The thread's main window going away ends its message loop.
void EndMainWindow(CWnd* pWnd) {
  CWinThread* pThread = AfxGetThread();
  if (pThread != nullptr && pThread->m_pMainWnd == pWnd) {
    ::PostQuitMessage(0);
    // Cleared so that a second call for the same window cannot post another quit message.
    pThread->m_pMainWnd = nullptr;
  }
  if (pThread != nullptr && pThread->m_pActiveWnd == pWnd) pThread->m_pActiveWnd = nullptr;
}

// Creation hook: the new window is attached and subclassed before it sees its first message.
LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam) {
  WndThreadState& st = State();
  // HCBT_CREATEWND comes before the window receives its first message, so handlers for early ones
  // such as WM_NCCREATE and WM_CREATE already reach the object.
  if (nCode == HCBT_CREATEWND && st.pWndInit != nullptr) {
    HWND hWnd = (HWND)wParam;
    CWnd* pWnd = st.pWndInit;
    // Taken before anything else runs: a window created from PreSubclassWindow, or later from
    // OnCreate, must not be attached to this same object.
    st.pWndInit = nullptr;
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    WNDPROC old = (WNDPROC)::GetWindowLongPtrW(hWnd, GWLP_WNDPROC);
    // A window class that already uses AfxWndProc has no earlier procedure to keep. Saving
    // AfxWndProc as the previous one would make default processing call back into this dispatch
    // without end.
    if (old != AfxWndProc) {
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
      *pWnd->GetSuperWndProcAddr() = old;
    }
  }
  return ::CallNextHookEx(st.hHookCbt, nCode, wParam, lParam);
}

// Finds the first entry whose message and code match and whose inclusive range nID..nLastID holds
// the ID. An entry for 100 to 110 matches 105 and 110 but not 111; an entry for a single ID needs
// both bounds equal.
const AFX_MSGMAP_ENTRY* FindCmdEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID) {
  for (; lpEntry->nSig != AfxSig_end; ++lpEntry) {
    if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
      return lpEntry;
  }
  return nullptr;
}

// A message map stores its handlers as one generic member pointer type. Writing pfn and reading
// another member recovers the real signature, so the member read must agree with the entry's nSig;
// a mismatch calls the handler with the wrong arguments.
union CmdFns {
  AFX_PMSG pfn;
  void (CCmdTarget::*pfnCmd_v)();
  BOOL (CCmdTarget::*pfnCmd_b)();
  void (CCmdTarget::*pfnCmd_w)(UINT);
  BOOL (CCmdTarget::*pfnCmd_bw)(UINT);
  void (CCmdTarget::*pfnCmdUI)(CCmdUI*);
  void (CCmdTarget::*pfnCmdUI_w)(CCmdUI*, UINT);
  void (CCmdTarget::*pfnNotify)(NMHDR*, LRESULT*);
  BOOL (CCmdTarget::*pfnNotify_b)(NMHDR*, LRESULT*);
  void (CCmdTarget::*pfnNotify_w)(UINT, NMHDR*, LRESULT*);
  BOOL (CCmdTarget::*pfnNotify_bw)(UINT, NMHDR*, LRESULT*);
};

// Calls the handler with the signature named by nSig and returns whether the command counts as
// handled. Handlers without a return value count as handled, BOOL handlers decide for themselves,
// and an unknown signature gives FALSE.
BOOL DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, AFX_PMSG pfn, void* pExtra, UINT_PTR nSig) {
  CmdFns mmf;
  mmf.pfn = pfn;
  BOOL bResult = TRUE;
  switch (nSig) {
    case AfxSigCmd_v:
      (pTarget->*mmf.pfnCmd_v)();
      break;
    case AfxSigCmd_b:
      bResult = (pTarget->*mmf.pfnCmd_b)();
      break;
    case AfxSigCmd_RANGE:
      (pTarget->*mmf.pfnCmd_w)(nID);
      break;
    case AfxSigCmd_EX:
      bResult = (pTarget->*mmf.pfnCmd_bw)(nID);
      break;
    case AfxSigCmdUI:
    case AfxSigCmdUI_RANGE: {
      CCmdUI* pCmdUI = static_cast<CCmdUI*>(pExtra);
      // Cleared first, so that a TRUE found after the call was set by this handler.
      pCmdUI->m_bContinueRouting = FALSE;
      if (nSig == AfxSigCmdUI)
        (pTarget->*mmf.pfnCmdUI)(pCmdUI);
      else
        (pTarget->*mmf.pfnCmdUI_w)(pCmdUI, nID);
      // A handler that asks for routing to continue is reported as not handled. The flag is then
      // reset, so the next target that gets this CCmdUI does not inherit the request.
      bResult = !pCmdUI->m_bContinueRouting;
      pCmdUI->m_bContinueRouting = FALSE;
      break;
    }
    case AfxSigNotify_v:
    case AfxSigNotify_b:
    case AfxSigNotify_RANGE:
    case AfxSigNotify_EX: {
      // For notification signatures pExtra must point to an AFX_NOTIFY, as OnNotify and
      // ReflectChildNotify pass it. The handler writes its result through pResult; the BOOL forms
      // separately tell whether the message was handled.
      AFX_NOTIFY* pNotify = static_cast<AFX_NOTIFY*>(pExtra);
      if (nSig == AfxSigNotify_v)
        (pTarget->*mmf.pfnNotify)(pNotify->pNMHDR, pNotify->pResult);
      else if (nSig == AfxSigNotify_b)
        bResult = (pTarget->*mmf.pfnNotify_b)(pNotify->pNMHDR, pNotify->pResult);
      else if (nSig == AfxSigNotify_RANGE)
        (pTarget->*mmf.pfnNotify_w)(nID, pNotify->pNMHDR, pNotify->pResult);
      else
        bResult = (pTarget->*mmf.pfnNotify_bw)(nID, pNotify->pNMHDR, pNotify->pResult);
      break;
    }
    default:
      bResult = FALSE;
      break;
  }
  (void)nCode;
  return bResult;
}

}  // namespace

// CObject and run-time classes

CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr};
CRuntimeClass* CObject::GetThisClass() { return &CObject::classCObject; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

// Walks from this class up through its bases. A class counts as derived from itself, and a null
// argument gives FALSE because the loop ends before null is compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pfnGetBaseClass ? p->m_pfnGetBaseClass() : nullptr) {
    if (p == pBaseClass) return TRUE;
  }
  return FALSE;
}

// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  // The root of the map chain: just the end marker and no base map, which is what stops the walks
  // in OnCmdMsg and OnWndMsg.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Unlike FindCmdEntry, this compares the ID exactly with nID and ignores nLastID, so an ID in the
// middle of a range entry is not found.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                     UINT nID) {
  for (; lpEntry->nSig != AfxSig_end; ++lpEntry) {
    if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && lpEntry->nID == nID) return lpEntry;
  }
  return nullptr;
}

// Searches the maps from the most derived class to the root, and the first matching entry decides
// the outcome. If its handler returns FALSE, the base class maps are not tried; the caller sees
// FALSE and may go on to another target.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The update code is the one whole value; others pack the message into the high word.
  UINT nMsg = 0;
  if ((UINT)nCode != CN_UPDATE_COMMAND_UI) {
    // For a notification, OnNotify packs WM_NOTIFY (0x004E) above the code. NM_CLICK is -2, so
    // nCode arrives as 0x004EFFFE and splits into message 0x004E and code 0xFFFE. Map entries must
    // therefore hold the code cut to 16 bits.
    nMsg = HIWORD(nCode);
    nCode = LOWORD(nCode);
  }
  if (nMsg == 0) nMsg = WM_COMMAND;
  // Command IDs are compared as 16-bit values, so a sign-extended 0xFFFFE123 matches an entry for
  // 0xE123.
  nID = (WORD)nID;
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    const AFX_MSGMAP_ENTRY* lpEntry = FindCmdEntry(pMap->lpEntries, nMsg, (UINT)nCode, nID);
    if (lpEntry == nullptr) continue;
    // With pHandlerInfo given, this is a lookup: the handler is reported and not called. DoUpdate
    // relies on that to learn whether a command has a handler without running it.
    if (pHandlerInfo != nullptr) {
      pHandlerInfo->pTarget = this;
      pHandlerInfo->pmf = lpEntry->pfn;
      return TRUE;
    }
    return DispatchCmdMsg(this, nID, nCode, lpEntry->pfn, pExtra, lpEntry->nSig);
  }
  return FALSE;
}

// CCmdUI

#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pOther(nullptr), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0), m_pParentMenu(nullptr) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pOther != nullptr) {
    // Focus moves to the parent first, since a disabled control that kept it would leave the
    // keyboard with a window that takes no input.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) ::SetFocus(::GetParent(m_pOther->m_hWnd));
    m_pOther->EnableWindow(bOn);
  }
  // Set even when there is no control, so DoUpdate knows that the handler has made the choice and
  // leaves the state alone.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pOther != nullptr) m_pOther->SendMessage(BM_SETCHECK, nCheck, 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
  if (m_pOther != nullptr) m_pOther->SetWindowText(lpszText);
}

// Offers the update to the target first. If no handler called Enable and bDisableIfNoHndler is
// set, the state follows from whether a command handler exists: with neither an update nor a
// command handler for the ID, the lookup gives FALSE and the control is disabled.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  m_bEnableChanged = FALSE;
  BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{};
    BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    Enable(bHandler);
  }
  return bResult;
}

// CWnd handle maps

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}
// Wraps a handle without entering it in the permanent map, so destroying such an object leaves the
// window alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  // The count check comes first because operator[] would add a null entry for a handle that is not
  // in the map.
  if (m_hWnd != nullptr && State().permanent.count(m_hWnd) && State().permanent[m_hWnd] == this) {
    // Destroyed with its window still alive: the window goes too, without the derived class.
    DestroyWindow();
  }
  // Reached with a handle still set for plain wrappers, or when DestroyWindow did not end the tie.
  // Detach removes the map entry if it belongs to this object.
  if (m_hWnd != nullptr) Detach();
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  WndThreadState& st = State();
  auto it = st.permanent.find(hWnd);
  return it == st.permanent.end() ? nullptr : it->second;
}

// Returns the permanent object if there is one, otherwise a temporary wrapper that is reused until
// the temporary map is emptied. Callers must not keep the pointer beyond the current message
// unless they hold AfxLockTempMaps. A null handle gives null.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  WndThreadState& st = State();
  auto& slot = st.temporary[hWnd];
  if (!slot) slot = std::make_unique<CWnd>(hWnd);
  return slot.get();
}

void PASCAL CWnd::DeleteTempMap() {
  WndThreadState& st = State();
  if (st.nTempLock > 0) return;
  // Moved to a local so that the shared map is already empty while the wrappers are being
  // destroyed.
  auto temps = std::move(st.temporary);
  st.temporary.clear();
  // With the handle cleared, the destructor skips both DestroyWindow and Detach.
  for (auto& [h, p] : temps) p->m_hWnd = nullptr;
}

// Makes this object the permanent one for the handle. A temporary wrapper for it is deleted, so
// pointers that FromHandle returned for this handle before the call are no longer valid.
BOOL CWnd::Attach(HWND hWndNew) {
  if (hWndNew == nullptr) return FALSE;
  WndThreadState& st = State();
  auto it = st.temporary.find(hWndNew);
  if (it != st.temporary.end()) {
    it->second->m_hWnd = nullptr;
    st.temporary.erase(it);
  }
  st.permanent[hWndNew] = this;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd != nullptr) {
    WndThreadState& st = State();
    auto it = st.permanent.find(hWnd);
    // The entry goes only if it names this object. A plain wrapper around the same handle, such as
    // the local in GetDlgItemText, must not evict the real one when it dies.
    if (it != st.permanent.end() && it->second == this) st.permanent.erase(it);
  }
  m_hWnd = nullptr;
  return hWnd;
}

// Takes over an existing window. The handle must be valid and have no permanent object on this
// thread. Attach comes before the procedure is replaced, because AfxWndProc finds its object
// through the map and would otherwise bypass it.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || FromHandlePermanent(hWnd) != nullptr) return FALSE;
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
  if (old != AfxWndProc) *GetSuperWndProcAddr() = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(AfxSafeHwnd(pParent), (int)nID);
  return hWndControl != nullptr && SubclassWindow(hWndControl);
}

// Gives the window back its earlier procedure and breaks the tie. The procedure is restored before
// Detach, which clears m_hWnd. A window with no saved procedure keeps AfxWndProc, which passes
// messages to DefWindowProcW once the map entry is gone.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper != nullptr) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
  m_pfnSuper = nullptr;
  return Detach();
}

// Creation

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Turns the rectangle's corners into a position and size: (10, 20, 110, 70) becomes x 10, y 20,
  // width 100, height 50. The ID travels in the menu argument, which Windows reads as the control
  // ID for a child window.
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AfxSafeHwnd(pParentWnd), (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  // An object holds one window at a time; a second creation is refused before anything changes.
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCT cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = dwStyle;
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    // The object ends here as it would after a destroyed window. A class that deletes itself in
    // PostNcDestroy is therefore already gone when the caller sees FALSE.
    PostNcDestroy();
    return FALSE;
  }
  WndThreadState& st = State();
  // Kept so that a creation started inside another one can put the outer state back.
  CWnd* pOldInit = st.pWndInit;
  // One hook serves nested creations (windows made in OnCreate); only the outermost installs it.
  bool bOwnHook = st.hHookCbt == nullptr;
  if (bOwnHook) st.hHookCbt = ::SetWindowsHookExW(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
  st.pWndInit = this;
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // The hook leaves null here once it has attached the object. Creating A sets A, the hook clears
  // it, and a child B made in A's OnCreate sets and clears its own value, then restores null. Back
  // here the value is not A, so A was attached.
  bool bAttached = st.pWndInit != this;
  st.pWndInit = pOldInit;
  if (bOwnHook) {
    ::UnhookWindowsHookEx(st.hHookCbt);
    st.hHookCbt = nullptr;
  }
  if (hWnd == nullptr) {
    // Once attached, WM_NCDESTROY has already ended the tie and run PostNcDestroy, which may have
    // deleted this object: touch nothing. Never attached: end it as that would have.
    if (!bAttached) PostNcDestroy();
    return FALSE;
  }
  // Success also requires that the hook tied this very window to the object.
  return m_hWnd == hWnd;
}

// For code that creates the window by some call other than CreateEx. Pair it with
// AfxUnhookWindowCreate around that call; the stack lets such pairs nest, with the last one hooked
// being the first unhooked.
void AfxHookWindowCreate(CWnd* pWnd) {
  WndThreadState& st = State();
  bool bOwnHook = st.hHookCbt == nullptr;
  if (bOwnHook) st.hHookCbt = ::SetWindowsHookExW(WH_CBT, CbtHook, nullptr, ::GetCurrentThreadId());
  st.hookStack.emplace_back(st.pWndInit, bOwnHook);
  st.pWndInit = pWnd;
}

// Undoes the latest AfxHookWindowCreate and returns whether its object received a window. With no
// matching hook call it returns FALSE and changes nothing.
BOOL AfxUnhookWindowCreate() {
  WndThreadState& st = State();
  if (st.hookStack.empty()) return FALSE;
  // Must be read before the previous value is restored below, since null is the sign that the hook
  // attached the object.
  BOOL bAttached = st.pWndInit == nullptr;
  auto [pOldInit, bOwnHook] = st.hookStack.back();
  st.hookStack.pop_back();
  st.pWndInit = pOldInit;
  if (bOwnHook && st.hHookCbt != nullptr) {
    ::UnhookWindowsHookEx(st.hHookCbt);
    st.hHookCbt = nullptr;
  }
  return bAttached;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  HWND hWnd = m_hWnd;
  // Recorded before the call, because destroying a permanent window runs PostNcDestroy, which may
  // delete this object. For such a window the test after the call stops at bPermanent and reads no
  // member.
  bool bPermanent = FromHandlePermanent(hWnd) == this;
  BOOL bResult = ::DestroyWindow(hWnd);
  // A window that is not ours (temporary or never subclassed) is simply let go.
  if (!bPermanent && m_hWnd == hWnd) m_hWnd = nullptr;
  return bResult;
}

// Message handling

const MSG* PASCAL CWnd::GetCurrentMessage() { return &State().lastSent; }

// Sends the current message on with the parameters it arrived with. It is meant for use inside a
// handler, while lastSent still describes that handler's message.
LRESULT CWnd::Default() {
  const MSG& m = State().lastSent;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// A subclassed window goes on to the procedure it had before, which keeps a standard control's own
// behaviour; other windows go to the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Tries the message maps first and falls back to default processing when OnWndMsg reports the
// message as unhandled.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = 0;
  if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
  return lResult;
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  WndThreadState& st = State();
  // Handlers often send further messages, and each nested dispatch overwrites lastSent. Without
  // this copy, a WM_SIZE handler that sent another message to one of these windows and then called
  // Default would pass on the inner message instead of WM_SIZE.
  MSG oldState = st.lastSent;
  st.lastSent.hwnd = hWnd;
  st.lastSent.message = nMsg;
  st.lastSent.wParam = wParam;
  st.lastSent.lParam = lParam;
  LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
  // After WM_NCDESTROY the object may be gone (PostNcDestroy deleting it): ask the map first.
  if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd && pWnd->m_hWnd == hWnd) {
    // The map did not run CWnd::OnNcDestroy: end the tie here.
    EndMainWindow(pWnd);
    // The handle leaves the map before PostNcDestroy, which may delete the object; nothing after
    // that call may use pWnd.
    pWnd->UnsubclassWindow();
    pWnd->PostNcDestroy();
  }
  st.lastSent = oldState;
  return lResult;
}

// The window procedure shared by the attached windows. A handle with no permanent object on this
// thread, or whose object now holds another handle, gets the system's default handling.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == nullptr || pWnd->m_hWnd != hWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Splits WM_COMMAND into ID and notification code. A control with a permanent object is offered
// its own notification first, and if it declines, the command is routed through this window's
// OnCmdMsg.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = (HWND)lParam;
  int nCode = HIWORD(wParam);
  if (hWndCtrl == nullptr) {
    // The code is set rather than read from wParam, because an accelerator arrives with 1 in the
    // high word while a menu item has 0; both must match the same map entry.
    nCode = CN_COMMAND;  // menus and accelerators
  } else {
    if (ReflectLastMsg(hWndCtrl)) return TRUE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  NMHDR* pNMHDR = (NMHDR*)lParam;
  HWND hWndCtrl = pNMHDR->hwndFrom;
  UINT nID = (UINT)pNMHDR->idFrom;
  int nCode = (int)pNMHDR->code;
  if (hWndCtrl != nullptr && ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, pNMHDR};
  // The message goes in the high word and the code in the low word, the form that OnCmdMsg takes
  // apart.
  return OnCmdMsg(nID, MAKELONG((WORD)nCode, WM_NOTIFY), &notify, nullptr);
}

// Offers the message that the parent is handling to the child that caused it. Children without a
// permanent object have no handlers, so they give FALSE and the parent carries on.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  if (pWnd == nullptr) return FALSE;
  return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& m = State().lastSent;
  return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks up the parent's message in the child's own map, shifted by WM_REFLECT_BASE so that it
// cannot be confused with the same message sent to the child itself. TRUE means that the child
// handled it and the parent should stop.
BOOL CWnd::ReflectChildNotify(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (uMsg) {
    case WM_COMMAND: {
      int nCode = HIWORD(wParam);
      // Calls the CCmdTarget version directly, so the search stays in this control's maps even if
      // a derived class overrides OnCmdMsg to route further. Reflected entries are looked up with
      // ID 0. MAKELONG keeps 16 bits of the shifted message, so the sum must fit in a word.
      if (CCmdTarget::OnCmdMsg(0, MAKELONG((WORD)nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
        if (pResult != nullptr) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      NMHDR* pNMHDR = (NMHDR*)lParam;
      AFX_NOTIFY notify{pResult, pNMHDR};
      return CCmdTarget::OnCmdMsg(0, MAKELONG((WORD)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return OnWndMsg(WM_REFLECT_BASE + uMsg, wParam, lParam, pResult);
    default:
      // The seven colour messages run from 0x0132 to 0x0138 and share one map entry.
      // WM_CTLCOLOREDIT is 0x0133, so it is reflected with kind 1, and WM_CTLCOLORSTATIC with kind
      // 6.
      if (uMsg >= WM_CTLCOLORMSGBOX && uMsg <= WM_CTLCOLORSTATIC) {
        // Reflected colour messages carry the kind in lParam.
        LRESULT lResult = 0;
        if (!OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, (LPARAM)(uMsg - WM_CTLCOLORMSGBOX), &lResult))
          return FALSE;
        if (lResult == 0) return FALSE;  // a null brush lets the parent answer
        if (pResult != nullptr) *pResult = lResult;
        return TRUE;
      }
      return FALSE;
  }
}

// Returns TRUE when the message was handled, with the answer in pResult if that is not null; FALSE
// makes WindowProc run the default. Commands and notifications leave for their own routing, and
// other messages search the maps from the derived class towards the root.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT lResult = 0;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      if (pResult) *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR != nullptr && pNMHDR->hwndFrom != nullptr && OnNotify(wParam, lParam, &lResult)) {
      if (pResult) *pResult = lResult;
      return TRUE;
    }
    return FALSE;
  }
  // List and combo boxes name themselves in these records (or in lParam): they answer first.
  if ((message == WM_COMPAREITEM || message == WM_DELETEITEM || message == WM_VKEYTOITEM ||
       message == WM_CHARTOITEM) && lParam != 0) {
    HWND hWndCtrl = message == WM_COMPAREITEM  ? ((COMPAREITEMSTRUCT*)lParam)->hwndItem
                    : message == WM_DELETEITEM ? ((DELETEITEMSTRUCT*)lParam)->hwndItem
                                               : (HWND)lParam;
    if (ReflectLastMsg(hWndCtrl, &lResult)) {
      if (pResult) *pResult = lResult;
      return TRUE;
    }
  }
  UINT nMapMsg = message;
  // The maps hold a single colour entry, while the original message is kept for DispatchMapEntry,
  // which works out the kind from it.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) nMapMsg = WM_CTLCOLOR;
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != nullptr;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (message >= 0xC000) {
        // Numbers from 0xC000 up are registered by name at run time, so a map cannot hold them as
        // constants. Such an entry has 0xC000 as its message and, in nSig, the address of the
        // variable that holds the real number.
        if (e->nMessage != 0xC000 || *(const UINT*)e->nSig != message) continue;
      } else if (e->nMessage != nMapMsg || e->nCode != 0 || e->nID != 0) {
        continue;
      }
      // The first matching entry ends the search whether or not it could be called, so a derived
      // class's entry hides the one in its base.
      if (!DispatchMapEntry(e, message, wParam, lParam, &lResult)) return FALSE;
      if (pResult) *pResult = lResult;
      return TRUE;
    }
  }
  return FALSE;
}

namespace {
// Plays the same part as CmdFns, for window messages. A new signature needs a member here and a
// case in DispatchMapEntry that reads that member.
union WndFns {
  AFX_PMSG pfn;
  void (CWnd::*v)();
  BOOL (CWnd::*b)();
  UINT (CWnd::*u)();
  int (CWnd::*iCs)(LPCREATESTRUCT);
  BOOL (CWnd::*bD)(CDC*);
  void (CWnd::*vwii)(UINT, int, int);
  void (CWnd::*vii)(int, int);
  void (CWnd::*vt)(UINT_PTR);
  void (CWnd::*vwp)(UINT, CPoint);
  BOOL (CWnd::*bwsp)(UINT, short, CPoint);
  void (CWnd::*vwsp)(UINT, short, CPoint);
  BOOL (CWnd::*bWww)(CWnd*, UINT, UINT);
  int (CWnd::*iWww)(CWnd*, UINT, UINT);
  void (CWnd::*vwww)(UINT, UINT, UINT);
  void (CWnd::*vW)(CWnd*);
  void (CWnd::*vwwW)(UINT, UINT, CScrollBar*);
  HBRUSH (CWnd::*hDWw)(CDC*, CWnd*, UINT);
  HBRUSH (CWnd::*hDw)(CDC*, UINT);
  void (CWnd::*vOWNER)(int, void*);
  void (CWnd::*vs)(void*);
  LRESULT (CWnd::*lp)(CPoint);
  void (CWnd::*vbs)(BOOL, NCCALCSIZE_PARAMS*);
  BOOL (CWnd::*bb)(BOOL);
  void (CWnd::*vbw)(BOOL, UINT);
  void (CWnd::*vb)(BOOL);
  void (CWnd::*vWp)(CWnd*, CPoint);
  void (CWnd::*vwl)(UINT, LPARAM);
  void (CWnd::*vwWb)(UINT, CWnd*, BOOL);
  void (CWnd::*vbh)(BOOL, DWORD);
  void (CWnd::*vwr)(UINT, LPRECT);
  BOOL (CWnd::*bWc)(CWnd*, COPYDATASTRUCT*);
  void (CWnd::*vwc)(UINT, LPCTSTR);
  void (CWnd::*vh)(HDROP);
  void (CWnd::*vw)(UINT);
  void (CWnd::*vww)(UINT, UINT);
  LRESULT (CWnd::*lwl)(WPARAM, LPARAM);
  void (CWnd::*vMwb)(CMenu*, UINT, BOOL);
};
}  // namespace

// Unpacks wParam and lParam as the entry's signature requires and calls the handler. Handlers
// without a result leave 0, except for the signatures below that set TRUE. pResult is written only
// when a handler was called.
BOOL CWnd::DispatchMapEntry(const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT* pResult) {
  WndFns f;
  f.pfn = e->pfn;
  LRESULT r = 0;
  UINT_PTR nSig = e->nSig;
  // For registered messages nSig is an address, not a signature, so the one form they use is set
  // here.
  if (message >= 0xC000) nSig = AfxSig_lwl;
  switch (nSig) {
    case AfxSig_v:
      (this->*f.v)();
      break;
    case AfxSig_b:
      r = (this->*f.b)();
      break;
    case AfxSig_u:
      r = (this->*f.u)();
      break;
    case AfxSig_iCs:
      r = (this->*f.iCs)((LPCREATESTRUCT)lParam);
      break;
    case AfxSig_bD:
      r = (this->*f.bD)(CDC::FromHandle((HDC)wParam));
      break;
    case AfxSig_vwii:
      (this->*f.vwii)((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      break;
    // Positions are signed and can be negative on a monitor left of or above the primary one: a
    // low word of 0xFFF6 becomes -10. The sizes in the case above are unsigned.
    case AfxSig_vii:
      (this->*f.vii)((short)LOWORD(lParam), (short)HIWORD(lParam));
      break;
    case AfxSig_vt:
      (this->*f.vt)((UINT_PTR)wParam);
      break;
    case AfxSig_vwp:
    case AfxSig_vwp2:
      (this->*f.vwp)((UINT)wParam, CPoint(lParam));
      break;
    // The wheel distance in the high word is signed: one notch backwards arrives as 0xFF88, which
    // is -120.
    case AfxSig_bwsp:
      r = (this->*f.bwsp)(LOWORD(wParam), (short)HIWORD(wParam), CPoint(lParam));
      break;
    case AfxSig_vwsp:
      (this->*f.vwsp)(LOWORD(wParam), (short)HIWORD(wParam), CPoint(lParam));
      break;
    // The hit-test code is signed, so the cast to short keeps HTERROR as -2 instead of 65534.
    case AfxSig_bWww:
      r = (this->*f.bWww)(CWnd::FromHandle((HWND)wParam), (short)LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_iWww:
      r = (this->*f.iWww)(CWnd::FromHandle((HWND)wParam), (short)LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vwww:
      (this->*f.vwww)((UINT)wParam, LOWORD(lParam), HIWORD(lParam));
      break;
    case AfxSig_vW:
      (this->*f.vW)(CWnd::FromHandle((HWND)(message == WM_CAPTURECHANGED ? (HWND)lParam : (HWND)wParam)));
      break;
    case AfxSig_vwwW:
      // The sender may be any control (a trackbar, an up-down), not only a scroll bar.
      (this->*f.vwwW)(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)lParam)));
      break;
    case AfxSig_vww:
      (this->*f.vww)(LOWORD(wParam), HIWORD(wParam));
      break;
    case AfxSig_hDWw:
      r = (LRESULT)(this->*f.hDWw)(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam),
                                   message - WM_CTLCOLORMSGBOX);
      break;
    // The reflected form of the colour message: ReflectChildNotify has already put the kind in
    // lParam.
    case AfxSig_hDw:
      r = (LRESULT)(this->*f.hDw)(CDC::FromHandle((HDC)wParam), (UINT)lParam);
      break;
    case AfxSig_vOWNER:
      (this->*f.vOWNER)((int)wParam, (void*)lParam);
      r = TRUE;
      break;
    // The two signatures call the handler alike and differ in the answer: AfxSig_vs reports TRUE
    // to the sender, AfxSig_vs2 reports 0.
    case AfxSig_vs:
    case AfxSig_vs2:
      (this->*f.vs)((void*)lParam);
      if (nSig == AfxSig_vs) r = TRUE;
      break;
    case AfxSig_lp:
      r = (this->*f.lp)(CPoint(lParam));
      break;
    case AfxSig_vbs:
      (this->*f.vbs)((BOOL)wParam, (NCCALCSIZE_PARAMS*)lParam);
      break;
    case AfxSig_bb:
      r = (this->*f.bb)((BOOL)wParam);
      break;
    case AfxSig_vbw:
      (this->*f.vbw)((BOOL)wParam, (UINT)lParam);
      break;
    case AfxSig_vb:
      (this->*f.vb)((BOOL)wParam);
      break;
    case AfxSig_vWp:
      (this->*f.vWp)(CWnd::FromHandle((HWND)wParam), CPoint(lParam));
      break;
    case AfxSig_vwl:
      (this->*f.vwl)((UINT)wParam, lParam);
      break;
    case AfxSig_vMwb:
      (this->*f.vMwb)(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), (BOOL)HIWORD(lParam));
      break;
    case AfxSig_vwWb:
      (this->*f.vwWb)(LOWORD(wParam), CWnd::FromHandle((HWND)lParam), (BOOL)HIWORD(wParam));
      break;
    case AfxSig_vbh:
      (this->*f.vbh)((BOOL)wParam, (DWORD)lParam);
      break;
    case AfxSig_vwr:
      (this->*f.vwr)((UINT)wParam, (LPRECT)lParam);
      r = TRUE;
      break;
    case AfxSig_bWc:
      r = (this->*f.bWc)(CWnd::FromHandle((HWND)wParam), (COPYDATASTRUCT*)lParam);
      break;
    case AfxSig_vwc:
      (this->*f.vwc)((UINT)wParam, (LPCTSTR)lParam);
      break;
    case AfxSig_vh:
      (this->*f.vh)((HDROP)wParam);
      break;
    case AfxSig_vw:
      (this->*f.vw)((UINT)wParam);
      break;
    case AfxSig_lwl:
      r = (this->*f.lwl)(wParam, lParam);
      break;
    default:
      return FALSE;
  }
  *pResult = r;
  return TRUE;
}

// The base map: messages whose default handler reflects to the child or ends the tie.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

void CWnd::OnNcDestroy() {
  // Default processing comes first, while m_hWnd and the saved procedure are still set, so that a
  // subclassed control can release its own data. After PostNcDestroy no member may be used, since
  // the object may be deleted.
  Default();
  HWND hWnd = m_hWnd;
  if (FromHandlePermanent(hWnd) == this) {
    EndMainWindow(this);
    UnsubclassWindow();
    PostNcDestroy();
  }
}

// The child may choose its own brush through reflection; without one, default processing picks the
// colours.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT lResult = 0;
  if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &lResult)) return (HBRUSH)lResult;
  return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
  // The item's window follows CtlType, CtlID, itemID, itemAction, itemState in the record.
  const MSG& m = State().lastSent;
  const BYTE* pRecord = (const BYTE*)m.lParam;
  // CtlType is the first field of the record. A menu item is handled apart because its record
  // holds a menu handle where a control's holds a window, so there is no child to reflect to.
  if (pRecord != nullptr && *(const UINT*)pRecord == ODT_MENU) {
    if (!AfxMenuDrawItem((LPDRAWITEMSTRUCT)pRecord)) Default();
    return;
  }
  // With 8-byte handles hwndItem lies at offset 24: the five 4-byte fields before it end at 20,
  // and the handle is aligned to the next multiple of 8.
  if (pRecord != nullptr && ReflectLastMsg(*(const HWND*)(pRecord + 24))) return;
  Default();
}

void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType == ODT_MENU) {
    if (!AfxMenuMeasureItem(lpMeasureItemStruct)) Default();
    return;
  }
  if (nIDCtl != 0) {
    // This record has no window handle, so the control is found by its ID. Only permanent objects
    // are asked for, as others have no handler to reflect to.
    if (CWnd* pChild = GetDescendantWindow(nIDCtl, TRUE)) {
      if (pChild->SendChildNotifyLastMsg()) return;
    }
  }
  Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  // A null pointer means the window's own scroll bar, which has no control to reflect to.
  if (pScrollBar != nullptr && ReflectLastMsg(AfxSafeHwnd((CWnd*)pScrollBar))) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar != nullptr && ReflectLastMsg(AfxSafeHwnd((CWnd*)pScrollBar))) return;
  Default();
}

// Default handlers: pass the message on.
#define AFX_DEFAULT_V(name, params) \
  void CWnd::name params { Default(); }
#define AFX_DEFAULT_R(type, name, params) \
  type CWnd::name params { return (type)Default(); }

// The handlers made by these macros ignore their arguments, because Default resends the message as
// it arrived. A derived handler that passes altered arguments to its base version does not change
// what default processing sees.
AFX_DEFAULT_R(int, OnCreate, (LPCREATESTRUCT))
AFX_DEFAULT_V(OnDestroy, ())
AFX_DEFAULT_V(OnPaint, ())
AFX_DEFAULT_V(OnNcPaint, ())
AFX_DEFAULT_R(BOOL, OnEraseBkgnd, (CDC*))
AFX_DEFAULT_V(OnSize, (UINT, int, int))
AFX_DEFAULT_V(OnMove, (int, int))
AFX_DEFAULT_V(OnTimer, (UINT_PTR))
AFX_DEFAULT_V(OnLButtonDown, (UINT, CPoint))
AFX_DEFAULT_V(OnLButtonUp, (UINT, CPoint))
AFX_DEFAULT_V(OnLButtonDblClk, (UINT, CPoint))
AFX_DEFAULT_V(OnRButtonDown, (UINT, CPoint))
AFX_DEFAULT_V(OnRButtonUp, (UINT, CPoint))
AFX_DEFAULT_V(OnRButtonDblClk, (UINT, CPoint))
AFX_DEFAULT_V(OnMButtonDown, (UINT, CPoint))
AFX_DEFAULT_V(OnMButtonUp, (UINT, CPoint))
AFX_DEFAULT_V(OnMButtonDblClk, (UINT, CPoint))
AFX_DEFAULT_V(OnMouseMove, (UINT, CPoint))
AFX_DEFAULT_V(OnMouseHover, (UINT, CPoint))
AFX_DEFAULT_V(OnMouseLeave, ())
AFX_DEFAULT_V(OnNcMouseLeave, ())
AFX_DEFAULT_R(BOOL, OnMouseWheel, (UINT, short, CPoint))
AFX_DEFAULT_V(OnMouseHWheel, (UINT, short, CPoint))
AFX_DEFAULT_V(OnNcLButtonDown, (UINT, CPoint))
AFX_DEFAULT_V(OnNcLButtonUp, (UINT, CPoint))
AFX_DEFAULT_V(OnNcLButtonDblClk, (UINT, CPoint))
AFX_DEFAULT_V(OnNcRButtonDown, (UINT, CPoint))
AFX_DEFAULT_V(OnNcRButtonUp, (UINT, CPoint))
AFX_DEFAULT_V(OnNcMouseMove, (UINT, CPoint))
AFX_DEFAULT_V(OnNcMouseHover, (UINT, CPoint))
AFX_DEFAULT_R(BOOL, OnSetCursor, (CWnd*, UINT, UINT))
AFX_DEFAULT_R(int, OnMouseActivate, (CWnd*, UINT, UINT))
AFX_DEFAULT_V(OnKeyDown, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnKeyUp, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnChar, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnSysKeyDown, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnSysKeyUp, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnSysChar, (UINT, UINT, UINT))
AFX_DEFAULT_V(OnSetFocus, (CWnd*))
AFX_DEFAULT_V(OnKillFocus, (CWnd*))
AFX_DEFAULT_V(OnCaptureChanged, (CWnd*))
AFX_DEFAULT_R(LRESULT, OnNcHitTest, (CPoint))
AFX_DEFAULT_V(OnNcCalcSize, (BOOL, NCCALCSIZE_PARAMS*))
AFX_DEFAULT_R(BOOL, OnNcActivate, (BOOL))
AFX_DEFAULT_V(OnGetMinMaxInfo, (MINMAXINFO*))
AFX_DEFAULT_V(OnWindowPosChanged, (WINDOWPOS*))
AFX_DEFAULT_V(OnWindowPosChanging, (WINDOWPOS*))
AFX_DEFAULT_V(OnShowWindow, (BOOL, UINT))
AFX_DEFAULT_V(OnEnable, (BOOL))
AFX_DEFAULT_V(OnClose, ())
AFX_DEFAULT_V(OnContextMenu, (CWnd*, CPoint))
AFX_DEFAULT_V(OnSysCommand, (UINT, LPARAM))
AFX_DEFAULT_V(OnCancelMode, ())
AFX_DEFAULT_R(UINT, OnGetDlgCode, ())
AFX_DEFAULT_V(OnActivate, (UINT, CWnd*, BOOL))
AFX_DEFAULT_V(OnActivateApp, (BOOL, DWORD))
AFX_DEFAULT_V(OnSizing, (UINT, LPRECT))
AFX_DEFAULT_V(OnMoving, (UINT, LPRECT))
AFX_DEFAULT_V(OnEnterSizeMove, ())
AFX_DEFAULT_V(OnExitSizeMove, ())
AFX_DEFAULT_R(BOOL, OnCopyData, (CWnd*, COPYDATASTRUCT*))
AFX_DEFAULT_V(OnSettingChange, (UINT, LPCTSTR))
AFX_DEFAULT_V(OnDropFiles, (HDROP))
AFX_DEFAULT_V(OnSysColorChange, ())

// PreTranslateMessage chain

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the target window and then to its ancestors, up to and including hWndStop,
// until one of them claims it. Windows without a permanent object are passed over. GetParent
// returns the owner of a popup, so the walk can go on from a popup into its owner.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// Helpers

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD dwStyle = (DWORD)::GetWindowLongW(hWnd, GWL_STYLE);
  // Bits are removed before others are added, so a bit named in both ends up set: style 5 with 4
  // removed and 2 added becomes 3.
  DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  if (dwStyle == dwNewStyle) return FALSE;
  ::SetWindowLongW(hWnd, GWL_STYLE, (LONG)dwNewStyle);
  // Windows caches some style data, so a frame change shows after a call with SWP_FRAMECHANGED in
  // nFlags. The fixed flags keep position, size, order and activation as they are.
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD dwStyle = (DWORD)::GetWindowLongW(hWnd, GWL_EXSTYLE);
  DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
  if (dwStyle == dwNewStyle) return FALSE;
  ::SetWindowLongW(hWnd, GWL_EXSTYLE, (LONG)dwNewStyle);
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

// Treats the rectangle as two points in a row, left and top followed by right and bottom, and
// converts each of them.
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, (LPPOINT)lpRect);
  ::ClientToScreen(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, (LPPOINT)lpRect);
  ::ScreenToClient(m_hWnd, ((LPPOINT)lpRect) + 1);
}

void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  // One more than the length, for the terminator. The zero fill gives an empty string if no text
  // is copied.
  std::vector<WCHAR> buf((size_t)n + 1, 0);
  ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
  rString = buf.data();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  HWND hWnd = ::GetDlgItem(m_hWnd, nID);
  if (hWnd == nullptr) return 0;
  // A short-lived wrapper; its destructor leaves both the control and any permanent object for it
  // untouched.
  CWnd(hWnd).GetWindowText(rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  CString s;
  if (bSigned)
    s.Format(u"%d", (int)nValue);
  else
    s.Format(u"%u", nValue);
  SetDlgItemText(nID, s);
}

// Accepts text made up entirely of digits, after trimming and with a leading minus if bSigned is
// set. "-5" gives 0xFFFFFFFB, the bits of -5, while "12a" gives 0. Since 0 is also a valid number,
// lpTrans is what tells the two apart.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  CString s;
  GetDlgItemText(nID, s);
  s.Trim();
  int i = 0;
  bool neg = false;
  if (bSigned && i < s.GetLength() && s[i] == u'-') {
    neg = true;
    ++i;
  }
  // Tested after the sign has been skipped, so a lone minus fails just as empty text does.
  bool ok = i < s.GetLength();
  unsigned long long v = 0;
  for (; i < s.GetLength(); ++i) {
    WCHAR c = s[i];
    // Stopping once v passes 32 bits keeps the next multiplication far inside 64 bits, however
    // long the text is. The exact limit is checked after the loop.
    if (c < u'0' || c > u'9' || v > 0xFFFFFFFFull) {
      ok = false;
      break;
    }
    v = v * 10 + (c - u'0');
  }
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not when bSigned
  // is set.
  if (bSigned ? v > (neg ? 0x80000000ull : 0x7FFFFFFFull) : v > 0xFFFFFFFFull) ok = false;
  if (lpTrans) *lpTrans = ok;
  if (!ok) return 0;
  return neg ? (UINT)(-(long long)v) : (UINT)v;
}

#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#endif

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  ::SendMessageW(::GetDlgItem(m_hWnd, nIDButton), BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  return (UINT)::SendMessageW(::GetDlgItem(m_hWnd, nIDButton), BM_GETCHECK, 0, 0);
}

CWnd* CWnd::GetTopLevelParent() const {
  HWND hWnd = m_hWnd;
  if (hWnd == nullptr) return nullptr;
  HWND hWndParent;
  // The climb stops at the first window without WS_CHILD. GetParent would return the owner of a
  // popup, and the style test keeps the walk from leaving through it.
  while ((::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) && (hWndParent = ::GetParent(hWnd)) != nullptr)
    hWnd = hWndParent;
  return CWnd::FromHandle(hWnd);
}

CWnd* CWnd::GetParentOwner() const {
  HWND hWnd = m_hWnd;
  HWND hWndParent;
  while ((::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD) && (hWndParent = ::GetParent(hWnd)) != nullptr)
    hWnd = hWndParent;
  return CWnd::FromHandle(hWnd);
}

// Checks the direct children before going deeper, so a nearer match wins over one nested in an
// earlier sibling. With bOnlyPerm, a matching window that has no permanent object is passed over
// and the search goes on.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(h) == nID) {
      CWnd* p = bOnlyPerm ? FromHandlePermanent(h) : FromHandle(h);
      if (p != nullptr) return p;
    }
  }
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CWnd child(h);
    CWnd* p = child.GetDescendantWindow(nID, bOnlyPerm);
    // The wrapper serves just for the recursive call; clearing its handle lets the destructor
    // leave the window alone.
    child.m_hWnd = nullptr;
    if (p != nullptr) return p;
  }
  return nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // Without bOnlyPerm the message goes through the window's real procedure. With it, windows
    // that have a permanent object are called directly, and others are skipped, though their
    // children are still visited when bDeep is set.
    if (!bOnlyPerm) {
      ::SendMessageW(h, message, wParam, lParam);
    } else if (CWnd* p = FromHandlePermanent(h)) {
      AfxCallWndProc(p, h, message, wParam, lParam);
    }
    if (bDeep) {
      CWnd child(h);
      child.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      child.m_hWnd = nullptr;
    }
  }
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CCmdUI state;
  for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    state.m_nID = (UINT)::GetDlgCtrlID(h);
    state.m_pOther = CWnd::FromHandle(h);
    if (CWnd* p = FromHandlePermanent(h)) {
      // A control that handles its own update is left at that; otherwise pTarget is asked, with
      // the automatic disabling if requested.
      if (p->OnCmdMsg(state.m_nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr)) continue;
    }
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  CRect rcWnd;
  GetWindowRect(&rcWnd);
  CRect rcArea;
  HWND hWndCenter = pAlternateOwner != nullptr ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // A child is centred in its parent, whatever owner was passed. The parent's client area is used
  // below because SetWindowPos places a child in client coordinates, whereas top-level windows use
  // screen coordinates.
  if (GetStyle() & WS_CHILD) hWndCenter = ::GetParent(m_hWnd);
  // A top-level window whose owner is hidden or minimised centres on the work area instead.
  if (hWndCenter != nullptr && !(GetStyle() & WS_CHILD) && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter))) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    rcArea = info.rcWork;
  } else if (hWndCenter != nullptr) {
    if (GetStyle() & WS_CHILD) {
      ::GetClientRect(hWndCenter, &rcArea);
    } else {
      ::GetWindowRect(hWndCenter, &rcArea);
    }
  } else {
    rcArea.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  }
  // Half of the space left over goes before the window: an area from 100 to 900 and a window 200
  // wide give 100 + (800 - 200) / 2 = 400. A window larger than the area starts before its edge.
  int x = rcArea.left + (rcArea.Width() - rcWnd.Width()) / 2;
  int y = rcArea.top + (rcArea.Height() - rcWnd.Height()) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
CDC* CWnd::GetDCEx(CRgn* prgnClip, DWORD flags) {
  return CDC::FromHandle(::GetDCEx(m_hWnd, (HRGN)AfxSafeHandle(prgnClip), flags));
}
// Pairs with GetDC, GetWindowDC and GetDCEx; a context from BeginPaint is ended with EndPaint
// instead.
int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, AfxSafeHdc(pDC)); }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  if (!lpszCaption) {
    CWinApp* app = AfxGetApp();
    // An empty caption stands in when there is no application name, because Windows titles the box
    // "Error" if it is given null.
    lpszCaption = (app && app->m_pszAppName) ? app->m_pszAppName : u"";
  }
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

// Window classes

BOOL AfxRegisterClass(WNDCLASSW* lpWndClass) {
  WNDCLASSW wc{};
  // A class already registered under this name counts as success, and its settings are not
  // compared with the new ones.
  if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &wc)) return TRUE;
  return ::RegisterClassW(lpWndClass) != 0;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // Names stay valid for the process: other threads may create windows of the class.
  static std::mutex lock;
  static std::unordered_map<std::u16string, CString> names;
  // Held from lookup to insertion, so two threads asking for the same class cannot both try to
  // register it.
  std::lock_guard<std::mutex> guard(lock);
  CString name;
  // The name is built from the instance and the four arguments, so equal requests share a class
  // and different ones cannot clash.
  name.Format(u"Afx:%p:%x:%p:%p:%p", (void*)AfxGetInstanceHandle(), nClassStyle, (void*)hCursor,
              (void*)hbrBackground, (void*)hIcon);
  std::u16string key(name.GetString());
  auto it = names.find(key);
  if (it != names.end()) return it->second.GetString();
  WNDCLASSW wc{};
  wc.style = nClassStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.hIcon = hIcon;
  wc.lpszClassName = name.GetString();
  if (!AfxRegisterClass(&wc)) AfxThrowResourceException();
  // The text belongs to the stored copy, not to the local name. Elements of an unordered_map stay
  // in place when it grows, so the pointer remains valid as more classes are added.
  return names.emplace(key, name).first->second.GetString();
}

// Locks nest: the temporary maps stay until a matching number of AfxUnlockTempMaps calls has been
// made.
void AfxLockTempMaps() { State().nTempLock++; }

BOOL AfxUnlockTempMaps(BOOL bDeleteTemps) {
  WndThreadState& st = State();
  // Just the unlock that brings the count to zero empties the maps and returns TRUE. Inner unlocks
  // return FALSE, as does one without a lock, which leaves the count at zero.
  if (st.nTempLock > 0 && --st.nTempLock == 0) {
    if (bDeleteTemps) {
      CWnd::DeleteTempMap();
      AfxDeleteTempGdiMap();
    }
    return TRUE;
  }
  return FALSE;
}
