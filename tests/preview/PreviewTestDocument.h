// A project document of the preview tests: media items by id, a playhead, shown captions and a
// record of the image commands it was asked to run.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "PreviewDocument.h"

class CPreviewTestDocument : public IPreviewDocument {
 public:
  struct Media {
    CString path;
    // The default is the same 0 that GetMediaType gives for an unknown id.
    int32_t type = 0;
    int32_t rotation = 0;
  };
  std::map<int, Media> media;
  CTimeStamp playhead;
  std::set<int> shownCaptions;
  std::vector<std::pair<float, float>> rotations;
  std::vector<std::pair<MXLayerMatrix, MXLayerMatrix>> transforms;
  // One list serves both commands in call order, so its indexes match those of rotations or
  // transforms only while one kind is used. A rotation of 4 and then a transform of 7 give {4, 7}
  // here and one entry in each of the others.
  std::vector<int> commandElements;

  CString GetMediaFilePath(int index) override {
    // find() is used because operator[] would add an empty item for an unknown id.
    auto it = media.find(index);
    return it == media.end() ? CString() : it->second.path;
  }
  int32_t GetMediaType(int index) override {
    auto it = media.find(index);
    return it == media.end() ? 0 : it->second.type;
  }
  int32_t GetMediaRotation(int index) override {
    auto it = media.find(index);
    return it == media.end() ? 0 : it->second.rotation;
  }
  CTimeStamp GetPlayheadTime() override { return playhead; }
  // The time is ignored: a caption is shown whenever its id is in the set.
  bool IsCaptionShownAt(int elementId, const CTimeStamp&) override { return shownCaptions.count(elementId) != 0; }
  void UpdateImageRotation(int elementId, float o, float n) override {
    rotations.emplace_back(o, n);
    commandElements.push_back(elementId);
  }
  void UpdateImageTransform(int elementId, const MXLayerMatrix& o, const MXLayerMatrix& n) override {
    transforms.emplace_back(o, n);
    commandElements.push_back(elementId);
  }
};
