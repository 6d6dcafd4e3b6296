/*
 * Makes test clips whose pictures carry their own number, lays such clips end to end in a project
 * file, and reads the number back from the screen. The writer and the reader share one layout:
 * kCodeBits + 1 equal cells across the middle of the height, lowest bit at the left, a white cell
 * at the right end. A test first locates the picture by its background colour and then passes that
 * rectangle to the reader, so a change to the band or the cells has to be made on both sides.
 */
#include "DesktopMedia.h"

#include "CanvasDimensionSettings.h"
#include "DpiScale.h"
#include "MediaInfoManager.h"
#include "ProjectFile.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "Utf.h"
#include "VideoInfo.h"
#include "support/EngineMediaWriter.h"

namespace desktop {

bool WriteCodedClip(const std::string& path, int first, int frames, uint32_t background, int width, int height) {
  const uint8_t r = uint8_t(background >> 16), g = uint8_t(background >> 8), b = uint8_t(background);
  return testmedia::WriteVideo(path, width, height, frames, [&](int frame, uint8_t* bgra, int w, int h) {
    // Only the low seven bits reach the cells, so a clip that runs past 127 starts again: picture
    // 128 shows the same cells as 0.
    const int number = first + frame;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bgra + (size_t(y) * size_t(w) + size_t(x)) * 4;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
        // At 1920 x 1080 the band covers rows 405 to 674 and each cell is 240 pixels wide; number
        // 5 turns cells 0, 2 and 7 white.
        if (y >= h * 3 / 8 && y < h * 5 / 8) {
          const int cell = x * (kCodeBits + 1) / w;
          const bool white = cell == kCodeBits || ((number >> cell) & 1);
          p[0] = p[1] = p[2] = white ? 255 : 0;
        }
      }
  });
}

bool WriteProject(const std::string& path, const std::vector<CClip>& clips, int width, int height) {
  CDpiScale::OverrideDpi(96, 96);
  CTimeline::GetInstance()->BuildZoomTable();
  CTDocument doc(nullptr);
  doc.SetMediaInfoManager(new CMediaInfoManager());
  doc.InitNew();
  doc.GetCanvasSettings()->SetSize(width, height);
  CTTrack* track = doc.GetTrack(1);
  CTimeStamp at(0, 0, 30);
  for (size_t i = 0; i < clips.size(); ++i) {
    CRefHandle<CMediaInfo> item(new CVideoInfo(CString(Utf8ToUtf16(clips[i].path).c_str())));
    const int id = 10 + int(i);
    item->SetMediaId(id);
    if (!item->Probe()) return false;
    doc.GetMediaInfoManager()->AddItems({item});
    CTElementHandle clip;
    doc.CreateElement(clip, track, id);
    const CTimeStamp length = CTimeStamp::FromFrames(clips[i].frames);
    // Each clip begins where the one before ended and shows its source from the first picture:
    // clips of 30 and 60 pictures begin at 0 and 30, and the document ends at 90.
    clip->SetBegin(at);
    clip->SetEnd(at + length);
    clip->SetInternalBegin(CTimeStamp(0, 0, 30));
    clip->SetInternalEnd(length);
    track->AddChild(clip);
    at = at + length;
  }
  doc.SetEnd(at);
  return WriteProjectFile(doc, CString(Utf8ToUtf16(path).c_str()), 0, 0);
}

CRect FindCodedPicture(const CRect& area, const std::vector<uint32_t>& backgrounds) {
  const CImage image = Grab(area);
  // The box starts inside out, so right stays -1 when no pixel matches. The black and white band
  // need not match, since the background above and below it already spans the full width.
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      bool near = false;
      for (uint32_t b : backgrounds) near = near || Near(image.At(x, y), b, 24);
      if (!near) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return CRect{};
  return CRect{area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

int ReadCodedNumber(const CRect& picture) {
  if (picture.width < kCodeBits + 1) return -1;
  // The middle row runs through the centre of the band, which leaves an eighth of the height on
  // either side for a slightly wrong rectangle.
  const CImage row = Grab(CRect{picture.x, picture.y + picture.height / 2, picture.width, 1});
  if (row.width != picture.width) return -1;
  int number = 0;
  for (int cell = 0; cell <= kCodeBits; ++cell) {
    // The middle half of the cell, away from its edges (which coding and scaling blur).
    const int from = picture.width * (4 * cell + 1) / (4 * (kCodeBits + 1));
    // For a picture 1920 wide, cell 0 is averaged over columns 60 to 179 of its 240.
    const int to = picture.width * (4 * cell + 3) / (4 * (kCodeBits + 1));
    int sum = 0, count = 0;
    for (int x = from; x < to; ++x) {
      const uint32_t p = row.At(x, 0);
      sum += int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
      count += 3;
    }
    const int level = count ? sum / count : 0;
    if (level > 70 && level < 180) return -1;  // neither black nor white: no whole coded picture
    const bool white = level >= 180;
    // The number counts only once the closing cell proves white; a row that is black there gives
    // -1, whatever the other cells held.
    if (cell == kCodeBits) return white ? number : -1;
    if (white) number |= 1 << cell;
  }
  return -1;
}

}  // namespace desktop
