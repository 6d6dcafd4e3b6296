/*
 * Defines the slots under which common services are registered, with short accessors that look
 * them up. Each accessor gives null when its service is absent.
 */
#include "AppServices.h"

const CAppServiceSlot<COptions> AppOptions{u"option store"};
const CAppServiceSlot<CMultiLanguage> AppLanguage{u"language"};
const CAppServiceSlot<CXTPTipWindow> AppTipWindow{u"tip window"};
const CAppServiceSlot<HWND> AppMainWindow{u"main window"};
const CAppServiceSlot<CanvasSettingsSource> AppCanvasSettingsSource{u"display-area settings source"};
const CAppServiceSlot<QELVE::IQELVideoEngine> AppVideoEngine{u"video engine"};

std::shared_ptr<CMultiLanguage> GetAppLanguage() { return GetAppService(AppLanguage); }

// The pointer does not share ownership, so it must not be kept beyond the service's registration.
COptions* GetAppOptions() { return GetAppService(AppOptions).get(); }

CXTPTipWindow* GetAppTipWindow() { return GetAppService(AppTipWindow).get(); }

HWND GetAppMainWindow() {
  std::shared_ptr<HWND> window = GetAppService(AppMainWindow);
  return window ? *window : nullptr;
}

std::shared_ptr<CCanvasDimensionSettings> GetAppCanvasDimensionSettings() {
  std::shared_ptr<CanvasSettingsSource> source = GetAppService(AppCanvasSettingsSource);
  // The source is itself a callable and may be empty, so both levels are tested before the call.
  return source && *source ? (*source)() : nullptr;
}
