// orvane-optionsshot <folder>
// Opens the options dialog with the dark skin from "<program folder>/theme" and an option store
// on a temporary registry file, clicks each item of the page tree in turn and saves the whole
// dialog as "<folder>/options-<page>.png". Exit code 0 when every picture was saved, 1 on bad
// arguments, 2 when the dialog did not open, 4 when a file cannot be written.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/DemoSupport.h"
#include "AppServices.h"
#include "OptionDlg.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "UserTestDriver.h"
#include "XTPTipWindow.h"

namespace {

std::unique_ptr<COptions> g_options;
CXTPTipWindow g_tip;

struct Shot {
  int page;
  const char* name;
};
const Shot kShots[] = {{COptionDlg::PageDuration, "duration"},
                       {COptionDlg::PageAdvanced, "advanced"},
                       {COptionDlg::PageWatermark, "watermark"},
                       {COptionDlg::PageDisplayArea, "display-area"}};

COptionDlg* g_dialog = nullptr;
std::string g_folder;
int g_step = 0;
int g_result = 0;

void ClickItem(UINT id) {
  CTreeViewerExplorer& panel = g_dialog->GetTreeViewer();
  CXTPTaskPanelGroupItem* item = panel.FindItem(id);
  if (item == nullptr) return;
  CRect rc = item->GetItemRect();
  POINT pt{rc.CenterPoint().x, rc.CenterPoint().y};
  ::ClientToScreen(panel.m_hWnd, &pt);
  CUserTestDriver::Click(pt.x, pt.y);
}

// Flat parts of the picture in their colours: the frame's title band at its left end and the
// shown page's background at its bottom right corner.
bool PagePainted() {
  HWND top = g_dialog->m_hWnd;
  std::vector<DWORD> px;
  int w = 0, h = 0;
  if (!CUserTestDriver::ReadPixels(top, false, px, w, h) || px.empty()) return false;
  HWND page = nullptr;
  for (HWND child = ::GetWindow(top, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[16] = {};
    ::GetClassNameW(child, name, 16);
    if (std::u16string(name) == u"#32770" && ::IsWindowVisible(child)) page = child;
  }
  RECT rc{};
  if (page != nullptr) ::GetClientRect(page, &rc);
  return DemoRegionIs(top, top, RECT{2, 4, 6, 26}, GetSkinColor91(), 2, px, w, h, "orvane-optionsshot: title band") &&
         page != nullptr &&
         DemoRegionIs(top, page, RECT{rc.right - 8, rc.bottom - 8, rc.right - 2, rc.bottom - 2}, GetSkinColorPanelBk(),
                      2, px, w, h, "orvane-optionsshot: page background");
}

// Every other tick clicks the next item, the tick after saves the picture.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_dialog == nullptr || g_dialog->m_hWnd == nullptr || !g_dialog->IsWindowVisible()) return;
  int shot = g_step / 2;
  if (shot >= (int)(sizeof kShots / sizeof kShots[0])) {
    g_dialog->EndDialog(IDCANCEL);
    return;
  }
  if (g_step % 2 == 0) {
    ClickItem((UINT)kShots[shot].page);
  } else {
    g_dialog->UpdateWindow();
    std::string file = g_folder + "/options-" + kShots[shot].name + ".png";
    if (!PagePainted()) {
      g_result = 5;
    } else if (g_dialog->GetVisiblePage() != kShots[shot].page ||
               !CUserTestDriver::SavePng(g_dialog->m_hWnd, file, false)) {
      std::fprintf(stderr, "orvane-optionsshot: cannot save %s\n", file.c_str());
      g_result = 4;
    } else {
      std::printf("orvane-optionsshot: saved %s\n", file.c_str());
    }
  }
  ++g_step;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-optionsshot <folder>\n");
    return 1;
  }
  g_folder = argv[1];
  std::error_code ignored;
  std::filesystem::create_directories(g_folder, ignored);

  // Settings of this run only.
  char pattern[] = "/tmp/orvane-optionsshot-XXXXXX";
  std::string registry = mkdtemp(pattern) ? pattern : "/tmp";
  setenv("ORVANE_REGISTRY", (registry + "/registry.sqlite").c_str(), 1);

  // The program's services, ended in reverse order when the context goes.
  CAppContext context;
  SetSkinRootFolder(CString((LPCWSTR)(DemoProgramFolder() + u"/theme").c_str()));
  InitSkin(0);
  g_options = std::make_unique<COptions>(u"Software\\Qel Systems\\Orvane Montrix\\30");

  CWnd owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), u"Orvane Montrix", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                 nullptr);
  g_tip.Create(&owner);
  context.SetBorrowed(AppOptions, g_options.get());
  context.SetBorrowed(AppTipWindow, &g_tip);
  int result;
  {
    COptionDlg dialog(&owner);
    g_dialog = &dialog;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 150, &Tick);
    INT_PTR ended = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    g_dialog = nullptr;
    result = ended == IDCANCEL && g_step > 0 ? g_result : 2;
  }
  context.Clear(AppTipWindow);
  context.Clear(AppOptions);
  g_tip.DestroyWindow();
  owner.DestroyWindow();
  g_options.reset();
  ReleaseSkin();
  std::filesystem::remove_all(registry, ignored);
  return result;
}
