// CTAudio: the clip of a sound file, or of the sound separated from a video clip; type "AUDIO".
// Its in- and out-points move inside the source like a video clip's; it has no transitions,
// filters or placement.
#pragma once

#include "TAudioStream.h"

class CTAudio : public CTAudioStream {
 public:
  CTAudio(CTElement* parent, const CRefHandle<CMediaInfo>& media);

  CTElementHandle Clone() override;
  void Draw(CDC* dc, const RECT& area) override;
  // The clip's rectangles, then its file name's place: the clip less ScaleXStep(10) at the left
  // and ScaleYStep(3) above and below; then the envelope's points.
  void Layout(const RECT& rect) override;
  void FillEngineCell(QELVE::QELVECell* cell) override;
  CString GetDisplayTypeName() const override;
  CMediaInfo* GetAudioMediaInfo() const override { return m_media.Get(); }

  // Made by separating the sound of the video clip source. The source is kept by its element id
  // and looked up when asked for, so a removed video clip is never reached.
  void SetSeparatedFrom(const CTAudioStream* source);
  void SetSeparatedFlag(int32_t flag) { m_bSeparated = flag ? 1 : 0; }
  int32_t GetSeparatedFlag() const { return m_bSeparated; }
  // The video clip the sound came from while its document still holds it, else empty.
  CTElementHandle GetSeparatedSource() const;

  // The project file's "seperatedFlag" and "attributesAudioControlPoints"; reading takes the
  // points (the flag is the track loader's, through SetSeparatedFlag).
  void WriteAudioJson(Json::Value& object) const;
  void ReadAudioJson(const Json::Value& object);
  // The media keys, then the sound keys above (TAudioJson.cpp).
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;

 private:
  int32_t m_bSeparated = 0;
  int32_t m_nSeparatedSourceId = 0;
};
