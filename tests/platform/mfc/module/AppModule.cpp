// A library with an application object of its own, as the recording library has.
#include "afxwin.h"

class CModuleApp : public CWinApp {
 public:
  CModuleApp() : CWinApp(u"ModuleApp") {}
};

CModuleApp g_moduleApp;

extern "C" CWinApp* ModuleApp() { return &g_moduleApp; }
