// Feeds arbitrary bytes as dialog and menu templates: the readers, then a dialog made from what
// they accept (headless). The first byte picks dialog or menu.
#include <stdlib.h>

#include <cstdint>
#include <vector>

#include "KernelExtras.h"
#include "WinResource.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

namespace {

INT_PTR CALLBACK FuzzDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_HEADLESS", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A copy of exactly the input's size, so that any read past it is seen.
  std::vector<uint8_t> body(data + 1, data + size);
  if (data[0] & 1) {
    std::vector<MenuItemInfo> items;
    KernelReadMenuTemplate(body.data(), body.size(), &items);
    return 0;
  }
  DialogTemplateInfo info;
  if (!KernelReadDialogTemplate(body.data(), body.size(), &info)) return 0;
  // Menus and custom classes named by the template need not exist; the dialog fails then.
  if (HWND dialog = UserCreateDialogIndirect(nullptr, body.data(), body.size(), nullptr, FuzzDialogProc, 0))
    DestroyWindow(dialog);
  return 0;
}
