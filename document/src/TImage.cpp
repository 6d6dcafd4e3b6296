/*
 * Adds what a picture needs to the general media clip. It marks itself as still, so CTMedia trims
 * and cuts it without consulting a source range, and it supplies the picture size, a reduced
 * preview size and the default length that MoveTo gives a clip of zero duration.
 */
#include "TImage.h"

#include "AppServices.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TimingOptions.h"
#include "TransitionProperty.h"

CTImage::CTImage(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) {
  SetTypeName(u"IMAGE");
  m_bStill = 1;
  CreateVisualProperties();
}

CTElementHandle CTImage::Clone() {
  auto* copy = new CTImage(m_pParent, m_media);
  CopyTo(*copy);
  return CTElementHandle(copy);
}

void CTImage::Layout(const RECT& rect) {
  // The thumbnail must be placed before the label, because LayoutLabel starts the text at the
  // thumbnail's right side.
  CTElement::Layout(rect);
  LayoutThumbnail();
  LayoutLabel();
}

void CTImage::FillEngineCell(QELVE::QELVECell* cell) {
  if (!cell) return;
  QELVE::QELVECellMedia* media = QELVE::CreateCellMedia();
  if (!media) return;
  // The media object has to be attached before the base call, which fetches it from the cell to
  // write the path and source range.
  cell->SetCellMedia(media);
  media->SetMediaType(5);
  CTMedia::FillEngineCell(cell);
  media->Release();
}

void CTImage::OnAttached() {
  for (int side = 0; side < 2; ++side)
    if (CTransitionProperty* t = GetTransition(side)) t->SyncDurationWithConnected(TRUE);
}

CString CTImage::GetDisplayTypeName() const {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  const CString type = GetTypeName();
  return language ? language->GetString(u"Common", u"IDS_ELEMENT_TYPE_IMAGE", type.GetString()) : type;
}

void CTImage::GetSourceSize(SIZE& size) const {
  size = m_media ? SIZE{m_media->GetWidth(), m_media->GetHeight()} : SIZE{0, 0};
}

SIZE CTImage::FitPreviewSize(const SIZE& source) {
  if (source.cx > 1920 || source.cy > 1920) {
    // The smaller ratio fits both sides: 3840 by 2160 gives 0.5 and a preview of 1920 by 1080.
    const float s = std::min(1920.0f / float(source.cx), 1920.0f / float(source.cy));
    if (s < 1.0f) return SIZE{static_cast<LONG>(float(source.cx) * s), static_cast<LONG>(float(source.cy) * s)};
  }
  return source;
}

void CTImage::GetPreviewSize(SIZE& size) const {
  SIZE source;
  GetSourceSize(source);
  size = FitPreviewSize(source);
}

CTimeStamp CTImage::GetDefaultLength() const {
  // Five seconds apply when there is no document, options object or timing options. The lock is
  // held while the setting is read.
  double seconds = 5;
  const CTDocument* doc = GetDocument();
  if (COptions* options = doc ? doc->GetOptions() : nullptr) {
    CLockedOptionsRef ref = options->GetTimingOptions();
    COptionsLock lock(ref);
    if (auto* timing = static_cast<CTimingOptions*>(lock.Get())) seconds = timing->GetImageDuration();
  }
  int32_t whole = 0, frame = 0;
  CMediaInfo::DurationToTime(seconds, whole, frame);
  return CTimeStamp(whole, frame, 30);
}
