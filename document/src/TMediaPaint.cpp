// Painting of the clip kinds: media label, missing-media look, thumbnails, and the Draw order of
// image, video, audio and caption clips.
#include <algorithm>

#include "AppServices.h"
#include "AudioControlLine.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "SkinImage.h"
#include "TrackLook.h"
#include "TAudio.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TImage.h"
#include "TVideo.h"
#include "TimelinePaint.h"

namespace {

const COLORREF kMediaPaintLabelColour = RGB(200, 200, 200);

// IntersectRect returns zero for an empty overlap, so rectangles that only share an edge do not
// meet: a clip spanning 0 to 100 is skipped when the painted area starts at 100.
bool MediaPaintMeets(const RECT& client, const RECT& area) {
  RECT meet;
  return IntersectRect(&meet, &client, &area) != 0;
}

// A rectangle in unscrolled timeline coordinates moved to the painted area's DC.
RECT MediaPaintToArea(const CTElement& clip, const RECT& timelineRect, const RECT& area) {
  // Only rectangles kept unscrolled, such as m_rcLabel and m_rcThumbnail, go through here; callers
  // holding a GetClientRect result subtract the area's corner alone. With x 500, scroll 200 and
  // area.left 100 the result is 200. Vertically ScaleYStep(46) is added back after the scroll, so
  // y 80 with scroll 20, a step of 46 and area.top 46 gives 60.
  RECT r = timelineRect;
  if (const CTDocument* doc = clip.GetDocument()) OffsetRect(&r, -doc->GetScrollX(), -doc->GetScrollY());
  OffsetRect(&r, -area.left, CDpiScale::ScaleYStep(46) - area.top);
  return r;
}

void MediaPaintText(CDC* dc, CFont* font, const CString& text, RECT r, UINT format) {
  if (!dc) return;
  // A null font leaves the DC's current one in use. The previous font is put back at the end, but
  // the text colour and background mode stay changed on the caller's DC.
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  dc->SetTextColor(kMediaPaintLabelColour);
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(text, &r, format);
  if (old) dc->SelectObject(old);
}

// The item's thumbnail stretched into the rectangle, at most width pixels of it copied.
void MediaPaintThumbnail(CDC* dc, HBITMAP thumbnail, int sourceW, int sourceH, const RECT& r, int width,
                         COLORREF background) {
  // The image is scaled to the full width of r and only its left w pixels are copied, so a short
  // clip crops its thumbnail instead of squeezing it. With r 80 wide and width 30, the image is
  // stretched to 80 and the first 30 columns reach the screen.
  const int h = r.bottom - r.top;
  const int w = std::min<int>(width, r.right - r.left);
  if (!dc || !thumbnail || w <= 0 || h <= 0 || sourceW <= 0 || sourceH <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap surface;
  surface.CreateCompatibleBitmap(dc, r.right - r.left, h);
  CBitmap* oldSurface = mem.SelectObject(&surface);
  mem.SetStretchBltMode(COLORONCOLOR);
  mem.FillSolidRect(0, 0, r.right - r.left, h, background);
  CDC source;
  source.CreateCompatibleDC(dc);
  // GDI lets a bitmap be selected into just one DC at a time, so the item's thumbnail has to be
  // taken out again before this DC is deleted, or the next paint could not select it.
  HGDIOBJ oldSource = ::SelectObject(source.GetSafeHdc(), thumbnail);
  mem.StretchBlt(0, 0, r.right - r.left, h, &source, 0, 0, sourceW, sourceH, SRCCOPY);
  ::SelectObject(source.GetSafeHdc(), oldSource);
  source.DeleteDC();
  dc->BitBlt(r.left, r.top, w, h, &mem, 0, 0, SRCCOPY);
  // The surface must leave the DC before its destructor runs, since GDI does not delete a bitmap
  // that is still selected.
  mem.SelectObject(oldSurface);
  mem.DeleteDC();
}

// Called in two separate passes: without the line it paints the waveform, which goes under the
// label, and with the line it paints the area, segments and points over what is already there. A
// null line paints nothing, which is how a video without sound passes through.
void MediaPaintEnvelope(CAudioControlLine* line, CDC* dc, const RECT& area, bool withLine) {
  if (!line) return;
  if (!withLine) {
    line->DrawWaveform(dc, area);
    return;
  }
  line->DrawArea(dc, area);
  line->DrawSegments(dc, area);
  line->DrawPoints(dc, area);
}

}  // namespace

// Holds the selection alone because the image, video and audio clips call it as their last step,
// which keeps the selection above everything else they paint.
void CTMedia::Draw(CDC* dc, const RECT& area) { DrawSelection(dc, area); }

void CTMedia::DrawLabel(CDC* dc, const RECT& area) {
  MediaPaintText(dc, GetTrackLook().text, m_strFileName, MediaPaintToArea(*this, m_rcLabel, area), DT_SINGLELINE | DT_VCENTER);
}

// The clip's rectangle is first cut down to roughly the visible part, so that the off-screen
// bitmap does not grow to the full width of a long clip.
void CTMedia::DrawUnavailable(CDC* dc, const RECT& area) {
  if (!dc) return;
  RECT r = GetClientRect();
  const RECT view = GetVisibleArea();
  const SKINIMAGE* pattern = GetTrackLook().missingMedia;
  const int w = pattern && pattern->width > 0 ? pattern->width : 1;
  const CTDocument* doc = GetDocument();
  if (r.left < view.left) {
    // The pattern stays fixed to the timeline while it scrolls.
    const int c = (doc ? doc->GetScrollX() : 0) % w;
    // The left edge lands on a multiple of the pattern width: with w 100 and scroll 250, c is 50
    // and the edge goes to -50, timeline position 200. When c is below 2 * ScaleXStep(3) the edge
    // moves back one more width, so with a step of 3 a scroll of 203 gives -103. This keeps the
    // rounded end away from the view without shifting the pattern.
    r.left = c < 2 * CDpiScale::ScaleXStep(3) ? -c - w : -c;
  }
  // The right end is pushed past the view by the same margin. An empty visible area sets no bound
  // here.
  if (r.right > view.right && !IsRectEmpty(&view)) r.right = view.right + 2 * CDpiScale::ScaleXStep(3);
  OffsetRect(&r, -area.left, -area.top);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap surface;
  surface.CreateCompatibleBitmap(dc, width, height);
  CBitmap* old = mem.SelectObject(&surface);
  mem.FillSolidRect(0, 0, width, height, GetTrackLook().clip);
  if (pattern && pattern->bitmap) FillRoundedRectWithTexture(&mem, r, pattern->bitmap);
  // The constant 100 scales the pixels' own alpha, so even an opaque pixel covers only 100/255,
  // about 39 percent, of what lies beneath.
  dc->AlphaBlend(r.left, r.top, width, height, &mem, 0, 0, width, height, BLENDFUNCTION{AC_SRC_OVER, 0, 100, AC_SRC_ALPHA});
  mem.SelectObject(old);
  mem.DeleteDC();
}

void CTImage::Draw(CDC* dc, const RECT& area) {
  if (!MediaPaintMeets(GetClientRect(), area)) return;
  // Missing media replaces just the body; the label, frames, layers and transitions below are
  // painted either way, each over the one before.
  if (m_bUnavailable)
    DrawUnavailable(dc, area);
  else
    DrawBody(dc, area);
  DrawThumbnails(dc, area);
  DrawLabel(dc, area);
  DrawHoverFrame(dc, area);
  DrawLayers(dc, area);
  DrawLayerBar(dc, area);
  DrawTransitionDropZones(dc, area);
  DrawTransitions(dc, area);
  DrawLayerToggle(dc, area);
  CTMedia::Draw(dc, area);
}

void CTImage::DrawThumbnails(CDC* dc, const RECT& area) {
  if (IsRectEmpty(&m_rcThumbnail) || !m_media) return;
  const RECT r = MediaPaintToArea(*this, m_rcThumbnail, area);
  // The room from the thumbnail's left edge to one step short of the clip's right edge, both in
  // area coordinates. With the clip ending at 300, area.left 100, r.left 150 and a step of 1, 49
  // pixels remain.
  const int usable = GetClientRect().right - area.left - r.left - CDpiScale::ScaleXStep(1);
  if (usable <= 0) return;
  MediaPaintThumbnail(dc, m_media->GetThumbnail(), m_media->GetThumbnailWidth(), m_media->GetThumbnailHeight(), r,
                      usable, m_bEnabled ? GetTrackLook().clip : GetTrackLook().clipDisabled);
}

void CTVideo::Draw(CDC* dc, const RECT& area) {
  if (!MediaPaintMeets(GetClientRect(), area)) return;
  if (m_bUnavailable)
    DrawUnavailable(dc, area);
  else
    DrawBody(dc, area);
  CAudioControlLine* line = m_bHasAudio ? m_pVolumeLine.get() : nullptr;
  MediaPaintEnvelope(line, dc, area, false);
  DrawThumbnails(dc, area);
  DrawLabel(dc, area);
  DrawHoverFrame(dc, area);
  // This second pass comes after the thumbnail, label and hover frame so that the line and its
  // points are not hidden by them.
  if (IsAudioEditing()) MediaPaintEnvelope(line, dc, area, true);
  DrawLayers(dc, area);
  DrawLayerBar(dc, area);
  DrawTransitionDropZones(dc, area);
  DrawTransitions(dc, area);
  DrawLayerToggle(dc, area);
  CTMedia::Draw(dc, area);
}

void CTVideo::DrawThumbnails(CDC* dc, const RECT& area) {
  if (IsRectEmpty(&m_rcThumbnail) || !m_media) return;
  const RECT r = MediaPaintToArea(*this, m_rcThumbnail, area);
  const int usable = GetClientRect().right - area.left - r.left - CDpiScale::ScaleXStep(1);
  if (usable < 1) return;
  // The clip's own frame image wins over the media item's thumbnail. In both cases the copied
  // width is also capped at the source's width, unlike for an image clip: 120 usable pixels and a
  // 90 pixel source copy 90.
  if (m_hFrameThumbnail) {
    const int frameW = m_frameThumbnailSize.cx;
    MediaPaintThumbnail(dc, m_hFrameThumbnail, frameW, m_frameThumbnailSize.cy, r, std::min(usable, frameW),
                        GetTrackLook().clip);
    return;
  }
  const int sourceW = m_media->GetThumbnailWidth();
  MediaPaintThumbnail(dc, m_media->GetThumbnail(), sourceW, m_media->GetThumbnailHeight(), r,
                      std::min(usable, sourceW), GetTrackLook().clip);
}

void CTAudio::Draw(CDC* dc, const RECT& area) {
  if (!MediaPaintMeets(GetClientRect(), area)) return;
  if (m_bUnavailable)
    DrawUnavailable(dc, area);
  else
    DrawBody(dc, area);
  MediaPaintEnvelope(m_pVolumeLine.get(), dc, area, false);
  DrawLabel(dc, area);
  DrawHoverFrame(dc, area);
  // Selecting an audio clip is enough to show its line, whereas a video shows it only while
  // IsAudioEditing holds.
  if (m_bSelected) MediaPaintEnvelope(m_pVolumeLine.get(), dc, area, true);
  CTMedia::Draw(dc, area);
}

void CTCaption::Draw(CDC* dc, const RECT& area) {
  if (!MediaPaintMeets(GetClientRect(), area)) return;
  DrawBody(dc, area);
  DrawLabel(dc, area);
  DrawHoverFrame(dc, area);
  DrawSelection(dc, area);
}

void CTCaption::DrawBody(CDC* dc, const RECT& area) {
  RECT r = GetClientRect();
  OffsetRect(&r, -area.left, -area.top);
  const COLORREF colour = m_bActive ? GetTrackLook().activeCaption : GetTrackLook().clip;
  // Two corners of radius ScaleXStep(4) need about 8 steps side by side, so a caption of 6 steps
  // or less takes the small shape instead.
  if (r.right - r.left <= CDpiScale::ScaleXStep(6)) {
    FillSmallRoundedRect(dc, colour, r);
    return;
  }
  const int radius = CDpiScale::ScaleXStep(4);
  FillRoundedRect(dc, r, radius, radius, colour, 255);
}

void CTCaption::DrawLabel(CDC* dc, const RECT& area) {
  RECT r = GetClientRect();
  r.left += CDpiScale::ScaleXStep(6);
  r.right -= CDpiScale::ScaleXStep(6);
  OffsetRect(&r, -area.left, -area.top);
  CString text = GetText();
  CFont* font = GetTrackLook().text;
  // The placeholder goes into a local copy for painting only, so the caption's own text remains
  // empty. The English words serve when there is no language object.
  if (text.IsEmpty()) {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    text = language ? language->GetString(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_BLANK", u"Blank Caption")
                    : CString(u"Blank Caption");
    font = GetTrackLook().italicText;
  }
  MediaPaintText(dc, font, text, r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
}
