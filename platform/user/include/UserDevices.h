// Device-interface broadcasts for the other stand-ins: WM_DEVICECHANGE with a
// DEV_BROADCAST_DEVICEINTERFACE_W (Dbt.h) to every window registered for device interfaces (a
// DBT_DEVTYP_DEVICEINTERFACE filter of that class, or DEVICE_NOTIFY_ALL_INTERFACE_CLASSES).
// Cameras (/dev/videoN appearing or going) are watched here; a stand-in that sees its own devices
// come and go (the sound stand-in, SDL's capture devices) adds a watch and broadcasts them.
#pragma once

#include "WinDef.h"

// Audio capture endpoints ({2eef81be-33fa-4800-9670-1cd474972c3f}) and video cameras
// ({e5323777-f976-4f5b-9b55-b94699c46e44}).
extern const GUID USER_DEVINTERFACE_AUDIO_CAPTURE;
extern const GUID USER_DEVINTERFACE_VIDEO_CAMERA;

// Told with TRUE when the first window registers for device interfaces and with FALSE when the
// last registration goes, on the registering thread; it must not wait for a window.
typedef void (*USER_DEVICE_WATCH)(BOOL watching);
void UserAddDeviceWatch(USER_DEVICE_WATCH watch);

// event: DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE (or another DBT_ code); name: the device
// interface's name. Delivered on each window's thread without waiting for it; any thread.
void UserBroadcastDeviceInterface(WPARAM event, const GUID& interfaceClass, LPCWSTR name);
