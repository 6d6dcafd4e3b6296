// Streams: ISequentialStream and IStream.
#pragma once

#include "Unknwn.h"

// The origin tells how Seek reads its signed distance: from the start, from the current position
// or from the end, so a move of -4 with STREAM_SEEK_END lands four bytes before the end.
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STGTY_STREAM 2
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)

// What Stat fills in. By COM convention pwcsName is task memory that the caller frees, and
// STATFLAG_NONAME asks for the record without it.
typedef struct tagSTATSTG {
  LPWSTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

struct ISequentialStream : IUnknown {
  // Fewer bytes than cb may arrive, so a caller has to go by *pcbRead and not by the success code
  // alone.
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};
ORVANE_COM_IID(ISequentialStream, 0xec8e0b1b, 0x80e0, 0x6f3e, 0xad, 0xa1, 0x02, 0xd5, 0xc2, 0x53, 0x5a, 0xf6)

struct IStream : ISequentialStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                           ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  // By the COM contract the clone shares the bytes of the original but has a seek position of its
  // own.
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};
ORVANE_COM_IID(IStream, 0xd8648ae9, 0x6f66, 0x7521, 0xc9, 0xc3, 0x04, 0x2f, 0x7a, 0x68, 0x97, 0x6f)
typedef IStream* LPSTREAM;

// ---- data transfer: formats, storage media, data objects ----

typedef WORD CLIPFORMAT;
typedef CLIPFORMAT* LPCLIPFORMAT;

// The DV_E_ codes have the top bit set and count as failures. DATA_S_SAMEFORMATETC (0x00040130)
// has it clear, so SUCCEEDED is true for it and callers must compare the value itself.
#define DV_E_FORMATETC ((HRESULT)0x80040064L)
#define DV_E_DVTARGETDEVICE ((HRESULT)0x80040065L)
#define DV_E_STGMEDIUM ((HRESULT)0x80040066L)
#define DV_E_STATDATA ((HRESULT)0x80040067L)
#define DV_E_LINDEX ((HRESULT)0x80040068L)
#define DV_E_TYMED ((HRESULT)0x80040069L)
#define DV_E_CLIPFORMAT ((HRESULT)0x8004006AL)
#define DV_E_DVASPECT ((HRESULT)0x8004006BL)
#define OLE_E_ADVISENOTSUPPORTED ((HRESULT)0x80040003L)
#define DATA_S_SAMEFORMATETC ((HRESULT)0x00040130L)

#define DVASPECT_CONTENT 1
#define DVASPECT_THUMBNAIL 2
#define DVASPECT_ICON 4
#define DVASPECT_DOCPRINT 8

// Each medium is one bit, so a request can name several: TYMED_HGLOBAL | TYMED_ISTREAM is 5. A
// filled STGMEDIUM carries exactly one of them.
#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define TYMED_GDI 16
#define TYMED_MFPICT 32
#define TYMED_ENHMF 64

#define DATADIR_GET 1
#define DATADIR_SET 2

// A variable-length record: tdData is only the start of the tail, the offsets count bytes from the
// start of the structure, and tdSize covers the whole.
typedef struct tagDVTARGETDEVICE {
  DWORD tdSize;
  WORD tdDriverNameOffset;
  WORD tdDeviceNameOffset;
  WORD tdPortNameOffset;
  WORD tdExtDevmodeOffset;
  BYTE tdData[1];
} DVTARGETDEVICE;

// A request or an offer of data. Here tymed is a mask of acceptable media, a null ptd means no
// particular device, and lindex -1 means the whole content.
typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

// The tymed field says which union member is valid. The members share one pointer-sized slot, so
// clearing hGlobal clears whichever was set, as ReleaseStgMedium does.
typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HANDLE hMetaFilePict;
    HANDLE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPWSTR lpszFileName;
    IStream* pstm;
    IUnknown* pstg;
  };
  // When set, this object owns the storage, and releasing it replaces freeing the union member.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

struct IEnumFORMATETC : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppenum) = 0;
};
ORVANE_COM_IID(IEnumFORMATETC, 0x3b0c7a51, 0x2e9d, 0x4f16, 0x8a, 0x47, 0x19, 0xc2, 0x6d, 0x05, 0xe1, 0x93)
typedef IEnumFORMATETC* LPENUMFORMATETC;

// Advise sinks are not modelled: data objects answer OLE_E_ADVISENOTSUPPORTED.
struct IAdviseSink;
struct IEnumSTATDATA;

// A consumer can test a format with QueryGetData, fetch it with GetData, and then owns the medium,
// which it gives back through ReleaseStgMedium.
struct IDataObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  // A true fRelease passes ownership of the medium to the data object if the call succeeds;
  // otherwise the caller still has to free it.
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                            DWORD* pdwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
ORVANE_COM_IID(IDataObject, 0x6f1d2a88, 0xc4b3, 0x4e07, 0x95, 0x2e, 0x7a, 0x01, 0xd9, 0x3c, 0x48, 0xb6)
typedef IDataObject* LPDATAOBJECT;
// Being inline, these constants can be defined in the header and still be one object across all
// files that include it.
inline const IID IID_IDataObject = __uuidof(IDataObject);
inline const IID IID_IEnumFORMATETC = __uuidof(IEnumFORMATETC);
