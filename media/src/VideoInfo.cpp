/*
 * Reads a video file's description and thumbnail through the media engine and paints the result as
 * a library item. Probe fills in the description and the linked audio item. Validate runs the base
 * class's validation, then decodes the engine's thumbnail, turns it by the file's rotate tag, fits
 * it to the DPI-scaled box and keeps it as both a DIB and an HBITMAP. On a refresh Probe leaves
 * its open media info in m_probed for Validate to take over, which saves a second opening. The
 * state becomes ready only after the picture exists, and the drawing code needs just the HBITMAP.
 */
#include "VideoInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "Dib.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "DpiScale.h"
#include "MediaItemLook.h"
#include "MediaEngine.h"
#include "SkinImage.h"
#include "TextHelpers.h"

namespace {
// Releases the engine's media info on every way out of a scope. Ownership moves by std::exchange
// or std::swap, which empty the source; a plain copy would release the object twice.
struct VideoMediaInfoRef {
  QELVE::QELVEMediaInfo* info;
  ~VideoMediaInfoRef() {
    if (info != nullptr)
      info->Release();
  }
};

// Saturates instead of wrapping: a bit rate of 3,000,000,000 becomes 2,147,483,647, not a negative
// number.
int32_t VideoClampInt(int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }

}  // namespace

// The box is both input and output: with keepAspect it comes back as the size really used. A
// picture smaller than the box on both sides is handed on unscaled and leaves the box as it was,
// so callers must take the size from the picture.
bool FitDIBInto(const CDIBHandle& image, CDIBHandle& out, SIZE& box, bool keepAspect) {
  const CDIBHandle source = image;  // out may be the caller's image handle
  out.Release();
  if (source.IsNull() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
    return false;
  const int w = source->GetWidth(), h = source->GetHeight();
  if (w < box.cx && h < box.cy) {
    out = source;
    return true;
  }
  // At least one side reaches the box here, so the ratio is at most 1 and nothing is enlarged. For
  // 1920x1080 in a 120x90 box it is min(0.0625, 0.0833), which gives 120x68 after rounding 67.5
  // up.
  if (keepAspect) {
    const float ratio = std::min(float(box.cx) / float(w), float(box.cy) / float(h));
    box.cx = std::max(1, int(float(w) * ratio + 0.5f));
    box.cy = std::max(1, int(float(h) * ratio + 0.5f));
  }
  if (box.cx <= 0 || box.cy <= 0)
    return false;
  out = ResizeDIB(source, box, 0);
  return !out.IsNull();
}

// Copies the engine's picture into a DIB of its own and shrinks it when it exceeds the box. Sizes
// are cut here, not rounded: 1920x1080 in 120x90 gives 120x67. Every failure yields a null handle.
CDIBHandle DecodeEngineFrameToDIB(QELVE::QELVEPicture* picture, SIZE box) {
  if (picture == nullptr)
    return CDIBHandle();
  int w = picture->GetWidth(), h = picture->GetHeight(), bpp = picture->GetBitsPerPixel();
  const uint8_t* bits = picture->GetBits();
  int stride = picture->GetStride();
  // The stride must cover the packed pixels of a row, 303 bytes for 101 pixels at 24 bits, or the
  // row copy would run past the row. This also refuses a negative stride.
  if (w <= 0 || h <= 0 || bits == nullptr || (bpp != 24 && bpp != 32) || stride < (w * bpp + 7) / 8)
    return CDIBHandle();
  CDIBHandle dib;
  // The application makes the image factory at start-up; without one there is no picture.
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory)
    return dib;
  factory->GetDIB(dib, w, h, bpp);
  if (dib.IsNull())
    return dib;
  // Only pixel bytes are copied, because the engine's stride and the DIB's row padding may differ.
  size_t rowBytes = size_t(w) * (bpp / 8);
  // Both sides store rows bottom-up.
  for (int r = 0; r < h; ++r)
    std::memcpy(dib->GetScanLine(r), bits + size_t(r) * stride, rowBytes);
  if (w > box.cx || h > box.cy) {
    const float ratio = std::min(float(box.cx) / float(w), float(box.cy) / float(h));
    if (ratio < 1.0f)
      return ResizeDIB(dib, SIZE{std::max(1, int(float(w) * ratio)), std::max(1, int(float(h) * ratio))}, 0);
  }
  return dib;
}

SIZE CVideoInfo::GetThumbnailBox() { return SIZE{CDpiScale::ScaleXStep(120), CDpiScale::ScaleYStep(90)}; }

CVideoInfo::CVideoInfo(const CString& fullPath) : CMediaInfo(fullPath) { m_nMediaType = TypeVideo; }

CVideoInfo::~CVideoInfo() {
  if (m_probed != nullptr)
    m_probed->Release();
}

int32_t CVideoInfo::GetThumbnailWidth() { return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetWidth(); }

int32_t CVideoInfo::GetThumbnailHeight() { return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetHeight(); }

// A failure marks the item as checked. Success leaves m_nChecked and the ready state alone;
// Validate sets those once it has a picture.
bool CVideoInfo::Probe() {
  if (m_probed != nullptr) {
    m_probed->Release();
    m_probed = nullptr;
  }
  if (!CMediaInfo::Probe()) {
    m_nChecked = 1;
    return false;
  }
  VideoMediaInfoRef media{GetMediaVideoEngine()->OpenMediaInfo(m_strFullPath.GetString(), 0)};
  QELVE::QELVEVideoInfo* video = media.info != nullptr ? media.info->GetVideoInfo() : nullptr;
  if (video == nullptr) {
    m_nState = StateUnsupported;
    m_nChecked = 1;
    return false;
  }
  m_dDuration = video->GetDuration();
  m_nWidth = video->GetWidth();
  m_nHeight = video->GetHeight();
  m_dFrameRate = video->GetFrameRate();
  m_nBitRate = VideoClampInt(video->GetBitRate());
  m_strCodecName = video->GetCodecName() != nullptr ? CString(video->GetCodecName()) : CString();
  if (QELVE::QELVEAudioInfo* audio = media.info->GetAudioInfo()) {
    // A repeated probe refreshes the linked item in place: clips hold it by handle.
    if (!m_audio) {
      m_audio = CRefHandle<CAudioInfo>(new CAudioInfo(m_strFullPath));
      m_audio->SetMediaId(m_idSource ? m_idSource->Next() : -1);
    }
    m_audio->CopyStreamInfo(audio);
  }
  // m_probed was cleared on entry, so the swap hands the media info to the member and leaves the
  // guard empty. Otherwise the guard releases it on return.
  if (m_bKeepProbe)
    std::swap(m_probed, media.info);
  return true;
}

bool CVideoInfo::Validate(int refresh) {
  // A refresh probes the file first: its description is the file's for the rest of this one.
  m_bKeepProbe = refresh != 0;
  // The keep flag is on just for this call, so a Probe made on its own holds nothing open.
  // Whatever was kept moves into a guard before the failure return, which therefore releases it
  // too.
  const bool validating = CMediaInfo::Validate(refresh);
  m_bKeepProbe = false;
  VideoMediaInfoRef probed{std::exchange(m_probed, nullptr)};
  if (!validating)
    return false;
  VideoMediaInfoRef media{probed.info != nullptr ? std::exchange(probed.info, nullptr)
                                                 : GetMediaVideoEngine()->OpenMediaInfo(m_strFullPath.GetString(), 1)};
  if (media.info == nullptr) {
    m_nState = FileExists() ? StateUnsupported : StateMissing;
    m_nChecked = 1;
    return false;
  }
  QELVE::QELVEVideoInfo* video = media.info->GetVideoInfo();
  QELVE::QELVEPicture* picture = video != nullptr ? video->GetThumbnail() : nullptr;
  if (picture == nullptr) {
    m_nState = StateUnsupported;
    m_nChecked = 1;
    return false;
  }
  if (refresh) {
    m_dDuration = video->GetDuration();
    m_nWidth = video->GetWidth();
    m_nHeight = video->GetHeight();
    m_dFrameRate = video->GetFrameRate();
    m_nBitRate = VideoClampInt(video->GetBitRate());
    m_strCodecName = video->GetCodecName() != nullptr ? CString(video->GetCodecName()) : CString();
  }
  SIZE box = GetThumbnailBox();
  CDIBHandle thumbnail = DecodeEngineFrameToDIB(picture, box);
  if (thumbnail.IsNull()) {
    m_nState = StateUnsupported;
    m_nChecked = 1;
    return false;
  }
  char16_t rotate[255] = {};
  if (GetMediaVideoEngine()->GetMetadata(m_strFullPath.GetString(), u"rotate", rotate, 255)) {
    CStringA narrow;
    WideToUtf8(rotate, narrow);
    char* end = nullptr;
    long angle = strtol(narrow.GetString(), &end, 10);
    // Text without digits leaves end at the start and is ignored. The strict limits also drop a
    // number that strtol had to saturate.
    if (end != narrow.GetString() && angle > INT_MIN && angle < INT_MAX) {
      m_nRotation = int32_t(angle);
      // Only right angles turn the picture; any other keeps it as decoded.
      if (((angle % 360) + 360) % 90 == 0 && angle % 360 != 0) {
        // An angle of -90 arrives here because (-90 + 360) % 90 is 0, while 360 is left out as a
        // full turn.
        CDIBHandle turned = RotateDIB90(thumbnail, int(angle));
        if (!turned.IsNull()) {
          // A quarter turn can break the box: 120x67 becomes 67x120, too tall for 120x90, and is
          // fitted again to 50x90.
          CDIBHandle fitted;
          SIZE fittedBox = box;
          thumbnail = FitDIBInto(turned, fitted, fittedBox, true) ? fitted : turned;
        }
      }
    }
  }
  // The old picture is replaced only now, so a failed validation leaves the previous thumbnail in
  // place.
  m_thumbnail = thumbnail;
  if (m_hThumbnail != nullptr)
    DeleteObject(m_hThumbnail);
  m_hThumbnail = m_thumbnail->CreateHBITMAP();
  if (m_idSource) {
    if (std::shared_ptr<IMediaFrameCache> cache = m_idSource->frameCache.lock())
      cache->PutFrame(MakeFrameCacheKey(m_nMediaId, CTimeStamp(0, 0, 30)), m_thumbnail);
  }
  m_nState = StateReady;
  if (m_audio)
    m_audio->SetState(StateReady);
  m_nChecked = 1;
  return true;
}

// For a failed state the text from GetFailedInfoText stands in for the whole description.
// Otherwise each line is a label, a tab and a value.
CString CVideoInfo::GetInfoText() {
  CString text = CAudioInfo::GetFailedInfoText(m_nState, m_strFileName);
  if (!text.IsEmpty())
    return text;
  CTimeStamp duration(0, 0, 30);
  DurationToTime(m_dDuration, duration.seconds, duration.frame);
  text = GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_NAME", u"Name:") + u"\t";
  text.AppendFormat(u" %s\n", m_strFileName.GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_FILE_SIZE", u"Fie Size:") + u"\t";
  text.AppendFormat(u" %s\n", FormatFileSize(m_nFileSize, false).GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_DURATION", u"Duration:") + u"\t";
  text.AppendFormat(u" %s\n", duration.Format().GetString());
  text += GetMediaText(u"MediaInfo", u"IDS_MEDIA_INFO_DIMENSION", u"Dimensions:") + u"\t";
  text.AppendFormat(u" %dx%d", m_nWidth, m_nHeight);
  return text;
}

// A picture smaller than its area is centred on that axis: 50 pixels wide in an area of 120 starts
// 35 from the left.
void CVideoInfo::DrawVideoPicture(CMediaInfo* item, HDC dc, POINT offset) {
  auto* video = static_cast<CVideoInfo*>(item);
  if (video->m_hThumbnail == nullptr)
    return;
  RECT area = video->m_rcPicture;
  OffsetRect(&area, offset.x, offset.y);
  int w = video->GetThumbnailWidth(), h = video->GetThumbnailHeight();
  int aw = area.right - area.left, ah = area.bottom - area.top;
  int x = w < aw ? area.left + (aw - w) / 2 : area.left;
  int y = h < ah ? area.top + (ah - h) / 2 : area.top;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, video->m_hThumbnail);
  StretchBlt(dc, x, y, w, h, memory, 0, 0, w, h, SRCCOPY);
  // The bitmap must leave the memory DC first, since GDI does not delete a bitmap that is still
  // selected, and Validate deletes this one when it replaces it.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void CVideoInfo::DrawThumbnailItem(HDC dc, int scrollPos) {
  ComposeThumbnailItem(dc, scrollPos, DrawVideoPicture, GetMediaItemLook()->videoIcon);
}

void CVideoInfo::DrawListItem(HDC dc, int scrollPos) { ComposeListItem(dc, scrollPos, GetMediaItemLook()->videoIcon); }

void CVideoInfo::RenderDragImage(HDC dc, int viewFlag, int itemCount) {
  ComposeDragImage(dc, viewFlag, itemCount, 2, DrawVideoPicture, GetMediaItemLook()->videoIcon);
}
