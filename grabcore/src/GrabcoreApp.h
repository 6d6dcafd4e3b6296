// The library's application object, made when the library is loaded.
#pragma once

#include "afxwin.h"

class CGrabcoreApp : public CWinApp {
 public:
  CGrabcoreApp() = default;
  ~CGrabcoreApp() override = default;
  BOOL InitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()
};

extern CGrabcoreApp theApp;
