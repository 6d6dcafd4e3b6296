// The produce job's graph: the range, the producible check, the merge option with its stream infos,
// watermark, layers and cells, and the compositor's layers.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "AdvancedOptions.h"
#include "CanvasDimensionSettings.h"
#include "CodecIdTable.h"
#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DocumentEngineLayers.h"
#include "DocumentPreviewProject.h"
#include "ImageInfo.h"
#include "LayerPropertyController.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "PreviewImages.h"
#include "ProduceParameters.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TMedia.h"
#include "TTrack.h"
#include "WatermarkOptions.h"

namespace {

int ProduceEven(int value) { return (value + 1) / 2 * 2; }

// The frame rate text as a number; 30 when it does not parse or lies outside 10 to 60.
double ProduceFrameRate(const CString& text) {
  std::string narrow;
  for (int i = 0; i < text.GetLength(); ++i) narrow.push_back(static_cast<char>(text[i] < 128 ? text[i] : '?'));
  char* end = nullptr;
  double rate = std::strtod(narrow.c_str(), &end);
  if (end == narrow.c_str() || rate < 10.0 || rate > 60.0) return 30.0;
  return rate;
}

int ProduceCodecOr(const CString& name, int fallback) {
  int id = LookupEngineCodecId(name.GetString());
  return id != 0 ? id : fallback;
}

// A transparent black 32-bit picture.
CDIBHandle ProduceNewDIB(int width, int height) {
  CDIBHandle out = NewPreviewDIB32(width, height);
  if (!out.IsNull())
    for (int row = 0; row < height; ++row)
      if (BYTE* line = out->GetScanLine(row)) std::fill_n(line, static_cast<size_t>(width) * 4, BYTE{0});
  return out;
}

CMXLayerDesc ProduceDescOf(const CTElementHandle& clip) {
  CMXLayerDesc desc;
  desc.begin = clip->GetBegin();
  desc.duration = clip->GetDuration();
  desc.elementId = clip->GetId();
  if (CLayerPropertyController* controller = clip->GetLayerController()) controller->GetLayers(desc.layerProperties);
  desc.imageProperty = clip->GetImageProperty();
  desc.beginTransition = clip->GetTransition(0);
  desc.endTransition = clip->GetTransition(1);
  return desc;
}

// The compositor's layers, and the clips they point into (held until the job ends).
std::shared_ptr<CMXMultiLayerManager> ProduceBuildLayerStack(CTDocument& document, CTElementList* held) {
  auto stack = std::make_shared<CMXMultiLayerManager>();
  int32_t k = 0;
  // The virtual track is found by its flag, so the groups match the merge option's layers also
  // when a project has no virtual track or keeps it elsewhere.
  for (int32_t i = document.GetChildCount() - 1; i >= 0; --i) {
    CTElementHandle child = document.GetChild(i);
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (!track || track->IsVirtual()) continue;
    const int32_t group = stack->AddGroup(k++);
    if (group < 0 || !track->IsEnabled()) continue;
    for (int32_t c = 0; c < track->GetChildCount(); ++c) {
      CTElementHandle clip = track->GetChild(c);
      if (!clip || !clip->IsEnabled()) continue;
      auto* media = dynamic_cast<CTMedia*>(clip.Get());
      if (media && media->IsMediaUnavailable()) continue;
      if (clip->IsType(u"VIDEO")) {
        stack->AddLayer(ProduceDescOf(clip), group, 1);
      } else if (clip->IsType(u"IMAGE") && media) {
        CMXLayerDesc desc = ProduceDescOf(clip);
        desc.isStill = 1;
        CMediaInfo* item = media->GetMediaInfo();
        LoadImageFileToDIB(item ? item->GetFilePath() : CString(), desc.image);
        if (desc.image.IsNull()) {
          SIZE preview{0, 0};
          media->GetPreviewSize(preview);
          desc.image = ProduceNewDIB(preview.cx, preview.cy);
        } else if (desc.image->GetFormat() != 296 && desc.image->GetFormat() != 48) {
          desc.image = ConvertDIBToRGBA(desc.image);
        }
        stack->AddLayer(desc, group, 0);
      } else if (auto* caption = dynamic_cast<CTCaption*>(clip.Get())) {
        CMXLayerDesc desc;
        desc.begin = clip->GetBegin();
        desc.duration = clip->GetDuration();
        desc.elementId = clip->GetId();
        desc.captionSource = caption->GetCaptionInfo();
        stack->AddLayer(desc, group, 1);
      } else {
        continue;
      }
      if (held) held->push_back(clip);
    }
  }
  return stack;
}

}  // namespace

const CAppServiceSlot<CProduceCompositor> AppProduceCompositor{u"produce compositor"};

void CTDocument::SetProduceRange(bool selectionOnly) {
  if (selectionOnly && m_pSelectionStart && m_pSelectionEnd) {
    m_produceStart = m_pSelectionStart->GetTime();
    m_produceEnd = m_pSelectionEnd->GetTime();
  } else {
    m_produceStart = m_begin;
    m_produceEnd = m_end;
  }
}

void CTDocument::GetProduceRange(CTimeStamp& start, CTimeStamp& end) const {
  start = m_produceStart;
  end = m_produceEnd;
}

bool CTDocument::HasProducibleContent() {
  if (GetDuration().ToSeconds() == 0.0) return false;
  if (m_produceStart.seconds == m_produceEnd.seconds && m_produceStart.frame == m_produceEnd.frame &&
      m_produceStart.rate == m_produceEnd.rate)
    return false;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    CTElementHandle child = GetChild(i);
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && track->IsEnabled() && track->OverlapsRange(m_produceStart, m_produceEnd, 0)) return true;
  }
  return false;
}

std::shared_ptr<CMXMultiLayerManager> CTDocument::CreateProduceLayerStack() {
  return ProduceBuildLayerStack(*this, nullptr);
}

std::shared_ptr<CMXLayerRenderer> CTDocument::CreateProduceRenderer() {
  auto renderer = std::make_shared<CMXLayerRenderer>();
  auto lock = LockTreeForRead();
  renderer->SetLayerStack(ProduceBuildLayerStack(*this, nullptr));
  return renderer;
}

bool CTDocument::Produce(const ProduceParameters& params, QELVE::QELVETranscoderCallback* callback) {
  const bool audioOnly = CMediaInfoManager::GetMediaType(params.outputPath) == CMediaInfo::TypeAudio;
  // Pictures are drawn by the compositor: without it they would lose captions, transitions and
  // adjustment layers, so such a produce fails.
  std::shared_ptr<CProduceCompositor> compositor;
  if (!audioOnly) {
    compositor = RequireAppService(AppProduceCompositor, u"TDocument::Produce");
    if (!compositor || !compositor->createState || !compositor->compose) return false;
  }
  QELVE::QELVEAudioStreamInfo* audio = QELVE::CreateAudioStreamInfo();
  QELVE::QELVEVideoStreamInfo* video = QELVE::CreateVideoStreamInfo();
  QELVE::QELVELayerMergeOption* option = QELVE::CreateLayerMergeOption();
  if (!audio || !video || !option) {
    if (audio) audio->Release();
    if (video) video->Release();
    if (option) option->Release();
    return false;
  }
  option->SetKind(QELVE::KindMerge);
  option->SetOutputPath(params.outputPath.GetString());
  if (!audioOnly) option->SetVideoStreamInfo(video);
  option->SetAudioStreamInfo(audio);

  bool useGpu = false;
  int gpuType = 0;
  bool watermarkOn = false;
  CString watermarkPath;
  int watermarkCell = 4, watermarkOpacity = 100;
  if (m_pOptions) {
    // One option group at a time, each under its own lock.
    CLockedOptionsRef advanced = m_pOptions->GetAdvancedOptions();
    if (!advanced.IsEmpty()) {
      COptionsLock lock(advanced);
      if (auto* a = static_cast<CAdvancedOptions*>(lock.Get())) {
        useGpu = a->GetUseGPU() != 0;
        gpuType = a->GetGPUType();
      }
    }
    CLockedOptionsRef watermark = m_pOptions->GetWatermarkOptions();
    if (!watermark.IsEmpty()) {
      COptionsLock lock(watermark);
      if (auto* w = static_cast<CWatermarkOptions*>(lock.Get())) {
        watermarkOn = w->GetEnableWatermark() != 0;
        watermarkPath = w->GetWatermarkPath();
        watermarkCell = w->GetWatermarkPosition();
        watermarkOpacity = w->GetWatermarkOpacity();
      }
    }
  }
  option->SetUseGPU(useGpu);
  option->SetGPUType(gpuType);

  int32_t markW = 0, markH = 0, markDepth = 0;
  if (!audioOnly && watermarkOn && watermarkPath.GetLength() > 0 &&
      watermarkPath.GetLength() < 260 && GetImageFileInfo(watermarkPath.GetString(), markW, markH, markDepth)) {
    QELVE::QELVEWatermarkInfo info{};
    std::copy_n(watermarkPath.GetString(), watermarkPath.GetLength(), info.path);
    info.opacity = watermarkOpacity;
    const POINT at = ComputeWatermarkPosition(watermarkCell, SIZE{markW, markH}, SIZE{params.width, params.height});
    info.x = at.x;
    info.y = at.y;
    option->SetWatermarkEnabled(true);
    option->SetWatermark(&info);
  } else {
    option->SetWatermarkEnabled(false);
  }

  if (!audioOnly) {
    video->SetBitRate(static_cast<int64_t>(params.videoBitRate) * 1000);
    video->SetFrameRate(ProduceFrameRate(params.frameRate));
    video->SetCodec(ProduceCodecOr(params.videoCodecName, QELVE::CodecH264));
    const int evenW = ProduceEven(params.width), evenH = ProduceEven(params.height);
    video->SetWidth(evenW);
    video->SetHeight(evenH);
    video->SetFrameWidth(evenW);
    video->SetFrameHeight(evenH);
    video->SetPixelFormat(QELVE::PixelFormatBGRA);
  }
  audio->SetCodec(ProduceCodecOr(params.audioCodecName, QELVE::CodecAAC));
  audio->SetSampleRate(params.audioSampleRate);
  audio->SetBitRate(static_cast<int64_t>(params.audioBitRate) * 1000);
  audio->SetChannels(params.audioChannels);
  if (int sampleFormat = LookupOutputTypeId(params.containerName.GetString())) audio->SetSampleFormat(sampleFormat);
  option->SetContainer(ProduceCodecOr(params.containerName, QELVE::ContainerMP4));

  option->SetTimeRange(&m_produceStart, &m_produceEnd);
  const CTimeStamp length = CTimeStamp::Subtract(m_produceEnd, m_produceStart);
  option->SetDuration(&length);
  const CCanvasDimensionSettings* canvas = GetCanvasSettings();
  const int composeW = ProduceEven(canvas ? canvas->GetWidth() : 1920);
  const int composeH = ProduceEven(canvas ? canvas->GetHeight() : 1080);
  option->SetWidth(composeW);
  option->SetHeight(composeH);

  CTElementList held;
  std::shared_ptr<CMXMultiLayerManager> layers;
  {
    // The job runs on a worker thread: the tree is read under its lock, the clips kept by handle.
    auto lock = LockTreeForRead();
    CDocumentEngineLayers built;
    BuildDocumentEngineLayers(*this, m_produceEnd, built);
    option->SetLayers(built.layers);
    if (!built.hasVideoOrAudio) option->SetAudioStreamInfo(nullptr);
    layers = ProduceBuildLayerStack(*this, &held);
  }
  // Captions are drawn only where the document shows them; the stack asks it during the run.
  CTDocumentPreviewProject captionShown(this);
  layers->SetDocument(&captionShown);

  bool composing = true;
  if (compositor) {
    QELVE::QELVEComposeCallback record{};
    record.compose = compositor->compose;
    record.user = compositor->createState(layers, composeW, composeH);
    record.owned = compositor->release != nullptr;
    record.release = compositor->release;
    if (record.user) option->SetComposeCallback(&record);
    else composing = false;
  }
  if (!composing) OutputDebugStringW(u"TDocument::Produce: the compositor made no compose state\n");

  bool result = false;
  QELVE::IQELVideoEngine* engine = composing ? QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor) : nullptr;
  if (engine) {
    if (QELVE::QELVETranscoder* transcoder = engine->GetTranscoder()) {
      transcoder->SetCallback(callback);
      result = transcoder->Run(option);
    }
  }
  layers->SetDocument(nullptr);
  option->Release();
  video->Release();
  audio->Release();
  return result;
}
