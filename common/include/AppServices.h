// The services of the program that every subsystem may read (the option store, the language, the
// main window and its tip window, the open project's display-area settings, the video engine), as
// slots of the application context (AppContext.h), and their readers on the current context.
//
// Nothing set means the English defaults, no stored options, no tips and the built-in display
// area; a reader that cannot do without one asks through RequireAppService instead.
#pragma once

#include <functional>
#include <memory>

#include "AppContext.h"
#include "windows.h"

class CCanvasDimensionSettings;
class CMultiLanguage;
class COptions;
class CXTPTipWindow;
namespace QELVE {
class IQELVideoEngine;
}

// The open project's display-area settings; empty without a project.
typedef std::function<std::shared_ptr<CCanvasDimensionSettings>()> CanvasSettingsSource;

extern const CAppServiceSlot<COptions> AppOptions;
extern const CAppServiceSlot<CMultiLanguage> AppLanguage;
extern const CAppServiceSlot<CXTPTipWindow> AppTipWindow;
// The main frame's window, to which workers post what they finished (WM_MX_FRAMES_CACHED, ...).
extern const CAppServiceSlot<HWND> AppMainWindow;
extern const CAppServiceSlot<CanvasSettingsSource> AppCanvasSettingsSource;
extern const CAppServiceSlot<QELVE::IQELVideoEngine> AppVideoEngine;

std::shared_ptr<CMultiLanguage> GetAppLanguage();
COptions* GetAppOptions();
CXTPTipWindow* GetAppTipWindow();
// Null before the main window exists.
HWND GetAppMainWindow();
// The settings of the open project, or empty.
std::shared_ptr<CCanvasDimensionSettings> GetAppCanvasDimensionSettings();
