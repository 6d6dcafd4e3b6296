/*
 * Allocates and measures length-prefixed strings, and resets variants that may own one. The string
 * functions agree on one layout: the pointer handed out lies four bytes into the malloc block, so
 * SysFreeString and SysStringLen step back by that much. VariantClear builds on SysFreeString and
 * VariantInit.
 */
#include "OleAuto.h"

#include <cstdlib>
#include <cstring>

// A BSTR points just past its 32-bit byte length and is followed by a terminating zero.
BSTR WINAPI SysAllocStringLen(const WCHAR* strIn, UINT ui) {
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (static_cast<size_t>(ui) + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  uint32_t bytes = ui * sizeof(WCHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  BSTR text = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
  // Without a source the text is zeroed, giving the caller a buffer of ui characters to fill.
  if (strIn) std::memcpy(text, strIn, bytes);
  else std::memset(text, 0, bytes);
  text[ui] = 0;
  return text;
}

BSTR WINAPI SysAllocString(const WCHAR* psz) {
  if (!psz) return nullptr;
  UINT n = 0;
  while (psz[n]) ++n;
  return SysAllocStringLen(psz, n);
}

void WINAPI SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(reinterpret_cast<char*>(bstrString) - sizeof(uint32_t));
}

UINT WINAPI SysStringLen(BSTR pbstr) {
  if (!pbstr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<char*>(pbstr) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(WCHAR);
}

void WINAPI VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
  else if (pvarg->vt == VT_UNKNOWN && pvarg->punkVal) pvarg->punkVal->Release();
  // Resetting to VT_EMPTY keeps a second clear from releasing the same value again.
  VariantInit(pvarg);
  return S_OK;
}
