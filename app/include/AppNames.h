// The application's fixed names and the localised name that captions its message boxes.
#pragma once

#include "AfxString.h"
#include "AppServices.h"  // GetAppLanguage: the program's language object

extern const CString g_strAppName;     // "Orvane Montrix 3"
extern const CString g_strAppVersion;  // "3.0"

// Section "Common", key "IDS_APP_NAME", default g_strAppName; looked up once, then copied.
CString GetAppName();
