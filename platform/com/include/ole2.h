// OLE calls: initialisation, storage media, and drag and drop inside the process.
#pragma once

#include <windows.h>

#include "OleIdl.h"
#include "objbase.h"

HRESULT WINAPI OleInitialize(LPVOID pvReserved);
void WINAPI OleUninitialize();

// Frees what a medium holds (a global block, a stream's reference, a file name) unless
// pUnkForRelease is set, which is released instead.
void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium);
// A copy of a global block (cfFormat is not used for global memory); NULL on failure.
HANDLE WINAPI OleDuplicateData(HANDLE hSrc, CLIPFORMAT cfFormat, UINT uiFlags);

// Drop targets of windows: a drag over a window goes to the target registered on it or on its
// nearest registered ancestor.
HRESULT WINAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
HRESULT WINAPI RevokeDragDrop(HWND hwnd);
// The modal drag loop: runs on the calling thread's input until the source ends it.
HRESULT WINAPI DoDragDrop(LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect);

// An enumerator over a copy of the formats (the shell's helper for data objects).
HRESULT WINAPI SHCreateStdEnumFmtEtc(UINT cfmt, const FORMATETC* afmt, IEnumFORMATETC** ppenumFormatEtc);
