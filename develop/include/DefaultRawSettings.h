// Default develop settings for RAW images, one settings text per camera name under
// HKCU "Software\Qel Systems\Develop Mode\Default Raw Settings" ("Generic" for every camera). The
// key is only read, never created or written. Each name is read once per process and cached,
// including the answer that nothing is stored. Requests may come from any thread.
#pragma once

#include "windows.h"

class CDevelopParams;
struct DevelopGroupMask;

#define DEFAULT_RAW_SETTINGS_KEY u"Software\\Qel Systems\\Develop Mode\\Default Raw Settings"
#define DEFAULT_RAW_SETTINGS_GENERIC u"Generic"

// mask becomes mask AND the groups the stored text of `camera` holds (names compare
// case-sensitively); those groups are copied from the stored settings into params. A request
// made while the same name is being loaded (a stored text in the older format resets its own
// parameters with RAW defaults) copies nothing and clears the mask. Always true.
bool GetDefaultRawSettings(LPCWSTR camera, DevelopGroupMask& mask, CDevelopParams& params);
bool ApplyGenericDefaultRawSettings(DevelopGroupMask& mask, CDevelopParams& params);

// Forgets every cached name, so that the next request reads the registry again. For tests; the
// program never calls it.
void ResetDefaultRawSettingsCache();
