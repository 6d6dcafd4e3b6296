// The system device enumerator for the audio input category, over SDL's microphones
// (SoundDevices.h): CoCreateInstance(CLSID_SystemDeviceEnum) gives an ICreateDevEnum whose class
// enumerator lists one moniker per microphone; each binds to a property bag holding
// "FriendlyName" (the name cut to 31 characters, as the system's short names are), "WaveInID"
// (VT_I4) and "DevicePath" (VT_BSTR). "Description" is not held for audio inputs.
#pragma once

#include "OleAuto.h"
#include "objbase.h"

typedef const WCHAR* LPCOLESTR;
struct IBindCtx;
struct IErrorLog;

struct IPropertyBag : IUnknown {
  STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) PURE;
  STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) PURE;
};
ORVANE_COM_IID(IPropertyBag, 0x55272a00, 0x42cb, 0x11ce, 0x81, 0x35, 0x00, 0xaa, 0x00, 0x4b, 0xb8, 0x51)

struct IMoniker : IUnknown {
  // Only the property bag is served (riid IID_IPropertyBag); the context and left moniker are unused.
  STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidObj, void** ppvObj) PURE;
};
ORVANE_COM_IID(IMoniker, 0x0000000f, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct IEnumMoniker : IUnknown {
  STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMoniker** ppenum) PURE;
};
ORVANE_COM_IID(IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

struct ICreateDevEnum : IUnknown {
  // S_FALSE and a null enumerator when the category has no device; E_INVALIDARG for a category
  // this enumerator does not know.
  STDMETHOD(CreateClassEnumerator)(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) PURE;
};
ORVANE_COM_IID(ICreateDevEnum, 0x29840822, 0x5b84, 0x11d0, 0xbd, 0x3b, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86)

extern const CLSID CLSID_SystemDeviceEnum;
extern const CLSID CLSID_AudioInputDeviceCategory;
extern const IID IID_IPropertyBag;
extern const IID IID_ICreateDevEnum;
