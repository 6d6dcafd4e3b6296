// What the hosting program hands the dialogs and controls: its language object, option store and
// balloon tip window. The program sets them at start-up (and may change them later, on the UI
// thread); nothing set means the English defaults, no stored options and no tips.
#pragma once

#include <memory>

class CMultiLanguage;
class COptions;
class CXTPTipWindow;

void SetAppLanguage(std::shared_ptr<CMultiLanguage> language);
void SetAppOptions(COptions* options);
void SetAppTipWindow(CXTPTipWindow* tipWindow);

std::shared_ptr<CMultiLanguage> GetAppLanguage();
COptions* GetAppOptions();
CXTPTipWindow* GetAppTipWindow();
