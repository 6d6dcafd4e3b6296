// Version resources: the RT_VERSION resource (id 1) of a file, as orvane-rc writes it from a
// VERSIONINFO statement. Only the files of this process's modules (the executable and loaded
// shared objects) have resources here: any other existing file gives ERROR_RESOURCE_TYPE_NOT_FOUND.
#pragma once

#include "WinBase.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FF_DEBUG 0x1u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x1u
#define VFT_DLL 0x2u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The size of the version block; 0 with the error (ERROR_FILE_NOT_FOUND,
// ERROR_RESOURCE_TYPE_NOT_FOUND). *lpdwHandle is set to 0.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies at most dwLen bytes of the block (ERROR_INSUFFICIENT_BUFFER when it was cut).
BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\" gives the VS_FIXEDFILEINFO (52 bytes), "\VarFileInfo\Translation" the language and code
// page pairs (bytes), "\StringFileInfo\<040904b0>\<Name>" a string (characters with the
// terminator). Keys compare without regard to case; FALSE when the block has no such value.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
