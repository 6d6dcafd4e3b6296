// Automation values: BSTR (length-prefixed UTF-16, freed with SysFreeString) and the VARIANT
// forms that property bags hand out (empty, 32-bit integers, strings, booleans).
#pragma once

#include "Unknwn.h"

typedef WCHAR* BSTR;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
};

struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    SHORT iVal;
    LONGLONG llVal;
    ULONGLONG ullVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
};
typedef tagVARIANT VARIANT;
typedef VARIANT VARIANTARG;
static_assert(sizeof(VARIANT) == 16);

BSTR WINAPI SysAllocString(const WCHAR* psz);
BSTR WINAPI SysAllocStringLen(const WCHAR* strIn, UINT ui);
void WINAPI SysFreeString(BSTR bstrString);
UINT WINAPI SysStringLen(BSTR pbstr);
void WINAPI VariantInit(VARIANTARG* pvarg);
// Frees what the value owns (its string, its reference) and leaves it empty.
HRESULT WINAPI VariantClear(VARIANTARG* pvarg);
