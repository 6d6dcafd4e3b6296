// The "Add Media Files" open dialog of the media bin and the File menu: the four format filters,
// the remembered import folder and a result buffer of the bin's capacity x 260 characters. The
// chosen paths that still exist and that the bin does not hold yet go to the application's import.
#pragma once

#include "afxwin.h"

class CMediaInfoManager;

// Returns whether something was handed to the import.
BOOL RunMediaImportDialog(CWnd* parent, CMediaInfoManager* media);
