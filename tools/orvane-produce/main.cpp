// orvane-produce PROJECT OUT: produces a saved project (.mtxpx) to a video file without the
// editor's window, through the same produce graph and compositor as the editor: the output's
// size is the project's display area, 30 frames a second, H.264 and AAC in MP4 (VP8 and Vorbis
// in WebM for a ".webm" output; sound alone for an audio file name), 8 Mbit/s for 1920 x 1080 and
// as much a pixel at other sizes (at least 1 Mbit/s), AAC at 128 kbit/s. Progress goes to the
// terminal; a missing or unreadable project and a failed produce end with a message and exit
// status 1 (a still no decoder reads and a shader an effect cannot read are named), wrong
// arguments with 2.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CanvasDimensionSettings.h"
#include "Dib.h"
#include "MediaInfo.h"
#include "MediaInfoManager.h"
#include "ProduceParameters.h"
#include "ProduceServices.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TextHelpers.h"

namespace {

void ProduceUsage() { std::fprintf(stderr, "usage: orvane-produce PROJECT OUT.mp4\n"); }

std::string ProduceNarrow(const CString& text) {
  std::string narrow;
  WideToUtf8(text.GetString(), narrow);
  return narrow;
}

// Progress as a percentage on one terminal line.
class CProduceProgress : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double done, double total) override {
    const int percent = total > 0 ? static_cast<int>(done * 100.0 / total) : 0;
    if (percent == m_percent) return;
    m_percent = percent;
    std::fprintf(stderr, "\rProducing: %3d%%", percent);
    std::fflush(stderr);
  }
  void OnFinished(int status) override {
    m_status = status;
    if (m_percent >= 0) std::fprintf(stderr, "\n");
  }
  bool ShouldContinue() override { return true; }
  int Status() const { return m_status; }

 private:
  int m_percent = -1;
  int m_status = -1;
};

bool ProduceEndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // One malloc arena for every thread: the decoding, composing, drawing and encoding threads
  // would each get an arena of their own, and every arena keeps the memory its threads freed
  // resident beside the others' (a 1080p produce peaked about 15 MB higher).
  mallopt(M_ARENA_MAX, 1);
  // Blocks of 1 MB and more (the decoders' picture buffers, frame-sized pictures) mapped on their
  // own and given back when freed: otherwise the allocator raises this limit to the largest block
  // freed, and later ones of a few MB land in the heap, whose holes stay resident (an LCE
  // produce peaked about 12 MB higher). The heap's free top is kept up to 32 MB, as the
  // allocator's own rising limit would keep it, so that it is not given back and faulted in
  // again frame after frame.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  if (argc != 3) {
    ProduceUsage();
    return 2;
  }
  const std::string projectPath = argv[1], outputPath = argv[2];
  struct stat info {};
  if (stat(projectPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "orvane-produce: %s: no such project file\n", projectPath.c_str());
    return 1;
  }

  CProduceServices services;
  CString project, output;
  Utf8ToWide(projectPath.c_str(), project);
  Utf8ToWide(outputPath.c_str(), output);
  std::shared_ptr<CTDocument> document = services.OpenProject(project);
  if (!document) {
    std::fprintf(stderr, "orvane-produce: %s: %s\n", projectPath.c_str(),
                 ProduceNarrow(GetProjectFileInvalidText()).c_str());
    return 1;
  }
  // Clips whose file is gone are left out, as the editor leaves them out.
  CMediaInfoManager* bin = document->GetMediaInfoManager();
  for (int32_t i = 0; bin && i < bin->GetCount(0); ++i) {
    CRefHandle<CMediaInfo> item = bin->GetItemAt(i);
    if (item && item->GetState() == CMediaInfo::StateMissing)
      std::fprintf(stderr, "orvane-produce: warning: %s is missing; its clips are left out\n",
                   ProduceNarrow(item->GetFilePath()).c_str());
  }
  document->RefreshMediaAvailability();
  document->SetProduceRange(false);
  if (!document->HasProducibleContent()) {
    std::fprintf(stderr, "orvane-produce: %s: nothing to produce\n", projectPath.c_str());
    return 1;
  }

  ProduceParameters params;
  const bool webm = ProduceEndsWith(outputPath, ".webm");
  params.containerName = webm ? u"WEBM" : u"MP4";
  params.videoCodecName = webm ? u"VP8" : u"H264";
  params.audioCodecName = webm ? u"VORBIS" : u"AAC";
  params.frameRate = u"30";
  if (const CCanvasDimensionSettings* canvas = document->GetCanvasSettings()) {
    params.width = canvas->GetWidth();
    params.height = canvas->GetHeight();
  }
  const double pixels = static_cast<double>(params.width) * params.height;
  params.videoBitRate = std::max(1000, static_cast<int>(8000.0 * pixels / (1920.0 * 1080.0)));
  params.outputPath = output;
  // The transitions' neighbour pictures are decoded on a thread of their own while the produce
  // starts (opening its decoders and encoder, making its first frames), which otherwise waits
  // for them; a transition reached before its picture is made decodes the picture itself.
  std::vector<uint64_t> keys;
  if (CMediaInfoManager::GetMediaType(output) != CMediaInfo::TypeAudio) keys = services.TransitionFrameKeys(*document);
  // The pictures made while the project was read (thumbnails and their conversions), and those
  // the decoding made on its way, are gone; their blocks, of sizes the produce's frames do not
  // take, would stay resident throughout.
  CDIB::ReleaseKeptMemory();
  std::thread prefetch;
  if (!keys.empty())
    prefetch = std::thread([&services, &keys] {
      services.PrefetchFrames(keys);
      CDIB::ReleaseKeptMemory();
    });
  CProduceProgress progress;
  const bool produced = document->Produce(params, &progress);
  if (prefetch.joinable()) prefetch.join();
  if (!produced || progress.Status() != QELVE::StatusSuccess) {
    // What kept the frames from being made as the project asks, when that was it.
    const std::string blockers = ProduceNarrow(document->GetProduceBlockers());
    for (size_t at = 0, end; at < blockers.size(); at = end + 1) {
      end = blockers.find('\n', at);
      if (end == std::string::npos) end = blockers.size();
      std::fprintf(stderr, "orvane-produce: %s\n", blockers.substr(at, end - at).c_str());
    }
    std::fprintf(stderr, "orvane-produce: producing %s failed\n", outputPath.c_str());
    return 1;
  }
  std::fprintf(stderr, "orvane-produce: wrote %s (%d x %d)\n", outputPath.c_str(), params.width, params.height);
  return 0;
}
