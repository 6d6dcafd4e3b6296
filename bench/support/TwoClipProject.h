// What the produce and preview benchmarks share: the program's start, their folder, the process's CPU time, a callback
// that keeps the engine's end status, and the two 10 s 1920 x 1080 30 fps clips (a.mp4 and b.mp4,
// made by each compare.sh) placed one after the other on a document's first track.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "CanvasDimensionSettings.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "DpiScale.h"
#include "MediaInfoManager.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "VideoInfo.h"

namespace bench {

inline std::string Folder(const char* fallback) {
  const char* dir = std::getenv("BENCH_DIR");
  return dir && *dir ? dir : fallback;
}

inline CString U16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// Every thread's user and system seconds.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the program readies before its first document: bitmaps, the drawing device, 96 DPI and
// the timeline's zoom.
inline void StartProgram() {
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  CDpiScale::OverrideDpi(96, 96);
  CTimeline::ReleaseInstance();
  CTimeline::GetInstance()->BuildZoomTable();
  CTimeline::GetInstance()->SetZoomLevel(25);
}

class CEndStatusCallback : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int s) override { status = s; }
  bool ShouldContinue() override { return true; }
  int status = -1;
};

// A new 1920 x 1080 document of 20 s with the two clips (media ids 10 and 11) on track 1; clips
// receives the two elements. False when a clip cannot be probed.
inline bool AddTwoClips(CTDocument& doc, const std::string& folder, CTElement* clips[2]) {
  doc.SetMediaInfoManager(new CMediaInfoManager());
  doc.InitNew();
  doc.GetCanvasSettings()->SetSize(1920, 1080);
  CTTrack* track = doc.GetTrack(1);
  const char* names[2] = {"a.mp4", "b.mp4"};
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    CRefHandle<CMediaInfo> item(new CVideoInfo(U16(folder + "/" + names[i])));
    item->SetMediaId(10 + i);
    ok = ok && item->Probe();
    doc.GetMediaInfoManager()->AddItems({item});
    CTElementHandle clip;
    doc.CreateElement(clip, track, 10 + i);
    clip->SetBegin(CTimeStamp(10 * i, 0, 30));
    clip->SetEnd(CTimeStamp(10 * i + 10, 0, 30));
    clip->SetInternalBegin(CTimeStamp(0, 0, 30));
    clip->SetInternalEnd(CTimeStamp(10, 0, 30));
    track->AddChild(clip);
    clips[i] = clip.Get();
  }
  doc.SetEnd(CTimeStamp(20, 0, 30));
  doc.SetProduceRange(false);
  return ok;
}

}  // namespace bench
