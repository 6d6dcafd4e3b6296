// Feeds arbitrary bytes as a project file text: parse, load into a document whose media bin
// holds the files the seeds name, and save again.
#include <json/json.h>

#include <cstdint>
#include <string>

#include "AudioInfo.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "ProjectFile.h"
#include "TDocument.h"
#include "Timeline.h"
#include "VideoInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool timeline = [] {
    CTimeline::GetInstance()->BuildZoomTable();
    return true;
  }();
  (void)timeline;
  Json::Value root;
  if (!ParseProjectText(std::string(reinterpret_cast<const char*>(data), size), root)) return 0;
  CTDocument document(nullptr);
  auto* bin = new CMediaInfoManager();
  std::vector<CRefHandle<CMediaInfo>> items{CRefHandle<CMediaInfo>(new CVideoInfo(u"/media/clip.mp4")),
                                            CRefHandle<CMediaInfo>(new CAudioInfo(u"/media/song.mp3")),
                                            CRefHandle<CMediaInfo>(new CImageInfo(u"/media/photo.png"))};
  for (int i = 0; i < 3; ++i) {
    items[i]->SetMediaId(i + 1);
    items[i]->SetState(i == 2 ? 1 : 5);
  }
  bin->AddItems(items);
  document.SetMediaInfoManager(bin);
  if (document.LoadProject(root, nullptr, u"/media/project.mtxpx")) (void)BuildProjectFileText(document, 0, 0);
  return 0;
}
