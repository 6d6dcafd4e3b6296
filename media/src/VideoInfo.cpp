#include "VideoInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Dib.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "DpiScale.h"
#include "MediaItemLook.h"
#include "MediaEngine.h"
#include "SkinImage.h"
#include "TextHelpers.h"

namespace {
struct VideoMediaInfoRef {
  QELVE::QELVEMediaInfo* info;
  ~VideoMediaInfoRef() {
    if (info != nullptr)
      info->Release();
  }
};

int32_t VideoClampInt(int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); }

// The size of (w, h) scaled by the smaller side ratio of the box.
SIZE VideoFitSize(int w, int h, SIZE box) {
  double scale = std::min(double(box.cx) / w, double(box.cy) / h);
  return SIZE{std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}
// A plain bottom-up 32-bit DIB section holding a copy of the picture.
HBITMAP VideoMakeBitmap(const CDIBHandle& dib) {
  if (dib.IsNull() || dib->GetBitCount() != 32)
    return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = dib->GetWidth();
  info.bmiHeader.biHeight = dib->GetHeight();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr)
    return bitmap;
  size_t row = size_t(dib->GetWidth()) * 4;
  for (int r = 0; r < dib->GetHeight(); ++r)
    std::memcpy(static_cast<BYTE*>(bits) + size_t(r) * row, dib->GetScanLine(r), row);
  return bitmap;
}

// Bilinear enlargement of a 32-bit picture, for fits that must grow it.
CDIBHandle VideoEnlarge(const CDIBHandle& image, SIZE size) {
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory || image->GetBitCount() != 32)
    return out;
  factory->GetDIB(out, size.cx, size.cy, 32);
  if (out.IsNull())
    return out;
  int sw = image->GetWidth(), sh = image->GetHeight();
  for (int r = 0; r < size.cy; ++r) {
    double sy = std::clamp((r + 0.5) * sh / size.cy - 0.5, 0.0, sh - 1.0);
    int y0 = int(sy), y1 = std::min(y0 + 1, sh - 1);
    double fy = sy - y0;
    const BYTE* a = image->GetScanLine(y0);
    const BYTE* b = image->GetScanLine(y1);
    BYTE* d = out->GetScanLine(r);
    for (int x = 0; x < size.cx; ++x) {
      double sx = std::clamp((x + 0.5) * sw / size.cx - 0.5, 0.0, sw - 1.0);
      int x0 = int(sx), x1 = std::min(x0 + 1, sw - 1);
      double fx = sx - x0;
      for (int c = 0; c < 4; ++c) {
        double top = a[x0 * 4 + c] * (1 - fx) + a[x1 * 4 + c] * fx;
        double bottom = b[x0 * 4 + c] * (1 - fx) + b[x1 * 4 + c] * fx;
        d[x * 4 + c] = BYTE(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}
}  // namespace

CDIBHandle FitDIBInto(const CDIBHandle& image, SIZE box, bool allowUpscale) {
  if (image.IsNull() || box.cx <= 0 || box.cy <= 0)
    return CDIBHandle();
  int w = image->GetWidth(), h = image->GetHeight();
  if (w == box.cx && h <= box.cy)
    return image;
  if (h == box.cy && w <= box.cx)
    return image;
  if (!allowUpscale && w <= box.cx && h <= box.cy)
    return image;
  SIZE size = VideoFitSize(w, h, box);
  if (size.cx > w || size.cy > h)
    return VideoEnlarge(image, size);
  return ResizeDIB(image, size, 0);
}

CDIBHandle DecodeEngineFrameToDIB(QELVE::QELVEPicture* picture, SIZE box) {
  if (picture == nullptr)
    return CDIBHandle();
  int w = picture->GetWidth(), h = picture->GetHeight(), bpp = picture->GetBitsPerPixel();
  const uint8_t* bits = picture->GetBits();
  int stride = picture->GetStride();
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
  size_t rowBytes = size_t(w) * (bpp / 8);
  // Both sides store rows bottom-up.
  for (int r = 0; r < h; ++r)
    std::memcpy(dib->GetScanLine(r), bits + size_t(r) * stride, rowBytes);
  if (w > box.cx || h > box.cy)
    return ResizeDIB(dib, VideoFitSize(w, h, box), 0);
  return dib;
}

SIZE CVideoInfo::GetThumbnailBox() { return SIZE{CDpiScale::ScaleXStep(120), CDpiScale::ScaleYStep(90)}; }

CVideoInfo::CVideoInfo(const CString& fullPath) : CMediaInfo(fullPath) { m_nMediaType = TypeVideo; }

CVideoInfo::~CVideoInfo() = default;

int32_t CVideoInfo::GetThumbnailWidth() { return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetWidth(); }

int32_t CVideoInfo::GetThumbnailHeight() { return m_thumbnail.IsNull() ? 0 : m_thumbnail->GetHeight(); }

bool CVideoInfo::Probe() {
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
  return true;
}

bool CVideoInfo::Validate(int refresh) {
  if (!CMediaInfo::Validate(refresh))
    return false;
  VideoMediaInfoRef media{GetMediaVideoEngine()->OpenMediaInfo(m_strFullPath.GetString(), 1)};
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
    if (end != narrow.GetString() && angle > INT_MIN && angle < INT_MAX) {
      m_nRotation = int32_t(angle);
      // Only right angles turn the picture; any other keeps it as decoded.
      if (((angle % 360) + 360) % 90 == 0 && angle % 360 != 0) {
        CDIBHandle turned = RotateDIB90(thumbnail, int(angle));
        if (!turned.IsNull()) {
          CDIBHandle fitted = FitDIBInto(turned, box, true);
          thumbnail = fitted.IsNull() ? turned : fitted;
        }
      }
    }
  }
  m_thumbnail = thumbnail;
  if (m_hThumbnail != nullptr)
    DeleteObject(m_hThumbnail);
  m_hThumbnail = VideoMakeBitmap(m_thumbnail);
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
