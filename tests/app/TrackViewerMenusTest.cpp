// The track viewer's context menus in the running editor: which entries each clicked element gets,
// which of them are greyed, each command run once on the document, the track headers' menu, the
// rename dialog and the viewer's accelerators. Headless, on the test clock.
#include <set>

#include "DpiScale.h"
#include "EditPaneFixture.h"
#include "GenericOptions.h"
#include "MediaInfoManager.h"
#include "OptionAccess.h"
#include "TCaption.h"
#include "TVideo.h"
#include "TimerSteps.h"
#include "TrackTitleWnd.h"
#include "TrackViewerCommands.h"

namespace {

void CollectIds(HMENU menu, std::set<UINT>& ids) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      CollectIds(sub, ids);
      continue;
    }
    if (UINT id = ::GetMenuItemID(menu, i); id != 0) ids.insert(id);
  }
}

std::set<UINT> Ids(CMenu& menu) {
  std::set<UINT> ids;
  CollectIds(menu.m_hMenu, ids);
  return ids;
}

CTElement* FindOfType(CTDocument* doc, LPCWSTR type) {
  for (int32_t t = 0; t < doc->GetChildCount(); ++t)
    for (int32_t i = 0; i < doc->GetTrack(t)->GetChildCount(); ++i)
      if (CTElement* e = doc->GetTrack(t)->GetChild(i).Get(); e->IsType(type)) return e;
  return nullptr;
}

// What the update handlers decide for an id.
class CEnableUI : public CCmdUI {
 public:
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

}  // namespace

class TrackViewerMenus : public EditPane {
 protected:
  void StartWithEveryKind() {
    StartWithClips(1);
    ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 1.0, 440, 0.3));
    std::vector<CString> wav{WidePath("tone.wav")};
    ASSERT_TRUE(m_app->ImportMediaFiles(wav, 0, FALSE));
    Document()->InsertDroppedFiles(wav, POINT{0, 100000});
    CTElementHandle caption;
    Document()->AddCaptionAt(caption, nullptr, CTimeStamp(8, 0, 30), 0);
    PumpApp();
    Viewer()->RelayoutDocument();
    m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
  }
  int Enabled(UINT id) {
    CEnableUI ui;
    ui.m_nID = id;
    Viewer()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
  }
  // As a right click on the element's middle sets the menu targets.
  void Target(CTElement* element) {
    const RECT r = element->GetRect();
    Viewer()->SetMenuTarget(element, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  void Command(UINT id) {
    Viewer()->SendMessage(WM_COMMAND, id, 0);
    PumpApp();
  }
  void SetPropertiesShown(bool shown) {
    WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.SetShowPropertyWnd(shown); });
  }
};

TEST_F(TrackViewerMenus, EachElementKindGetsItsOwnEntries) {
  StartWithEveryKind();
  struct Case {
    LPCWSTR type;
    const char* what;
    bool properties;
    std::set<UINT> present, absent;
  } cases[] = {
      {u"VIDEO", "video", false, {2092, 2093, 2023, 2094, 2143, 3014, 3015, 3002, 3003, 3004, 3018, 3012, 3013},
       {3001, 3006, 3016, 3017, 3019, 3020, 3021}},
      {u"VIDEO", "video", true, {3001}, {3002}},
      {u"AUDIO", "audio", false, {2092, 2094, 3006, 2143},
       {3003, 3004, 3014, 3015, 3001, 3002, 3020, 3021, 3018, 3019, 3012, 3013}},
      {u"CAPTION", "caption", false, {2092, 2094, 3019, 3020, 3021},
       {3014, 3015, 3001, 3002, 3003, 3006, 3004, 3018, 3012, 3013}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << (c.properties ? " with properties" : ""));
    SetPropertiesShown(c.properties);
    CTElement* element = FindOfType(Document(), c.type);
    ASSERT_NE(element, nullptr);
    Target(element);
    CMenu menu;
    ASSERT_TRUE(Viewer()->BuildElementMenu(menu));
    const std::set<UINT> ids = Ids(menu);
    for (UINT id : c.present) EXPECT_TRUE(ids.count(id)) << id;
    for (UINT id : c.absent) EXPECT_FALSE(ids.count(id)) << id;
    // No separator at either end or twice in a row.
    const int count = (int)menu.GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
      const bool sep = (menu.GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
      EXPECT_FALSE(sep && (i == 0 || i == count - 1 ||
                           (menu.GetMenuState(i - 1, MF_BYPOSITION) & MF_SEPARATOR))) << i;
    }
  }
  SetPropertiesShown(false);

  // A video clip in audio editing offers Add Audio Point and not Edit Audio.
  auto* video = dynamic_cast<CTVideo*>(FindOfType(Document(), u"VIDEO"));
  ASSERT_NE(video, nullptr);
  video->SetAudioEditing(1);
  Target(video);
  CMenu menu;
  ASSERT_TRUE(Viewer()->BuildElementMenu(menu));
  EXPECT_TRUE(Ids(menu).count(3006));
  EXPECT_FALSE(Ids(menu).count(3003));
  // The localised texts carry their shortcuts.
  CString text;
  menu.GetMenuString(2094, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Delete\tDelete"));
  // A locked clip greys the Remove submenu.
  video->SetLocked(1);
  ASSERT_TRUE(Viewer()->BuildElementMenu(menu));
  bool greyed = false;
  for (int i = 0; i < (int)menu.GetMenuItemCount(); ++i)
    if (menu.GetSubMenu(i)) greyed = (menu.GetMenuState(i, MF_BYPOSITION) & MF_GRAYED) != 0;
  EXPECT_TRUE(greyed);
  EXPECT_EQ(Enabled(2094), 0);
  video->SetLocked(0);
}

TEST_F(TrackViewerMenus, TrackMenuFollowsTheTracksStateAndWhereItOpened) {
  StartWithClips(1);
  CTTrack* track = ClipTrack();
  const int minimum = CDpiScale::ScaleXStep(55), maximum = minimum + 30 * CDpiScale::ScaleYStep(5);
  struct Case {
    const char* what;
    int enabled, locked, height;
    std::set<UINT> present, absent;
  } cases[] = {
      {"plain", 1, 0, minimum + 10, {2030, 2032, 2034, 2035, 2023}, {2031, 2033}},
      {"off and locked", 0, 1, minimum, {2031, 2033, 2035}, {2030, 2032, 2034}},
      {"tallest", 1, 0, maximum, {2034}, {2035}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    track->SetEnabled(c.enabled);
    track->SetLocked(c.locked);
    track->SetHeight(c.height);
    Target(Clip(0));
    CMenu menu;
    ASSERT_TRUE(Viewer()->BuildTrackMenu(menu, FALSE));
    const std::set<UINT> ids = Ids(menu);
    for (UINT id : c.present) EXPECT_TRUE(ids.count(id)) << id;
    for (UINT id : c.absent) EXPECT_FALSE(ids.count(id)) << id;
  }
  track->SetEnabled(1);
  track->SetLocked(0);
  // From a header there is no Paste.
  Target(Clip(0));
  CMenu menu;
  ASSERT_TRUE(Viewer()->BuildTrackMenu(menu, TRUE));
  EXPECT_FALSE(Ids(menu).count(2023));

  // On the virtual track only Insert Track (and Remove All Empty Tracks, Paste when they can) run.
  CTTrack* virtualTrack = Document()->GetVirtualTrack();
  ASSERT_NE(virtualTrack, nullptr);
  const RECT vr = virtualTrack->GetRect();
  Viewer()->SetMenuTarget(virtualTrack, POINT{vr.left + 5, (vr.top + vr.bottom) / 2});
  ASSERT_EQ(Viewer()->GetMenuTrack(), virtualTrack);
  for (UINT id : {2024, 2028, 2029, 2030, 2032, 2034, 2035}) EXPECT_EQ(Enabled(id), 0) << id;
  EXPECT_EQ(Enabled(2026), 1);
  EXPECT_EQ(Enabled(2027), 1);
  EXPECT_EQ(Enabled(2025), Document()->CanRemoveEmptyTracks() ? 1 : 0);
  // Above on the virtual track inserts after it.
  const int tracks = Document()->GetChildCount();
  const int virtualIndex = Document()->IndexOfChild(virtualTrack);
  Command(2026);
  ASSERT_EQ(Document()->GetChildCount(), tracks + 1);
  EXPECT_EQ(Document()->IndexOfChild(virtualTrack), virtualIndex);
  EXPECT_FALSE(Document()->GetTrack(virtualIndex + 1)->IsVirtual());
}

TEST_F(TrackViewerMenus, CommandsRunOnceOnTheDocument) {
  StartWithClips(2);
  CTTrack* track = ClipTrack();
  CTElement* first = Clip(0);
  // Delete removes the right-clicked, selected clip in one step.
  Document()->SelectAllElements(0);
  first->SetSelected(1);
  Target(first);
  EXPECT_EQ(Enabled(2094), 1);
  Command(2094);
  EXPECT_EQ(track->GetChildCount(), 1);
  EXPECT_EQ(UndoSteps(), 1);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  ASSERT_EQ(track->GetChildCount(), 2);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // Cut takes the clip off the track; Paste at the clicked point brings one back.
  first = Clip(0);
  Document()->SelectAllElements(0);
  first->SetSelected(1);
  Target(first);
  EXPECT_EQ(Enabled(2092), 1);
  Command(2092);
  EXPECT_EQ(track->GetChildCount(), 1);
  Target(Clip(0));
  EXPECT_EQ(Enabled(2023), 1);
  Command(2023);
  EXPECT_EQ(Document()->CountClips(), 2);
  CUndoManager::GetInstance()->Undo();
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // The track's own commands.
  Target(Clip(0));
  Command(2032);
  EXPECT_TRUE(track->IsLocked());
  EXPECT_EQ(Enabled(2024), 0);  // a locked track stays
  Command(2033);
  EXPECT_FALSE(track->IsLocked());
  Command(2030);
  EXPECT_FALSE(track->IsEnabled());
  Command(2031);
  EXPECT_TRUE(track->IsEnabled());
  Command(2034);
  EXPECT_EQ(track->GetHeight(), CDpiScale::ScaleXStep(55));
  const int tracks = Document()->GetChildCount();
  Command(2027);
  EXPECT_EQ(Document()->GetChildCount(), tracks + 1);
  Command(2029);
  EXPECT_EQ(Document()->GetSelectedCount(), track->GetChildCount());
  // Remove Track takes the clicked track off, and only it, in one step; Remove All Empty Tracks,
  // asked on the clips' track, takes every empty real track off in one step and keeps the clips'
  // track. With one real track left neither is offered.
  auto targetTrack = [&](const CTElementHandle& t) {
    const RECT r = t->GetRect();
    Viewer()->SetMenuTarget(nullptr, POINT{5, (r.top + r.bottom) / 2});
    ASSERT_EQ(Viewer()->GetMenuTrack(), t.Get());
  };
  auto clipsTrack = [&] { return Document()->GetChild(Document()->IndexOfChild(track)); };
  ASSERT_EQ(tracks, 2);  // the clips' track and the virtual one
  const CTElementHandle below = Document()->GetChild(Document()->IndexOfChild(track) + 1);
  targetTrack(clipsTrack());
  Command(2026);
  ASSERT_EQ(Document()->GetChildCount(), tracks + 2);
  const CTElementHandle above = Document()->GetChild(Document()->IndexOfChild(track) - 1);
  for (const CTElementHandle& t : {below, above})
    ASSERT_EQ(Document()->GetTrack(Document()->IndexOfChild(t.Get()))->GetChildCount(), 0);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
  targetTrack(below);
  EXPECT_EQ(Enabled(2024), 1);
  Command(2024);
  EXPECT_EQ(Document()->GetChildCount(), tracks + 1);
  EXPECT_EQ(Document()->IndexOfChild(below.Get()), -1);
  EXPECT_GE(Document()->IndexOfChild(above.Get()), 0);
  EXPECT_EQ(UndoSteps(), 1);
  targetTrack(clipsTrack());
  EXPECT_EQ(Enabled(2025), 1);
  Command(2025);
  EXPECT_EQ(Document()->GetChildCount(), tracks);
  EXPECT_EQ(Document()->IndexOfChild(above.Get()), -1);
  ASSERT_GE(Document()->IndexOfChild(track), 0);
  EXPECT_EQ(track->GetChildCount(), 2);
  EXPECT_EQ(UndoSteps(), 2);
  targetTrack(clipsTrack());
  EXPECT_EQ(Enabled(2024), 0);
  EXPECT_EQ(Enabled(2025), 0);

  // Accelerators: Ctrl+A selects every clip, Delete removes them.
  Viewer()->SetFocus();
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::KeyPress('A');
  CUserTestDriver::KeyUp(VK_CONTROL);
  PumpApp();
  EXPECT_EQ(Document()->GetSelectedCount(), Document()->CountClips());
  CUserTestDriver::KeyPress(VK_DELETE);
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 0);
}

TEST_F(TrackViewerMenus, RightClicksOpenTheirMenusAndCancelModeClosesThem) {
  StartWithClips(1);
  bool open = false;
  auto rightClick = [&](HWND window, POINT client) {
    CPoint p(client);
    ::ClientToScreen(window, &p);
    open = false;
    CTimerSteps steps({[&] {
                        open = Viewer()->IsMenuOpen();
                        Frame()->SendMessage(WM_CANCELMODE);
                        return true;
                      }},
                      [] { ::EndMenu(); });
    CUserTestDriver::Click(p.x, p.y, 1);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(steps.FellBack());
  };
  rightClick(Viewer()->m_hWnd, ClientOf(Clip(0), 30));
  EXPECT_TRUE(open);
  EXPECT_EQ(Viewer()->GetMenuElement(), Clip(0));
  EXPECT_FALSE(Viewer()->IsMenuOpen());
  // On a header: the track menu of that header's track.
  CTrackTitleWnd* headers = Pane()->GetTrackTitles();
  ASSERT_NE(headers, nullptr);
  const RECT r = ClipTrack()->GetRect();
  rightClick(headers->m_hWnd, POINT{20, (r.top + r.bottom) / 2 - Document()->GetScrollY()});
  EXPECT_TRUE(open);
  EXPECT_EQ(Viewer()->GetMenuTrack(), ClipTrack());
}

TEST_F(TrackViewerMenus, RenameTakesEnterKeepsOnEscapeAndMarksTheProjectModified) {
  StartWithClips(1);
  CTTrack* track = ClipTrack();
  const CString before = track->GetName();
  Target(Clip(0));
  Document()->SetModified(0);
  auto rename = [&](std::vector<std::function<bool()>> steps) {
    CTimerSteps run(std::move(steps), [] {
      if (HWND dialog = CUserTestDriver::FindDialog(u"Rename Track")) CUserTestDriver::PressDialogButton(dialog, IDCANCEL);
    });
    Viewer()->SendMessage(WM_COMMAND, 2028, 0);
    EXPECT_FALSE(run.FellBack());
    PumpApp();
  };
  auto dialogShown = [] { return CUserTestDriver::FindDialog(u"Rename Track") != nullptr; };
  // Escape keeps the name and the project unmodified.
  rename({dialogShown, [] {
            CUserTestDriver::TypeText(u"Other");
            CUserTestDriver::KeyPress(VK_ESCAPE);
            return true;
          }});
  EXPECT_EQ(track->GetName(), before);
  EXPECT_FALSE(Document()->IsModified());
  // Enter in the edit renames (the whole old text was selected) and marks the project modified.
  rename({dialogShown, [] {
            CUserTestDriver::TypeText(u"Voice");
            CUserTestDriver::KeyPress(VK_RETURN);
            return true;
          }});
  EXPECT_EQ(track->GetName(), CString(u"Voice"));
  EXPECT_TRUE(Document()->IsModified());
}
