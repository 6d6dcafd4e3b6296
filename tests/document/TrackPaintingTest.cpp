#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

namespace {

TEST_F(DocumentTest, TitleColoursOfPlainAndBlankVirtualTracks) {
  NewProject();
  LayoutAll();
  CTTrack* virt = doc->GetTrack(0);
  CTTrack* track = doc->GetTrack(1);
  CDocumentCanvas canvas(120, 300, RGB(0, 0, 0));
  virt->DrawTitle(&canvas.dc);
  track->DrawTitle(&canvas.dc);
  const RECT v = virt->GetTitle()->m_rcHeader;
  const RECT t = track->GetTitle()->m_rcHeader;
  EXPECT_EQ(canvas.At(3, (v.top + v.bottom) / 2), GetSkinColorTrackBk());  // 66
  EXPECT_EQ(canvas.At(3, v.top), SkinColorAt(24));                      // top line of a blank row
  EXPECT_EQ(canvas.At(3, (t.top + t.bottom) / 2), GetSkinColor65());
  EXPECT_EQ(canvas.At(3, t.bottom - 1), SkinColorAt(24));
  EXPECT_EQ(canvas.At(110, (t.top + t.bottom) / 2), RGB(0, 0, 0));  // right of the 105-pixel header
  // A virtual track that shows the name of the track a drop would make is painted as a plain one.
  doc->UpdateVirtualTrackName(0);
  virt->DrawTitle(&canvas.dc);
  EXPECT_EQ(canvas.At(3, (v.top + v.bottom) / 2), GetSkinColor65());
  // Scrolled down: the header is painted higher.
  doc->SetScrollY(20);
  CDocumentCanvas scrolled(120, 300, RGB(0, 0, 0));
  track->DrawTitle(&scrolled.dc);
  EXPECT_EQ(scrolled.At(3, t.bottom - 21), SkinColorAt(24));
}

TEST_F(DocumentTest, RowColoursOfEnabledAndDisabledTracks) {
  NewProject(2);
  LayoutAll();
  CTTrack* enabled = doc->GetTrack(1);
  CTTrack* disabled = doc->GetTrack(2);
  disabled->SetEnabled(0);
  const RECT area{0, 0, 500, 400};
  CDocumentCanvas canvas(500, 400, RGB(0, 0, 0));
  doc->Draw(&canvas.dc, area);
  const RECT e = enabled->GetClientRect();
  const RECT d = disabled->GetClientRect();
  EXPECT_EQ(e.top, 190 + 46);
  EXPECT_EQ(canvas.At(200, (e.top + e.bottom) / 2), GetSkinColorTimelineElementDimBk());  // 64
  EXPECT_EQ(canvas.At(200, e.bottom - 1), GetSkinColor67());
  EXPECT_EQ(canvas.At(200, (d.top + d.bottom) / 2), GetSkinColor68());
  // Only the part inside the area is painted, at the area's origin.
  CDocumentCanvas part(100, 20, RGB(0, 0, 0));
  enabled->Draw(&part.dc, RECT{100, e.top - 10, 200, e.top + 10});
  EXPECT_EQ(part.At(50, 5), RGB(0, 0, 0));
  EXPECT_EQ(part.At(50, 15), GetSkinColorTimelineElementDimBk());
}

}  // namespace
