// The video engine the media items probe and decode through. The application hands its engine
// over at start-up; until then the editor model of the engine is used.
#pragma once

#include "QelVideoEngine.h"

void SetMediaVideoEngine(QELVE::IQELVideoEngine* engine);
QELVE::IQELVideoEngine* GetMediaVideoEngine();

// Localised text of the media items (section, key, English default) through the application's
// language; the default when none is set.
#include "afx.h"
CString GetMediaText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
