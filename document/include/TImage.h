// CTImage: the clip of a still image, type "IMAGE". Its length is free (no source duration bounds
// it); it carries an image placement and adjustment layers, accepts filters and transitions,
// shows a thumbnail and a label, and is handed to the engine as an image cell.
#pragma once

#include "TMedia.h"

class CTImage : public CTMedia {
 public:
  CTImage(CTElement* parent, const CRefHandle<CMediaInfo>& media);

  CTElementHandle Clone() override;
  void Layout(const RECT& rect) override;
  void Draw(CDC* dc, const RECT& area) override;
  void DrawThumbnails(CDC* dc, const RECT& area) override;
  void FillEngineCell(QELVE::QELVECell* cell) override;
  void OnAttached() override;
  CString GetDisplayTypeName() const override;
  int32_t CanAcceptTransition() const override { return m_bEnabled && !m_bLocked ? 1 : 0; }
  int32_t CanAcceptFilter() const override { return m_bEnabled && !m_bLocked ? 1 : 0; }
  int32_t HasEditableDuration() const override { return 1; }

  void GetSourceSize(SIZE& size) const override;
  void GetDisplaySize(SIZE& size) const override { GetSourceSize(size); }
  void GetPreviewSize(SIZE& size) const override;
  void GetDisplayPreviewSize(SIZE& size) const override { GetPreviewSize(size); }

  // The source size reduced to fit 1920 x 1920.
  static SIZE FitPreviewSize(const SIZE& source);

 protected:
  // The default image duration of the timing options (5 s without options).
  CTimeStamp GetDefaultLength() const override;
};
