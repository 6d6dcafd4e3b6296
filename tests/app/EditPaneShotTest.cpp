// A picture of the edit pane with a clip of each kind (video, audio, caption), a fade on a video
// clip, the audio clip's volume envelope with a point, a selected clip and a time
// selection, checked at known pixels and saved as a PNG; then the previews and marks of library
// drags. Runs headless, and on an X display (EditorPanesOnDisplay), where the pixels are also
// read back from the server.
#include <functional>

#include "AudioControlLine.h"
#include "DragDropState.h"
#include "EditPaneFixture.h"
#include "MXTransitionCompositor.h"
#include "MediaInfoManager.h"
#include "SkinTables.h"
#include "TAudioStream.h"
#include "TimelineSelectionLeftItem.h"
#include "TimelineSelectionRightItem.h"
#include "TransitionProperty.h"
#include "UpdateNotificationData.h"

namespace {

CTElement* FindOfKind(CTDocument* doc, LPCWSTR type) {
  for (int32_t t = 0; t < doc->GetChildCount(); ++t)
    for (int32_t i = 0; i < doc->GetTrack(t)->GetChildCount(); ++i)
      if (CTElement* e = doc->GetTrack(t)->GetChild(i).Get(); e->IsType(type)) return e;
  return nullptr;
}

}  // namespace

class EditPaneShot : public EditPane {};

TEST_F(EditPaneShot, EveryKindEnvelopeAndSelectionArePainted) {
  StartWithClips(2);
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 3.0, 440, 0.3));
  std::vector<CString> wav{WidePath("tone.wav")};
  ASSERT_TRUE(m_app->ImportMediaFiles(wav, 0, FALSE));
  Document()->InsertDroppedFiles(wav, POINT{0, 100000});
  CTElementHandle caption;
  Document()->AddCaptionAt(caption, nullptr, CTimeStamp(1, 0, 30), 0);
  PumpApp();
  CTElement* first = Clip(0);
  CTransitionHandle fade(new CTransitionProperty(first, MXTransitionFade, 1));
  fade->SetDuration(CTimeStamp(1, 0, 30));
  fade->SetPreview(0);
  first->SetTransition(1, fade);
  auto* audio = dynamic_cast<CTAudioStream*>(FindOfKind(Document(), u"AUDIO"));
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(audio->GetVolumeLine(), nullptr);
  CAudioControlPointList points;
  audio->GetVolumeLine()->GetPoints(points);
  ASSERT_FALSE(points.empty());
  Document()->SelectAllElements(0);
  first->SetSelected(1);
  audio->SetSelected(1);  // a selected sound clip shows its envelope
  RECT moved;
  Document()->MoveSelectionStartTo(1, 40, moved);
  Document()->MoveSelectionEndTo(1, 120, moved);
  Viewer()->RelayoutDocument();
  Viewer()->SetVerticalScrollPos(Document()->GetTracksHeight());  // the lowest track in view
  Document()->NotifyKind(CUpdateNotificationData::VerticalScroll);   // the headers follow
  Viewer()->Redraw(RECT{0, 0, 0, 0});
  PumpApp();
  CUserTestDriver::SavePng(Pane()->m_hWnd, Path("edit-pane.png"));

  const CTrackLook& look = Viewer()->GetTrackLook();
  const COLORREF background = SkinColorAt(51);
  auto body = [&](CTElement* e) {
    const RECT r = e->GetClientRect();
    return Pixel((r.left + r.right) / 2, r.bottom - 4);
  };
  // Any pixel of a column inside the rectangle near the colour.
  auto columnHas = [&](const RECT& r, int x, COLORREF colour, int tolerance) {
    for (int y = r.top; y < r.bottom; ++y)
      if (Near(Pixel(x, y), colour, tolerance)) return true;
    return false;
  };
  CTElement* captionClip = FindOfKind(Document(), u"CAPTION");
  ASSERT_NE(captionClip, nullptr);
  for (CTElement* e : {first, Clip(1), static_cast<CTElement*>(audio), captionClip}) {
    SCOPED_TRACE(Utf16ToUtf8(e->GetTypeName().GetString()));
    EXPECT_FALSE(Near(body(e), background, 2));
  }
  // The selected clip's outline, and none around the other video clip.
  const RECT selected = first->GetClientRect();
  EXPECT_TRUE(columnHas(selected, selected.left + 1, look.selectionOutline, 12) ||
              columnHas(selected, selected.left, look.selectionOutline, 12));
  // The time selection's band tints the selected clip under it: the body differs from the body
  // right of the band and left of the fade.
  const RECT area = fade->GetArea();
  const POINT fadeAt = Viewer()->TimelineToClient(POINT{area.left, area.bottom - 6});
  const int plainX = fadeAt.x - 30;
  ASSERT_GT(plainX, Document()->GetSelectionEndItem()->GetX());
  const int inside = (Document()->GetSelectionStartItem()->GetX() + Document()->GetSelectionEndItem()->GetX()) / 2;
  EXPECT_NE(Pixel(inside, fadeAt.y) & 0xFFFFFF, Pixel(plainX, fadeAt.y) & 0xFFFFFF);
  EXPECT_FALSE(Near(Pixel(plainX, fadeAt.y), background, 2));
  // The envelope's line runs across the selected audio clip (right of the time selection's band).
  const RECT sound = audio->GetClientRect();
  ASSERT_GT(sound.right - 10, Document()->GetSelectionEndItem()->GetX());
  EXPECT_TRUE(columnHas(sound, sound.right - 10, look.envelopeLine, 12));
  // The fade at the clip's end, translucent over the clip, its grip's white lines in its handle.
  auto blend = [](COLORREF over, DWORD under, int alpha) {
    auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255; };
    return RGB(mix(GetRValue(over), (under >> 16) & 0xFF), mix(GetGValue(over), (under >> 8) & 0xFF),
               mix(GetBValue(over), under & 0xFF));
  };
  const DWORD clipBody = Pixel(plainX, fadeAt.y);
  const POINT fadeEdge = Viewer()->TimelineToClient(POINT{area.right - 5, area.bottom - 6});
  EXPECT_TRUE(Near(Pixel(fadeEdge.x, fadeEdge.y), blend(RGB(10, 157, 142), clipBody, 190), 6));
  const RECT handle = fade->GetHandleRect();
  const POINT grip = Viewer()->TimelineToClient(POINT{handle.left + 3, (handle.top + handle.bottom) / 2});
  EXPECT_TRUE(Near(Pixel(grip.x, grip.y), RGB(255, 255, 255), 6));

  // A library transition dragged over a clip: a new side previewed translucent, one that would
  // replace the fade opaque in its own colour.
  const RECT second = Clip(1)->GetRect();
  struct Preview {
    const char* name;
    CTElement* clip;
    int x;  // timeline x the drag is at
    int side;
    COLORREF colour;
    int alpha;
  } previews[] = {
      {"new begin", Clip(1), second.left + 5, 0, RGB(98, 226, 233), 190},
      {"replacing end", first, area.right - 2, 1, RGB(205, 112, 129), 255},
  };
  for (const Preview& p : previews) {
    SCOPED_TRACE(p.name);
    Document()->ReleaseLinkedTransitions();
    Document()->TransitionDragOver(p.clip, 0, POINT{p.x, second.top + 5});
    CTransitionProperty* linked = p.clip->GetLinkedTransition(p.side);
    ASSERT_NE(linked, nullptr);
    Viewer()->Redraw(RECT{0, 0, 0, 0});
    PumpApp();
    const RECT a = linked->GetArea();
    const POINT at = Viewer()->TimelineToClient(POINT{p.side == 0 ? a.left + 5 : a.right - 5, a.bottom - 6});
    EXPECT_TRUE(Near(Pixel(at.x, at.y), blend(p.colour, clipBody, p.alpha), 6)) << std::hex << Pixel(at.x, at.y);
  }
  Document()->ReleaseLinkedTransitions();

  // While a library item is dragged the clips that take it are marked: frames for filters and
  // audio effects (the current target in its own colour), zones at both ends for transitions.
  CTElement* plain = Clip(1);
  const RECT plainRect = plain->GetClientRect();
  const RECT soundRect = audio->GetClientRect();
  auto rowHas = [&](const RECT& r, int y, COLORREF colour) {
    for (int x = r.left; x < r.left + 4; ++x)
      if (Near(Pixel(x, y), colour, 10)) return true;
    return false;
  };
  const COLORREF target = RGB(0x1A, 0x68, 0xC5), current = RGB(0xFC, 0xF9, 0x14);
  struct Mark {
    const char* name;
    int kind;
    CTElement* highlighted;
    std::function<bool()> shown;
  } marks[] = {
      {"no drag", 0, nullptr, [&] { return !rowHas(plainRect, (plainRect.top + plainRect.bottom) / 2, target); }},
      {"filter target", 4, nullptr, [&] { return rowHas(plainRect, (plainRect.top + plainRect.bottom) / 2, target); }},
      {"filter under the pointer", 4, plain,
       [&] { return rowHas(plainRect, (plainRect.top + plainRect.bottom) / 2, current); }},
      {"audio effect target (a sound of 3 s or more)", 5, nullptr,
       [&] { return rowHas(soundRect, (soundRect.top + soundRect.bottom) / 2, target); }},
      {"transition zones", 3, nullptr,
       [&] {
         // In the right zone, clear of the thumbnail at the clip's start.
         return Near(Pixel(plainRect.right - 8, plainRect.bottom - 6), blend(RGB(0xF9, 0xC2, 0x03), clipBody, 100), 8);
       }},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.name);
    if (m.kind) CDragDropState::GetInstance()->BeginDrag(m.kind);
    if (m.highlighted) m.highlighted->SetDropHighlight(1);
    Viewer()->Redraw(RECT{0, 0, 0, 0});
    PumpApp();
    EXPECT_TRUE(m.shown());
    Document()->SetDropHighlight(0);
    CDragDropState::GetInstance()->EndDrag();
  }
}
