// The application's fixed names and the localised name that captions its message boxes.
#pragma once

#include "AfxString.h"
#include "AppServices.h"  // GetAppLanguage: the program's language object

extern const CString g_strAppName;     // "Orvane Montrix 3"
extern const CString g_strAppVersion;  // "3.0"

// Section "Common", key "IDS_APP_NAME", default g_strAppName; looked up once, then copied.
CString GetAppName();

class CWnd;
// Only web addresses go to the shell: a language file can change a link, never run a program.
bool IsWebAddress(const CString& text);
// The text of a key in the language file, or its English default.
CString AppText(const char16_t* section, const char16_t* key, const char16_t* defaultText);
// The program's message box with the application name as its title: button sets 0 OK, 1 OK and
// Cancel, 2 Yes and No, 3 Yes, No and Cancel; icons 0 warning, 1 error, 2 help; heightLevel -1
// keeps the box's own. The pressed button's id (IDCANCEL when closed).
int AppMessageBox(CWnd* parent, const CString& text, int buttonSet, int iconKind, int heightLevel = -1);
