// Drops on the track viewer in the running editor: media-bin items dragged from the thumbnail
// view as a person drags them, files dropped from the file manager, and the records and places
// the viewer refuses. Headless, on the test clock, with media the video engine writes.
#include <cstring>
#include <fstream>
#include <functional>

#include "AppFixture.h"
#include "CanvasDimensionSettings.h"
#include "CanvasWnd.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MXMultiLayerManager.h"
#include "DragDropRecord.h"
#include "DragDropState.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "ImageFilterLibraryWnd.h"
#include "ImageFilterRender.h"
#include "LayerPropertyController.h"
#include "LibraryDrag.h"
#include "LibraryPageWnd.h"
#include "LibraryWnd.h"
#include "MediaBinSubWnd.h"
#include "MediaBinThumView.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "MontrixFrame.h"
#include "DragDropWnd.h"
#include "OleDataSourceEx.h"
#include "OleDropSourceEx.h"
#include "PlayerToolBarWnd.h"
#include "TTrack.h"
#include "TabPageItem.h"
#include "TrackTitleWnd.h"
#include "Timeline.h"
#include "TransitionItemList.h"
#include "TransitionLibraryWnd.h"
#include "TrackViewer.h"
#include "UndoManager.h"

namespace {

class TrackViewerDrop : public AppFixture {
 protected:
  // The clip is grey unless the test gives it a colour.
  void StartWithClip(COLORREF colour = CLR_INVALID) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(testmedia::WriteVideo(Path("clip0.mp4"), 64, 48, 90, [colour](int, uint8_t* bgra, int w, int h) {
      if (colour == CLR_INVALID) {
        std::memset(bgra, 90, size_t(w) * size_t(h) * 4);
        return;
      }
      for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        bgra[i * 4] = GetBValue(colour);
        bgra[i * 4 + 1] = GetGValue(colour);
        bgra[i * 4 + 2] = GetRValue(colour);
        bgra[i * 4 + 3] = 255;
      }
    }));
    std::vector<CString> files{WidePath("clip0.mp4")};
    ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
    Document()->InsertDroppedFiles(files, POINT{0, 100000});
    PumpApp();
    CTimeline::GetInstance()->SetZoomLevel(40);
    PumpApp();
    CMediaInfoManager* media = Document()->GetMediaInfoManager();
    ASSERT_TRUE(WaitUntil([&] { return media->GetCount(0) == 1 && media->GetItemAt(0)->IsReady(); },
                          [] { CUserTestDriver::PumpFor(20); }));
    CUndoManager::GetInstance()->ClearRedo();
    m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
    Viewer()->RelayoutDocument();
  }
  CTrackViewer* Viewer() const {
    auto* pane = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
    return pane ? pane->GetTrackViewer() : nullptr;
  }
  CMediaBinWnd* Bin() const {
    auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
    return library ? DYNAMIC_DOWNCAST(CMediaBinWnd, library->GetPageWindow(1)) : nullptr;
  }
  int Clips() const {
    int n = 0;
    for (int i = 0; i < Document()->GetChildCount(); ++i) n += Document()->GetTrack(i)->GetChildCount();
    return n;
  }
  int UndoSteps() const { return CUndoManager::GetInstance()->GetUndoCount() - m_undoBase; }
  CTElement* FirstClip() const {
    for (int t = 0; t < Document()->GetChildCount(); ++t)
      if (Document()->GetTrack(t)->GetChildCount() > 0) return Document()->GetTrack(t)->GetChild(0).Get();
    return nullptr;
  }
  // Shows a library page and returns its inner window, the drag source.
  CWnd* LibraryPage(int position, int kind) const {
    auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
    library->SelectTab(position);
    CUserTestDriver::PumpUntilIdle();
    auto* page = static_cast<CLibraryPageWnd*>(library->GetPageWindow(kind));
    return page ? page->GetInnerWnd() : nullptr;
  }
  // A drag from a point of the library item's window to a screen point.
  static void DragFromTo(CWnd* source, CPoint item, CPoint to) {
    source->ClientToScreen(&item);
    DragWithMouse(item, to);
  }
  // A point of the viewer's track area right of the clip, in screen coordinates.
  CPoint DropPoint() const {
    CRect client;
    Viewer()->GetClientRect(&client);
    CPoint p(client.right - 60, CTrackViewer::RulerHeight() + 30);
    Viewer()->ClientToScreen(&p);
    return p;
  }
  int m_undoBase = 0;
};

}  // namespace

TEST_F(TrackViewerDrop, ABinItemDraggedOntoTheViewerOrTheHeadersIsOneUndoablePlacement) {
  StartWithClip();
  struct Case {
    const char* name;
    bool headers;
  } cases[] = {{"viewer", false}, {"headers", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
    CMediaBinWnd* bin = Bin();
    ASSERT_NE(bin, nullptr);
    CMediaBinSubWnd* view = bin->GetThumbView();
    CRect item = Document()->GetMediaInfoManager()->GetItemAt(0)->GetThumbnailItemRect();
    CPoint from = item.CenterPoint();
    view->ClientToScreen(&from);
    const int before = Clips();
    CPoint to = DropPoint();
    if (c.headers) {
      auto* pane = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
      CRect titles;
      pane->GetTrackTitles()->GetWindowRect(&titles);
      to = CPoint(titles.left + 20, titles.top + 20);
    }
    DragWithMouse(from, to);
    PumpApp();
    EXPECT_EQ(Clips(), before + 1);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(Document()->GetDropPreviewClips().empty());
    EXPECT_FALSE(Document()->IsDropPreviewActive());
    CUndoManager::GetInstance()->Undo();
    PumpApp();
    EXPECT_EQ(Clips(), before);
  }
}

TEST_F(TrackViewerDrop, ABinItemDragCancelledOverTheViewerLeavesNothingBehind) {
  StartWithClip();
  struct Case {
    const char* name;
    std::function<void(CPoint)> cancel;
    std::function<void(CPoint)> release;
  } cases[] = {
      {"escape", [](CPoint) { CUserTestDriver::KeyDown(VK_ESCAPE); },
       [](CPoint at) {
         CUserTestDriver::KeyUp(VK_ESCAPE);
         CUserTestDriver::MouseUp(at.x, at.y);
       }},
      {"right button", [](CPoint at) { CUserTestDriver::MouseDown(at.x, at.y, 1); },
       [](CPoint at) {
         CUserTestDriver::MouseUp(at.x, at.y, 1);
         CUserTestDriver::MouseUp(at.x, at.y);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
    CRect item = Document()->GetMediaInfoManager()->GetItemAt(0)->GetThumbnailItemRect();
    CPoint from = item.CenterPoint();
    Bin()->GetThumbView()->ClientToScreen(&from);
    const int before = Clips();
    const CPoint to = DropPoint();
    // The drag loop takes the queued input in order: over the viewer (its preview clips shown),
    // then the cancel, then the release.
    DragOver(from, to);
    c.cancel(to);
    c.release(to);
    CUserTestDriver::PumpUntilIdle();
    PumpApp();
    EXPECT_EQ(Clips(), before);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_TRUE(Document()->GetDropPreviewClips().empty());
    EXPECT_FALSE(Document()->IsDropPreviewActive());
  }
}

TEST_F(TrackViewerDrop, FilesFromTheFileManagerAreImportedAndPlaced) {
  StartWithClip();
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 1.0, 440, 0.3));
  {
    std::ofstream notes(Path("notes.txt"));
    notes << "not media";
  }
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  const int before = Clips();
  const CPoint at = DropPoint();
  CUserTestDriver::DropFiles(at.x, at.y, {Utf8ToUtf16(Path("notes.txt"))});  // nothing the bin takes
  CUserTestDriver::PumpUntilIdle();
  PumpApp();
  EXPECT_EQ(media->GetCount(0), 1);
  EXPECT_EQ(Clips(), before);
  CUserTestDriver::DropFiles(at.x, at.y, {Utf8ToUtf16(Path("tone.wav")), Utf8ToUtf16(Path("notes.txt"))});
  CUserTestDriver::PumpUntilIdle();
  PumpApp();
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_EQ(Clips(), before + 1);
}

TEST_F(TrackViewerDrop, RecordsAndPlacesTheViewerRefuses) {
  StartWithClip();
  CTrackViewer* viewer = Viewer();
  viewer->SetDropLimits(CDragDropLimits{4, 4, 4});
  auto* target = static_cast<IDropTarget*>(viewer->GetDropTarget().GetInterface(&IID_IDropTarget));
  const CLIPFORMAT format = static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat());
  auto enter = [&](const std::vector<uint8_t>& bytes, POINT screen) {
    COleDataSourceEx* source = new COleDataSourceEx;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    source->CacheGlobalData(format, h);
    auto* data = static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject));
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{screen.x, screen.y}, &effect);
    target->DragLeave();
    source->InternalRelease();
    return effect;
  };
  std::vector<uint8_t> pastTheBlock = WriteDragDropRecord(1, {0});
  pastTheBlock[4] = 50;
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    DWORD effect;
  } cases[] = {
      {"kind 0", WriteDragDropRecord(0, {0}), DROPEFFECT_NONE},
      {"count 0", WriteDragDropRecord(1, {}), DROPEFFECT_NONE},
      {"count past the block", pastTheBlock, DROPEFFECT_NONE},
      {"unknown kind", WriteDragDropRecord(9, {1}), DROPEFFECT_NONE},
      {"transition index past its list", WriteDragDropRecord(3, {4}), DROPEFFECT_NONE},
      {"a media item", WriteDragDropRecord(1, {Document()->GetMediaInfoManager()->GetItemAt(0)->GetMediaId()}),
       DROPEFFECT_COPY},
  };
  // The pointer rests where the drags enter: a leave with it over the headers (where an earlier
  // test may have left it) keeps the preview clips for them.
  CUserTestDriver::MouseMove(DropPoint().x, DropPoint().y);
  PumpApp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enter(c.record, DropPoint()), c.effect);
  }
  EXPECT_TRUE(Document()->GetDropPreviewClips().empty());  // the leave took the preview away
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(TrackViewerDrop, AnAudioEffectGoesOnlyOnAClipThatTakesItAndTheDragSaysSoEverywhere) {
  StartWithClip();
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 4.0, 440, 0.3));
  std::vector<CString> files{WidePath("tone.wav")};
  ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
  Document()->InsertDroppedFiles(files, POINT{0, 100000});
  PumpApp();
  CTElement* clip = nullptr;
  for (int t = 0; t < Document()->GetChildCount() && !clip; ++t)
    for (int i = 0; i < Document()->GetTrack(t)->GetChildCount(); ++i)
      if (Document()->GetTrack(t)->GetChild(i)->HasEditableAudio()) clip = Document()->GetTrack(t)->GetChild(i).Get();
  ASSERT_NE(clip, nullptr);
  CTElement* track = clip->GetParent();
  const CTimeStamp begin = clip->GetBegin(), end = clip->GetEnd();
  CUndoManager::GetInstance()->ClearRedo();
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
  CTrackViewer* viewer = Viewer();
  auto* pane = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
  viewer->SetDropLimits(CDragDropLimits{4, 4, 4});
  auto* target = static_cast<IDropTarget*>(viewer->GetDropTarget().GetInterface(&IID_IDropTarget));
  // The three answers of one drag: the frame painted around the clip while an audio effect is
  // dragged, the edit pane's (which hides the drag image) and the viewer's drag-over highlight;
  // then the drop's, as an undo step.
  struct Answers {
    bool frame, pane, highlighted, dropped;
  };
  auto drag = [&] {
    Answers a{};
    viewer->RelayoutDocument();
    viewer->SetVerticalScrollPos(Document()->GetTracksHeight());  // the sound's track in view
    const RECT r = clip->GetClientRect();
    CPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    viewer->ClientToScreen(&at);
    CDragDropState::GetInstance()->BeginDrag(5);
    viewer->Redraw(RECT{0, 0, 0, 0});
    PumpApp();
    for (int y = r.top; y < r.top + 2 && !a.frame; ++y) {  // the frame's top edge
      const DWORD p = CUserTestDriver::Pixel(viewer->m_hWnd, (r.left + r.right) / 2, y);
      a.frame = std::abs(int((p >> 16) & 0xFF) - 0x1A) <= 10 && std::abs(int((p >> 8) & 0xFF) - 0x68) <= 10 &&
                std::abs(int(p & 0xFF) - 0xC5) <= 10;
    }
    a.pane = pane->AcceptsDrop(5, at);
    COleDataSourceEx* source = new COleDataSourceEx;
    std::vector<uint8_t> bytes = WriteDragDropRecord(5, {2});
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    source->CacheGlobalData(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()), h);
    auto* data = static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject));
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    a.highlighted = clip->IsDropHighlighted();
    const int before = UndoSteps();
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, POINTL{at.x, at.y}, &effect);
    source->InternalRelease();
    CDragDropState::GetInstance()->EndDrag();
    PumpApp();
    a.dropped = UndoSteps() > before;
    return a;
  };
  struct Case {
    const char* name;
    std::function<void(int32_t)> set;
  } refusals[] = {
      {"locked clip", [&](int32_t on) { clip->SetLocked(on); }},
      {"disabled clip", [&](int32_t on) { clip->SetEnabled(!on); }},
      {"locked track", [&](int32_t on) { track->SetLocked(on); }},
      {"disabled track", [&](int32_t on) { track->SetEnabled(!on); }},
      // The effects are fades of three seconds.
      {"shorter than three seconds",
       [&](int32_t on) { clip->SetEnd(on ? CTimeStamp::Add(begin, CTimeStamp(2, 29, 30)) : end); }},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    c.set(1);
    const Answers a = drag();
    EXPECT_FALSE(a.frame);
    EXPECT_FALSE(a.pane);
    EXPECT_FALSE(a.highlighted);
    EXPECT_FALSE(a.dropped);
    c.set(0);
  }
  EXPECT_EQ(UndoSteps(), 0);
  // Exactly three seconds takes it, as the clip's own rule says.
  clip->SetEnd(CTimeStamp::Add(begin, CTimeStamp(3, 0, 30)));
  const Answers a = drag();
  EXPECT_TRUE(a.frame);
  EXPECT_TRUE(a.pane);
  EXPECT_TRUE(a.highlighted);
  EXPECT_TRUE(a.dropped);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_FALSE(clip->IsDropHighlighted());
}

// Transitions and filters dragged from their library pages: committed on a clip that takes them
// as one undo step, refused on a locked clip, a locked track and the empty track area.
TEST_F(TrackViewerDrop, ATransitionOrFilterFromItsPageGoesOnTheClipUnderThePointer) {
  StartWithClip();
  CTElement* clip = FirstClip();
  ASSERT_NE(clip, nullptr);
  CTElement* track = clip->GetParent();
  auto hasTransition = [&] { return clip->GetTransition(0) != nullptr || clip->GetTransition(1) != nullptr; };
  auto hasFilter = [&] { return clip->GetLayerController() && clip->GetLayerController()->HasLayers(); };
  struct Kind {
    const char* name;
    int position, kind;
    std::function<CPoint()> item;
    std::function<bool()> added;
  } kinds[] = {
      {"transition", 3, CTabPageItem::KindTransitions,
       [] { return CRect(CTransitionItemList::GetInstance()->GetItemRect(1)).CenterPoint(); }, hasTransition},
      {"filter", 5, CTabPageItem::KindFilters, [] { return (*CImageFilterRender::GetItems())[1].m_rcItem.CenterPoint(); },
       hasFilter},
  };
  struct Place {
    const char* name;
    std::function<void(int32_t)> set;
    bool onClip, adds;
  } places[] = {
      {"a usable clip", [](int32_t) {}, true, true},
      {"a locked clip", [&](int32_t on) { clip->SetLocked(on); }, true, false},
      {"a clip on a locked track", [&](int32_t on) { track->SetLocked(on); }, true, false},
      {"the empty track area", [](int32_t) {}, false, false},
  };
  for (const Kind& k : kinds) {
    CWnd* source = LibraryPage(k.position, k.kind);
    ASSERT_NE(source, nullptr) << k.name;
    for (const Place& p : places) {
      SCOPED_TRACE(std::string(k.name) + " on " + p.name);
      m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
      Viewer()->RelayoutDocument();
      const RECT r = clip->GetClientRect();
      CPoint to = p.onClip ? CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) : DropPoint();
      if (p.onClip) Viewer()->ClientToScreen(&to);
      p.set(1);
      DragFromTo(source, k.item(), to);
      PumpApp();
      p.set(0);
      EXPECT_EQ(k.added(), p.adds);
      EXPECT_EQ(UndoSteps(), p.adds ? 1 : 0);
      EXPECT_FALSE(clip->IsDropHighlighted());
      EXPECT_EQ(clip->GetLinkedTransition(0), nullptr);
      EXPECT_EQ(clip->GetLinkedTransition(1), nullptr);
      EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
      if (p.adds) {
        CUndoManager::GetInstance()->Undo();
        PumpApp();
        EXPECT_FALSE(k.added());
      }
    }
  }
}

// What the canvas and the timeline show follows the project's filters: a filter dropped from the
// Filters page changes the canvas at once, and undo and redo bring each picture back, on the
// canvas and in the timeline, with nothing else to make them paint.
TEST_F(TrackViewerDrop, AFilterDroppedOnAClipShowsOnTheCanvasAndUndoAndRedoFollow) {
  StartWithClip(RGB(230, 30, 30));
  CTElement* clip = FirstClip();
  ASSERT_NE(clip, nullptr);
  Document()->GetCanvasSettings()->SetSize(64, 48);
  auto* canvas = dynamic_cast<CCanvasWnd*>(Frame()->GetCanvasWnd());
  ASSERT_NE(canvas, nullptr);
  canvas->OnDisplaySettingsChanged();
  CMXEditablePreviewWnd* view = canvas->GetPreviewWnd();
  auto canvasColour = [&] {
    const RECT area = view->GetDisplayAreaRect();
    return CUserTestDriver::Pixel(view->m_hWnd, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
  };
  auto isRed = [&] {
    const DWORD c = canvasColour();
    return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 80;
  };
  auto isGrey = [&] {
    const DWORD c = canvasColour();
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 20 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
  };
  // The picture of the timeline around the clip: its filter bar shows there.
  auto timeline = [&] {
    Viewer()->UpdateWindow();
    const RECT r = clip->GetClientRect();
    std::vector<DWORD> pixels;
    for (int y = r.top; y < r.bottom + 12; y += 2)
      for (int x = r.left; x < r.right; x += 2) pixels.push_back(CUserTestDriver::Pixel(Viewer()->m_hWnd, x, y));
    return pixels;
  };
  // Nothing but the application's own loop and the clock: no seek, no extra invalidation.
  auto settles = [&](const std::function<bool()>& shown) {
    return WaitUntil(shown, [&] {
      CTestClock::Advance(20);
      PumpApp();
    });
  };
  ASSERT_TRUE(settles(isRed)) << "the clip's picture on the canvas";
  const std::vector<DWORD> plain = timeline();
  CWnd* filters = LibraryPage(5, CTabPageItem::KindFilters);
  ASSERT_NE(filters, nullptr);
  FILTER_ITEM* blackAndWhite = CImageFilterRender::FindByFilterNumber(1);
  ASSERT_NE(blackAndWhite, nullptr);
  const RECT r = clip->GetClientRect();
  CPoint onClip((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Viewer()->ClientToScreen(&onClip);
  DragFromTo(filters, CRect(blackAndWhite->m_rcItem).CenterPoint(), onClip);
  ASSERT_EQ(UndoSteps(), 1);
  EXPECT_TRUE(settles(isGrey)) << "the dropped filter on the canvas, colour " << std::hex << canvasColour();
  const std::vector<DWORD> filtered = timeline();
  EXPECT_NE(filtered, plain) << "the filter's bar in the timeline";
  PressWithControl('Z');
  EXPECT_TRUE(settles(isRed)) << "undo: the picture without the filter";
  EXPECT_EQ(timeline(), plain);
  PressWithControl('Y');
  EXPECT_TRUE(settles(isGrey)) << "redo: the filtered picture again";
  EXPECT_EQ(timeline(), filtered);
}

// The canvas's layer selection follows the document's: a click on a clip in the timeline selects
// its layer, no clip selected selects none.
TEST_F(TrackViewerDrop, ASelectionInTheTimelineSelectsTheCanvasLayer) {
  StartWithClip();
  CTElement* clip = FirstClip();
  ASSERT_NE(clip, nullptr);
  auto* canvas = dynamic_cast<CCanvasWnd*>(Frame()->GetCanvasWnd());
  ASSERT_NE(canvas, nullptr);
  std::shared_ptr<CMXMultiLayerManager> stack = canvas->GetPreviewController()->GetLayerStack();
  ASSERT_TRUE(WaitUntil([&] { return stack->FindLayerByElementId(clip->GetId()).group >= 0; }, [&] {
    CTestClock::Advance(20);
    PumpApp();
  }));
  auto selectedElement = [&] {
    const MXLayerPosition at = stack->FindSelectedLayer();
    return at.group < 0 ? -1 : stack->GetLayerElementId(MakeLayerId(at.group, at.index));
  };
  auto click = [&](CPoint at) {
    Viewer()->ClientToScreen(&at);
    CTestClock::Advance(1000);
    CUserTestDriver::Click(at.x, at.y);
    PumpApp();
  };
  const RECT r = clip->GetClientRect();
  click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  EXPECT_EQ(selectedElement(), clip->GetId());
  // No clip selected (as a click on the canvas outside every picture asks the document).
  Document()->SelectElementById(-1);
  PumpApp();
  EXPECT_EQ(selectedElement(), -1);
}

// The frame keeps the drag image right: made and shown when a library drag enters, centred on the
// pointer where nothing takes the item, hidden over a clip that takes it; the drag's end takes it
// away.
TEST_F(TrackViewerDrop, TheDragImageFollowsThePointerAndHidesOverAClipThatTakesTheItem) {
  StartWithClip();
  CTElement* clip = FirstClip();
  ASSERT_NE(clip, nullptr);
  CWnd* source = LibraryPage(3, CTabPageItem::KindTransitions);
  ASSERT_NE(source, nullptr);
  const CPoint item = CRect(CTransitionItemList::GetInstance()->GetItemRect(1)).CenterPoint();
  const RECT r = clip->GetClientRect();
  CPoint onClip((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Viewer()->ClientToScreen(&onClip);
  CRect library;
  Frame()->GetLibraryWnd()->GetWindowRect(&library);
  const CPoint overLibrary = library.CenterPoint();
  auto* frame = dynamic_cast<CMontrixFrame*>(Frame());
  ASSERT_NE(frame, nullptr);
  auto* target = static_cast<IDropTarget*>(frame->GetDropTarget().GetInterface(&IID_IDropTarget));
  CDragDropState* state = CDragDropState::GetInstance();
  struct Seen {
    bool made = false, shownAtEnter = false, shownOverLibrary = false, hiddenOverClip = false;
    CPoint centre;
    DWORD effect = DROPEFFECT_COPY;
  } seen;
  // In place of the drag loop: the frame's drop target as the loop would call it.
  SetLibraryDragRunner([&](HGLOBAL block, UINT format) -> DWORD {
    COleDataSourceEx* data = new COleDataSourceEx;
    data->CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
    auto* object = static_cast<IDataObject*>(data->GetInterface(&IID_IDataObject));
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(object, MK_LBUTTON, POINTL{overLibrary.x, overLibrary.y}, &effect);
    seen.effect = effect;
    CDragDropWnd* window = state->GetDragWindow();
    seen.made = window != nullptr;
    seen.shownAtEnter = window && window->IsWindowVisible();
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, POINTL{onClip.x, onClip.y}, &effect);
    seen.hiddenOverClip = window && !window->IsWindowVisible();
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, POINTL{overLibrary.x, overLibrary.y}, &effect);
    if (window) {
      CRect placed;
      window->GetWindowRect(&placed);
      seen.centre = placed.CenterPoint();
      seen.shownOverLibrary = window->IsWindowVisible();
    }
    target->DragLeave();
    data->InternalRelease();
    state->DestroyDragWindow();
    return DROPEFFECT_NONE;
  });
  DragFromTo(source, item, overLibrary);
  SetLibraryDragRunner(nullptr);
  EXPECT_EQ(seen.effect, DWORD(DROPEFFECT_NONE));  // the frame is no drop destination
  EXPECT_TRUE(seen.made);
  EXPECT_TRUE(seen.shownAtEnter);
  EXPECT_TRUE(seen.hiddenOverClip);
  EXPECT_TRUE(seen.shownOverLibrary);
  EXPECT_LE(std::abs(seen.centre.x - overLibrary.x), 1);
  EXPECT_LE(std::abs(seen.centre.y - overLibrary.y), 1);
  // The real drag loop: dropped where nothing takes it, the image goes with the drag.
  DragFromTo(source, item, overLibrary);
  EXPECT_EQ(state->GetDragWindow(), nullptr);
  EXPECT_EQ(UndoSteps(), 0);
}

// Over the bin itself the frame places the drag image from the point the bin's views hand on:
// centred on the pointer, not shifted by the frame's title bar.
TEST_F(TrackViewerDrop, ABinItemsDragImageSitsOnThePointerOverTheBin) {
  StartWithClip();
  CMediaBinThumView* view = Bin()->GetThumbView();
  ASSERT_NE(view, nullptr);
  CPoint from = CRect(Document()->GetMediaInfoManager()->GetItemAt(0)->GetThumbnailItemRect()).CenterPoint();
  view->ClientToScreen(&from);
  CRect client;
  view->GetClientRect(&client);
  CPoint to(client.CenterPoint().x, client.bottom - 40);
  view->ClientToScreen(&to);
  bool shown = false;
  CPoint centre;
  {
    // Once the drag loop has taken the queued moves: where the image is, then the release.
    CTimerSteps steps({[&] {
                        MSG pending;
                        if (::PeekMessageW(&pending, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) return false;
                        if (CDragDropWnd* window = CDragDropState::GetInstance()->GetDragWindow()) {
                          CRect placed;
                          window->GetWindowRect(&placed);
                          centre = placed.CenterPoint();
                          shown = window->IsWindowVisible();
                        }
                        CUserTestDriver::MouseUp(to.x, to.y);
                        return true;
                      }},
                      [&] { CUserTestDriver::MouseUp(to.x, to.y); });
    DragOver(from, to);
    CUserTestDriver::PumpUntilIdle();
  }
  EXPECT_TRUE(shown);
  EXPECT_LE(std::abs(centre.x - to.x), 1);
  EXPECT_LE(std::abs(centre.y - to.y), 1);
  EXPECT_EQ(CDragDropState::GetInstance()->GetDragWindow(), nullptr);
}

// Once a drag started the drop source shows the program's copy cursor where the item is taken
// and the four-way arrow where it is not.
TEST_F(TrackViewerDrop, TheDragShowsTheCopyCursorOverATargetAndTheArrowsElsewhere) {
  ASSERT_TRUE(Start());
  const HCURSOR copy = LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_MX_DRAG_COPY));
  ASSERT_NE(copy, nullptr);
  COleDropSourceEx source;
  source.m_bDragStarted = TRUE;
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), S_OK);
  EXPECT_EQ(GetCursor(), copy);
  EXPECT_EQ(source.GiveFeedback(DROPEFFECT_NONE), S_OK);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEALL));
}

// A bin item dragged past the end of the timeline makes it longer while the drag lasts: the
// player toolbar's total time follows, and goes back when the drag leaves.
TEST_F(TrackViewerDrop, ThePlayerToolbarFollowsTheLengthAMediaDragGives) {
  StartWithClip();
  auto* pane = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane->GetPlayerToolBar(), nullptr);
  CPreviewStatic& total = pane->GetPlayerToolBar()->GetTotalTime();
  pane->RefreshPlayerToolbar();
  const CString before = total.GetText();
  auto* target = static_cast<IDropTarget*>(Viewer()->GetDropTarget().GetInterface(&IID_IDropTarget));
  COleDataSourceEx* source = new COleDataSourceEx;
  std::vector<uint8_t> bytes = WriteDragDropRecord(1, {Document()->GetMediaInfoManager()->GetItemAt(0)->GetMediaId()});
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  source->CacheGlobalData(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()), h);
  auto* data = static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject));
  const CPoint at = DropPoint();
  CUserTestDriver::MouseMove(at.x, at.y);  // the pointer is not over the headers when it leaves
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data, MK_LBUTTON, POINTL{at.x, at.y}, &effect);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  EXPECT_NE(total.GetText(), before);
  target->DragLeave();
  source->InternalRelease();
  EXPECT_EQ(total.GetText(), before);
}
