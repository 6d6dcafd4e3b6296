// CTDocumentPreviewProject: the open document as the playback controller sees it (playhead, play
// range, display area, media lookups and a snapshot of the tracks and clips for the layer stack).
// The controller asks from its own threads, so the snapshot is taken under the tree's read lock and
// every clip in it is held by a counted handle for as long as a layer points into it.
#pragma once

#include "MXTransitionCompositor.h"
#include "PreviewEngineLink.h"
#include "PreviewProject.h"
#include "TElement.h"

class CTDocument;

class CTDocumentPreviewProject : public IPreviewProject {
 public:
  explicit CTDocumentPreviewProject(CTDocument* document) : m_document(document) {}

  CString GetMediaFilePath(int mediaIndex) override;
  CString GetMediaDevelopText(int mediaIndex) override;
  int32_t GetMediaType(int mediaIndex) override;
  int32_t GetMediaRotation(int mediaIndex) override;
  CTimeStamp GetPlayheadTime() override;
  bool IsCaptionShownAt(int elementId, const CTimeStamp& time) override;
  void UpdateImageRotation(int elementId, float oldDegrees, float newDegrees) override;
  void UpdateImageTransform(int elementId, const MXLayerMatrix& oldMatrix, const MXLayerMatrix& newMatrix) override;
  void GetPlayRange(CTimeStamp& start, CTimeStamp& end) override;
  MXLayerSize GetDisplayArea() override;
  void CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) override;

  // What the transition prefetch needs of these clips (UI thread): for each, the image or video
  // clip its begin transition joins and the one its end transition joins. The list holds values
  // only, so the prefetch thread never reaches a clip. The caller hands it to the engine link.
  static std::vector<CTransitionPrefetchClip>* MakeTransitionPrefetchList(const CTElementList& clips);

  // The transition compositor's view of the clip across a joined transition (its media and
  // whether it is a still image); false for anything but an image or video clip. The program's
  // context holds it (RegisterDocumentServices).
  static bool ReadTransitionNeighbour(const ITimelineElement* element, MXTransitionNeighbourInfo& out);

 private:
  CTDocument* m_document;
};
