// Shared pieces of the dialog tests: steps run from a thread timer while a dialog's modal loop
// runs (with a fallback that ends the loop), the skin colours and fonts, and the language file
// the language object the test hands the dialogs (through the test's own context).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CustomBaseDlg.h"
#include "DpiScale.h"
#include "SkinLoader.h"
#include "UserTestDriver.h"
#include "../../support/TestAppContext.h"
#include "../../support/TimerSteps.h"

using CDialogSteps = CTimerSteps;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
  static COLORREF PixelAt(HWND hWnd, int x, int y) {
    CUserTestDriver::PumpUntilIdle();
    return ToColorRef(CUserTestDriver::Pixel(hWnd, x, y));
  }
  // A language file with the given "[section] key=value" lines, read by the dialogs' language object.
  void UseLanguageFile(const std::string& contents);
  // Screen centre of a child control.
  static POINT CentreOf(HWND hWnd);

  CTestAppContext m_context;  // first in, last out: the windows go before their services
  CWnd m_owner;
  std::string m_folder;
};
