// Umbrella header of the UI toolkit stand-in.
#pragma once

#include "XTPAccessible.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "XTPProgressCtrl.h"
#include "XTPSpinButtonCtrl.h"
#include "XTPTaskPanel.h"
#include "XTPTaskPanelPaintManager.h"
#include "XTPThemeColors.h"
#include "XTPTipWindow.h"
