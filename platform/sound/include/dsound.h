// DirectSound enumeration over SDL's devices (SoundDevices.h). Capture: first the primary capture
// driver without a GUID, then every microphone with its stable GUID and its full name. Output:
// the outputs whose sound can be recorded as the system audio (those with a monitor source), the
// primary driver first without a GUID, then each output with its monitor's GUID and the output's
// name; none where no monitor source exists.
#pragma once

#include "windows.h"

typedef GUID* LPGUID;

typedef BOOL(CALLBACK* LPDSENUMCALLBACKW)(LPGUID lpGuid, LPCWSTR lpcstrDescription, LPCWSTR lpcstrModule,
                                          LPVOID lpContext);

HRESULT WINAPI DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext);
#define DirectSoundCaptureEnumerate DirectSoundCaptureEnumerateW

HRESULT WINAPI DirectSoundEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext);
#define DirectSoundEnumerate DirectSoundEnumerateW
