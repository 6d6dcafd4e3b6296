// Clips of each kind on one track, made from bin items whose duration and sizes the test sets.
#pragma once

#include "../DocumentTestSupport.h"
#include "TAudio.h"
#include "TImage.h"
#include "TVideo.h"

// The overridden getters answer with the constructor's numbers, so a test chooses length and frame
// size without a media file to measure. The thumbnail size stays 160 x 90 whatever w and h are.
class CClipTestVideo : public CVideoInfo {
 public:
  CClipTestVideo(double seconds, int w, int h) : CVideoInfo(u"/media/long.mp4"), m_seconds(seconds), m_w(w), m_h(h) {}
  double GetDuration() override { return m_seconds; }
  int32_t GetWidth() override { return m_w; }
  int32_t GetHeight() override { return m_h; }
  int32_t GetThumbnailWidth() override { return 160; }
  int32_t GetThumbnailHeight() override { return 90; }

 private:
  double m_seconds;
  int m_w, m_h;
};

class CClipTestAudio : public CAudioInfo {
 public:
  explicit CClipTestAudio(double seconds) : CAudioInfo(u"/media/long.wav"), m_seconds(seconds) {}
  double GetDuration() override { return m_seconds; }

 private:
  double m_seconds;
};

class CClipTestImage : public CImageInfo {
 public:
  CClipTestImage(int w, int h) : CImageInfo(u"/media/wide.png"), m_w(w), m_h(h) {}
  int32_t GetWidth() override { return m_w; }
  int32_t GetHeight() override { return m_h; }

 private:
  int m_w, m_h;
};

class ClipTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    NewProject(1);
    track = doc->GetTrack(1);
    std::vector<CRefHandle<CMediaInfo>> items{CRefHandle<CMediaInfo>(new CClipTestVideo(10.0, 640, 360)),
                                              CRefHandle<CMediaInfo>(new CClipTestAudio(10.0)),
                                              CRefHandle<CMediaInfo>(new CClipTestImage(3840, 1080))};
    // Ids follow the position in items: 10 for the video, 11 for the audio, 12 for the image.
    // Reordering the list without the enum would hand tests the wrong kind of clip.
    for (int i = 0; i < 3; ++i) items[i]->SetMediaId(kVideo10 + i);
    doc->GetMediaInfoManager()->AddItems(items);
  }
  // A clip of the 10-second video (kVideo10), audio (kAudio10) or the wide image (kWideImage).
  CTMedia* Clip(int mediaId, CTimeStamp begin, CTimeStamp end, CTimeStamp internalBegin, CTimeStamp internalEnd) {
    // This handle ends with the function, so the returned raw pointer relies on the track keeping
    // the clip and must not be used after Remove(). The times are set before AddChild() because
    // joining the track can already start work on the clip, such as an audio clip's waveform
    // worker.
    CTElementHandle clip;
    doc->CreateElement(clip, track, mediaId);
    clip->SetBegin(begin);
    clip->SetEnd(end);
    clip->SetInternalBegin(internalBegin);
    clip->SetInternalEnd(internalEnd);
    track->AddChild(clip);
    return static_cast<CTMedia*>(clip.Get());
  }
  // Takes the clip off the track; its last handle goes with it.
  void Remove(CTElement* clip) { track->RemoveChild(doc->FindElementById(clip->GetId())); }
  void AddTransition(CTElement* clip, int side, CTimeStamp length) {
    CTransitionHandle t(new CTransitionProperty(clip, 3, side));
    t->SetPreview(0);
    // The transition is attached before its length is set, so SetDuration() runs on one the clip
    // already holds.
    clip->SetTransition(side, t);
    t->SetDuration(length);
  }

  // Values must stay consecutive, since SetUp() computes kVideo10 + i. Tests that add their own
  // items use other ids, such as 20 or 40.
  enum { kVideo10 = 10, kAudio10 = 11, kWideImage = 12 };
  CTTrack* track = nullptr;
};

inline ::testing::AssertionResult ClipTimes(const CTElement* clip, CTimeStamp b, CTimeStamp e, CTimeStamp ib,
                                            CTimeStamp ie) {
  ::testing::AssertionResult r = SameTime(clip->GetBegin(), b);
  // Each later time is compared only while the earlier ones match, so a failure describes the
  // first mismatch: with both end and internal end wrong, only end is reported.
  if (r) r = SameTime(clip->GetEnd(), e);
  if (r) r = SameTime(clip->GetInternalBegin(), ib);
  if (r) r = SameTime(clip->GetInternalEnd(), ie);
  return r;
}
