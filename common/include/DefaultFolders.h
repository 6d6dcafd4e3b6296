// Default folders of the option groups, built on the shell's known folders, and the folder rule
// of the folder-valued options.
#pragma once

#include "AfxString.h"

// Documents + "/Qel Systems/Orvane Montrix/30".
CString GetDefaultOutputFolder();
// Local application data + "/Qel Systems/Orvane Montrix/30/Temp".
CString GetDefaultTempFolder();
// Local application data + "/Qel Systems/Orvane Montrix/30/Auto-Save".
CString GetDefaultAutoSaveFolder();
// The desktop folder.
CString GetDefaultImportFolder();
// The folder of the running program (no trailing separator).
CString GetProgramFolder();
// The folder the skin is loaded from: the program folder + "/theme".
CString GetThemeFolder();

// A folder that does not exist is created with its parents; when that fails (or the value is
// empty or relative) the value becomes the default, which is not created here.
void ApplyFolderRule(CString& folder, const CString& defaultFolder);
