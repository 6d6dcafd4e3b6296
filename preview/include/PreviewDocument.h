// IPreviewDocument: what the layer stack and the frame cache ask of the open project document:
// media lookups by media-bin id, the playhead, caption visibility, and the two undoable image
// commands that end a move-tool drag. The document implements it; tests give their own.
#pragma once

#include <cstdint>

#include "MXLayerGeometry.h"
#include "TimeStamp.h"
#include "afx.h"

class IPreviewDocument {
 public:
  virtual ~IPreviewDocument() = default;

  // The file path of the media item with that id; empty when there is none.
  virtual CString GetMediaFilePath(int mediaIndex) = 0;
  // The develop settings of the image item with that id (typed settings XML); empty for none.
  virtual CString GetMediaDevelopText(int) { return CString(); }
  // 1 video, 2 audio, 3 image, 0 other or none.
  virtual int32_t GetMediaType(int mediaIndex) = 0;
  // Degrees for a video item, otherwise 0.
  virtual int32_t GetMediaRotation(int mediaIndex) = 0;
  virtual CTimeStamp GetPlayheadTime() = 0;
  // True when the element with that id is an enabled caption shown at the time.
  virtual bool IsCaptionShownAt(int elementId, const CTimeStamp& time) = 0;
  // Creates, runs and records the undo step of the clip with that element id.
  virtual void UpdateImageRotation(int elementId, float oldDegrees, float newDegrees) = 0;
  virtual void UpdateImageTransform(int elementId, const MXLayerMatrix& oldMatrix, const MXLayerMatrix& newMatrix) = 0;
};
