// Shared pieces of the options dialog tests: a store on a registry file in a temporary folder,
// the tip window and hardware encoders that the application would supply, and
// steps run from a thread timer while the dialog's modal loop runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdvancedOptions.h"
#include "CanvasOptions.h"
#include "CanvasSettingOptionDlg.h"
#include "OptionDlg.h"
#include "Options.h"
#include "UserTestDriver.h"
#include "XTPTipWindow.h"
#include "../../support/TestAppContext.h"
#include "../../support/TimerSteps.h"

extern const char16_t kOptionsKey[];

// The hardware encoders the advanced group sees.
class CTestEncoders : public IHardwareEncoderSource {
 public:
  bool EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* list) override;
  bool m_available = false;
  std::vector<std::pair<int, std::u16string>> m_devices;
};

// The fallback ends the dialog with 99.
class CModalSteps : public CTimerSteps {
 public:
  CModalSteps(CDialog& dialog, std::vector<std::function<bool()>> steps)
      : CTimerSteps(std::move(steps), [&dialog] {
          if (dialog.m_hWnd != nullptr) dialog.EndDialog(99);
        }) {}
};

class OptionsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog modally with the steps (the first waits until it is shown); returns its result.
  INT_PTR Run(COptionDlg& dlg, std::vector<std::function<bool()>> steps);
  // Runs the options dialog on a page with the steps (m_dlg is the dialog meanwhile), then ends it
  // with a click on OK when `end` is IDOK, else with `end`.
  void OnPage(int page, std::vector<std::function<bool()>> steps, INT_PTR end = IDCANCEL);
  // A fresh store that reads what is saved.
  void ReopenStore();
  DWORD Stored(LPCWSTR name, DWORD fallback = 0xFFFFFFFF);
  void Store(LPCWSTR name, DWORD value);
  void UseLanguageFile(const std::string& contents);

  static CString Text(CWnd& wnd);
  static POINT CentreOf(HWND hWnd);
  static CRect RectIn(CWnd& parent, CWnd& child);
  // Click on a page-tree item by id.
  static void ClickTreeItem(COptionDlg& dlg, UINT id);
  // Replaces an edit's text as typing would (focus, select all, type).
  static void TypeInto(CWnd& edit, const char16_t* text);
  // A click on the up (or down) half of a spin button.
  static void ClickSpin(CWnd& spin, bool up);

  template <class G>
  G* Group(CLockedOptionsRef ref, std::unique_ptr<COptionsLock>& lock) {
    lock = std::make_unique<COptionsLock>(ref);
    return static_cast<G*>(lock->Get());
  }

  CTestAppContext m_context;  // the store, tip window, language and encoders the dialogs read
  std::string m_folder;
  CTestEncoders m_encoders;
  CWnd m_owner;

  COptionDlg* m_dlg = nullptr;
};

extern std::unique_ptr<COptions> g_testOptions;
extern CXTPTipWindow g_testTip;
