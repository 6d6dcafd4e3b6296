// Drop targets with callbacks or forwarding to their window.
#include "OleDropTargetEx.h"

COleDropTargetEx::COleDropTargetEx() { m_xDropTargetEx.m_pThis = this; }

// OLE is given the wrapper for IUnknown and IDropTarget, so drag calls pass through it before they
// reach the base's own interface object.
LPUNKNOWN COleDropTargetEx::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown || id == IID_IDropTarget) return &m_xDropTargetEx;
  return COleDropTarget::GetInterface(iid);
}

// SendMessage waits for the handler, so the caller's temporary record stays alive exactly as long
// as it is read. A receiver that needs it later has to copy it. The handler's result becomes the
// drop effect, and without a window the answer is DROPEFFECT_NONE.
DROPEFFECT COleDropTargetEx::Forward(CWnd* pWnd, UINT message, COleDataObject* data, const MX_DROP_EVENT& record) {
  HWND hwnd = AfxSafeHwnd(pWnd);
  if (!hwnd) return DROPEFFECT_NONE;
  return static_cast<DROPEFFECT>(
      ::SendMessageW(hwnd, message, reinterpret_cast<WPARAM>(data), reinterpret_cast<LPARAM>(&record)));
}

// A callback wins over forwarding, and forwarding wins over the base; OnDragOver and OnDropEx use
// the same order. The last two record fields are for drop effects and stay 0 during the drag.
DROPEFFECT COleDropTargetEx::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (onDragEnter) return onDragEnter(pWnd, pDataObject, dwKeyState, point);
  if (forwardAsMessages) return Forward(pWnd, WM_MX_DRAGENTER, pDataObject, {dwKeyState, point.x, point.y, 0, 0});
  return COleDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT COleDropTargetEx::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (onDragOver) return onDragOver(pWnd, pDataObject, dwKeyState, point);
  if (forwardAsMessages) return Forward(pWnd, WM_MX_DRAGOVER, pDataObject, {dwKeyState, point.x, point.y, 0, 0});
  return COleDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

// Here the record carries the default effect and the allowed list, while the key state is sent as
// 0 because this call does not receive one.
DROPEFFECT COleDropTargetEx::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                      DROPEFFECT dropList, CPoint point) {
  if (onDropEx) return onDropEx(pWnd, pDataObject, dropDefault, dropList, point);
  if (forwardAsMessages)
    return Forward(pWnd, WM_MX_DROPEX, pDataObject, {0, point.x, point.y, dropDefault, dropList});
  return COleDropTarget::OnDropEx(pWnd, pDataObject, dropDefault, dropList, point);
}

// MFC comes here only when OnDropEx has answered -1, its sign for not handled. There is no message
// form of this step.
BOOL COleDropTargetEx::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  if (onDrop) return onDrop(pWnd, pDataObject, dropEffect, point);
  return COleDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
}

void COleDropTargetEx::OnDragLeave(CWnd* pWnd) {
  if (onDragLeave) {
    onDragLeave(pWnd);
    return;
  }
  COleDropTarget::OnDragLeave(pWnd);
}

// Refusing the scroll effect keeps MFC's automatic edge scrolling out of the way, so enter and
// over events reach the handlers near the window edges too.
DROPEFFECT COleDropTargetEx::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

// Identity and reference count are those of the base's interface object, so both interfaces share
// one lifetime.
HRESULT COleDropTargetEx::XDropTargetEx::QueryInterface(REFIID riid, void** ppv) {
  return m_pThis->m_xDropTarget.QueryInterface(riid, ppv);
}
ULONG COleDropTargetEx::XDropTargetEx::AddRef() { return m_pThis->m_xDropTarget.AddRef(); }
ULONG COleDropTargetEx::XDropTargetEx::Release() { return m_pThis->m_xDropTarget.Release(); }

HRESULT COleDropTargetEx::XDropTargetEx::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                                   DWORD* pdwEffect) {
  // The effect parameter goes in as what the source allows and comes out as what the target chose.
  // It has to be saved before the base call overwrites it; DragOver does the same.
  if (pdwEffect) m_pThis->m_dwAllowed = *pdwEffect;
  return m_pThis->m_xDropTarget.DragEnter(pDataObj, grfKeyState, pt, pdwEffect);
}

HRESULT COleDropTargetEx::XDropTargetEx::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  if (pdwEffect) m_pThis->m_dwAllowed = *pdwEffect;
  return m_pThis->m_xDropTarget.DragOver(grfKeyState, pt, pdwEffect);
}

HRESULT COleDropTargetEx::XDropTargetEx::DragLeave() { return m_pThis->m_xDropTarget.DragLeave(); }

HRESULT COleDropTargetEx::XDropTargetEx::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  return m_pThis->m_xDropTarget.Drop(pDataObj, grfKeyState, pt, pdwEffect);
}
