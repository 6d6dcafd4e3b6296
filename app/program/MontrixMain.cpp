// orvane-montrix: the editor.
#include "MontrixApp.h"

// Must exist before main runs, because AfxWinMain looks up the application object.
CMontrixApp theApp;

int main() { return AfxWinMain(::GetModuleHandleW(nullptr), nullptr, ::GetCommandLineW(), SW_SHOWNORMAL); }
