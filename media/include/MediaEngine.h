// The video engine the media items probe and decode through: the context's engine
// (AppVideoEngine), else the editor model of the engine.
#pragma once

#include "QelVideoEngine.h"

QELVE::IQELVideoEngine* GetMediaVideoEngine();

// Localised text of the media items (section, key, English default) through the application's
// language; the default when none is set.
#include "afx.h"
CString GetMediaText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
