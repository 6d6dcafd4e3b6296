// CTMedia: the base of the clips made from a media-bin item (image, video, audio). It binds the
// clip to its item, keeps trimming inside the material the source really has, builds the tooltip,
// fills the media part of the engine cell and writes the clip's media-file attributes. It also
// holds the clip operations that image, video and audio clips share (copy, range copy and cut,
// split, move, edge setting and dragging); a still (image) has no source duration, so its source
// range does not follow those operations, while a video or audio clip's in- and out-points do.
//
// A clip may have no media item (a project whose file was removed from the bin): every operation
// then behaves as for a source of length 0 and never reads the item.
#pragma once

#include <json/json.h>

#include <memory>

#include "MediaInfo.h"
#include "TElement.h"

class CTMedia : public CTElement {
 public:
  CTMedia(CTElement* parent, const CRefHandle<CMediaInfo>& media);
  ~CTMedia() override;

  // Paints the selection frame; the clip kinds paint the rest first (TMediaPaint.cpp).
  void Draw(CDC* dc, const RECT& area) override;
  // The file name right of the thumbnail.
  void DrawLabel(CDC* dc, const RECT& area) override;
  // The missing-media pattern in place of the body, fixed to the timeline while scrolling.
  virtual void DrawUnavailable(CDC* dc, const RECT& area);
  void FillEngineCell(QELVE::QELVECell* cell) override;
  void TrimEdge(int flag, const CTimeStamp& time) override;
  int32_t IsMedia() const override { return 1; }
  int32_t HasHoverFrame() const override { return 1; }
  int32_t GetMediaId() const override { return m_media ? m_media->GetMediaId() : -1; }

  // Sizes, rotation and the visible part of the source.
  virtual void GetSourceSize(SIZE& size) const { size = SIZE{0, 0}; }
  virtual void GetDisplaySize(SIZE& size) const { size = SIZE{0, 0}; }
  virtual int32_t GetRotation() const { return 0; }
  virtual void GetPreviewSize(SIZE& size) const { size = SIZE{0, 0}; }
  virtual void GetDisplayPreviewSize(SIZE& size) const { size = SIZE{0, 0}; }
  // The source times of the part of the clip inside the viewer's visible window; 0 when none.
  virtual int32_t GetVisibleSourceRange(CTimeStamp& from, CTimeStamp& to) const;
  virtual void LayoutThumbnail();

  // The label the tooltip and menus show for the clip's kind.
  virtual CString GetDisplayTypeName() const { return GetTypeName(); }
  CString GetToolTipText() const override;

  // Clip operations; the clip itself is never changed by the range and split operations.
  virtual CTElementHandle CloneRange(int32_t whole, const CTimeStamp& from, const CTimeStamp& to);
  virtual void CutRangeRipple(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to);
  virtual void CutRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple);
  void Split(const CTimeStamp& time, CTElementList& list) override;
  void SplitAndShift(CTElementList& list, const CTimeStamp& time, const CTimeStamp& insertTime) override;
  void MoveTo(const CTimeStamp& time) override;
  void SetBegin(const CTimeStamp& time) override;
  void SetEnd(const CTimeStamp& time) override;
  void DragResize(int mouseX) override;

  // The project file's "attributesMediaFile" object, written after the element's own keys; with
  // exportFlag the file name has no folder.
  void WriteMediaFileJson(Json::Value& object, int exportFlag) const;

  CMediaInfo* GetMediaInfo() const { return m_media.Get(); }
  CString GetFileName() const { return m_strFileName; }
  int32_t IsStill() const { return m_bStill; }
  int32_t IsMediaUnavailable() const { return m_bUnavailable; }
  bool SetMediaUnavailable(int32_t flag);
  RECT GetThumbnailRect() const { return m_rcThumbnail; }
  RECT GetLabelRect() const { return m_rcLabel; }
  // The media item's duration as {whole seconds, truncated fraction x 30, 30}; 0 without item.
  CTimeStamp GetSourceDuration() const;

  // "attributesMediaFile" after the element keys (TMediaJson.cpp). A clip whose media is missing
  // writes back the object it was read from, so a save keeps it as it was.
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;
  // The media file object read with the clip; null for a clip made in this session.
  const std::shared_ptr<const Json::Value>& GetStoredMediaFile() const { return m_storedMediaFile; }

 protected:
  // The common part of a clip's copy: a new id, name, times, transitions, layers, placement.
  void CopyTo(CTMedia& copy) const;
  // Gives the clip an image placement and an adjustment-layer model when it has none.
  void CreateVisualProperties();
  // The source range of a piece whose edges were moved to begin and end (from the clip's own).
  void FollowSource(CTElement& piece, const CTimeStamp& begin, const CTimeStamp& end) const;
  void AppendCutPieces(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, const CTimeStamp& secondAt,
                       bool keepSelection);
  // The length a clip without length takes when it is moved.
  virtual CTimeStamp GetDefaultLength() const { return GetSourceDuration(); }
  // The end of the material: the source duration, or the out-point for a clip without item.
  CTimeStamp SourceEnd() const;
  // The label rectangle right of the thumbnail (image and video clips).
  void LayoutLabel();

  CRefHandle<CMediaInfo> m_media;
  CString m_strFileName;
  RECT m_rcThumbnail{0, 0, 0, 0};
  RECT m_rcLabel{0, 0, 0, 0};
  int32_t m_bStill = 0;
  int32_t m_bUnavailable = 0;
  std::shared_ptr<const Json::Value> m_storedMediaFile;
};
