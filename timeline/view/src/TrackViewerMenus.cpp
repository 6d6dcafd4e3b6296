// The track viewer's context menus: loading and localising them, removing the entries that do not
// fit the clicked element, tracking them at the cursor, and the commands behind them with the
// update handlers that grey the entries that cannot run now.
#include <initializer_list>
#include <vector>

#include "AppServices.h"
#include "AudioControlLine.h"
#include "DpiScale.h"
#include "DurationSettingDlg.h"
#include "GenericOptions.h"
#include "LayerProperty.h"
#include "LayerPropertyController.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "RenameTrackDlg.h"
#include "TAudioStream.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TVideo.h"
#include "TrackViewer.h"
#include "TrackViewerCommands.h"
#include "TransitionProperty.h"
#include "UpdateNotificationData.h"
#include "Command.h"
#include "XTPPopupBar.h"

namespace {

// Ties a command to its language key, the English text used as a fallback and the shortcut shown
// behind it. The shortcut is display text only and binds no key; its leading tab makes Windows put
// it in a column of its own.
struct MenuText {
  UINT id;
  LPCWSTR key;
  LPCWSTR text;
  LPCWSTR shortcut;
};

// Localise takes the first row whose id matches, so a second row for the same id would have no
// effect. Different ids may share a key, as the four Delete entries do. An entry with no row here
// keeps the text of the menu resource.
const MenuText kMenuTexts[] = {
    {ID_TRACK_PASTE, u"IDS_POPMENU_TRACK_PASTE", u"Paste", u"\tCtrl+V"},
    {ID_SELECTION_PASTE, u"IDS_POPMENU_TRACK_PASTE", u"Paste", u"\tCtrl+V"},
    {ID_TRACK_REMOVE, u"IDS_POPMENU_TRACK_REMOVE", u"Remove Track", u""},
    {ID_TRACK_REMOVE_ALL_EMPTY, u"IDS_POPMENU_TRACK_REMOVE_ALL_EMPTY", u"Remove All Empty Tracks", u""},
    {ID_TRACK_INSERT_ABOVE, u"IDS_POPMENU_TRACK_INSERT_ABOVE", u"Above", u""},
    {ID_TRACK_INSERT_BELOW, u"IDS_POPMENU_TRACK_INSERT_BELOW", u"Below", u""},
    {ID_TRACK_RENAME, u"IDS_POPMENU_TRACK_RENAME", u"Rename Track", u""},
    {ID_TRACK_SELECT_ALL_MEDIA, u"IDS_POPMENU_TRACK_SELECT_ALL_MEDIA", u"Select All Media on Track", u""},
    {ID_TRACK_TURN_OFF, u"IDS_POPMENU_TRACK_TURN_OFF", u"Turn Track Off", u""},
    {ID_TRACK_TURN_ON, u"IDS_POPMENU_TRACK_TURN_ON", u"Turn Track On", u""},
    {ID_TRACK_LOCK, u"IDS_POPMENU_TRACK_LOCK", u"Lock Track", u""},
    {ID_TRACK_UNLOCK, u"IDS_POPMENU_TRACK_UNLOCK", u"Unlock Track", u""},
    {ID_TRACK_MINIMIZE, u"IDS_POPMENU_TRACK_MINIMIZE", u"Minimize Track", u""},
    {ID_TRACK_MAXIMIZE, u"IDS_POPMENU_TRACK_MAXIMIZE", u"Maximize Track", u""},
    {ID_ELEMENT_CUT, u"IDS_POPMENU_ELEMENT_CUT", u"Cut", u"\tCtrl+X"},
    {ID_ELEMENT_COPY, u"IDS_POPMENU_ELEMENT_COPY", u"Copy", u"\tCtrl+C"},
    {ID_ELEMENT_DELETE, u"IDS_POPMENU_ELEMENT_DELETE", u"Delete", u"\tDelete"},
    {ID_TRANSITION_DELETE, u"IDS_POPMENU_ELEMENT_DELETE", u"Delete", u"\tDelete"},
    {ID_LAYER_DELETE, u"IDS_POPMENU_ELEMENT_DELETE", u"Delete", u"\tDelete"},
    {ID_CONTROL_POINT_DELETE, u"IDS_POPMENU_ELEMENT_DELETE", u"Delete", u"\tDelete"},
    {ID_ELEMENT_FORWARD_DELETE, u"IDS_POPMENU_ELEMENT_RIPPLE_DELETE", u"Forward Delete", u"\tCtrl+Delete"},
    {ID_ELEMENT_COPY_PROPERTIES, u"IDS_POPMENU_COPY_PROPERTYS", u"Copy Properties", u"\tCtrl+Alt+C"},
    {ID_ELEMENT_PASTE_PROPERTIES, u"IDS_POPMENU_PASTE_PROPERTYS", u"Paste Properties", u"\tCtrl+Alt+P"},
    {ID_ELEMENT_COPY_FILTERS, u"IDS_POPMENU_COPY_FILTERS", u"Copy Filters", u""},
    {ID_ELEMENT_PASTE_FILTERS, u"IDS_POPMENU_PASTE_FILTERS", u"Paste Filters", u""},
    {ID_ELEMENT_HIDE_PROPERTIES, u"IDS_POPMENU_HIDE_PROPERTY", u"Hide Properties", u""},
    {ID_ELEMENT_SHOW_PROPERTIES, u"IDS_POPMENU_SHOW_PROPERTY", u"Show Properties", u""},
    {ID_ELEMENT_EDIT_AUDIO, u"IDS_POPMENU_ELEMENT_EDIT_AUDIO", u"Edit Audio", u""},
    {ID_ELEMENT_ADD_AUDIO_POINT, u"IDS_POPMENU_ELEMENT_ADD_AUDIO_POINT", u"Add Audio Point", u""},
    {ID_ELEMENT_SEPARATE_AV, u"IDS_POPMENU_ELEMENT_SEPERATE_AV", u"Separate Audio and Video", u""},
    {ID_ELEMENT_EDIT_FILTER, u"IDS_POPMENU_ELEMENT_EDIT_EFFECT", u"Edit Filter", u""},
    {ID_ELEMENT_EDIT_DURATION, u"IDS_POPMENU_ELEMENT_EDIT_DURATION", u"Duration...", u""},
    {ID_ELEMENT_EDIT_CAPTION_TEXT, u"IDS_POPMENU_ELEMENT_EDIT_CAPTION_TEXT", u"Edit Caption Text", u""},
    {ID_ELEMENT_CLEAR_CAPTION_TEXT, u"IDS_POPMENU_ELEMENT_CLEAR_CAPTION_TEXT", u"Clear Caption Text", u""},
    {ID_ELEMENT_REMOVE_ALL_TRANSITIONS, u"IDS_POPMENU_ELEMENT_REMOVE_ALL_TRANSITIONS", u"All Transitions", u""},
    {ID_ELEMENT_REMOVE_ALL_FILTERS, u"IDS_POPMENU_ELEMENT_REMOVE_ALL_FILTERS", u"All Filters", u""},
    {ID_CONTROL_POINT_REMOVE_ALL, u"IDS_POPMENU_AUDIO_CONTROL_POINT_REMOVE_ALL", u"Remove All Control Points", u""},
    {ID_SELECTION_INSERT_TIME, u"IDS_POPMENU_INSERT_TIME", u"Insert Time", u""},
    {ID_SELECTION_DESELECT, u"IDS_POPMENU_DESELECT", u"Deselect", u""},
    {ID_SELECTION_PRODUCE, u"IDS_POPMENU_PRODUCE_SELECTION_AS", u"Produce Timeline Selection as...", u""},
};

// The English text serves both as the default handed to the language lookup and as the result when
// there is no language object at all.
CString MenuString(LPCWSTR section, LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(section, key, english) : CString(english);
}

// The first popup of a menu resource, detached from its bar.
BOOL LoadPopup(CMenu& into, UINT resource) {
  // Attach would overwrite the handle of a menu loaded earlier and leak it, so that one is
  // destroyed first.
  if (into.m_hMenu) into.DestroyMenu();
  CMenu bar;
  if (!bar.LoadMenu(resource)) return FALSE;
  HMENU popup = ::GetSubMenu(bar.m_hMenu, 0);
  // RemoveMenu detaches the popup without destroying it. It therefore survives the DestroyMenu of
  // the bar below, and from Attach on it belongs to the caller's CMenu.
  BOOL ok = popup && ::RemoveMenu(bar.m_hMenu, 0, MF_BYPOSITION);
  if (ok) into.Attach(popup);
  bar.DestroyMenu();
  return ok;
}

bool SubmenuHolds(HMENU menu, int position, UINT id) {
  HMENU sub = ::GetSubMenu(menu, position);
  // GetMenuState returns -1 for a command the menu does not hold; a plain entry has no submenu and
  // fails before that.
  return sub && ::GetMenuState(sub, id, MF_BYCOMMAND) != (UINT)-1;
}

// The position of the submenu that holds id; -1 when none.
int SubmenuOf(HMENU menu, UINT id) {
  // A submenu has no command id of its own, so it is found through a command known to be inside
  // it.
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    if (SubmenuHolds(menu, i, id)) return i;
  return -1;
}

void SetItemText(HMENU menu, UINT item, BOOL byPosition, const CString& text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  // Only the text is replaced; the id, the state and the submenu of the entry stay as they are.
  // The cast below is needed because the same structure also serves for reading text into a
  // buffer.
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<LPWSTR>(static_cast<LPCWSTR>(text));
  ::SetMenuItemInfoW(menu, item, byPosition, &info);
}

// Every entry gets the language's text (and its shortcut after a tab).
void Localise(HMENU menu, LPCWSTR section) {
  // Goes through the entries by position and calls itself for submenus, so nested entries are
  // translated too. The section picks the group of texts in the language file, and differs between
  // the track menu and the element menus.
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    // The caption of a submenu cannot be looked up by id, so the two known ones are recognised by
    // a command they contain; any other submenu keeps its caption, but its entries are still
    // translated.
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      if (SubmenuHolds(menu, i, ID_TRACK_INSERT_ABOVE))
        SetItemText(menu, (UINT)i, TRUE, MenuString(section, u"IDS_POPMENU_TRACK_INSERT", u"Insert Track"));
      else if (SubmenuHolds(menu, i, ID_ELEMENT_REMOVE_ALL_TRANSITIONS))
        SetItemText(menu, (UINT)i, TRUE, MenuString(section, u"IDS_POPMENU_REMOVE", u"Remove"));
      Localise(sub, section);
      continue;
    }
    const UINT id = ::GetMenuItemID(menu, i);
    for (const MenuText& t : kMenuTexts)
      if (t.id == id) {
        // The shortcut is added after the lookup, so translations hold only the words: "Paste"
        // becomes "Paste", a tab and "Ctrl+V".
        SetItemText(menu, (UINT)i, TRUE, MenuString(section, t.key, t.text) + t.shortcut);
        break;
      }
  }
}

void RemoveItems(CMenu& menu, std::initializer_list<UINT> ids) {
  // RemoveMenu simply fails for an id that is not in the menu, so callers may list entries without
  // checking for them first.
  for (UINT id : ids) menu.RemoveMenu(id, MF_BYCOMMAND);
}

// Removals leave separators at the ends or next to each other: those go too.
void TidySeparators(HMENU menu) {
  // Starting with true treats the top of the menu like a separator, which removes a leading one.
  bool previousSeparator = true;
  for (int i = 0; i < ::GetMenuItemCount(menu);) {
    const bool separator = (::GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
    if (separator && previousSeparator) {
      ::RemoveMenu(menu, (UINT)i, MF_BYPOSITION);
      // The position is not advanced after a removal, because the next entry has moved into it.
      // For separator, A, separator, separator, B, separator, the loop leaves A, separator, B,
      // separator, and the check after it removes the last one.
      continue;
    }
    previousSeparator = separator;
    ++i;
  }
  // The loop leaves no two separators together, so at most one can remain at the end and a single
  // check is enough.
  const int count = ::GetMenuItemCount(menu);
  if (count > 0 && (::GetMenuState(menu, (UINT)(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
    ::RemoveMenu(menu, (UINT)(count - 1), MF_BYPOSITION);
}

// Looks at the element alone; the test of the same purpose in TrackViewerDrop.cpp also walks up
// through the parents. Null counts as not usable, so a true result allows the element to be used
// directly.
bool IsUsable(CTElement* element) { return element && !element->IsLocked() && element->IsEnabled(); }

bool IsVirtualTrack(CTElement* track) {
  auto* t = dynamic_cast<CTTrack*>(track);
  return t && t->IsVirtual();
}

int MinimumTrackHeight() { return CDpiScale::ScaleXStep(55); }
// Thirty steps above the minimum: with scaling at one to one, 55 + 30 * 5 = 205. The steps scale
// vertically while the base uses the horizontal scale, as in MinimumTrackHeight, so that part is
// equal in both.
int MaximumTrackHeight() { return CDpiScale::ScaleXStep(55) + 30 * CDpiScale::ScaleYStep(5); }

BOOL PropertyPaneShown() {
  COptions* options = GetAppOptions();
  if (!options) return FALSE;
  CLockedOptionsRef ref = options->GetGroup(COptions::SlotGeneric);
  // The group is read only while this lock is held; both the reference and the lock are released
  // on return. Without application options the pane counts as hidden.
  COptionsLock lock(ref);
  auto* generic = static_cast<CGenericOptions*>(lock.Get());
  return generic && generic->GetShowPropertyWnd() ? TRUE : FALSE;
}

// The adjustment layers of an element whose rows are shown, when some are selected.
bool SelectedLayersOf(CTElement* element, CLayerPropertyList& layers) {
  CLayerPropertyController* controller = element ? element->GetLayerController() : nullptr;
  if (!controller) return false;
  // The list is filled for the caller as well, so DeleteSelection can pass it straight on after
  // the test.
  controller->GetSelectedProperties(layers);
  return !layers.empty();
}

}  // namespace

// --- the menu element and track ----------------------------------------------------------------

CTElement* CTrackViewer::GetMenuElement() const {
  CTDocument* doc = m_pViewerDocument;
  // An id of 0 stands for no clicked element. The element is remembered by id and not by pointer,
  // so one deleted while a menu or dialog was open gives null here instead of a dangling pointer.
  if (!doc || !m_nMenuElementId) return nullptr;
  for (int32_t i = 0; i < doc->GetChildCount(); ++i) {
    CTElementHandle child = doc->GetChild(i);
    if (!child) continue;
    if (child->GetId() == m_nMenuElementId) return child.Get();
    // Tracks are checked by their own id first and then searched for the id, so the target can be
    // a track or something inside it.
    if (auto* track = dynamic_cast<CTContainer*>(child.Get()))
      if (CTElementHandle found = track->FindElementById(m_nMenuElementId)) return found.Get();
  }
  return nullptr;
}

CTElement* CTrackViewer::GetMenuTrack() const {
  CTDocument* doc = m_pViewerDocument;
  if (!doc || !m_menuTrack) return nullptr;
  // The handle can outlive the track's place in the document, after a removal for example, so the
  // track counts only while it is still a child of the document.
  return doc->IndexOfChild(m_menuTrack.Get()) >= 0 ? m_menuTrack.Get() : nullptr;
}

void CTrackViewer::SetMenuTarget(CTElement* element, POINT context) {
  // Records what the next menu is about. The update handlers and the commands read the target back
  // through GetMenuElement and GetMenuTrack, so this has to run before an element menu is shown.
  m_nMenuElementId = element ? element->GetId() : 0;
  m_ptContext = context;
  // Reset first, so that without a document no track from an earlier click remains.
  m_menuTrack = CTElementHandle();
  if (m_pViewerDocument) m_menuTrack = m_pViewerDocument->FindTrackOf(context);
}

// --- building and showing ----------------------------------------------------------------------

void CTrackViewer::ShowContextMenu(int32_t kind, POINT point) {
  // Only the track menu uses the point; the other kinds work on the target stored by
  // SetMenuTarget. TRUE tells ShowTrackMenu that the point already includes the scroll offset.
  switch (kind) {
    case 1: ShowTimeSelectionMenu(); break;
    case 2: ShowTransitionMenu(); break;
    case 3: ShowLayerMenu(); break;
    case 4: ShowControlPointMenu(); break;
    case 5: ShowElementMenu(); break;
    case 6: ShowTrackMenu(TRUE, point); break;
    default: break;
  }
}

void CTrackViewer::TrackMenu(CMenu& menu) {
  // The bar is reference counted and must be released below, also when loading the menu into it
  // fails.
  CXTPPopupBar* bar = CXTPPopupBar::CreatePopupBar(nullptr);
  if (!bar) return;
  if (bar->LoadMenu(&menu)) {
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    // Tracking pumps messages until the menu closes, so other handlers of the viewer can run in
    // between; the flag tells them that a menu is up.
    m_bMenuOpen = TRUE;
    CXTPCommandBars::TrackPopupMenu(bar, TPM_RIGHTBUTTON, cursor.x, cursor.y, this, nullptr, this);
    m_bMenuOpen = FALSE;
  }
  bar->InternalRelease();
}

BOOL CTrackViewer::BuildTrackMenu(CMenu& menu, BOOL fromHeader) {
  auto* track = dynamic_cast<CTTrack*>(GetMenuTrack());
  // Fails when the click hit no track, or something that is not a CTTrack, and then no menu
  // appears.
  if (!track || !LoadPopup(menu, IDR_TRACK_MENU)) return FALSE;
  Localise(menu.m_hMenu, u"TrackMenu");
  // Of each pair only the entry that changes something stays: an enabled track loses Turn Track
  // On, and a locked one loses Lock Track.
  RemoveItems(menu, {track->IsEnabled() ? (UINT)ID_TRACK_TURN_ON : (UINT)ID_TRACK_TURN_OFF});
  RemoveItems(menu, {track->IsLocked() ? (UINT)ID_TRACK_LOCK : (UINT)ID_TRACK_UNLOCK});
  // The comparison is exact. With scaling at one to one, a height of 55 drops Minimize, 205 drops
  // Maximize, and 100 keeps both.
  if (track->GetHeight() == MinimumTrackHeight()) RemoveItems(menu, {ID_TRACK_MINIMIZE});
  if (track->GetHeight() == MaximumTrackHeight()) RemoveItems(menu, {ID_TRACK_MAXIMIZE});
  // A click on a header gives no position on the timeline, which pasting to a track needs.
  if (fromHeader) RemoveItems(menu, {ID_TRACK_PASTE});
  TidySeparators(menu.m_hMenu);
  return TRUE;
}

void CTrackViewer::ShowTrackMenu(BOOL timelinePoint, POINT point) {
  // Cleared before the document check, so a failed call cannot leave the track of an earlier menu
  // as the target.
  m_menuTrack = CTElementHandle();
  CTDocument* doc = m_pViewerDocument;
  if (!doc) return;
  if (!timelinePoint) {
    // A point that is not yet in timeline coordinates gets the scroll offset added: x = 40 with
    // the view scrolled by 300 becomes 340.
    point.x += doc->GetScrollX();
    point.y += doc->GetScrollY();
  }
  m_menuTrack = doc->FindTrackOf(point);
  CMenu menu;
  // Only header clicks come with an unscrolled point, so the negated flag doubles as the header
  // flag.
  if (BuildTrackMenu(menu, !timelinePoint)) TrackMenu(menu);
}

BOOL CTrackViewer::BuildElementMenu(CMenu& menu) {
  if (!LoadPopup(menu, IDR_ELEMENT_MENU)) return FALSE;
  Localise(menu.m_hMenu, u"TrackElementMenu");
  CTElement* element = GetMenuElement();
  auto removeSubmenu = [&] {
    const int at = SubmenuOf(menu.m_hMenu, ID_ELEMENT_REMOVE_ALL_TRANSITIONS);
    // DeleteMenu also destroys the submenu, where RemoveMenu would leave its handle behind with no
    // owner.
    if (at >= 0) menu.DeleteMenu((UINT)at, MF_BYPOSITION);
  };
  // The Remove submenu is greyed by hand and by position, as it has no command id that could reach
  // the update handler. The ordinary entries are greyed through IsMenuCommandEnabled.
  if (!IsUsable(element)) {
    const int at = SubmenuOf(menu.m_hMenu, ID_ELEMENT_REMOVE_ALL_TRANSITIONS);
    if (at >= 0) menu.EnableMenuItem((UINT)at, MF_BYPOSITION | MF_GRAYED);
  }
  // Each branch removes what makes no sense for its type of element. An element of none of these
  // types, or none at all, keeps the full menu apart from the common removals at the end.
  if (element && element->IsType(u"CAPTION")) {
    removeSubmenu();
    RemoveItems(menu, {ID_ELEMENT_COPY_PROPERTIES, ID_ELEMENT_PASTE_PROPERTIES, ID_ELEMENT_HIDE_PROPERTIES,
                       ID_ELEMENT_SHOW_PROPERTIES, ID_ELEMENT_EDIT_AUDIO, ID_ELEMENT_ADD_AUDIO_POINT,
                       ID_ELEMENT_SEPARATE_AV, ID_ELEMENT_EDIT_FILTER});
  } else if (element && element->IsType(u"IMAGE")) {
    RemoveItems(menu, {ID_ELEMENT_EDIT_AUDIO, ID_ELEMENT_ADD_AUDIO_POINT, ID_ELEMENT_SEPARATE_AV,
                       ID_ELEMENT_EDIT_CAPTION_TEXT, ID_ELEMENT_CLEAR_CAPTION_TEXT});
  } else if (element && element->IsType(u"AUDIO")) {
    // Add Audio Point stays for an audio clip, which needs no switch into audio editing first,
    // unlike a video.
    removeSubmenu();
    RemoveItems(menu, {ID_ELEMENT_EDIT_AUDIO, ID_ELEMENT_SEPARATE_AV, ID_ELEMENT_COPY_PROPERTIES,
                       ID_ELEMENT_PASTE_PROPERTIES, ID_ELEMENT_HIDE_PROPERTIES, ID_ELEMENT_SHOW_PROPERTIES,
                       ID_ELEMENT_EDIT_CAPTION_TEXT, ID_ELEMENT_CLEAR_CAPTION_TEXT, ID_ELEMENT_EDIT_FILTER,
                       ID_ELEMENT_EDIT_DURATION});
  } else if (element && element->IsType(u"VIDEO")) {
    // A video shows one of two audio entries: Edit Audio until audio editing is on, then Add Audio
    // Point. If the cast fails, Edit Audio is the one that stays.
    auto* video = dynamic_cast<CTVideo*>(element);
    RemoveItems(menu, {ID_ELEMENT_EDIT_CAPTION_TEXT, ID_ELEMENT_CLEAR_CAPTION_TEXT, ID_ELEMENT_EDIT_DURATION,
                       video && video->IsAudioEditing() ? (UINT)ID_ELEMENT_EDIT_AUDIO : (UINT)ID_ELEMENT_ADD_AUDIO_POINT});
  }
  RemoveItems(menu, {PropertyPaneShown() ? (UINT)ID_ELEMENT_SHOW_PROPERTIES : (UINT)ID_ELEMENT_HIDE_PROPERTIES});
  // Removed for each type of element; should these ids arrive all the same, IsMenuCommandEnabled
  // refuses them and OnMenuCommand ignores them.
  RemoveItems(menu, {ID_ELEMENT_COPY_FILTERS, ID_ELEMENT_PASTE_FILTERS});
  TidySeparators(menu.m_hMenu);
  return TRUE;
}

BOOL CTrackViewer::BuildSimpleMenu(CMenu& menu, UINT resource) {
  if (!LoadPopup(menu, resource)) return FALSE;
  Localise(menu.m_hMenu, u"TrackElementMenu");
  // Only the layer menu loses entries, so only there can separators be left over.
  if (resource == IDR_LAYER_MENU) {
    RemoveItems(menu, {ID_LAYER_COPY_SELECTED_FILTER,
                       PropertyPaneShown() ? (UINT)ID_ELEMENT_SHOW_PROPERTIES : (UINT)ID_ELEMENT_HIDE_PROPERTIES});
    TidySeparators(menu.m_hMenu);
  }
  return TRUE;
}

void CTrackViewer::ShowElementMenu() {
  CMenu menu;
  if (BuildElementMenu(menu)) TrackMenu(menu);
}

void CTrackViewer::ShowTransitionMenu() {
  CMenu menu;
  if (BuildSimpleMenu(menu, IDR_TRANSITION_MENU)) TrackMenu(menu);
}

void CTrackViewer::ShowLayerMenu() {
  CMenu menu;
  if (BuildSimpleMenu(menu, IDR_LAYER_MENU)) TrackMenu(menu);
}

void CTrackViewer::ShowControlPointMenu() {
  CMenu menu;
  if (BuildSimpleMenu(menu, IDR_CONTROL_POINT_MENU)) TrackMenu(menu);
}

void CTrackViewer::ShowTimeSelectionMenu() {
  CMenu menu;
  if (BuildSimpleMenu(menu, IDR_TIME_SELECTION_MENU)) TrackMenu(menu);
}

// --- enable rules --------------------------------------------------------------------------------

void CTrackViewer::OnUpdateMenuCommand(CCmdUI* ui, UINT id) { ui->Enable(IsMenuCommandEnabled(id)); }

BOOL CTrackViewer::IsMenuCommandEnabled(UINT id) {
  CTDocument* doc = m_pViewerDocument;
  if (!doc) return FALSE;
  // Looked up again for each entry, so a target that has gone makes the entries that depend on it
  // grey instead of failing.
  CTElement* element = GetMenuElement();
  CTElement* track = GetMenuTrack();
  const bool usable = IsUsable(element);
  const bool realTrack = track && !IsVirtualTrack(track);
  switch (id) {
    case ID_TRACK_PASTE:
    case ID_SELECTION_PASTE: return doc->CanPaste();
    // Three children are enough and two are not, so a removal started here leaves the document
    // with at least two.
    case ID_TRACK_REMOVE: return realTrack && doc->GetChildCount() > 2 && !track->IsLocked();
    case ID_TRACK_REMOVE_ALL_EMPTY: return track && doc->CanRemoveEmptyTracks();
    // Allowed beside a virtual track as well; RunTrackCommand adjusts the index for that case.
    case ID_TRACK_INSERT_ABOVE:
    case ID_TRACK_INSERT_BELOW: return track != nullptr;
    case ID_TRACK_RENAME: return realTrack;
    case ID_TRACK_SELECT_ALL_MEDIA: {
      auto* container = dynamic_cast<CTContainer*>(track);
      return realTrack && IsUsable(track) && container && container->GetChildCount() > 0;
    }
    case ID_TRACK_TURN_OFF:
    case ID_TRACK_TURN_ON:
    case ID_TRACK_LOCK:
    case ID_TRACK_UNLOCK:
    case ID_TRACK_MINIMIZE:
    case ID_TRACK_MAXIMIZE: return realTrack;
    // With a time selection the command works on the selected range, so the state of the clicked
    // element does not matter; otherwise that element must be usable too.
    case ID_ELEMENT_CUT: return doc->HasTimeSelection() ? doc->CanCut() : usable && doc->CanCut();
    case ID_ELEMENT_COPY: return doc->HasTimeSelection() ? doc->CanCopy() : usable && doc->CanCopy();
    case ID_ELEMENT_DELETE: return usable && doc->CanDelete();
    case ID_ELEMENT_FORWARD_DELETE: return usable && doc->HasSelection();
    case ID_ELEMENT_COPY_PROPERTIES: return usable && doc->CanCopyProperties();
    case ID_ELEMENT_PASTE_PROPERTIES: return usable && doc->CanPasteProperties();
    case ID_ELEMENT_COPY_FILTERS:
    case ID_ELEMENT_PASTE_FILTERS: return FALSE;
    case ID_ELEMENT_HIDE_PROPERTIES:
    case ID_ELEMENT_SHOW_PROPERTIES: return usable;
    case ID_ELEMENT_EDIT_AUDIO:
    case ID_ELEMENT_SEPARATE_AV: {
      auto* video = dynamic_cast<CTVideo*>(element);
      return usable && video && video->HasAudio();
    }
    case ID_ELEMENT_ADD_AUDIO_POINT: return usable;
    case ID_CONTROL_POINT_REMOVE_ALL: {
      auto* clip = dynamic_cast<CTAudioStream*>(element);
      CAudioControlPointList points;
      // For anything but an audio stream with a volume line the list stays empty and the entry is
      // grey. It is also grey when the list holds only default points, as there is nothing to
      // remove then.
      if (clip && clip->GetVolumeLine()) clip->GetVolumeLine()->GetPoints(points);
      for (const auto& point : points)
        if (!point->IsDefault()) return TRUE;
      return FALSE;
    }
    case ID_ELEMENT_REMOVE_ALL_TRANSITIONS: return usable && doc->CanRemoveAllTransitions();
    case ID_ELEMENT_REMOVE_ALL_FILTERS: return usable && doc->CanRemoveAllFilters();
    case ID_ELEMENT_EDIT_FILTER: {
      // A controller is fetched only for a usable element, so a non-null controller also proves
      // that element is not null in the next line. The entry is offered only while the layers are
      // collapsed, because all it does is expand them.
      CLayerPropertyController* controller = usable ? element->GetLayerController() : nullptr;
      return controller && controller->HasLayers() && !element->IsLayersExpanded();
    }
    case ID_ELEMENT_EDIT_DURATION: return usable;
    // Editing needs the caption to be selected as well; clearing the text below does not.
    case ID_ELEMENT_EDIT_CAPTION_TEXT: return usable && element->IsType(u"CAPTION") && element->IsSelected();
    case ID_ELEMENT_CLEAR_CAPTION_TEXT: return usable && element->IsType(u"CAPTION");
    case ID_TRANSITION_DELETE: {
      CTransitionList transitions;
      // The same query as in DeleteSelection, which carries out this command, so both judge by the
      // same list.
      doc->CollectTransitions(transitions, 1);
      return !transitions.empty();
    }
    case ID_LAYER_DELETE: {
      // Works on the element whose layers are expanded, as DeleteSelection does, and not on the
      // clicked element.
      CTElement* expanded = doc->FindExpandedElement();
      CLayerPropertyList layers;
      return IsUsable(expanded) && SelectedLayersOf(expanded, layers);
    }
    case ID_LAYER_COPY_SELECTED_FILTER: return FALSE;
    default: return TRUE;  // control point delete, insert time, deselect, produce, select all, delete
  }
}

// --- commands ------------------------------------------------------------------------------------

void CTrackViewer::PostUndoChanged() {
  // Posted and not sent, so the command finishes before the main window reacts. Nothing is posted
  // when there is no main window or when the viewer itself is that window.
  if (HWND main = MainWindow(); main && main != m_hWnd) ::PostMessageW(main, WM_MX_UNDO_CHANGED, 0, 0);
}

void CTrackViewer::OnMenuCommand(UINT id) {
  CTDocument* doc = m_pViewerDocument;
  if (!doc) return;
  // The range test needs the ids from ID_TRACK_REMOVE to ID_TRACK_MAXIMIZE to be consecutive, with
  // only track commands between them. ID_TRACK_PASTE has to lie outside, or its case below would
  // never be reached.
  if (id >= ID_TRACK_REMOVE && id <= ID_TRACK_MAXIMIZE) {
    // The track commands test the track again: it may have gone since the menu was shown.
    if (CTElement* track = GetMenuTrack()) RunTrackCommand(id, track);
    return;
  }
  switch (id) {
    case ID_TRACK_PASTE: {
      // The target track comes from the clicked element: a track is used itself, a clip stands for
      // its parent, and any other type pastes nothing. The clicked x gives the position.
      CTElement* element = GetMenuElement();
      if (!element) return;
      CTElement* track = nullptr;
      if (element->IsType(u"TRACK"))
        track = element;
      else if (element->IsType(u"VIDEO") || element->IsType(u"AUDIO") || element->IsType(u"IMAGE") ||
               element->IsType(u"CAPTION"))
        track = element->GetParent();
      if (!track) return;
      doc->Paste(1, track, m_ptContext.x);
      return;
    }
    // Passes neither a track nor a position, unlike the paste on a track above.
    case ID_SELECTION_PASTE: doc->Paste(0, nullptr, 0); return;
    case ID_ELEMENT_CUT: doc->Cut(); return;
    case ID_ELEMENT_COPY:
      doc->Copy();
      PostUndoChanged();
      return;
    case ID_ELEMENT_DELETE: doc->Delete(); return;
    case ID_ELEMENT_FORWARD_DELETE:
    case ID_VIEWER_FORWARD_DELETE: doc->ForwardDelete(); return;
    case ID_VIEWER_DELETE:
    case ID_TRANSITION_DELETE:
    // The three ids share one path; DeleteSelection finds out by itself what there is to delete.
    case ID_LAYER_DELETE: DeleteSelection(); return;
    case ID_VIEWER_SELECT_ALL:
      doc->SelectAllElements(1);
      PostUndoChanged();
      Redraw(RECT{0, 0, 0, 0});
      return;
    case ID_SELECTION_INSERT_TIME: doc->InsertTime(); return;
    case ID_SELECTION_DESELECT:
      doc->RefreshPlayhead();
      PostUndoChanged();
      return;
    case ID_SELECTION_PRODUCE:
      if (m_pHost) m_pHost->ProduceSelection();
      return;
    case ID_ELEMENT_COPY_FILTERS:
    case ID_ELEMENT_PASTE_FILTERS:
    case ID_LAYER_COPY_SELECTED_FILTER: return;  // never offered
    default: break;
  }
  // What remains acts on the clicked element; if it has gone since the menu was shown, nothing
  // happens.
  if (CTElement* element = GetMenuElement()) RunElementCommand(id, element);
}

void CTrackViewer::RunTrackCommand(UINT id, CTElement* track) {
  CTDocument* doc = m_pViewerDocument;
  // The caller got the track from GetMenuTrack, which returns only children of the document, so
  // the index is valid, and it has also checked the document for null.
  const int32_t index = doc->IndexOfChild(track);
  switch (id) {
    case ID_TRACK_REMOVE: doc->RemoveTrack(m_menuTrack); break;
    case ID_TRACK_REMOVE_ALL_EMPTY: doc->RemoveEmptyTracks(); break;
    // A new track above takes the index of the clicked one, which moves up by one: for index 2,
    // above inserts at 2 and below at 3. A virtual track at index 0 gives 1 in both cases, so
    // nothing is inserted ahead of it; only the last argument differs then.
    case ID_TRACK_INSERT_ABOVE: doc->InsertTrack(index + (IsVirtualTrack(track) ? 1 : 0), 1); break;
    case ID_TRACK_INSERT_BELOW: doc->InsertTrack(index + 1, 0); break;
    case ID_TRACK_RENAME: RenameTrack(track); break;
    case ID_TRACK_SELECT_ALL_MEDIA:
      // The selection is dropped first, so that only this track's content ends up selected.
      doc->SelectAllElements(0);
      track->SetSelected(1);
      Redraw(RECT{0, 0, 0, 0});
      break;
    case ID_TRACK_TURN_OFF: doc->SetTrackEnabled(track, 0); break;
    case ID_TRACK_TURN_ON: doc->SetTrackEnabled(track, 1); break;
    case ID_TRACK_LOCK: doc->SetTrackLocked(track, 1); break;
    case ID_TRACK_UNLOCK: doc->SetTrackLocked(track, 0); break;
    // Sets exactly the height that BuildTrackMenu compares with, so the next menu for this track
    // leaves the entry out.
    case ID_TRACK_MINIMIZE: doc->AdjustTrackHeight(track, MinimumTrackHeight()); break;
    case ID_TRACK_MAXIMIZE: doc->AdjustTrackHeight(track, MaximumTrackHeight()); break;
    default: break;
  }
}

void CTrackViewer::RenameTrack(CTElement* track) {
  // A virtual track cannot be renamed; its entry is grey too, but this holds for any other caller.
  if (IsVirtualTrack(track)) return;
  CRenameTrackDlg dialog(track->GetName(), this);
  if (dialog.DoModal() != IDOK) return;
  // The track may have gone while the dialog was open.
  if (GetMenuTrack() != track) return;
  // Confirming the dialog with the name unchanged must not mark the project as modified.
  if (dialog.GetName() != track->GetName()) {
    track->SetName(dialog.GetName());
    // A rename is an edit of the project: closing asks to save it.
    m_pViewerDocument->SetModified(1);
  }
  if (m_pHost) m_pHost->RepaintTrackTitles();
}

void CTrackViewer::RunElementCommand(UINT id, CTElement* element) {
  CTDocument* doc = m_pViewerDocument;
  // Null for elements without an audio stream; each audio command below checks it before use.
  auto* stream = dynamic_cast<CTAudioStream*>(element);
  switch (id) {
    case ID_ELEMENT_COPY_PROPERTIES:
      doc->CopyProperties();
      PostUndoChanged();
      break;
    case ID_ELEMENT_PASTE_PROPERTIES: doc->PasteProperties(); break;
    case ID_ELEMENT_HIDE_PROPERTIES:
    case ID_ELEMENT_SHOW_PROPERTIES:
      // Both ids flip the current state. As the menu offers only the one that fits, flipping does
      // what the entry says.
      if (m_pHost) m_pHost->ShowPropertyPane(!PropertyPaneShown());
      break;
    case ID_ELEMENT_EDIT_AUDIO:
      if (auto* video = dynamic_cast<CTVideo*>(element)) {
        video->SetAudioEditing(1);
        Redraw(RECT{0, 0, 0, 0});
      }
      break;
    case ID_ELEMENT_SEPARATE_AV:
      // A stream without audio media information has nothing to separate, so the command is
      // ignored.
      if (stream && stream->GetAudioMediaInfo()) doc->SeparateAudioFromVideo();
      break;
    case ID_ELEMENT_ADD_AUDIO_POINT:
      if (stream && element->HasEditableAudio()) stream->AddControlPointAtCursor();
      break;
    case ID_CONTROL_POINT_DELETE:
      if (stream && element->HasEditableAudio()) stream->DeleteSelectedControlPoint();
      break;
    case ID_CONTROL_POINT_REMOVE_ALL:
      if (stream && element->HasEditableAudio() && stream->GetVolumeLine()) {
        CAudioControlPointList points;
        stream->GetVolumeLine()->GetPoints(points);
        doc->RemoveAllControlPoints(stream, points);
      }
      break;
    case ID_ELEMENT_REMOVE_ALL_TRANSITIONS: doc->RemoveAllTransitions(); break;
    case ID_ELEMENT_REMOVE_ALL_FILTERS: doc->RemoveAllFilters(); break;
    case ID_ELEMENT_EDIT_FILTER:
      // Collapses the layers everywhere first, so at most one element is expanded, which
      // FindExpandedElement relies on. The layout has to follow before the redraw, because the
      // expanded rows take up space.
      doc->SetLayersExpanded(0);
      element->SetLayersExpanded(1);
      RelayoutDocument();
      Redraw(RECT{0, 0, 0, 0});
      break;
    case ID_ELEMENT_EDIT_DURATION: EditDuration(element); break;
    case ID_ELEMENT_EDIT_CAPTION_TEXT:
      if (auto* caption = dynamic_cast<CTCaption*>(element)) {
        // The notification comes last, so its receivers find the playhead and the snap points
        // already at the caption.
        doc->SetPlayheadTime(caption->GetTextTime());
        doc->RebuildSnapPoints();
        doc->NotifyKind(CUpdateNotificationData::PlayheadToCaption);
      }
      break;
    case ID_ELEMENT_CLEAR_CAPTION_TEXT:
      if (auto* caption = dynamic_cast<CTCaption*>(element)) {
        caption->ClearText();
        // Sent after the text is cleared, so receivers read the new state. The data lives on the
        // stack, so they must not keep the pointer beyond the call.
        CUpdateNotificationData data(CUpdateNotificationData::CaptionTextChanged);
        data.m_pSubject = caption;
        data.m_rcArea = caption->GetScrolledRect();
        doc->Notify(&data);
      }
      break;
    default: break;
  }
}

void CTrackViewer::EditDuration(CTElement* element) {
  CTDocument* doc = m_pViewerDocument;
  if (!element->HasEditableDuration()) return;
  CTElementList selected;
  doc->CollectSelected(selected);
  // The dialog applies to the whole selection, not just the clicked element, so an empty selection
  // leaves nothing to do.
  if (selected.empty()) return;
  std::vector<SDurationElement> described;
  for (const CTElementHandle& clip : selected) {
    SDurationElement d;
    // Clips of fixed length are described too and only flagged, so the list matches the selection
    // one to one.
    d.editable = clip->HasEditableDuration() != 0;
    d.begin = clip->GetBegin();
    d.duration = clip->GetDuration();
    // The start of the following clip on the same track shows how far this one can grow: starting
    // at 2 s with the next at 5 s, there is room for 3 s. The last clip on a track keeps hasNext
    // at its default.
    if (auto* track = dynamic_cast<CTContainer*>(clip->GetParent()))
      if (CTElementHandle next = track->GetNextElement(clip.Get())) {
        d.hasNext = true;
        d.nextBegin = next->GetBegin();
      }
    described.push_back(d);
  }
  CDurationSettingDlg dialog(element->GetDuration(), described, this);
  // The dialog is modal but messages still run, so the clicked element may have gone meanwhile; it
  // is looked up again before it is used. The handles in selected were taken before the dialog
  // opened.
  if (dialog.DoModal() != IDOK || GetMenuElement() != element) return;
  CTimeStamp duration;
  dialog.GetDuration(duration);
  doc->AdjustDuration(element, selected, duration);
}

void CTrackViewer::DeleteSelection() {
  CTDocument* doc = m_pViewerDocument;
  // Only the first kind found is deleted per call: the ordinary selection, then selected layers,
  // then transitions. With both a layer and a transition selected, the first call removes the
  // layer and a second one the transition. The caller must have checked the document for null.
  if (doc->CanDelete()) {
    doc->Delete();
    return;
  }
  CTElement* expanded = doc->FindExpandedElement();
  CLayerPropertyList layers;
  // If the expanded element is locked or off, its layers are left alone and the transitions get
  // their turn.
  if (IsUsable(expanded) && SelectedLayersOf(expanded, layers)) {
    doc->RemoveFilterLayers(expanded, layers);
    return;
  }
  CTransitionList transitions;
  doc->CollectTransitions(transitions, 1);
  if (!transitions.empty()) doc->RemoveTransitions(transitions);
}
