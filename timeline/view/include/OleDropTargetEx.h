// COleDropTargetEx: a window's OLE drop target whose events go to callbacks, or, when forwarding,
// to the window itself as WM_MX_DRAGENTER / WM_MX_DRAGOVER / WM_MX_DROPEX with a drop event
// record; without either the base's behaviour (no effect). It never scrolls its window.
#pragma once

#include <cstdint>
#include <functional>

#include "afxole.h"

// Messages of a forwarding target (the main frame's values).
#ifndef WM_MX_DRAGENTER
#define WM_MX_DRAGENTER 0x8001
#endif
#ifndef WM_MX_DRAGOVER
#define WM_MX_DRAGOVER 0x8003
#endif
#ifndef WM_MX_DROPEX
#define WM_MX_DROPEX 0x8004
#endif

// lParam of the forwarded messages (wParam: the COleDataObject*); lives for the send.
struct MX_DROP_EVENT {
  uint32_t keyState;     // enter and over: the key and button state; drop: 0
  int32_t x, y;          // the cursor, client coordinates of the target window
  uint32_t dropDefault;  // drop: the default effect; else 0
  uint32_t dropList;     // drop: the allowed effects; else 0
};
static_assert(sizeof(MX_DROP_EVENT) == 20, "the drop event record is 20 bytes");

class COleDropTargetEx : public COleDropTarget {
 public:
  using DragProc = std::function<DROPEFFECT(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)>;
  using DropExProc = std::function<DROPEFFECT(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault,
                                              DROPEFFECT dropList, CPoint point)>;
  using DropProc = std::function<BOOL(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point)>;
  using LeaveProc = std::function<void(CWnd* wnd)>;

  COleDropTargetEx();
  // Revokes here, while the registered interface (a member of this class) still lives: the
  // base's destructor would release it after it is gone.
  ~COleDropTargetEx() override { Revoke(); }

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

  LPUNKNOWN GetInterface(const void* iid) override;
  // The allowed effects of the drag's last enter or over.
  DWORD GetAllowedEffects() const { return m_dwAllowed; }

  DragProc onDragEnter;
  DragProc onDragOver;
  DropExProc onDropEx;
  DropProc onDrop;
  LeaveProc onDragLeave;
  int32_t forwardAsMessages = 0;

  class XDropTargetEx : public IDropTarget {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                        DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    COleDropTargetEx* m_pThis = nullptr;
  } m_xDropTargetEx;

 private:
  DROPEFFECT Forward(CWnd* pWnd, UINT message, COleDataObject* data, const MX_DROP_EVENT& record);
  DWORD m_dwAllowed = DROPEFFECT_NONE;
};
