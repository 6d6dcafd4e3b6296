// CAnnotationOptions: the three annotations the recording library paints into every frame: the
// time stamp, the caption (up to three lines kept, newest first) and the image watermark. The
// "added" switches are read but never written, so each run starts with the stored value.
// Font style codes: 0 light (300), 1 normal (400), 2 bold (700), 3 heavy (900).
#pragma once

#include <cstdint>

#include "AfxColl.h"
#include "OptionsTemplate.h"
#include "WinGdi.h"

namespace Capture {

// The stored values of one annotation's font and the LOGFONTW made from them.
struct CAnnotationFont {
  CString name = u"Arial";
  int32_t italic = 0;
  int32_t style = 1;
  int32_t size = 0;  // the font's height in pixels, always positive
  int32_t strikeout = 0;
  int32_t underline = 0;
  COLORREF color = 0xFFFFFF;
  LOGFONTW logFont{};

  // The LOGFONTW of the stored values (a character height of -size).
  void BuildLogFont();
  // Takes a chosen font and stores its values.
  void SetLogFont(const LOGFONTW& font);

  static int32_t WeightOfStyle(int32_t style);
  static int32_t StyleOfWeight(int32_t weight);
};

class CAnnotationOptions : public COptionsTemplate {
 public:
  explicit CAnnotationOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  COptionsTemplate* Snapshot() const override { return new CAnnotationOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& copy) override { *this = static_cast<const CAnnotationOptions&>(copy); }

  int32_t GetTimeStampAdd() const { return m_bTimeStampAdd; }
  void SetTimeStampAdd(int32_t v) { m_bTimeStampAdd = v; }
  int32_t GetTimeStampPosition() const { return m_nTimeStampPosition; }
  void SetTimeStampPosition(int32_t v) { m_nTimeStampPosition = v; }
  const LOGFONTW& GetTimeStampLogFont() const { return m_timeStampFont.logFont; }
  void SetTimeStampLogFont(const LOGFONTW& font) { m_timeStampFont.SetLogFont(font); }
  COLORREF GetTimeStampFontColor() const { return m_timeStampFont.color; }
  void SetTimeStampFontColor(COLORREF v) { m_timeStampFont.color = v; }
  COLORREF GetTimeStampBkColor() const { return m_crTimeStampBk; }
  void SetTimeStampBkColor(COLORREF v) { m_crTimeStampBk = v; }
  int32_t GetTimeStampBkTransparent() const { return m_bTimeStampBkTransparent; }
  void SetTimeStampBkTransparent(int32_t v) { m_bTimeStampBkTransparent = v; }

  int32_t GetCaptionAdd() const { return m_bCaptionAdd; }
  void SetCaptionAdd(int32_t v) { m_bCaptionAdd = v; }
  void GetCaptionLines(CStringArray& lines) const;
  void SetCaptionLines(const CStringArray& lines);
  CString GetFirstCaptionLine() const { return m_captionLines.GetSize() ? m_captionLines[0] : CString(); }
  int32_t GetCaptionPosition() const { return m_nCaptionPosition; }
  void SetCaptionPosition(int32_t v) { m_nCaptionPosition = v; }
  const LOGFONTW& GetCaptionLogFont() const { return m_captionFont.logFont; }
  void SetCaptionLogFont(const LOGFONTW& font) { m_captionFont.SetLogFont(font); }
  COLORREF GetCaptionFontColor() const { return m_captionFont.color; }
  void SetCaptionFontColor(COLORREF v) { m_captionFont.color = v; }
  COLORREF GetCaptionBkColor() const { return m_crCaptionBk; }
  void SetCaptionBkColor(COLORREF v) { m_crCaptionBk = v; }
  int32_t GetCaptionBkTransparent() const { return m_bCaptionBkTransparent; }
  void SetCaptionBkTransparent(int32_t v) { m_bCaptionBkTransparent = v; }
  int32_t GetCaptionPrompt() const { return m_bCaptionPrompt; }
  void SetCaptionPrompt(int32_t v) { m_bCaptionPrompt = v; }

  int32_t GetWatermarkAdd() const { return m_bWatermarkAdd; }
  void SetWatermarkAdd(int32_t v) { m_bWatermarkAdd = v; }
  const CString& GetWatermarkPath() const { return m_strWatermarkPath; }
  void SetWatermarkPath(const CString& v) { m_strWatermarkPath = v; }
  int32_t GetWatermarkPosition() const { return m_nWatermarkPosition; }
  void SetWatermarkPosition(int32_t v) { m_nWatermarkPosition = v; }
  int32_t GetWatermarkOpacity() const { return m_nWatermarkOpacity; }
  void SetWatermarkOpacity(int32_t v) { m_nWatermarkOpacity = v; }

  // The theme folder's demo image, the watermark when none is chosen.
  static CString GetDemoWatermarkPath();

 private:
  int32_t m_bTimeStampAdd = 0;
  int32_t m_nTimeStampPosition = 5;
  CAnnotationFont m_timeStampFont;
  COLORREF m_crTimeStampBk = 0;
  int32_t m_bTimeStampBkTransparent = 0;
  int32_t m_bCaptionAdd = 0;
  CStringArray m_captionLines;
  int32_t m_nCaptionPosition = 5;
  CAnnotationFont m_captionFont;
  COLORREF m_crCaptionBk = 0;
  int32_t m_bCaptionBkTransparent = 0;
  int32_t m_bCaptionPrompt = 0;
  int32_t m_bWatermarkAdd = 0;
  CString m_strWatermarkPath;
  int32_t m_nWatermarkPosition = 5;
  int32_t m_nWatermarkOpacity = 100;
};

}  // namespace Capture
