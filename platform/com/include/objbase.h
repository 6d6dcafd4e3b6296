// COM library calls of the stand-in: apartments are not modelled (every thread may call every
// object), classes are the in-process ones registered by the stand-ins themselves.
#pragma once

#include "ObjIdl.h"
#include "Unknwn.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

HRESULT WINAPI CoInitialize(LPVOID pvReserved);
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize();
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);
HRESULT WINAPI GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal);

// Registers the creator of an in-process class for CoCreateInstance (a stand-in's start-up
// does this for the classes it serves); a second registration of the same id replaces the first.
typedef HRESULT (*ORVANE_COM_CREATOR)(REFIID riid, void** ppv);
void ComRegisterInProcClass(REFCLSID rclsid, ORVANE_COM_CREATOR creator);
void ComUnregisterInProcClass(REFCLSID rclsid);
