// DirectSound capture enumeration over SDL's microphones (SoundDevices.h): first the primary
// capture driver without a GUID, then every microphone with its stable GUID and its full name.
#pragma once

#include "windows.h"

typedef GUID* LPGUID;

typedef BOOL(CALLBACK* LPDSENUMCALLBACKW)(LPGUID lpGuid, LPCWSTR lpcstrDescription, LPCWSTR lpcstrModule,
                                          LPVOID lpContext);

HRESULT WINAPI DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext);
#define DirectSoundCaptureEnumerate DirectSoundCaptureEnumerateW
