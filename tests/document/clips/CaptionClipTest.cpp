/*
 * Tests captions, the clips that have text but no media item: copying, cutting by range, states,
 * tool tip and saving as JSON. Captions are created through the document and owned by the track,
 * and their text, character runs and position live in a caption info object. The JSON test writes
 * that state, reads it into a second caption and writes it again to compare both results.
 */
#include <json/json.h>

#include "ClipTestSupport.h"
#include "ElementRange.h"

namespace {

// The media id -1 makes CreateElement build a caption. The times are set before AddChild, because
// the track places a new child by its begin. The returned plain pointer stays usable as long as
// the track holds the clip.
CTCaption* CaptionClipAt(CTDocument& d, CTTrack* track, CTimeStamp begin, CTimeStamp end) {
  CTElementHandle clip;
  d.CreateElement(clip, track, -1);
  clip->SetBegin(begin);
  clip->SetEnd(end);
  track->AddChild(clip);
  return static_cast<CTCaption*>(clip.Get());
}

}  // namespace

TEST_F(ClipTest, CaptionCopyKeepsTextAndPlace) {
  CTCaption* caption = CaptionClipAt(*doc, track, Sec(2), Sec(10));
  EXPECT_EQ(caption->IsSelected(), 1);
  EXPECT_TRUE(caption->IsActive());
  EXPECT_EQ(caption->GetName(), CString(u"Blank Caption"));
  caption->GetCaptionInfo()->SetTextAndAttributes(u"A\r\nB", {});
  caption->GetCaptionInfo()->SetPosition(7);
  // Selection and activity are cleared so that the clone's values below prove to be its own fresh
  // state and not copies of the source's.
  caption->SetSelected(0);
  caption->ClearActive();

  CTElementHandle copy = caption->Clone();
  auto* clone = static_cast<CTCaption*>(copy.Get());
  EXPECT_NE(clone->GetId(), caption->GetId());
  EXPECT_TRUE(SameTime(clone->GetBegin(), Sec(2)));
  EXPECT_TRUE(SameTime(clone->GetEnd(), Sec(10)));
  // The text is read back without the paragraph break, so two paragraphs \"A\" and \"B\" give
  // \"AB\".
  EXPECT_EQ(clone->GetText(), CString(u"AB"));
  EXPECT_EQ(clone->GetCaptionInfo()->GetPosition(), 7);  // split, copy and paste keep the place
  EXPECT_EQ(clone->IsSelected(), 1);
  EXPECT_TRUE(clone->IsActive());

  // Undo of a text edit brings the text back and leaves the caption where it is.
  CCaptionInfo before;
  clone->GetCaptionInfo()->CopyTo(before);
  // The position differs from the caption's 7 on purpose: if SetCaptionInfo took it over, the last
  // check would read 3.
  before.SetPosition(3);
  before.SetTextAndAttributes(u"C", {});
  caption->SetCaptionInfo(before);
  EXPECT_EQ(caption->GetText(), CString(u"C"));
  EXPECT_EQ(caption->GetCaptionInfo()->GetPosition(), 7);
}

TEST_F(ClipTest, CaptionRangeCutsAndMoves) {
  CTCaption* caption = CaptionClipAt(*doc, track, Sec(2), Sec(10));
  const struct {
    CTimeStamp from, to;
    int ripple;
    std::vector<std::pair<CTimeStamp, CTimeStamp>> pieces;
    std::vector<int> selected;
  } cases[] = {
      {Sec(4), Sec(6), 1, {{Sec(2), Sec(4)}, {Sec(4), Sec(8)}}, {1, 0}},
      {Sec(4), Sec(6), 0, {{Sec(2), Sec(4)}, {Sec(6), Sec(10)}}, {1, 0}},
      {Sec(0), Sec(12), 1, {}, {}},
      {Sec(8), Sec(12), 1, {{Sec(2), Sec(8)}}, {1}},
  };
  // The same caption serves each case, so CutRange must leave it unchanged and deliver copies.
  // Cutting 4 s to 6 s out of 2 s to 10 s leaves a tail of 6 s to 10 s; with ripple it moves back
  // by the 2 s removed, to 4 s to 8 s. Where pieces remain, the first one is selected.
  for (const auto& c : cases) {
    CTElementList pieces;
    ElementRange::CutRange(caption, c.from, c.to, c.ripple, pieces);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_TRUE(SameTime(pieces[i]->GetBegin(), c.pieces[i].first)) << i;
      EXPECT_TRUE(SameTime(pieces[i]->GetEnd(), c.pieces[i].second)) << i;
      EXPECT_EQ(pieces[i]->IsSelected(), c.selected[i]) << i;
    }
  }
  CTElementHandle part = ElementRange::CloneRange(caption, 0, Sec(4), Sec(6));
  EXPECT_TRUE(SameTime(part->GetBegin(), Sec(4)));
  EXPECT_TRUE(SameTime(part->GetEnd(), Sec(6)));
  // With 1 as the second argument the end of the range is not applied, and the copy still ends at
  // 10 s.
  EXPECT_TRUE(SameTime(ElementRange::CloneRange(caption, 1, Sec(4), Sec(6))->GetEnd(), Sec(10)));

  // A caption without length takes the default caption length (4 s without options) at the
  // rate of its new begin.
  CTCaption* empty = CaptionClipAt(*doc, track, Sec(20), Sec(20));
  empty->MoveTo(CTimeStamp(30, 0, 25));
  EXPECT_TRUE(SameTime(empty->GetEnd(), CTimeStamp(34, 0, 25)));
  // The length set by the first move is kept, 40 s + 4 s. Seconds are compared because the first
  // move was made at another frame rate.
  empty->MoveTo(Sec(40));
  EXPECT_DOUBLE_EQ(empty->GetEnd().ToSeconds(), 44.0);  // keeps its length
}

TEST_F(ClipTest, CaptionStatesAndTip) {
  CTCaption* caption = CaptionClipAt(*doc, track, Sec(61, 15), Sec(64));
  caption->SetEnabled(0);
  EXPECT_FALSE(caption->IsActive());
  // A disabled caption refuses activation, while the selection of a locked one below is accepted.
  caption->SetActive(true);
  EXPECT_FALSE(caption->IsActive());
  caption->SetEnabled(1);
  caption->SetLocked(1);
  caption->SetSelected(1);  // kept as given, also for a locked caption
  EXPECT_EQ(caption->IsSelected(), 1);
  // The duration is 64 s - 61 s 15 frames = 2 s 15 frames at 30 frames per second.
  EXPECT_EQ(caption->GetToolTipText(),
            CString(u"Start time:\t 0:01:01;15\nDuration:\t 0:00:02;15\nMedia type:\t CAPTION"));
  QELVE::QELVECell* cell = QELVE::CreateCell();
  caption->FillEngineCell(cell);
  // A caption has no file behind it, so code that reads the cell must expect a null media pointer.
  EXPECT_EQ(cell->GetCellMedia(), nullptr);
  cell->Release();
}

TEST_F(ClipTest, CaptionTextRoundTrip) {
  CTCaption* caption = CaptionClipAt(*doc, track, Sec(0), Sec(4));
  Json::Value blank;
  caption->WriteCaptionJson(blank);
  EXPECT_EQ(blank["attributes"]["text"].asString(), "");
  // Without character runs the value is null, not an empty array.
  EXPECT_TRUE(blank["attributes"]["textAttribute"].isNull());

  // Two paragraphs, the second underlined: positions skip the paragraph break.
  caption->GetCaptionInfo()->SetTextAndAttributes(u"Hi\r\nyo", {{3, 3, 4}, {1, 1, 1}});
  Json::Value saved;
  caption->WriteCaptionJson(saved);
  EXPECT_EQ(saved["attributes"]["text"].asString(), "Hi\r\nyo");
  const Json::Value& runs = saved["attributes"]["textAttribute"];
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]["name"].asUInt(), 1u);  // bold first, then underline
  EXPECT_EQ(runs[1]["name"].asUInt(), 3u);
  EXPECT_EQ(runs[1]["rangeStart"].asInt(), 3);
  EXPECT_EQ(runs[1]["rangeEnd"].asInt(), 4);

  CTCaption* loaded = CaptionClipAt(*doc, track, Sec(5), Sec(9));
  loaded->ReadCaptionJson(saved);
  // Loading clears the selection and activity that a newly created caption starts with.
  EXPECT_EQ(loaded->IsSelected(), 0);
  EXPECT_FALSE(loaded->IsActive());
  EXPECT_EQ(loaded->GetText(), CString(u"Hiyo"));
  Json::Value again;
  loaded->WriteCaptionJson(again);
  EXPECT_EQ(again["attributes"], saved["attributes"]);

  // An object without attributes empties the caption instead of leaving the text loaded before.
  loaded->ReadCaptionJson(Json::Value(Json::objectValue));
  EXPECT_TRUE(loaded->GetText().IsEmpty());
}
