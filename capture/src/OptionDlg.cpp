// The Options dialog and its page tree.
#include "capture/OptionDlg.h"

#include "DpiScale.h"
#include "XTPTaskPanelGroup.h"
#include "capture/HotkeyOptions.h"
#include "capture/MyMessageBox.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"
#include "capture/WebCamOptions.h"

namespace Capture {

// ---- The page tree ----

IMPLEMENT_DYNAMIC(CTreeViewerExplorerPane, ::CTreeViewerExplorerPane)

BOOL CTreeViewerExplorerPane::CreateTree(CWnd* parent) {
  // The pane takes an id of its own: 1178 is the dialog's third button.
  return Create(&m_explorer, parent);
}

// The ids 0 to 6 double as page indexes: OnItemClicked passes them straight to ShowPage. A new or
// reordered page needs the same number here and in the dialog's page table.
void CTreeViewerExplorerPane::BuildItems() {
  struct Item {
    LPCWSTR key, text;
    UINT id;
  };
  struct Group {
    LPCWSTR key, text;
    std::vector<Item> items;
  };
  const Group groups[] = {
      {u"IDS_TREE_ITEM_GENERAL", u"General", {{u"IDS_TREE_ITEM_GENERAL_SETTINGS", u"General Settings", 0}}},
      {u"IDS_TREE_ITEM_ANNOTATION",
       u"Annotation",
       {{u"IDS_TREE_ITEM_SYSTEM_TIMESTAMP", u"System Time Stamp", 1},
        {u"IDS_TREE_ITEM_CAPTION", u"Caption", 2},
        {u"IDS_TREE_ITEM_WATERMARK", u"Watermark", 3}}},
      {u"IDS_TREE_ITEM_INPUT", u"Input", {{u"IDS_TREE_ITEM_INPUT_SETTINGS", u"Input Settings", 4}}},
      {u"IDS_TREE_ITEM_HOTKEY", u"Hotkey", {{u"IDS_TREE_ITEM_HOTKEY_SETTINGS", u"Hotkey Settings", 5}}},
      {u"IDS_TREE_ITEM_WEBCAM", u"Webcam", {{u"IDS_TREE_ITEM_WEBCAM_SETTINGS", u"Webcam Settings", 6}}},
  };
  for (const Group& g : groups) {
    CXTPTaskPanelGroup* group = m_pTaskPanel->AddGroup(0);
    group->SetCaption(AppString(u"Options", g.key, g.text));
    for (const Item& i : g.items) group->AddLinkItem(i.id)->SetCaption(AppString(u"Options", i.key, i.text));
  }
  // The first item is marked to agree with OnInitDialog, which shows page 0.
  if (CXTPTaskPanelGroup* first = m_pTaskPanel->GetAt(0))
    if (CXTPTaskPanelGroupItem* item = first->GetAt(0)) {
      item->SetItemSelected(TRUE);
      m_pTaskPanel->SetFocusedItem(item);
    }
}

// Marks the item of a page in the tree; showing the page itself is left to the caller, as OnOK
// does with ShowPage. An unknown id changes nothing.
void CTreeViewerExplorerPane::MarkPage(UINT nID) {
  for (int g = 0; g < m_pTaskPanel->GetGroupCount(); ++g) {
    CXTPTaskPanelGroup* group = m_pTaskPanel->GetAt(g);
    for (int i = 0; i < group->GetItemCount(); ++i) {
      CXTPTaskPanelGroupItem* item = group->GetAt(i);
      if (item->GetID() != nID) continue;
      group->SetSelectedItem(item);
      // Each group keeps its own selection, so the others are cleared or two items would look
      // selected at once.
      for (int other = 0; other < m_pTaskPanel->GetGroupCount(); ++other)
        if (other != g) m_pTaskPanel->GetAt(other)->SetSelectedItem(nullptr);
      m_pTaskPanel->SetFocusedItem(item);
      return;
    }
  }
}

void CTreeViewerExplorerPane::OnItemClicked(UINT nID) {
  // The owner given by SetOwnerWindow comes first, with the parent window as a fallback.
  HWND owner = GetOwnerWindow() ? GetOwnerWindow() : ::GetParent(m_hWnd);
  // The permanent map yields just windows that have a lasting C++ object, so the cast sees a real
  // COptionDlg or gives null, and then the click is ignored.
  if (auto* dialog = dynamic_cast<COptionDlg*>(CWnd::FromHandlePermanent(owner))) dialog->ShowPage((int)nID);
}

// ---- The dialog ----

IMPLEMENT_DYNAMIC(COptionDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(COptionDlg, CCustomBaseDlg)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDOK_OPTIONS, OnOK)
  ON_BN_CLICKED(IDCANCEL_OPTIONS, OnCancel)
END_MESSAGE_MAP()

namespace {
int X(int v) { return CDpiScale::ScaleX(v); }
int Y(int v) { return CDpiScale::ScaleY(v); }
}  // namespace

// The table lets loops treat all pages alike. It points to members of the dialog, so the entries
// must not be deleted.
COptionDlg::COptionDlg(CWnd* pParent) : CCustomBaseDlg(IDD, pParent) {
  m_pages[PageGeneral] = &m_pageGeneral;
  m_pages[PageTimeStamp] = &m_pageTimeStamp;
  m_pages[PageCaption] = &m_pageCaption;
  m_pages[PageWatermark] = &m_pageWatermark;
  m_pages[PageInput] = &m_pageInput;
  m_pages[PageHotkey] = &m_pageHotkey;
  m_pages[PageWebcam] = &m_pageWebcam;
}

COptionDlg::~COptionDlg() = default;

void COptionDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK_OPTIONS, m_btnOK);
  DDX_Control(pDX, IDCANCEL_OPTIONS, m_btnCancel);
  DDX_Control(pDX, IDC_OPTIONS_RESET, m_btnReset);
}

BOOL COptionDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(AppString(u"Options", u"IDS_STATIC_OPTION_TITLE", u"Options"));
  m_btnOK.SetWindowText(AppString(u"Options", u"IDS_STATIC_OPTION_OK", u"OK"));
  m_btnCancel.SetWindowText(AppString(u"Options", u"IDS_STATIC_OPTION_CANCEL", u"Cancel"));
  m_btnReset.SetWindowText(AppString(u"Options", u"IDS_STATIC_OPTION_RESET", u"Reset to Default"));
  // The button is hidden but must still exist, because Layout does nothing until all three buttons
  // have a window.
  m_btnReset.ShowWindow(SW_HIDE);
  m_wndTree.CreateTree(this);
  // Clicks in the tree find their way back to this dialog through this owner.
  m_wndTree.SetOwnerWindow(this);
  // The pages read their groups as they are made.
  m_pageGeneral.Create(IDD_GENERAL_PAGE, this);
  m_pageTimeStamp.Create(IDD_TIMESTAMP_PAGE, this);
  m_pageCaption.Create(IDD_CAPTION_PAGE, this);
  m_pageWatermark.Create(IDD_WATERMARK_PAGE, this);
  m_pageInput.Create(IDD_INPUT_PAGE, this);
  m_pageHotkey.Create(IDD_HOTKEY_PAGE, this);
  m_pageWebcam.Create(IDD_WEBCAM_PAGE, this);
  // One page is visible from here on. ShowPage keeps it so, and GetVisiblePage relies on it by
  // returning the first visible page it finds.
  for (int i = 0; i < PageCount; ++i)
    if (m_pages[i] && m_pages[i]->m_hWnd) m_pages[i]->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
  SetWindowPos(nullptr, 0, 0, X(546), Y(483), SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(GetOwner());
  // The resize above sends WM_SIZE only if the size really changes, so the layout is also run
  // directly.
  Layout();
  return TRUE;
}

// The index may come from a tree id cast to int, so both ends of the range are checked. A page
// that has no window is refused before the loop, which would otherwise hide the present page and
// show nothing.
void COptionDlg::ShowPage(int index) {
  if (index < 0 || index >= PageCount || !m_pages[index] || !m_pages[index]->m_hWnd) return;
  if (m_pages[index]->IsWindowVisible()) return;
  for (int i = 0; i < PageCount; ++i)
    if (m_pages[i] && m_pages[i]->m_hWnd) m_pages[i]->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
}

// IsWindowVisible also needs the parent to be visible, so the result is -1 while the dialog itself
// is hidden.
int COptionDlg::GetVisiblePage() const {
  for (int i = 0; i < PageCount; ++i)
    if (m_pages[i] && m_pages[i]->m_hWnd && m_pages[i]->IsWindowVisible()) return i;
  return -1;
}

void COptionDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  Layout();
}

// Works from the bottom up: the buttons sit at the lower edge, and the tree and pages fill what is
// left between the title band and the buttons. Runs at every size change.
void COptionDlg::Layout() {
  // WM_SIZE arrives during creation too, before the buttons are attached.
  if (!m_btnOK.m_hWnd || !m_btnCancel.m_hWnd || !m_btnReset.m_hWnd) return;
  CRect rc;
  GetClientRect(&rc);
  const int band = GetTitleBandHeight();
  // At a scale of 1 and a client height of 483, this is 483 - 20 - 23 = 440. The tree then ends at
  // 420 and the pages at 436.
  const int buttonTop = rc.bottom - Y(20) - Y(23);
  m_btnReset.MoveWindow(rc.left + X(17), buttonTop, X(75) + X(15), Y(23));
  m_btnCancel.MoveWindow(rc.right - X(17) - X(75), buttonTop, X(75), Y(23));
  // Placed from the right edge: for a client width of 546, Cancel starts at 546 - 17 - 75 = 454
  // and OK at 454 - 12 - 75 = 367.
  m_btnOK.MoveWindow(rc.right - X(17) - X(75) - X(12) - X(75), buttonTop, X(75), Y(23));
  if (m_wndTree.m_hWnd)
    m_wndTree.MoveWindow(rc.left + X(17), rc.top + Y(20) + band, X(160), buttonTop - Y(20) - Y(20) - band - rc.top);
  // The pages start right of the tree at 17 + 160 + 7 = 184 before scaling, and all share one
  // rectangle, since one shows at a time.
  const int pageX = rc.left + X(17) + X(160) + X(7), pageY = rc.top + band + Y(11);
  for (CWnd* page : m_pages)
    if (page && page->m_hWnd) page->MoveWindow(pageX, pageY, rc.right - X(7) - pageX, buttonTop - Y(4) - pageY);
}

// The background is left to OnPaint, which avoids flicker.
BOOL COptionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void COptionDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// Enter presses the button that has the focus, OK or Cancel. With the focus elsewhere the message
// goes on to the base class.
BOOL COptionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    if (focus == m_btnOK.m_hWnd) {
      OnOK();
      return TRUE;
    }
    if (focus == m_btnCancel.m_hWnd) {
      OnCancel();
      return TRUE;
    }
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

// Copies the five option groups so that a failed OnOK can put them back. Each group is locked just
// while it is copied, and the reference is kept with the copy so that it returns to the same
// group. Groups that are not available are skipped.
std::vector<COptionDlg::Saved> COptionDlg::SnapshotGroups() {
  std::vector<Saved> saved;
  for (CLockedOptionsRef ref : {AppGroup(&COptions::GetGeneralOptions), AppGroup(&COptions::GetAnnotationOptions),
                                AppGroup(&COptions::GetHotkeyOptions), AppGroup(&COptions::GetInputOptions),
                                AppGroup(&COptions::GetWebCamOptions)}) {
    if (ref.IsEmpty()) continue;
    COptionsLock lock(ref);
    // The unique_ptr takes over the copy, so it is freed with the vector on each way out of OnOK.
    if (COptionsTemplate* group = lock.Get()) saved.push_back({ref, std::unique_ptr<COptionsTemplate>(group->Snapshot())});
  }
  return saved;
}

// Writes the copies back into the live groups, again with one lock at a time. The copies stay in
// the vector, as the groups are restored from them by reference.
void COptionDlg::RestoreGroups(std::vector<Saved>& saved) {
  for (Saved& s : saved) {
    if (!s.copy) continue;
    COptionsLock lock(s.ref);
    if (COptionsTemplate* group = lock.Get()) group->RestoreSnapshot(*s.copy);
  }
}

// Builds the hotkey's name, its combination and the reason. 0 stands for the start hotkey,
// anything else for the save hotkey. With the English words, Ctrl, Shift and the key S give "Save
// hotkey (Ctrl +Shift +S)", followed by the reason on a new line.
CString COptionDlg::BuildConflictText(int which) {
  CString text = which == 0 ? AppString(u"HotKeyOptionDlg", u"IDS_WARN_PAUSEHOTKEY_CONFLICT", u"Start/Resume/Pause hotkey")
                            : AppString(u"HotKeyOptionDlg", u"IDS_WARN_SAVEHOTKEY_CONFLICT", u"Save hotkey");
  text += u" (";
  CLockedOptionsRef ref = AppGroup(&COptions::GetHotkeyOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CHotkeyOptions> hotkeys(ref);
    const int ctrl = which == 0 ? hotkeys->GetStartCtrl() : hotkeys->GetSaveCtrl();
    const int shift = which == 0 ? hotkeys->GetStartShift() : hotkeys->GetSaveShift();
    const int alt = which == 0 ? hotkeys->GetStartAlt() : hotkeys->GetSaveAlt();
    const CString key = which == 0 ? hotkeys->GetStartKey() : hotkeys->GetSaveKey();
    if (ctrl) text += AppString(u"HotKeyOptionDlg", u"IDS_STATIC_CTRL", u"Ctrl") + u" +";
    if (shift) text += AppString(u"HotKeyOptionDlg", u"IDS_STATIC_SHIFT", u"Shift") + u" +";
    if (alt) text += AppString(u"HotKeyOptionDlg", u"IDS_STATIC_ALT", u"Alt") + u" +";
    // The key name for no key is left out, so the brackets then hold the modifiers alone.
    if (key != AppString(u"HotKeyOptionDlg", u"IDS_STATIC_HOTKEY_NONE", u"None")) text += key;
  }
  text += u")\n";
  text += AppString(u"HotKeyOptionDlg", u"IDS_HOTKEY_REGISTERFAILED",
                    u"The hotkeys are registered to another program, please change the default hotkeys.");
  return text;
}

void COptionDlg::OnOK() {
  // A folder that takes no file is refused before anything is applied: the general page comes
  // forward, the message names the folder and why, and its edit gets the keyboard.
  CXTPEdit* refused = nullptr;
  // An empty text means that the folders are accepted. On refusal the call also hands back the
  // edit at fault, which gets the focus below.
  const CString problem = m_pageGeneral.m_hWnd ? m_pageGeneral.CheckFolders(&refused) : CString();
  if (!problem.IsEmpty()) {
    // The page must be visible before its edit can usefully take the focus, and the tree mark has
    // to follow because ShowPage does not touch the tree.
    ShowPage(PageGeneral);
    if (m_wndTree.m_hWnd) m_wndTree.MarkPage(PageGeneral);
    CMyMessageBox box(this);
    box.SetSkinImages();
    box.SetText(problem);
    box.SetButtons(2, 1);
    box.DoModal();
    if (refused && refused->m_hWnd) {
      refused->SetFocus();
      // Selecting the whole text lets the user type a new path over it.
      refused->SetSel(0, -1);
    }
    // Returning without EndDialog keeps the dialog open with the entries as typed.
    return;
  }
  // This must come before the first Apply, because a later copy would already hold new values and
  // there would be nothing to go back to.
  std::vector<Saved> before = SnapshotGroups();
  // In this order: general, time stamp, caption, watermark, hotkey, input, webcam.
  if (m_pageGeneral.m_hWnd) m_pageGeneral.Apply();
  if (m_pageTimeStamp.m_hWnd) m_pageTimeStamp.Apply();
  if (m_pageCaption.m_hWnd) m_pageCaption.ApplyOptions();
  if (m_pageWatermark.m_hWnd) m_pageWatermark.Apply();
  if (m_pageHotkey.m_hWnd) m_pageHotkey.Apply();
  if (m_pageInput.m_hWnd) m_pageInput.Apply();
  if (m_pageWebcam.m_hWnd) m_pageWebcam.Apply();
  COrvaneCaptureApp* app = GetCaptureApp();
  // Without the application there are no hotkeys to test, so the applied options stand and the
  // dialog closes.
  if (!app) {
    EndDialog(IDOK);
    return;
  }
  // Tries both hotkeys, start and then save, before accepting the options.
  for (int which = 0; which < 2; ++which) {
    int vk = 0, hasKey = 0, modifiers = 0;
    app->ReadHotkey(which, &vk, &hasKey, &modifiers);  // as the group holds it now
    const int id = which == 0 ? ID_HOTKEY_START : ID_HOTKEY_SAVE;
    if (app->RegisterHotKey(m_hWnd, id, hasKey, modifiers, (UINT)vk)) {
      // The registration is a trial on this window and is dropped at once; otherwise it would stay
      // taken while the dialog is open.
      UnregisterHotKey(m_hWnd, id);
      continue;
    }
    // The groups go back to what they held, so that Cancel leaves them as they were.
    RestoreGroups(before);
    CString text = BuildConflictText(which);
    CMyMessageBox box(this);
    box.SetSkinImages();
    box.SetText(text);
    box.SetButtons(2, 1);
    box.DoModal();
    // The dialog stays open so that another hotkey can be chosen; the next OK starts again with a
    // new snapshot.
    return;
  }
  // Reached after both trials have passed and been released, so the dialog no longer holds the
  // combinations itself.
  app->ReloadHotkeys();
  EndDialog(IDOK);
}

}  // namespace Capture
