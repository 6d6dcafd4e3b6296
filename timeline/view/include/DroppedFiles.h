// The media files among the names of a shell file drop (CF_HDROP).
#pragma once

#include <vector>

#include "afxole.h"

// TRUE when at least one name was collected: the dropped names (cut to 260 units) whose
// extension names a media type of the bin. Folders and other files are left out.
BOOL GetDroppedFileList(COleDataObject* data, std::vector<CString>& files);
