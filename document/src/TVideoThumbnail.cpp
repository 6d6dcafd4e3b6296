// A video clip's thumbnail from the bin's frame cache: the frame at the clip's in-point, once the
// frame request worker has decoded it.
#include "Dib.h"
#include "DibConvert.h"
#include "MediaFrameCache.h"
#include "MediaInfoManager.h"
#include "TDocument.h"
#include "TVideo.h"

CTVideo::~CTVideo() {
  if (m_hFrameThumbnail) DeleteObject(m_hFrameThumbnail);
}

// Returns 1 only once a new bitmap is in place. Each failure returns 0 and leaves the previous
// thumbnail and its size as they were.
int32_t CTVideo::RefreshThumbnail() {
  if (!m_media) return 0;
  const CTDocument* doc = GetDocument();
  CMediaInfoManager* bin = doc ? doc->GetMediaInfoManager() : nullptr;
  std::shared_ptr<IMediaFrameCache> cache = bin ? bin->GetFrameCache() : nullptr;
  // The in-point is part of the key, so trimming the clip's start looks up a different frame.
  const uint64_t key = MakeFrameCacheKey(m_media->GetMediaId(), m_internalBegin);
  CDIBHandle frame;
  if (!cache || key == ~0ULL || !cache->GetFrame(key, frame) || frame.IsNull()) return 0;
  // The timeline's bitmaps are opaque.
  if (frame->GetBitCount() == 32) {
    CDIBHandle opaque = ConvertBGRA32ToBGR24(frame);
    if (opaque.IsNull()) return 0;
    frame = opaque;
  }
  HBITMAP bitmap = frame->CreateHBITMAP();
  if (!bitmap) return 0;
  // The old bitmap goes only now that its replacement exists. The clip owns the handle, and the
  // destructor deletes the last one.
  if (m_hFrameThumbnail) DeleteObject(m_hFrameThumbnail);
  m_hFrameThumbnail = bitmap;
  m_frameThumbnailSize = SIZE{frame->GetWidth(), frame->GetHeight()};
  return 1;
}

void CTDocument::RefreshMediaClips(const CString& path) {
  if (path.IsEmpty()) return;
  CTElementList clips;
  CollectByName(path, clips);
  if (clips.empty()) return;
  // Clips whose frame is now cached take it at once; the others ask the bin again.
  for (const CTElementHandle& clip : clips)
    if (auto* video = dynamic_cast<CTVideo*>(clip.Get())) video->RequestThumbnail();
  if (m_pViewer) {
    m_pViewer->RelayoutDocument();
    m_pViewer->Redraw(RECT{0, 0, 0, 0});
  }
}
