// Calls of the shell stand-in that Windows does not have: watching what ShellExecuteW starts
// (tests, tools). Subsystem code does not include this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "WinDef.h"

// The argument vector ShellExecuteW would start (argv[0] is the program: the opener or the
// executable) and the folder it would start in (empty for the current one). The hook returns TRUE
// when it took the launch (nothing is started then) and FALSE to let it start as usual. An empty
// function removes the hook. Applies to every thread.
typedef std::function<BOOL(const std::vector<std::u16string>& argv, const std::u16string& directory)>
    SHELLLAUNCHHOOK;
void WINAPI ShellSetLaunchHook(SHELLLAUNCHHOOK hook);

// A CF_HDROP block (moveable global memory, wide names) of the files, with the drop point given.
HGLOBAL WINAPI ShellCreateHDrop(const std::vector<std::u16string>& files, POINT pt, BOOL fNC = FALSE);
