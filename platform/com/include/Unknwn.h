// COM basics: IUnknown, interface ids through __uuidof, the in-process class table behind
// CoCreateInstance, and a reference-counting base for the stand-ins' own objects.
#pragma once

#include <windows.h>

#include <atomic>
#include <type_traits>

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

// The interface id of a type, declared next to the interface with ORVANE_COM_IID.
template <class T>
struct OrvaneComIID;

#define ORVANE_COM_IID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                  \
  template <>                                                                           \
  struct OrvaneComIID<type> {                                                           \
    static constexpr GUID value{l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};          \
  };

#define __uuidof(type) (OrvaneComIID<std::remove_cv_t<std::remove_reference_t<type>>>::value)

// IID_PPV_ARGS(&p): the id of p's interface and p as void**.
template <class T>
inline void** OrvaneIIDPPVArgsHelper(T** pp) {
  return reinterpret_cast<void**>(pp);
}
#define IID_PPV_ARGS(pp) \
  OrvaneComIID<std::remove_pointer_t<std::remove_pointer_t<decltype(pp)>>>::value, OrvaneIIDPPVArgsHelper(pp)

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
#define IsEqualIID IsEqualGUID
#define IsEqualCLSID IsEqualGUID
#define InlineIsEqualGUID IsEqualGUID
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

 protected:
  virtual ~IUnknown() = default;
};
ORVANE_COM_IID(IUnknown, 0x73f4804d, 0x997f, 0x139e, 0x5c, 0x38, 0xa4, 0x13, 0xb5, 0x9f, 0xc9, 0x46)
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
ORVANE_COM_IID(IClassFactory, 0x99d7bc45, 0xe5f5, 0x5a05, 0xf5, 0x0e, 0x38, 0x64, 0x66, 0xd1, 0xac, 0xe2)

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const GUID GUID_NULL;

// Reference counting and QueryInterface for objects of the stand-ins: Interfaces... are the
// COM interfaces the object answers to besides IUnknown (the first one serves IUnknown).
template <class First, class... Rest>
class OrvaneComObject : public First, public Rest... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(riid, ppv) && !QueryExtra(riid, ppv)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~OrvaneComObject() = default;
  // Further ids the object answers to (base interfaces); sets *ppv without adding a reference.
  virtual bool QueryExtra(REFIID, void**) { return false; }

 private:
  template <class I, class... More>
  bool Find(REFIID riid, void** ppv) {
    if (riid == __uuidof(I)) {
      *ppv = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) return Find<More...>(riid, ppv);
    return false;
  }
  std::atomic<ULONG> m_refs{1};
};
