// The produce job's graph: the range, the producible check, the merge option with its stream infos,
// watermark, layers and cells, and the compositor's layers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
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
#include "Direct2DUtils.h"
#include "ImageInfo.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "PreviewImages.h"
#include "PreviewProject.h"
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

// Which captions a produce job draws, decided by the document's rule (IsCaptionShownAt: a caption
// is hidden while one on an enabled track above it overlaps the frame) from a copy taken under
// the tree lock, so the job's thread never walks the tree.
class CProduceCaptionVisibility : public IPreviewDocument {
 public:
  explicit CProduceCaptionVisibility(CTDocument& document) {
    m_tracks.resize(static_cast<size_t>(std::max(0, document.GetChildCount())));
    for (int32_t i = 0; i < document.GetChildCount(); ++i) {
      CTTrack* track = document.GetTrack(i);
      if (!track) continue;
      m_tracks[i].enabled = track->IsEnabled() != 0;
      for (const CTElementHandle& clip : track->GetChildren()) {
        if (!clip->IsType(u"CAPTION")) continue;
        m_tracks[i].captions.push_back(Range{clip->GetBegin(), clip->GetEnd()});
        m_captions[clip->GetId()] = Caption{i, clip->IsEnabled() != 0};
      }
    }
  }
  bool IsCaptionShownAt(int elementId, const CTimeStamp& time) override {
    auto found = m_captions.find(elementId);
    if (found == m_captions.end() || !found->second.enabled) return false;
    const CTimeStamp next = CTimeStamp::Add(time, CTimeStamp(0, 1, std::min(time.rate, 30)));
    const int32_t index = found->second.track;
    if (index == 1) return true;
    for (int32_t i = 1; i < index; ++i) {
      if (!m_tracks[i].enabled) continue;
      for (const Range& r : m_tracks[i].captions)
        if (Overlaps(r, time, next)) return false;
    }
    return true;
  }
  CString GetMediaFilePath(int) override { return CString(); }
  int32_t GetMediaType(int) override { return 0; }
  int32_t GetMediaRotation(int) override { return 0; }
  CTimeStamp GetPlayheadTime() override { return CTimeStamp(0, 0, 30); }
  void UpdateImageRotation(int, float, float) override {}
  void UpdateImageTransform(int, const MXLayerMatrix&, const MXLayerMatrix&) override {}

 private:
  struct Range {
    CTimeStamp begin, end;
  };
  struct Caption {
    int32_t track = -1;
    bool enabled = false;
  };
  struct Track {
    bool enabled = false;
    std::vector<Range> captions;
  };
  // The clips' own overlap test (CTElement::OverlapsRange).
  static bool Overlaps(const Range& r, const CTimeStamp& from, const CTimeStamp& to) {
    if (r.begin > from && !(to > r.begin)) return false;
    if (!(r.end > from) && to > r.end) return false;
    return true;
  }
  std::vector<Track> m_tracks;
  std::map<int32_t, Caption> m_captions;
};

// Everything a produce job's layer stack is made of, taken under the tree lock: the one walk of
// the document, its layers described with copies of what the job draws, the files of its stills,
// the display area and the captions' visibility. The stack itself is built from it afterwards,
// so decoding large stills does not hold the lock.
struct CProduceGraphSnapshot {
  std::vector<CDocumentLayer> walked;
  std::vector<CPreviewChildDesc> layers;
  std::map<int32_t, CString> stillPaths;  // element id -> file
  std::map<int32_t, std::u16string> stillTexts;  // element id -> the photo's develop text
  MXLayerSize area{1920, 1080};
  std::shared_ptr<CProduceCaptionVisibility> captions;
};

// The caller holds the tree lock.
void ProduceTakeSnapshot(CTDocument& document, CProduceGraphSnapshot& out) {
  CollectDocumentLayers(document, out.walked);
  DescribeDocumentLayers(out.walked, true, out.layers);
  for (const CDocumentLayer& layer : out.walked)
    for (const CTElementHandle& clip : layer.clips)
      if (auto* media = dynamic_cast<CTMedia*>(clip.Get()); media && clip->IsType(u"IMAGE"))
        if (CMediaInfo* item = media->GetMediaInfo()) {
          out.stillPaths[clip->GetId()] = item->GetFilePath();
          if (auto* image = dynamic_cast<CImageInfo*>(item)) out.stillTexts[clip->GetId()] = image->GetDevelopText();
        }
  if (const CCanvasDimensionSettings* canvas = document.GetCanvasSettings())
    out.area = MXLayerSize{canvas->GetWidth(), canvas->GetHeight()};
  out.captions = std::make_shared<CProduceCaptionVisibility>(document);
}

// The size a still is drawn at: the display area it is fitted into, or the size its placement
// gives it when that is larger. Decoding it at that size rather than at the file's keeps every
// frame from scaling a camera still down again, at many times the memory.
MXLayerSize ProduceStillBox(const CPreviewClipDesc& clip, const MXLayerSize& area) {
  MXLayerSize box = area;
  const CImageProperty* property = clip.imageProperty;
  if (!property || property->GetMatrix() == CImageMatrix()) return box;
  const CImageMatrix m = property->GetMatrix();
  const SIZE made = property->GetMatrixSize();
  const MXLayerSize drawn = made.cx > 0 && made.cy > 0 ? MXLayerSize{made.cx, made.cy} : clip.previewSize;
  const double scale = std::sqrt(std::fabs(double(m.m11) * m.m22 - double(m.m12) * m.m21));
  box.width = std::max(box.width, static_cast<int>(drawn.width * scale + 0.5));
  box.height = std::max(box.height, static_cast<int>(drawn.height * scale + 0.5));
  return box;
}

// The compositor's layers: the canvas's own builder over the snapshot, each still decoded at the
// size it is drawn at.
std::shared_ptr<CMXMultiLayerManager> ProduceBuildLayerStack(const CProduceGraphSnapshot& snapshot) {
  auto stack = std::make_shared<CMXMultiLayerManager>();
  std::vector<int32_t> ids;
  for (const CDocumentLayer& layer : snapshot.walked) ids.push_back(layer.id);
  FillLayerStack(*stack, snapshot.layers, snapshot.area, [&snapshot](const CPreviewClipDesc& clip) {
    CDIBHandle picture;
    auto path = snapshot.stillPaths.find(clip.elementId);
    if (path == snapshot.stillPaths.end()) return picture;
    const MXLayerSize drawn = ProduceStillBox(clip, snapshot.area);
    SIZE box{drawn.width, drawn.height};
    auto text = snapshot.stillTexts.find(clip.elementId);
    const LPCWSTR develop = text == snapshot.stillTexts.end() ? nullptr : text->second.c_str();
    if (box.cx > 0 && box.cy > 0)
      LoadImageFileFitted(path->second, picture, box, nullptr, develop);
    else
      LoadImageFileToDIB(path->second, picture, nullptr, develop);
    if (!picture.IsNull() && picture->GetFormat() != 296 && picture->GetFormat() != 48)
      picture = ConvertDIBToRGBA(picture);
    return picture;
  });
  stack->SetEngineLayerIds(ids);
  // The stack asks the copy of the captions' visibility, which lives as long as the stack does.
  std::shared_ptr<CProduceCaptionVisibility> captions = snapshot.captions;
  stack->SetDocument(captions.get());
  return std::shared_ptr<CMXMultiLayerManager>(stack.get(), [stack, captions](CMXMultiLayerManager*) mutable {
    stack.reset();
    captions.reset();
  });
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
  CProduceGraphSnapshot snapshot;
  {
    auto lock = LockTreeForRead();
    ProduceTakeSnapshot(*this, snapshot);
  }
  return ProduceBuildLayerStack(snapshot);
}

std::shared_ptr<CMXLayerRenderer> CTDocument::CreateProduceRenderer() {
  auto renderer = std::make_shared<CMXLayerRenderer>();
  renderer->SetLayerStack(CreateProduceLayerStack());
  return renderer;
}

CString CTDocument::GetProduceBlockers() {
  CString text;
  std::vector<CString> stills;
  {
    auto lock = LockTreeForRead();
    CProduceGraphSnapshot snapshot;
    ProduceTakeSnapshot(*this, snapshot);
    for (const auto& [id, path] : snapshot.stillPaths)
      if (GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES && !IsSupportedImageFile(path.GetString()) &&
          std::find(stills.begin(), stills.end(), path) == stills.end())
        stills.push_back(path);
  }
  for (const CString& path : stills)
    text += u"No decoder reads " + path + u" (the decoders are in the PlugIns folder beside the program).\n";
  for (const std::u16string& shader : UnreadableEffectShaders())
    text += u"The shader " + CString(shader.c_str()) +
            u" cannot be read (the shaders are in the D2DCustomEffects folder beside the program).\n";
  return text;
}

bool CTDocument::Produce(const ProduceParameters& params, QELVE::QELVETranscoderCallback* callback) {
  const bool audioOnly = CMediaInfoManager::GetMediaType(params.outputPath) == CMediaInfo::TypeAudio;
  // A still no decoder reads would be left out of every frame: the produce does not start.
  if (!audioOnly && !GetProduceBlockers().IsEmpty()) return false;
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

  CProduceGraphSnapshot snapshot;
  {
    // The job runs on a worker thread: the tree is walked once under its lock, for the engine's
    // layers and the compositor's alike, and what the compositor draws is copied.
    auto lock = LockTreeForRead();
    ProduceTakeSnapshot(*this, snapshot);
    CDocumentEngineLayers built;
    BuildDocumentEngineLayers(snapshot.walked, m_produceEnd, built);
    option->SetLayers(built.layers);
    if (!built.hasVideoOrAudio) option->SetAudioStreamInfo(nullptr);
  }
  std::shared_ptr<CMXMultiLayerManager> layers = ProduceBuildLayerStack(snapshot);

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
  option->Release();
  video->Release();
  audio->Release();
  return result;
}
