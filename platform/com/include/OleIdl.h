// OLE drag and drop interfaces: the drop source and the drop target.
#pragma once

#include "ObjIdl.h"
#include "WinGdi.h"  // POINTL

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
// This is a flag on top of the other effects: copying while scrolling is 0x80000001, so mask it
// off before testing whether a drop is accepted.
#define DROPEFFECT_SCROLL 0x80000000

// Key state bits of drag and drop (the mouse-message bits plus Alt).
#ifndef MK_ALT
#define MK_ALT 0x20
#endif

// Both ways of ending a drag are success codes, so SUCCEEDED cannot tell a drop from a cancel or
// from going on; compare with S_OK and these values.
#define DRAGDROP_S_DROP ((HRESULT)0x00040100L)
#define DRAGDROP_S_CANCEL ((HRESULT)0x00040101L)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT)0x00040102L)
#define DRAGDROP_E_NOTREGISTERED ((HRESULT)0x80040100L)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT)0x80040101L)
#define DRAGDROP_E_INVALIDHWND ((HRESULT)0x80040102L)


struct IDropSource : IUnknown {
  // S_OK keeps the drag going, and any other result ends DoDragDrop and becomes its return value.
  virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD dwEffect) = 0;
};
ORVANE_COM_IID(IDropSource, 0x1d8a6c3e, 0x5b72, 0x4a90, 0xb3, 0x1f, 0x6e, 0x24, 0x0c, 0x9d, 0x77, 0x52)
typedef IDropSource* LPDROPSOURCE;

// A visit starts with DragEnter, continues with DragOver and closes with either DragLeave or Drop.
// On entry *pdwEffect holds the effects the source allows, and the target overwrites it with its
// choice.
struct IDropTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                              DWORD* pdwEffect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};
ORVANE_COM_IID(IDropTarget, 0x8c40e2d7, 0x13a6, 0x4f5b, 0x9e, 0x08, 0xd2, 0x71, 0x3b, 0xa4, 0x66, 0xc1)
typedef IDropTarget* LPDROPTARGET;

inline const IID IID_IDropSource = __uuidof(IDropSource);
inline const IID IID_IDropTarget = __uuidof(IDropTarget);
