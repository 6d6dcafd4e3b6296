// Small projects built in code for the model's tests: a document at 96 dpi and zoom step 25
// (12 pixels per second) with a media bin of three items, tracks and clips at given times.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioInfo.h"
#include "DpiScale.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "SkinLoader.h"
#include "TCaption.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TrackLook.h"
#include "TransitionProperty.h"
#include "UpdateNotificationData.h"
#include "VideoInfo.h"
#include "support/TestAppContext.h"
#include "support/TestCanvas.h"
#include "support/TestViewer.h"

inline CTimeStamp Sec(int s, int f = 0, int r = 30) { return CTimeStamp(s, f, r); }

// The notification kinds by name.
using Notice = CUpdateNotificationData;

inline ::testing::AssertionResult SameTime(const CTimeStamp& got, const CTimeStamp& want) {
  if (IsSameTimeStamp(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << got.seconds << ", " << got.frame << ", " << got.rate << "} instead of {"
                                       << want.seconds << ", " << want.frame << ", " << want.rate << "}";
}

class CDocumentTestViewer : public CTestViewer {
 public:
  void Redraw(const RECT&) override { ++redraws; }
  void RelayoutDocument() override { ++relayouts; }
  int redraws = 0;
  int relayouts = 0;
};

class CDocumentTestObserver : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData* data) override { kinds.push_back(data->m_nKind); }
  std::vector<int> kinds;
};

enum { kTestVideoId = 1, kTestAudioId = 2, kTestImageId = 3 };

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSkinColors();
    viewer.TakeSkinLook();
    CDpiScale::OverrideDpi(96, 96);
    CTimeline::ReleaseInstance();
    CTimeline::GetInstance()->BuildZoomTable();
    CTimeline::GetInstance()->SetZoomLevel(25);
    doc = MakeDocument();
    doc->SetViewer(&viewer);
    doc->Attach(&observer);
  }
  void TearDown() override {
    doc.reset();
    CTimeline::ReleaseInstance();
  }

  static std::unique_ptr<CTDocument> MakeDocument() {
    auto d = std::make_unique<CTDocument>(nullptr);
    auto* bin = new CMediaInfoManager();
    // The items name files that do not exist, so the bin's checker would mark them missing at a
    // moment of its thread's choosing, over whatever state a test gave them: nothing checks them.
    bin->GetDecodeQueue()->Stop();
    std::vector<CRefHandle<CMediaInfo>> items{CRefHandle<CMediaInfo>(new CVideoInfo(u"/media/clip.mp4")),
                                              CRefHandle<CMediaInfo>(new CAudioInfo(u"/media/song.mp3")),
                                              CRefHandle<CMediaInfo>(new CImageInfo(u"/media/photo.png"))};
    for (int i = 0; i < 3; ++i) items[i]->SetMediaId(i + 1);
    bin->AddItems(items);
    d->SetMediaInfoManager(bin);
    return d;
  }

  static CTTrack* AddTrack(CTDocument& d, int32_t isVirtual = 0) {
    CTElementHandle track;
    d.CreateTrack(track, isVirtual);
    d.AddChild(track);
    return static_cast<CTTrack*>(track.Get());
  }
  // The virtual track and count real tracks.
  void NewProject(int count = 1) {
    AddTrack(*doc, 1);
    for (int i = 0; i < count; ++i) AddTrack(*doc);
  }
  static CTElement* AddClip(CTDocument& d, CTTrack* track, int mediaId, CTimeStamp begin, CTimeStamp end) {
    CTElementHandle clip;
    d.CreateElement(clip, track, mediaId);
    clip->SetBegin(begin);
    clip->SetEnd(end);
    clip->SetInternalBegin(CTimeStamp());
    clip->SetInternalEnd(CTimeStamp::Subtract(end, begin));
    track->AddChild(clip);
    return clip.Get();
  }
  CTElement* AddClip(CTTrack* track, int mediaId, CTimeStamp begin, CTimeStamp end) {
    return AddClip(*doc, track, mediaId, begin, end);
  }
  void LayoutAll() {
    doc->MoveTo(CTimeStamp());
    doc->Layout(viewer.view);
  }

  CTestAppContext m_app;  // first in, last out
  std::unique_ptr<CTDocument> doc;
  CDocumentTestViewer viewer;
  CDocumentTestObserver observer;
};

using CDocumentCanvas = CTestCanvas;
