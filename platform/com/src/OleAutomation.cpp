// BSTR, VARIANT and SAFEARRAY of the automation stand-in, and the ProgID table.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <cstddef>

#include "OAIdl.h"

// Implements automation strings, variants and safe arrays, plus a process-wide table from ProgIDs
// to class identifiers. Arrays own their elements: putting stores a copy or an added reference,
// getting hands out another, and SafeArrayDestroy releases what remains. String and variant
// elements go through the same BSTR and VARIANT functions that callers use. The ProgID table is
// separate from the rest and is reached only under its mutex.
const IID IID_IDispatch = __uuidof(IDispatch);
const IID IID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// ---- BSTR: a 32-bit byte count before the text, a terminating zero after it.

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Three characters of two bytes take 4 + 8 = 12 bytes: the count, the text and the terminator.
  // The stored count is 6, leaving the terminator out.
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
  if (text) std::memcpy(chars, text, bytes);
  else std::memset(chars, 0, bytes);
  chars[length] = 0;
  return chars;
}

BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  // The scan stops at the first zero; text with embedded zeros needs SysAllocStringLen, which
  // takes the length as given.
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void WINAPI SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t));
}

UINT WINAPI SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

// ---- VARIANT

void WINAPI VariantInit(VARIANTARG* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant only points at someone else's value, so nothing is released for it.
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      SafeArrayDestroy(v->parray);
    } else {
      switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (v->punkVal) v->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

namespace {

// Copies a variant for an array element; strings are duplicated and references added.
HRESULT VariantCopyIn(VARIANT* to, const VARIANT* from) {
  // Whatever the target held is overwritten without being released, so it must be uninitialised or
  // already cleared.
  VariantInit(to);
  *to = *from;
  if (from->vt & (VT_BYREF | VT_ARRAY)) {
    if (from->vt & VT_ARRAY) return DISP_E_BADVARTYPE;  // nested arrays are not needed
    return S_OK;
  }
  // The plain assignment above shares the pointer; a string needs its own allocation so that both
  // variants can be cleared independently.
  if (from->vt == VT_BSTR && from->bstrVal) {
    to->bstrVal = SysAllocStringLen(from->bstrVal, SysStringLen(from->bstrVal));
    if (!to->bstrVal) return E_OUTOFMEMORY;
  } else if ((from->vt == VT_UNKNOWN || from->vt == VT_DISPATCH) && from->punkVal) {
    from->punkVal->AddRef();
  }
  return S_OK;
}

// The array's element type sits in a header of the stand-in's own before the descriptor.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the descriptor to its enclosing block, which is valid only for arrays made by
// SafeArrayCreate.
ArrayBlock* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<uint8_t*>(psa) - offsetof(ArrayBlock, array));
}

// Zero marks an unsupported type, which SafeArrayCreate turns into a null result.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// Multiplies the extents of all dimensions, so 3 by 4 gives 12 and one empty dimension gives 0.
ULONG CountOf(SAFEARRAY* psa) {
  ULONG count = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) count *= psa->rgsabound[d].cElements;
  return count;
}

// The offset of a one-dimensional index, or false when it lies outside the bounds.
bool OffsetOf(SAFEARRAY* psa, const LONG* indices, ULONG* offset) {
  if (!psa || !indices || psa->cDims != 1) return false;
  const SAFEARRAYBOUND& bound = psa->rgsabound[0];
  // The 64-bit subtraction cannot overflow for extreme bounds. Index 7 with lower bound 5 and
  // 4-byte elements gives place 2, offset 8.
  long long at = (long long)indices[0] - bound.lLbound;
  if (at < 0 || at >= (long long)bound.cElements) return false;
  *offset = ULONG(at) * psa->cbElements;
  return true;
}

// A function-local static is built on first use, so registration also works during another source
// file's static initialisation.
std::mutex& ProgIdLock() {
  static std::mutex lock;
  return lock;
}

// Callers must hold ProgIdLock for as long as they use the table or an iterator into it.
std::map<std::u16string, CLSID>& ProgIdTable() {
  static std::map<std::u16string, CLSID> table;
  return table;
}

}  // namespace

// ---- SAFEARRAY

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
  ULONG size = ElementSize(vt);
  if (!size || cDims == 0 || !bounds) return nullptr;
  // SAFEARRAY already contains one bound, so three dimensions need room for two more.
  size_t blockSize = sizeof(ArrayBlock) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, blockSize));
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY* psa = &block->array;
  psa->cDims = USHORT(cDims);
  psa->cbElements = size;
  psa->fFeatures = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) psa->fFeatures |= FADF_BSTR;
  if (vt == VT_VARIANT) psa->fFeatures |= FADF_VARIANT;
  if (vt == VT_UNKNOWN) psa->fFeatures |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) psa->fFeatures |= FADF_DISPATCH;
  unsigned long long count = 1;
  for (UINT d = 0; d < cDims; ++d) {
    psa->rgsabound[d] = bounds[d];
    count *= bounds[d].cElements;
  }
  // The data may take up to 2^31 bytes inclusive: 2^28 elements of 8 bytes still pass, one more is
  // refused.
  if (count * size > (1ull << 31)) {
    std::free(block);
    return nullptr;
  }
  // Zeroed memory makes each element a valid empty value (null string, null interface or
  // VT_EMPTY), so elements never set can be replaced or destroyed like others. An array without
  // elements keeps a null pvData.
  psa->pvData = count ? std::calloc(size_t(count), size) : nullptr;
  if (count && !psa->pvData) {
    std::free(block);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // Refused while a SafeArrayAccessData call is still unmatched, because its caller holds a
  // pointer into the data.
  if (psa->cLocks) return (HRESULT)0x8002000DL;  // DISP_E_ARRAYISLOCKED
  ULONG count = CountOf(psa);
  VARTYPE vt = BlockOf(psa)->vt;
  auto* data = static_cast<uint8_t*>(psa->pvData);
  for (ULONG i = 0; data && i < count; ++i) {
    void* element = data + size_t(i) * psa->cbElements;
    if (vt == VT_BSTR) SysFreeString(*static_cast<BSTR*>(element));
    else if (vt == VT_VARIANT) VariantClear(static_cast<VARIANT*>(element));
    else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && *static_cast<IUnknown**>(element))
      (*static_cast<IUnknown**>(element))->Release();
  }
  // The data goes first, since the pointer to it lives in the block freed next.
  std::free(psa->pvData);
  std::free(BlockOf(psa));
  return S_OK;
}

UINT WINAPI SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = BlockOf(psa)->vt;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  // Dimensions count from 1, and dimension 1 is the first bound given at creation.
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[nDim - 1].lLbound;
  return S_OK;
}

HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty dimension
  // gives one less than its lower bound.
  const SAFEARRAYBOUND& bound = psa->rgsabound[nDim - 1];
  *plUbound = LONG((long long)bound.lLbound + (long long)bound.cElements - 1);
  return S_OK;
}

HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  // Each successful call needs a matching SafeArrayUnaccessData before the array can be destroyed.
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // An unmatched call is reported instead of wrapping the lock count below zero.
  if (!psa->cLocks) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  ULONG offset = 0;
  // Null arguments give E_INVALIDARG; an index out of bounds or an array with several dimensions
  // gives DISP_E_BADINDEX.
  if (!OffsetOf(psa, rgIndices, &offset)) return psa && rgIndices ? DISP_E_BADINDEX : E_INVALIDARG;
  void* element = static_cast<uint8_t*>(psa->pvData) + offset;
  switch (BlockOf(psa)->vt) {
    case VT_BSTR: {
      // For strings and interfaces pv is the value itself, not a pointer to it, and null is a
      // legitimate value.
      BSTR from = static_cast<BSTR>(pv);
      BSTR copy = from ? SysAllocStringLen(from, SysStringLen(from)) : nullptr;
      if (from && !copy) return E_OUTOFMEMORY;
      // The old string is freed only after the copy succeeded, so running out of memory leaves the
      // element as it was.
      SysFreeString(*static_cast<BSTR*>(element));
      *static_cast<BSTR*>(element) = copy;
      return S_OK;
    }
    case VT_VARIANT: {
      VARIANT copy;
      HRESULT hr = VariantCopyIn(&copy, static_cast<const VARIANT*>(pv));
      if (FAILED(hr)) return hr;
      VariantClear(static_cast<VARIANT*>(element));
      *static_cast<VARIANT*>(element) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* from = static_cast<IUnknown*>(pv);
      // The new reference is taken before the old one is dropped; storing the same object again
      // could otherwise destroy it in between.
      if (from) from->AddRef();
      if (auto* old = *static_cast<IUnknown**>(element)) old->Release();
      *static_cast<IUnknown**>(element) = from;
      return S_OK;
    }
    default:
      if (!pv) return E_INVALIDARG;
      std::memcpy(element, pv, psa->cbElements);
      return S_OK;
  }
}

HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  ULONG offset = 0;
  if (!OffsetOf(psa, rgIndices, &offset)) return psa && rgIndices ? DISP_E_BADINDEX : E_INVALIDARG;
  if (!pv) return E_INVALIDARG;
  void* element = static_cast<uint8_t*>(psa->pvData) + offset;
  switch (BlockOf(psa)->vt) {
    case VT_BSTR: {
      BSTR from = *static_cast<BSTR*>(element);
      // The caller receives its own copy, to be released with SysFreeString; here pv points at the
      // BSTR to fill.
      BSTR copy = from ? SysAllocStringLen(from, SysStringLen(from)) : nullptr;
      if (from && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(pv) = copy;
      return S_OK;
    }
    // The result belongs to the caller, who releases it with VariantClear.
    case VT_VARIANT: return VariantCopyIn(static_cast<VARIANT*>(pv), static_cast<const VARIANT*>(element));
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* from = *static_cast<IUnknown**>(element);
      if (from) from->AddRef();
      *static_cast<IUnknown**>(pv) = from;
      return S_OK;
    }
    default: std::memcpy(pv, element, psa->cbElements); return S_OK;
  }
}

// ---- ProgIDs

void ComRegisterProgID(LPCOLESTR progID, REFCLSID rclsid) {
  std::lock_guard<std::mutex> hold(ProgIdLock());
  // Registering a ProgID again replaces its class identifier.
  ProgIdTable()[std::u16string(progID)] = rclsid;
}

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(ProgIdLock());
  // Names are compared exactly, letter case included.
  auto found = ProgIdTable().find(std::u16string(lpszProgID));
  if (found == ProgIdTable().end()) return CO_E_CLASSSTRING;
  *lpclsid = found->second;
  return S_OK;
}
