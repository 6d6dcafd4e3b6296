// The base of this library's own modal dialogs (the folder browser and the file dialogs): one
// dialog procedure ties the window to its object through kDialogProp, which also marks the window
// as ours for ShellDialogAnswer and ShellDialogShowFolder, and the steps both dialogs take.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ShellDialogPrivate.h"
#include "WinButton.h"
#include "WinDialog.h"
#include "WinUser.h"

namespace ShellDialog {

class CDialogWindow {
 public:
  CDialogWindow(const CDialogWindow&) = delete;
  CDialogWindow& operator=(const CDialogWindow&) = delete;

 protected:
  CDialogWindow() = default;
  ~CDialogWindow() = default;

  // Runs the dialog t describes, modally; DialogBoxIndirectParamW's result.
  INT_PTR RunModal(CTemplate& t, HWND owner) {
    return DialogBoxIndirectParamW(nullptr, t.Get(), owner, DlgProc, reinterpret_cast<LPARAM>(this));
  }

  // WM_INITDIALOG, with m_hwnd set.
  virtual void OnInit() = 0;
  // The OK button; Cancel ends the dialog with IDCANCEL.
  virtual void OnOK() = 0;
  // Any other WM_COMMAND, unpacked.
  virtual void OnCommand(int id, int code) = 0;
  // Any other message until WM_NCDESTROY; the dialog procedure returns the answer.
  virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  // For WM_SHELL_ANSWER: shown first, as for a user, so that input and FindDialog reach it; then
  // the answerer is called with the dialog's kind.
  void ShowAndAnswer(int kind) {
    ShowWindow(m_hwnd, SW_SHOW);
    CallAnswerer(m_hwnd, kind);
  }

  // The text of a dialog item, up to 32767 characters.
  std::u16string ItemText(int id) const {
    std::vector<WCHAR> buffer(32768, 0);
    GetDlgItemTextW(m_hwnd, id, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }

  HWND m_hwnd = nullptr;

 private:
  static INT_PTR CALLBACK DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
      auto* self = reinterpret_cast<CDialogWindow*>(lParam);
      self->m_hwnd = hwnd;
      SetPropW(hwnd, kDialogProp, reinterpret_cast<HANDLE>(self));
      self->OnInit();
      return TRUE;
    }
    auto* self = reinterpret_cast<CDialogWindow*>(GetPropW(hwnd, kDialogProp));
    if (self == nullptr) return FALSE;
    if (msg == WM_NCDESTROY) {
      RemovePropW(hwnd, kDialogProp);
      return FALSE;
    }
    if (msg == WM_COMMAND) {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED)
        self->OnOK();
      else if (id == IDCANCEL && code == BN_CLICKED)
        EndDialog(hwnd, IDCANCEL);
      else
        self->OnCommand(id, code);
      return TRUE;
    }
    return self->OnMessage(msg, wParam, lParam);
  }
};

// Copies text into the caller's buffer of size characters (size > 0), cut to leave room for the
// terminator.
inline void CopyTerminated(const std::u16string& text, LPWSTR buffer, size_t size) {
  std::u16string cut = text.substr(0, size - 1);
  std::copy(cut.begin(), cut.end(), buffer);
  buffer[cut.size()] = 0;
}

}  // namespace ShellDialog
