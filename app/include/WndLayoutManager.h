// CWndLayoutManager: the remembered sizes of the main frame's panes, kept apart for the maximised
// and the restored window, and the frame's window placement between runs. A process-wide
// singleton of the UI thread, made on first use, destroyed at exit.
//
// Registry values under HKCU "Software\Qel Systems\Orvane Montrix\30":
//   "EditWndHeight"     DWORD, edit pane height at 100 % scale (default 350)
//   "TabPageTitleWidth" DWORD, the library's tab-title column at 100 % scale (default 160)
//   "ModeWndPos"        REG_BINARY, the frame's 44-byte WINDOWPLACEMENT
// Sizes held here are pixels at the current scale; a remembered value of 0 was never set and reads
// as the current one.
#pragma once

#include "WinUser.h"

#define MONTRIX_REGISTRY_KEY u"Software\\Qel Systems\\Orvane Montrix\\30"

class CWndLayoutManager {
 public:
  static CWndLayoutManager* GetInstance();
  static void DestroyInstance();
  virtual ~CWndLayoutManager() = default;

  void Load();
  int GetEditHeight(BOOL maximized);
  int GetLibraryWidth(BOOL maximized);
  static int GetMaxEditHeight(const RECT& client);
  static int GetMaxLibraryWidth(const RECT& client);
  void SetEditHeight(int value, BOOL clamped, BOOL maximized);
  void SetLibraryWidth(int value, BOOL clamped, BOOL maximized);
  void SetTabPageTitleWidth(int value);
  int GetTabPageTitleWidth() const { return m_tabTitleWidth; }

  // Saves the placement as "ModeWndPos", then the sizes at 100 % scale.
  void Save(HWND frame);
  static void SavePlacement(LPCWSTR keyPath, LPCWSTR valueName, HWND window);
  // Shows the window as stored (or with showCommand when nothing usable is stored, or when it was
  // stored maximised); returns the show command used.
  static int RestorePlacement(LPCWSTR keyPath, LPCWSTR valueName, HWND window, int showCommand);

 private:
  CWndLayoutManager() = default;
  static int Remembered(int& slot, int current);

  int m_libraryWidth = 0, m_tabTitleWidth = 0, m_editHeight = 0;
  int m_restoredLibraryWidth = 0, m_restoredTabTitleWidth = 0, m_restoredEditHeight = 0;
  int m_maximizedLibraryWidth = 0, m_maximizedTabTitleWidth = 0, m_maximizedEditHeight = 0;
};
