// Files dropped on the program's windows from outside (the desktop's file manager, or a test):
// the drop is queued for the thread of the window under the point and handed there, when that
// thread dispatches it, to the handler the drag-and-drop layer installs.
#pragma once

#include <string>
#include <vector>

#include "WinDef.h"

typedef void (*USER_FILE_DROP_HANDLER)(POINT screenPt, const std::vector<std::u16string>& files);
// One handler for the process; NULL removes it (drops are then discarded).
void UserSetFileDropHandler(USER_FILE_DROP_HANDLER handler);
// Queues a drop of the files at a screen point; nothing happens when no window is there.
void UserInjectFileDrop(POINT screenPt, const std::vector<std::u16string>& files);
