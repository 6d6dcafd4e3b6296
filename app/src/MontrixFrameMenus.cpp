// CMontrixFrame: the menus' texts, the help links and the message check.
#include "AppNames.h"
#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "DualRegKey.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "ShellAPI.h"
#include "qelID/QelIDClient.h"

namespace {

// Puts the menus into the current language and serves the Help menu and the message indicator. The
// two tables tie command ids to language keys, and LocalizeMenus and OnHelpLink walk them, handing
// the built-in text or link to AppText along with the key. The message check runs on frame timers:
// a repeating one from ArmMessageCheckTimer, and two short ones after the user has opened updates
// or messages. UpdateMessageIndicator turns the unread count into the state of the caption button.
struct MenuText {
  UINT id;
  const char16_t* section;
  const char16_t* key;
  const char16_t* text;
  const char16_t* suffix;
};

// One list serves all the menus, so an id needs an entry here only once, wherever it appears. The
// suffix is kept apart from the translated text; its tab puts the shortcut in the right-hand
// column. It is display only, so a changed accelerator has to be changed here too.
const MenuText kMenuTexts[] = {
    {135, u"Menu", u"IDS_FILE_NEWPROJECT", u"New Project", u"\tCtrl+N"},
    {136, u"Menu", u"IDS_FILE_OPENPROJECT", u"Open Project", u"\tCtrl+O"},
    {138, u"Menu", u"IDS_FILE_SAVEPROJECT", u"Save Project", u"\tCtrl+S"},
    {139, u"Menu", u"IDS_FILE_SAVEPROJECTAS", u"Save Project as...", u""},
    {140, u"Application_Title", u"IDS_APPLICATION_TITLE_PRODUCE", u"Produce and Share", u""},
    {141, u"TrackElementMenu", u"IDS_POPMENU_PRODUCE_SELECTION_AS", u"Produce Timeline Selection as...", u""},
    {142, u"Menu", u"IDS_FILE_IMPORTMEDIA", u"Import media", u""},
    {171, u"Menu", u"IDS_FILE_EXPORT_AS_ZIP", u"Export as Zip", u""},
    {172, u"Menu", u"IDS_FILE_IMPORT_ZIPPED_PROJECT", u"Import Zipped Project", u""},
    {143, u"Menu", u"IDS_FILE_EXIT", u"Exit", u"\tCtrl+W"},
    {162, u"Menu", u"IDS_EDITMENU_UNDO", u"Undo", u"\tCtrl+Z"},
    {163, u"Menu", u"IDS_EDITMENU_REDO", u"Redo", u"\tCtrl+Y"},
    {165, u"Menu", u"IDS_EDITMENU_CUT", u"Cut", u"\tCtrl+X"},
    {164, u"Menu", u"IDS_EDITMENU_COPY", u"Copy", u"\tCtrl+C"},
    {166, u"Menu", u"IDS_EDITMENU_PASTE", u"Paste", u"\tCtrl+V"},
    {167, u"Menu", u"IDS_EDITMENU_SPLIT", u"Split", u"\tCtrl+Shift+S"},
    {168, u"Menu", u"IDS_EDITMENU_DELETE", u"Delete", u"\tDelete"},
    {169, u"Menu", u"IDS_EDITMENU_RIPPLE_DELETE", u"Forward Delete", u"\tCtrl+Delete"},
    {173, u"Menu", u"IDS_EDITMENU_SELECT_ALL", u"Select All", u"\tCtrl+A"},
    {174, u"Menu", u"IDS_EDITMENU_DESELECT_ALL", u"Deselect All", u"\tCtrl+D"},
    {3014, u"Menu", u"IDS_EDITMENU_COPY_PROPERTIES", u"Copy Properties", u"\tCtrl+Alt+C"},
    {3015, u"Menu", u"IDS_EDITMENU_PASTE_PROPERTIES", u"Paste Properties", u"\tCtrl+Alt+P"},
    {176, u"Menu", u"IDS_EDITMENU_REMOVE_ALL_TIMELINE", u"Remove All from Timeline", u"\tCtrl+Alt+T"},
    {177, u"Menu", u"IDS_EDITMENU_REMOVE_ALL_MEDIAS", u"Remove All from Media Bin", u"\tCtrl+Alt+R"},
    {170, u"Menu", u"IDS_EDITMENU_REMOVE_ALL_CAPTIONS", u"Remove All Captions", u"\tCtrl+Alt+S"},
    {175, u"Menu", u"IDS_TOOLS_OPTIONS", u"Options...", u"\tAlt+O"},
    {180, u"Menu", u"IDS_APP_ABOUT", u"About Orvane Montrix 3...", u""},
    {181, u"Menu", u"IDS_HELP_TOPICS", u"Help &Contents", u""},
    {182, u"Menu", u"IDS_HELP_CHECK_UPDATE", u"Check for &Updates", u""},
    {183, u"Menu", u"IDS_HELP_CHECK_MESSAGES", u"Check for Mess&ages", u""},
    {188, u"Menu", u"IDS_HELP_PRODUCTSUPPORT", u"Product &Support and Resources", u""},
    {189, u"Menu", u"IDS_HELP_CUSTOMERSUPPORT", u"Cus&tomer Support", u""},
    {190, u"Menu", u"IDS_HELP_QELPRODUCT", u"Qe&l Products", u""},
    {191, u"Menu", u"IDS_HELP_QEL_COMMUNITY", u"Orvane Communit&y", u""},
    {10007, u"Menu", u"IDS_CANVAS_DIMENSION_SETTING_FIT", u"Fit", u""},
    {10014, u"DimensionDlg", u"IDS_DIMENSION_DLG_TITLE", u"Project Display Area Settings", u""},
};

// Help contents, products and community share one address.
const char16_t kSharedLink[] = u"https://www.qelsystems.com/go/orvane-montrix-3";
// The link goes through the language texts as well, so a language can lead to a page of its own.
struct HelpLink {
  UINT id;
  const char16_t* key;
  const char16_t* link;
};
const HelpLink kHelpLinks[] = {
    {ID_HELP_CONTENTS, u"IDS_QELVCANVAS_HELP_CONTENTS", kSharedLink},
    {ID_HELP_PRODUCT_SUPPORT, u"IDS_QELVCANVAS_HELP_PRODUCT_SUPPORT_ANDRESOURCE",
     u"https://www.qelsystems.com/go/orvane-montrix-3-support"},
    {ID_HELP_CUSTOMER_SUPPORT, u"IDS_QELVCANVAS_HELP_CUSTOMER_SUPPORT",
     u"https://www.qelsystems.com/go/customer-support"},
    {ID_HELP_PRODUCTS, u"IDS_QELVCANVAS_HELP_QEL_PRODUCTS", kSharedLink},
    {ID_HELP_COMMUNITY, u"IDS_QELVCANVAS_QEL_COMMUNITY", kSharedLink},
};

}  // namespace

// Tries each entry in each menu and changes those it finds by command id. It builds the whole text
// anew each time, so it can run again after a change of language.
void CMontrixFrame::LocalizeMenus() {
  for (CMenu* menu : {&m_fileMenu, &m_editMenu, &m_toolsMenu, &m_helpMenu, &m_displayScaleMenu}) {
    if (!menu->m_hMenu) continue;
    for (const MenuText& entry : kMenuTexts) {
      // The menu has no item with this id, which is normal because the table covers several menus.
      if (::GetMenuState(menu->m_hMenu, entry.id, MF_BYCOMMAND) == (UINT)-1) continue;
      // For Save Project this gives "Save Project", a tab and "Ctrl+S" in English.
      CString text = AppText(entry.section, entry.key, entry.text) + entry.suffix;
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      // Only the string is replaced; the item's id, state and submenu stay.
      info.fMask = MIIM_STRING;
      // The cast is needed because the field also serves for reading. The call copies the text, so
      // the string may go at the end of the loop body.
      info.dwTypeData = const_cast<LPWSTR>(text.GetString());
      menu->SetMenuItemInfo(entry.id, &info, FALSE);
    }
  }
  if (m_fileMenu.m_hMenu) {
    // The entry at position 2 stays the recent-projects popup; only its text and id are set.
    CString text = AppText(u"Menu", u"IDS_FILE_RECENTPROJECTS", u"Recent Projects");
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID;
    // UpdateRecentProjectsMenu enables or grays the popup through this id.
    info.wID = ID_FILE_RECENT_PROJECTS;
    info.dwTypeData = const_cast<LPWSTR>(text.GetString());
    // TRUE makes the 2 a position, counted from zero, and not a command id. Inserting an item
    // above it in the File menu would rename the wrong entry.
    m_fileMenu.SetMenuItemInfo(2, &info, TRUE);
  }
}

// Stops at the first entry with the id; an id outside the table does nothing.
void CMontrixFrame::OnHelpLink(UINT nID) {
  for (const HelpLink& link : kHelpLinks) {
    if (link.id != nID) continue;
    CString target = AppText(u"Menu", link.key, link.link);
    // ShellExecuteW would open a file or a program just as readily, so only a web address gets
    // through.
    if (IsWebAddress(target)) ::ShellExecuteW(nullptr, u"open", target, nullptr, nullptr, SW_SHOW);
    return;
  }
}

void CMontrixFrame::OnCheckForUpdates() {
  qelID::GetQelIDClient().CheckForUpdates(m_hWnd, 1, true);
  // The indicator is looked at again after 1 second and after 10 seconds. A timer set again under
  // the same id is restarted, so repeated clicks do not pile up.
  SetTimer(TIMER_MESSAGE_CHECK_SOON, 1000, nullptr);
  SetTimer(TIMER_MESSAGE_CHECK_LATER, 10000, nullptr);
}

// The timers are set even when there is no message client.
void CMontrixFrame::OnCheckForMessages() {
  if (qelID::IQelIDReachline* messages = qelID::GetReachlineClient()) messages->ShowMessageCenter();
  SetTimer(TIMER_MESSAGE_CHECK_SOON, 1000, nullptr);
  SetTimer(TIMER_MESSAGE_CHECK_LATER, 10000, nullptr);
}

// No client counts as no unread messages. The button is optional: if it is not found, only the
// flag is updated.
void CMontrixFrame::UpdateMessageIndicator() {
  qelID::IQelIDReachline* messages = qelID::GetReachlineClient();
  m_bHasUnreadMessages = messages && messages->GetUnreadMessageCount() != 0;
  if (auto* button = dynamic_cast<CCaptionSimpleImageButton*>(CCaptionButtonManager::GetInstance()->FindButton(17)))
    button->SetMessageState(m_bHasUnreadMessages ? 1 : 0);
  // The caption belongs to the non-client area, which an ordinary invalidation does not repaint.
  SendMessage(WM_NCPAINT, 1, 0);
}

// The interval is 900000 ms, or 15 minutes, and drops to 60000 ms, one minute, when the registry
// value is set to something other than 0. The value is read only here, so a change takes effect
// the next time the timer is armed.
void CMontrixFrame::ArmMessageCheckTimer() {
  KillTimer(TIMER_MESSAGE_CHECK);
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems");
  UINT interval = key.GetDWORD(u"LCEnableTesting", 0) != 0 ? 60000 : 900000;
  key.Close();
  SetTimer(TIMER_MESSAGE_CHECK, interval, nullptr);
}
