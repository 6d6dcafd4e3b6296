// Painting, hit tests and mouse input of clips, checked at a few pixels of a headless canvas.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ClipTestSupport.h"
#include "TCaption.h"
#include "TestCanvas.h"
#include "TimelinePaint.h"
#include "gdiplus.h"

namespace {

// Within a couple of levels per channel: antialiased and blended pixels.
::testing::AssertionResult NearColour(COLORREF got, COLORREF want, int tolerance = 2) {
  if (std::abs(GetRValue(got) - GetRValue(want)) <= tolerance && std::abs(GetGValue(got) - GetGValue(want)) <= tolerance &&
      std::abs(GetBValue(got) - GetBValue(want)) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << "0x" << got << " instead of 0x" << want;
}

COLORREF PaintBlend(COLORREF top, COLORREF below, int alpha) {
  auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
  return RGB(mix(GetRValue(top), GetRValue(below)), mix(GetGValue(top), GetGValue(below)),
             mix(GetBValue(top), GetBValue(below)));
}

// A solid 8 x 8 bitmap the tests use as thumbnail or texture.
HBITMAP PaintSolidBitmap(COLORREF colour) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 8;
  bi.bmiHeader.biHeight = -8;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int i = 0; bits && i < 64; ++i)
    pixels[i] = 0xFF000000u | static_cast<uint32_t>(GetRValue(colour)) << 16 | static_cast<uint32_t>(GetGValue(colour)) << 8 |
                GetBValue(colour);
  return bitmap;
}

class CPaintTestImage : public CClipTestImage {
 public:
  CPaintTestImage() : CClipTestImage(160, 90), m_bitmap(PaintSolidBitmap(RGB(255, 0, 0))) { SetState(StateReady); }
  ~CPaintTestImage() override { DeleteObject(m_bitmap); }
  HBITMAP GetThumbnail() override { return m_bitmap; }
  int32_t GetThumbnailWidth() override { return 8; }
  int32_t GetThumbnailHeight() override { return 8; }

 private:
  HBITMAP m_bitmap;
};

class ClipPaintTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    CRefHandle<CMediaInfo> image(new CPaintTestImage());
    image->SetMediaId(kThumbImage);
    doc->GetMediaInfoManager()->AddItems({image});
  }
  // Lays the document out; the canvas covers the viewer's client area.
  void Lay() {
    viewer.view = RECT{0, 0, 500, 300};
    LayoutAll();
    viewer.view.bottom = 400;  // the visible area covers the canvas
  }
  RECT Client(const CTElement* clip) const { return clip->GetClientRect(); }
  CTCaption* Caption(CTimeStamp begin, CTimeStamp end) {
    CTElementHandle out;
    doc->CreateElement(out, track, -1);
    out->SetBegin(begin);
    out->SetEnd(end);
    track->AddChild(out);
    return static_cast<CTCaption*>(out.Get());
  }
  enum { kThumbImage = 20 };
  const RECT area{0, 0, 500, 400};
};

TEST(TimelinePaintTest, HelpersFillTheirShapes) {
  CDpiScale::OverrideDpi(96, 96);
  EXPECT_EQ(TimelineColorToArgb(RGB(0x33, 0x3C, 0x43), 100), 0x64333C43u);
  CTestCanvas canvas(300, 100, RGB(0, 0, 0));
  const COLORREF c = RGB(0x33, 0x3C, 0x43);
  FillRoundedRect(&canvas.dc, RECT{10, 10, 60, 40}, 3, 3, c, 255);
  EXPECT_EQ(canvas.At(30, 25), c);
  EXPECT_EQ(canvas.At(10, 10), RGB(0, 0, 0));  // the corner is rounded off
  EXPECT_EQ(canvas.At(65, 25), RGB(0, 0, 0));
  FillRectPolygon(&canvas.dc, RECT{70, 10, 90, 30}, RGB(255, 255, 255), 100);
  EXPECT_TRUE(NearColour(canvas.At(80, 20), PaintBlend(RGB(255, 255, 255), RGB(0, 0, 0), 100)));
  // No side flag paints nothing; the bottom flag rounds only the bottom corners.
  FillRectRoundedSides(&canvas.dc, RGB(255, 0, 0), RECT{100, 10, 140, 40}, 0);
  EXPECT_EQ(canvas.At(120, 25), RGB(0, 0, 0));
  FillRectRoundedSides(&canvas.dc, RGB(255, 0, 0), RECT{100, 10, 140, 40}, 8);
  EXPECT_EQ(canvas.At(120, 25), RGB(255, 0, 0));
  EXPECT_EQ(canvas.At(101, 11), RGB(255, 0, 0));  // top corners stay square
  EXPECT_EQ(canvas.At(100, 39), RGB(0, 0, 0));
  FillUpperHalfEllipse(&canvas.dc, RECT{150, 10, 170, 30}, RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(160, 14), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(160, 26), RGB(0, 0, 0));
  DrawRoundedRectOutline(&canvas.dc, RECT{180, 10, 220, 40}, 3, 3, RGB(0, 0, 255), 1, 255);
  EXPECT_EQ(canvas.At(200, 10), RGB(0, 0, 255));
  EXPECT_EQ(canvas.At(200, 25), RGB(0, 0, 0));
  // The texture fill paints at the DC's origin whatever the rectangle's place.
  HBITMAP texture = PaintSolidBitmap(RGB(9, 99, 199));
  CTestCanvas memory(40, 30, RGB(0, 0, 0));
  FillRoundedRectWithTexture(&memory.dc, RECT{200, 40, 240, 70}, texture);
  EXPECT_EQ(memory.At(20, 15), RGB(9, 99, 199));
  DeleteObject(texture);
  // A null DC draws nothing and does not fail.
  FillRoundedRect(nullptr, RECT{0, 0, 10, 10}, 3, 3, c, 255);
  FillGdiplusPolygon(nullptr, RECT{0, 0, 10, 10}, c, nullptr, 0, 255, 0);
}

TEST_F(ClipPaintTest, BodySelectionAndLabelOfEachKind) {
  CTMedia* video = Clip(kVideo10, Sec(0), Sec(10), Sec(0), Sec(10));
  Lay();
  CTElement* audio = nullptr;
  CTElement* image = nullptr;
  CTTrack* second = AddTrack(*doc);
  {
    CTElementHandle a, i;
    doc->CreateElement(a, second, kAudio10);
    a->SetBegin(Sec(0));
    a->SetEnd(Sec(10));
    a->SetInternalEnd(Sec(10));
    second->AddChild(a);
    audio = a.Get();
    doc->CreateElement(i, second, kWideImage);
    i->SetBegin(Sec(12));
    i->SetEnd(Sec(20));
    second->AddChild(i);
    image = i.Get();
  }
  CTCaption* caption = Caption(Sec(12), Sec(22));
  Lay();
  // Clips paint in their viewer's look; two colours of it are the test's own.
  viewer.look.selectionOutline = RGB(250, 20, 120);
  viewer.look.clipDisabled = RGB(30, 160, 60);
  struct Case {
    CTElement* clip;
    COLORREF body;
  } cases[] = {{video, GetSkinColorTimelineElementBk()},
               {audio, GetSkinColorTimelineElementBk()},
               {image, GetSkinColorTimelineElementBk()},
               {caption, caption->IsActive() ? GetSkinColor109() : GetSkinColorTimelineElementBk()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip->GetId());
    CTestCanvas canvas(500, 400, RGB(0, 0, 0));
    c.clip->SetSelected(0);
    c.clip->Draw(&canvas.dc, area);
    const RECT r = Client(c.clip);
    const int x = r.right - 4, y = r.top + 2;
    EXPECT_EQ(canvas.At(x, y), c.body);
    EXPECT_EQ(canvas.At(r.right + 2, y), RGB(0, 0, 0));  // nothing outside the clip
    c.clip->SetSelected(1);
    c.clip->Draw(&canvas.dc, area);
    EXPECT_EQ(canvas.At((r.left + r.right) / 2, r.top), viewer.look.selectionOutline);
  }
  // A disabled clip has the dim body; an area elsewhere paints nothing of it.
  video->SetEnabled(0);
  CTestCanvas dim(500, 400, RGB(0, 0, 0));
  video->Draw(&dim.dc, area);
  const RECT v = Client(video);
  EXPECT_EQ(dim.At(v.right - 4, v.top + 4), viewer.look.clipDisabled);
  CTestCanvas away(20, 20, RGB(1, 2, 3));
  video->Draw(&away.dc, RECT{480, 0, 500, 20});
  EXPECT_EQ(away.At(10, 10), RGB(1, 2, 3));
  // The label is drawn in light grey somewhere in its rectangle.
  for (CTElement* named : {image, audio}) {
    CTestCanvas label(500, 400, RGB(0, 0, 0));
    static_cast<CTMedia*>(named)->DrawLabel(&label.dc, area);
    RECT lr = static_cast<CTMedia*>(named)->GetLabelRect();
    ASSERT_FALSE(IsRectEmpty(&lr)) << named->GetId();
    OffsetRect(&lr, 0, 46);
    bool ink = false;
    for (int x = lr.left; x < lr.right && !ink; ++x)
      for (int y = lr.top; y < lr.bottom && !ink; ++y) ink = label.At(x, y) != RGB(0, 0, 0);
    EXPECT_TRUE(ink) << named->GetId();
  }
}

TEST_F(ClipPaintTest, HoverMissingMediaAndThumbnail) {
  CTMedia* image = Clip(kThumbImage, Sec(0), Sec(10), Sec(0), Sec(10));
  Lay();
  const RECT r = Client(image);
  // Hover: the body colour at alpha 120 over what lies below.
  image->SetHovered(1);
  CTestCanvas hover(500, 400, RGB(0, 0, 0));
  image->DrawHoverFrame(&hover.dc, area);
  EXPECT_TRUE(NearColour(hover.At(r.right - 4, r.top + 4), PaintBlend(GetSkinColorTimelineElementBk(), 0, 120)));
  // Thumbnail: the item's picture fills the thumbnail rectangle.
  RECT t = image->GetThumbnailRect();
  ASSERT_FALSE(IsRectEmpty(&t));
  OffsetRect(&t, 0, 46);
  image->SetHovered(0);
  CTestCanvas thumb(500, 400, RGB(0, 0, 0));
  image->Draw(&thumb.dc, area);
  EXPECT_EQ(thumb.At((t.left + t.right) / 2, (t.top + t.bottom) / 2), RGB(255, 0, 0));
  // Missing media: not the ordinary body, blended onto the row.
  image->SetMediaUnavailable(1);
  CTestCanvas missing(500, 400, RGB(0, 0, 0));
  image->Draw(&missing.dc, area);
  const COLORREF m = missing.At(r.right - 4, r.top + 4);
  EXPECT_NE(m, GetSkinColorTimelineElementBk());
  EXPECT_NE(m, RGB(0, 0, 0));
}

TEST_F(ClipPaintTest, WaveformAndEnvelopeOfAnAudioClip) {
  auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(0), Sec(10), Sec(0), Sec(10)));
  Lay();
  CAudioControlLine* line = audio->GetVolumeLine();
  ASSERT_NE(line, nullptr);
  // Full levels over the whole source: the waveform reaches the clip's top at 100 %.
  std::vector<double> levels(200, 100.0);
  int32_t counter = 0;
  line->SetLevels(levels, 1.0, 100, counter);
  audio->LayoutVolumeLine();
  ASSERT_FALSE(line->GetWaveformPoints().empty());
  const RECT r = Client(audio);
  CTestCanvas wave(500, 400, RGB(0, 0, 0));
  audio->Draw(&wave.dc, area);
  EXPECT_EQ(wave.At((r.left + r.right) / 2, r.bottom - 4), GetSkinColor111());
  // Selected: the line at 100 % (40 % from the top) and a point disc at 5 s.
  line->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(Sec(5), 100, 0)));
  audio->SetSelected(1);
  audio->LayoutVolumeLine();
  CTestCanvas env(500, 400, RGB(0, 0, 0));
  audio->Draw(&env.dc, area);
  const int h = audio->GetHeight();
  const int lineY = r.top + static_cast<int>(0.4 * h);
  EXPECT_EQ(env.At(r.left + 60, lineY), GetSkinColor113());  // centre of the point at 5 s (12 px a second)
}

TEST_F(ClipPaintTest, EnvelopeScaleLineAndHits) {
  auto* audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(0), Sec(10), Sec(0), Sec(10)));
  Lay();
  audio->SetRect(RECT{0, 10, 120, 110});  // 100 pixels high
  CAudioControlLine* line = audio->GetVolumeLine();
  const struct {
    int percent, y;
  } scale[] = {{500, 0}, {300, 20}, {100, 40}, {50, 70}, {0, 100}, {900, 0}, {-5, 100}};
  for (const auto& s : scale) {
    EXPECT_EQ(line->PercentToY(s.percent), s.y) << s.percent;
    if (s.percent >= 0 && s.percent <= 500) {
      EXPECT_EQ(line->YToPercent(s.y), s.percent) << s.y;
    }
  }
  line->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(Sec(5), 0, 0)));
  line->UpdatePointPositions();
  // Between {0 s, 100 %} at x 0 and {5 s, 0 %} at x 60 the line falls from y 40 to 100.
  EXPECT_EQ(line->GetLineYAt(0), 40);
  EXPECT_EQ(line->GetLineYAt(30), 70);
  EXPECT_EQ(line->GetLineYAt(200), 100);
  // Hover tests leave the selection; a drag press selects the point under the cursor only.
  EXPECT_EQ(line->HitPoint(POINT{60, 110}, 0, 0), 1);
  EXPECT_EQ(line->HitPoint(POINT{66, 110}, 0, 0), 0);
  EXPECT_EQ(line->HitPoint(POINT{62, 108}, 1, 0), 1);
  CAudioControlPointList points;
  line->GetPoints(points);
  EXPECT_EQ(points[0]->IsSelected(), 0);
  EXPECT_EQ(points[1]->IsSelected(), 1);
  // The line's zone is 5 pixels either side.
  EXPECT_EQ(line->HitLine(POINT{30, 10 + 75}, 0), 1);
  EXPECT_EQ(line->HitLine(POINT{30, 10 + 76}, 0), 0);
}

TEST_F(ClipPaintTest, ResizeHandlesAndMinimumWidth) {
  const struct {
    CTimeStamp end;
    int width, leftRight;
  } cases[] = {{Sec(10), 120, 6}, {Sec(1), 12, 6}, {Sec(0, 25), 10, 5}, {Sec(0, 3), 3, 1}};
  for (const auto& c : cases) {
    CTMedia* clip = Clip(kVideo10, Sec(0), c.end, Sec(0), c.end);
    Lay();
    EXPECT_EQ(clip->GetWidth(), c.width);
    const RECT r = clip->GetRect();
    EXPECT_EQ(clip->HitResizeHandle(POINT{r.left + c.leftRight - 1, r.top + 5}), 1);
    EXPECT_TRUE(clip->IsResizingLeft());
    EXPECT_EQ(clip->HitResizeHandle(POINT{r.right - c.leftRight, r.top + 5}), 1);
    EXPECT_FALSE(clip->IsResizingLeft());
    Remove(clip);
  }
  CTMedia* clip = Clip(kVideo10, Sec(0), Sec(10), Sec(0), Sec(10));
  Lay();
  EXPECT_EQ(clip->HitResizeHandle(POINT{60, clip->GetRect().top + 5}), 0);
}

TEST_F(ClipPaintTest, MouseSelectionAndHover) {
  CTMedia* a = Clip(kVideo10, Sec(0), Sec(10), Sec(0), Sec(10));
  CTMedia* b = Clip(kVideo10, Sec(10), Sec(20), Sec(0), Sec(10));
  Lay();
  const POINT inA{60, a->GetRect().top + 5}, inB{180, b->GetRect().top + 5};
  // A right press on an unselected clip leaves it the only selection; with Ctrl the others stay.
  a->SetSelected(1);
  EXPECT_EQ(b->OnRButtonDown(0, inB), 1);
  EXPECT_EQ(a->IsSelected(), 0);
  EXPECT_EQ(b->IsSelected(), 1);
  EXPECT_EQ(b->OnRButtonDown(0, inB), 0);  // already selected
  b->SetSelected(0);
  a->SetSelected(1);
  EXPECT_EQ(b->OnRButtonDown(8, inB), 1);
  EXPECT_EQ(a->IsSelected(), 1);
  EXPECT_EQ(b->IsSelected(), 1);
  // Left press without keys selects only this clip; a locked clip ignores it.
  EXPECT_EQ(a->OnLButtonDown(0, inA), 1);
  a->OnLButtonUp(0, inA);
  EXPECT_EQ(a->IsSelected(), 1);
  EXPECT_EQ(b->IsSelected(), 0);
  b->SetLocked(1);
  EXPECT_EQ(b->OnLButtonDown(0, inB), 0);
  EXPECT_EQ(b->IsSelected(), 0);
  b->SetLocked(0);
  // Moving from one clip to the other hovers it and shows its tip; within it nothing changes.
  int32_t redraw = -1, showTip = -1, cursor = 0;
  CString tip;
  b->OnMouseMove(a, inB, redraw, showTip, tip, cursor);
  EXPECT_EQ(redraw, 1);
  EXPECT_EQ(showTip, 1);
  EXPECT_EQ(tip, b->GetToolTipText());
  EXPECT_EQ(b->IsHovered(), 1);
  EXPECT_EQ(a->IsHovered(), 0);
  b->OnMouseMove(b, POINT{inB.x + 3, inB.y}, redraw, showTip, tip, cursor);
  EXPECT_EQ(redraw, 0);
  EXPECT_EQ(showTip, 0);
  EXPECT_TRUE(tip.IsEmpty());
  // On a handle the cursor asks for a resize.
  b->OnMouseMove(b, POINT{b->GetRect().left + 1, inB.y}, redraw, showTip, tip, cursor);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(b->GetTimeToolTipText(), CString(u"Start time:  ") + CTimeStamp::Format(Sec(10)) + u"\nDuration:  " +
                                         CTimeStamp::Format(Sec(10)));
}

}  // namespace
