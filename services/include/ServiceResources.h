// Resource ids of the in-app services (the program's string table and dialog templates).
#pragma once

#include <string>

#include "WinDef.h"

#define IDD_UPDATE_DISPLAY 20013
#define IDC_UPDATE_BANNER 20014
#define IDC_UPDATE_CHANGE_LOG 20015
#define IDC_UPDATE_DESCRIPTION 20016
#define IDC_UPDATE_DOWNLOAD 20017
#define IDC_UPDATE_REMIND_LATER 20018
#define IDC_UPDATE_IGNORE 20019
#define IDS_UPDATE_NONE_AVAILABLE 20020
#define IDS_UPDATE_CAPTION 20022
#define IDS_UPDATE_DESCRIPTION 20023
#define IDS_UPDATE_NO_CHANGE_LOG 20024
#define IDS_UPDATE_CHOICE_NOT_SAVED 20025
#define IDS_UPDATE_DOWNLOAD_REFUSED 20026
#define IDS_MESSAGE_CENTER_FAILED 19333

// A text of the program's string table; empty when it has none.
std::u16string LoadServiceString(UINT id);
// The text with its first "%s" replaced by the argument, as text (never used as a format).
std::u16string ReplaceFirstPlaceholder(const std::u16string& text, const std::u16string& argument);
