// Video for Windows: AVI files and streams (AVIFile) and the installable video compressors
// (ICM), on libavformat and libavcodec. See README.md for what is exact.
#pragma once

#include "WinGdi.h"
#include "windows.h"

#define VFWAPI WINAPI

#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif
typedef DWORD FOURCC;

#ifndef _WAVEFORMATEX_
#define _WAVEFORMATEX_
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#endif
#ifndef WAVE_FORMAT_PCM
#define WAVE_FORMAT_PCM 1
#endif

// ---- the library version (msvfw32.dll, ordinal 2) ----
// High word major, low word minor: 1.10 here.
DWORD VFWAPI VideoForWindowsVersion();

// ---- AVIFile ----
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')

#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_NONE 0x0040
#define OF_CREATE 0x1000

#define AVIIF_KEYFRAME 0x00000010L

#define MAKE_AVIERR(error) ((HRESULT)(0x80040000L | (0x4000 + (error))))
#define AVIERR_OK 0L
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_NODATA MAKE_AVIERR(113)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(115)
#define AVIERR_READONLY MAKE_AVIERR(116)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

typedef struct _AVISTREAMINFOW {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;  // dwRate / dwScale samples per second
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  WCHAR szName[64];
} AVISTREAMINFOW, *LPAVISTREAMINFOW;

#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008

typedef struct {
  DWORD fccType;
  DWORD fccHandler;  // 0 or comptypeDIB: uncompressed
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;  // 0..10000, or (DWORD)-1 for the compressor's default
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
} AVICOMPRESSOPTIONS, *LPAVICOMPRESSOPTIONS;

// Files and streams are counted objects, released with AVIFileRelease and AVIStreamRelease.
struct IAVIFile;
struct IAVIStream;
typedef IAVIFile* PAVIFILE;
typedef IAVIStream* PAVISTREAM;

// Asked with the percent done; returning TRUE cancels the save.
typedef BOOL(CALLBACK* AVISAVECALLBACK)(int nPercent);

void VFWAPI AVIFileInit();
void VFWAPI AVIFileExit();
// OF_CREATE | OF_WRITE makes a new AVI file (written out when its last reference goes);
// OF_READ opens any file libavformat reads.
HRESULT VFWAPI AVIFileOpenW(PAVIFILE* ppfile, LPCWSTR szFile, UINT uMode, const CLSID* lpHandler);
ULONG VFWAPI AVIFileAddRef(PAVIFILE pfile);
ULONG VFWAPI AVIFileRelease(PAVIFILE pfile);
HRESULT VFWAPI AVIFileCreateStreamW(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFOW* psi);
HRESULT VFWAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);

// A stream that compresses what is written to it with the options' compressor (or stores it
// uncompressed) before it reaches `psSource`. Its format is the uncompressed input's.
HRESULT VFWAPI AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                       AVICOMPRESSOPTIONS* lpOptions, const CLSID* pclsidHandler);
HRESULT VFWAPI AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat);
HRESULT VFWAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat);
// Writes `lSamples` samples at sample index `lStart`; video frames are one sample each, and an
// index past the last one written leaves the frames between empty.
HRESULT VFWAPI AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                              DWORD dwFlags, LONG* plSampWritten, LONG* plBytesWritten);
HRESULT VFWAPI AVIStreamInfoW(PAVISTREAM pavi, AVISTREAMINFOW* psi, LONG lSize);
LONG VFWAPI AVIStreamLength(PAVISTREAM pavi);
ULONG VFWAPI AVIStreamAddRef(PAVISTREAM pavi);
ULONG VFWAPI AVIStreamRelease(PAVISTREAM pavi);
// The first stream of the type (lParam-th) in a file libavformat reads.
HRESULT VFWAPI AVIStreamOpenFromFileW(PAVISTREAM* ppavi, LPCWSTR szFile, DWORD fccType, LONG lParam, UINT mode,
                                      const CLSID* pclsidHandler);
HRESULT VFWAPI CreateEditableStream(PAVISTREAM* ppsEditable, PAVISTREAM psSource);
// Writes the streams into one new AVI file, interleaved by time. Streams are copied as they are
// (a compressor named in the options is not applied); the audio's format is its own.
HRESULT VFWAPI AVISaveVW(LPCWSTR szFile, const CLSID* pclsidHandler, AVISAVECALLBACK lpfnCallback, int nStreams,
                         PAVISTREAM* ppavi, LPAVICOMPRESSOPTIONS* plpOptions);
// Frees what the options hold (formats and parameters, GlobalAlloc blocks), not the records.
LONG VFWAPI AVISaveOptionsFree(int nStreams, LPAVICOMPRESSOPTIONS* plpOptions);

#define AVIFileOpen AVIFileOpenW
#define AVIFileCreateStream AVIFileCreateStreamW
#define AVIStreamInfo AVIStreamInfoW
#define AVIStreamOpenFromFile AVIStreamOpenFromFileW
#define AVISaveV AVISaveVW
typedef AVISTREAMINFOW AVISTREAMINFO;

// ---- installable compressors (ICM) ----
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
DECLARE_HANDLE(HIC);
DECLARE_HANDLE(HDRVR);

#define ICERR_OK 0L
#define ICERR_UNSUPPORTED (-1L)
#define ICERR_BADFORMAT (-2L)
#define ICERR_MEMORY (-3L)
#define ICERR_INTERNAL (-4L)
#define ICERR_BADPARAM (-15L)

#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_QUERY 4

typedef struct {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
} ICINFO;

// Enumeration: fccHandler below 256 is an index into the installed compressors of the type.
BOOL VFWAPI ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* lpicinfo);
HIC VFWAPI ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode);
LRESULT VFWAPI ICClose(HIC hic);
LRESULT VFWAPI ICGetInfo(HIC hic, ICINFO* picinfo, DWORD cb);
LRESULT VFWAPI ICSendMessage(HIC hic, UINT msg, DWORD_PTR dw1, DWORD_PTR dw2);
#define DRV_LOAD 0x0001
#define DRV_ENABLE 0x0002
#define DRV_OPEN 0x0003
#define DRV_CLOSE 0x0004
#define DRV_DISABLE 0x0005
#define DRV_FREE 0x0006
#define DRV_USER 0x4000
#define ICM_USER (DRV_USER + 0x0000)
#define ICM_RESERVED_LOW (DRV_USER + 0x1000)
#define ICM_GETINFO (ICM_RESERVED_LOW + 2)
#define ICM_COMPRESS_QUERY (ICM_USER + 6)
inline LRESULT ICCompressQuery(HIC hic, const BITMAPINFO* lpbiInput, const BITMAPINFO* lpbiOutput) {
  return ICSendMessage(hic, ICM_COMPRESS_QUERY, (DWORD_PTR)lpbiInput, (DWORD_PTR)lpbiOutput);
}

// Compressors installed as functions (ICINSTALL_FUNCTION): lParam of ICInstall is the driver
// procedure, which gets DRV_LOAD and DRV_OPEN (its answer is the driver id of later messages),
// ICM_ messages, and DRV_CLOSE and DRV_FREE.
typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR dwDriverId, HDRVR hdrvr, UINT msg, LPARAM lParam1, LPARAM lParam2);
#define ICINSTALL_FUNCTION 0x0001
BOOL VFWAPI ICInstall(DWORD fccType, DWORD fccHandler, LPARAM lParam, LPSTR szDesc, UINT wFlags);
BOOL VFWAPI ICRemove(DWORD fccType, DWORD fccHandler, UINT wFlags);
