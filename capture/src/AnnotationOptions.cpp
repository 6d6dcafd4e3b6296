/*
 * Keeps the settings of the three things laid over a recording (time stamp, caption and watermark)
 * as values under one key of the current user. Load reads them with a default for each and then
 * derives the LOGFONT of both fonts; Save writes the plain font fields, not the LOGFONT. Font
 * fields and LOGFONT must agree: BuildLogFont goes from fields to LOGFONT, SetLogFont the other
 * way. Both fonts share LoadFont and SaveFont and differ only in the prefix of their value names.
 */
#include "capture/AnnotationOptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DpiScale.h"
#include "DualRegKey.h"
#include "RegistryValues.h"
#include "Shlwapi.h"
#include "capture/LanguageString.h"
#include "capture/OrvaneCaptureApp.h"

namespace Capture {

namespace {

// In the order of the caption list; Load and Save both index this table, so reordering it would
// swap stored lines.
const char16_t* const kCaptionLineNames[3] = {u"ScreenCaptureCaptionFirst", u"ScreenCaptureCaptionSecond",
                                             u"ScreenCaptureCaptionThird"};

// The font values of one annotation under "ScreenCapture<prefix>Font...".
void LoadFont(CDualRegKey& key, const CString& prefix, CAnnotationFont& font) {
  auto dword = [&](LPCWSTR suffix, DWORD fallback) { return key.GetDWORD(prefix + suffix, fallback); };
  font.name = ReadString(key, prefix + u"FontName");
  if (font.name.IsEmpty()) font.name = u"Arial";
  font.italic = (int32_t)dword(u"FontItalic", 0);
  font.style = (int32_t)dword(u"FontStyle", 1);
  // Sizes were once stored with the sign of the chosen height; the height itself is what counts.
  // (In 64 bits: the height of 0x80000000 has no 32-bit magnitude, and is held to the largest.)
  const int64_t size = std::llabs(int64_t((int32_t)dword(u"FontSize", (DWORD)CDpiScale::ScaleY(24))));
  // A stored 0xFFFFFFE8 reads as -24 and gives 24; 0x80000000 gives 2147483648, which is cut to
  // 2147483647.
  font.size = (int32_t)std::min<int64_t>(size, INT32_MAX);
  font.strikeout = (int32_t)dword(u"FontStrikeout", 0);
  font.underline = (int32_t)dword(u"FontUnderline", 0);
  font.color = dword(u"FontColor", 0xFFFFFF);
}

void SaveFont(CDualRegKey& key, const CString& prefix, const CAnnotationFont& font) {
  key.SetString(prefix + u"FontName", font.name);
  key.SetDWORD(prefix + u"FontItalic", (DWORD)font.italic);
  key.SetDWORD(prefix + u"FontStyle", (DWORD)font.style);
  key.SetDWORD(prefix + u"FontSize", (DWORD)font.size);
  key.SetDWORD(prefix + u"FontStrikeout", (DWORD)font.strikeout);
  key.SetDWORD(prefix + u"FontUnderline", (DWORD)font.underline);
  key.SetDWORD(prefix + u"FontColor", font.color);
}

}  // namespace

// Styles 0 to 3 stand for the weights 300, 400, 700 and 900. An unknown style read from the key
// counts as normal, so Load needs no range check.
int32_t CAnnotationFont::WeightOfStyle(int32_t style) {
  switch (style) {
    case 0: return FW_LIGHT;
    case 2: return FW_BOLD;
    case 3: return FW_HEAVY;
    default: return FW_NORMAL;
  }
}

// The inverse of WeightOfStyle for its four weights only. Any other weight becomes style 1: a
// semibold 600 is stored as 1 and comes back as 400 after the next Load.
int32_t CAnnotationFont::StyleOfWeight(int32_t weight) {
  switch (weight) {
    case FW_LIGHT: return 0;
    case FW_BOLD: return 2;
    case FW_HEAVY: return 3;
    default: return 1;
  }
}

// Rebuilds logFont from the other fields, so it has to run after they are loaded or changed.
void CAnnotationFont::BuildLogFont() {
  std::memset(&logFont, 0, sizeof logFont);
  // A negative height asks Windows for the character height instead of the cell height: size 24
  // gives -24.
  logFont.lfHeight = -size;
  logFont.lfWeight = WeightOfStyle(style);
  logFont.lfItalic = (BYTE)italic;
  logFont.lfUnderline = (BYTE)underline;
  logFont.lfStrikeOut = (BYTE)strikeout;
  logFont.lfCharSet = DEFAULT_CHARSET;
  logFont.lfOutPrecision = OUT_STROKE_PRECIS;
  logFont.lfClipPrecision = CLIP_STROKE_PRECIS;
  logFont.lfQuality = PROOF_QUALITY;
  // LF_FACESIZE is 32, so at most 31 characters are copied; the memset above supplies the
  // terminating zero.
  int n = std::min(name.GetLength(), LF_FACESIZE - 1);  // a longer name is cut
  std::memcpy(logFont.lfFaceName, name.GetString(), (size_t)n * sizeof(WCHAR));
}

void CAnnotationFont::SetLogFont(const LOGFONTW& font) {
  logFont = font;
  // Terminates the name before it is read as a string below, in case the caller's array is full.
  logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  name = logFont.lfFaceName;
  italic = font.lfItalic;
  style = StyleOfWeight(font.lfWeight);
  // The magnitude, so that the font comes back at the same height after a restart.
  size = std::abs((int32_t)font.lfHeight);
  strikeout = font.lfStrikeOut;
  underline = font.lfUnderline;
}

// Load is virtual, but called from a constructor it runs this class's version, even while a
// derived object is being built.
CAnnotationOptions::CAnnotationOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  m_timeStampFont.size = m_captionFont.size = CDpiScale::ScaleY(24);
  Load();
}

CString CAnnotationOptions::GetDemoWatermarkPath() {
  COrvaneCaptureApp* app = GetCaptureApp();
  return (app ? app->GetThemeFolder() : CString()) + u"Watermark_Opacity_Demo.png";
}

void CAnnotationOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_bTimeStampAdd = (int32_t)key.GetDWORD(u"ScreenCaptureTimeStampAdd", 0);
  m_nTimeStampPosition = (int32_t)key.GetDWORD(u"ScreenCaptureTimeStampPosition", 5);
  LoadFont(key, u"ScreenCaptureTimeStamp", m_timeStampFont);
  m_crTimeStampBk = key.GetDWORD(u"ScreenCaptureTimeStampBkColor", 0);
  m_bTimeStampBkTransparent = (int32_t)key.GetDWORD(u"ScreenCaptureTimeStampBkTransparent", 0);
  // Follows LoadFont, since the LOGFONT is derived from the fields it has just filled.
  m_timeStampFont.BuildLogFont();

  m_bCaptionAdd = (int32_t)key.GetDWORD(u"ScreenCaptureCaptionAdd", 0);
  // Load may run again on a filled object; without this the lines would be added a second time.
  m_captionLines.RemoveAll();
  CString first = ReadString(key, kCaptionLineNames[0]);
  // An absent or empty first line is replaced by the program's name in the current language, so
  // the list has at least one entry after Load.
  if (first.IsEmpty()) {
    COrvaneCaptureApp* app = GetCaptureApp();
    first = LoadLanguageString(u"OrvaneCapture", u"IDS_STATIC_APP_NAME", u"Orvane Video Recorder 3",
                               app ? app->GetLanguageFile() : CString());
  }
  m_captionLines.Add(first);
  // Empty lines are left out and later ones move up: "A", "", "C" loads as A, C, and the next Save
  // stores "A", "C", "".
  for (int i = 1; i < 3; ++i) {
    CString line = ReadString(key, kCaptionLineNames[i]);
    if (!line.IsEmpty()) m_captionLines.Add(line);
  }
  m_nCaptionPosition = (int32_t)key.GetDWORD(u"ScreenCaptureCaptionPosition", 5);
  LoadFont(key, u"ScreenCaptureCaption", m_captionFont);
  m_crCaptionBk = key.GetDWORD(u"ScreenCaptureCaptionBkColor", 0);
  m_bCaptionBkTransparent = (int32_t)key.GetDWORD(u"ScreenCaptureCaptionBkTransparent", 0);
  m_bCaptionPrompt = (int32_t)key.GetDWORD(u"ScreenCaptureCaptionPrompt", 0);
  m_captionFont.BuildLogFont();

  m_bWatermarkAdd = (int32_t)key.GetDWORD(u"ScreenCaptureWatermarkAdd", 0);
  m_strWatermarkPath = ReadString(key, u"ScreenCaptureWatermarkPath");
  // A path whose file has gone is replaced in the member itself, so the next Save stores the demo
  // picture's path in its stead.
  if (m_strWatermarkPath.IsEmpty() || !PathFileExistsW(m_strWatermarkPath)) m_strWatermarkPath = GetDemoWatermarkPath();
  m_nWatermarkPosition = (int32_t)key.GetDWORD(u"ScreenCaptureWatermarkPosition", 5);
  m_nWatermarkOpacity = (int32_t)key.GetDWORD(u"ScreenCaptureWatermarkOpacity", 100);
}

// Only the first three caption lines are stored. AcceptCaptionText puts the newest in front, so in
// a longer list it is the oldest that are dropped.
void CAnnotationOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"ScreenCaptureTimeStampPosition", (DWORD)m_nTimeStampPosition);
  SaveFont(key, u"ScreenCaptureTimeStamp", m_timeStampFont);
  key.SetDWORD(u"ScreenCaptureTimeStampBkColor", m_crTimeStampBk);
  key.SetDWORD(u"ScreenCaptureTimeStampBkTransparent", (DWORD)m_bTimeStampBkTransparent);
  // All three lines, a missing one as empty, so that no line of an earlier, longer list stays.
  for (int i = 0; i < 3; ++i)
    key.SetString(kCaptionLineNames[i], i < m_captionLines.GetSize() ? m_captionLines[i] : CString());
  key.SetDWORD(u"ScreenCaptureCaptionPosition", (DWORD)m_nCaptionPosition);
  SaveFont(key, u"ScreenCaptureCaption", m_captionFont);
  key.SetDWORD(u"ScreenCaptureCaptionBkColor", m_crCaptionBk);
  key.SetDWORD(u"ScreenCaptureCaptionBkTransparent", (DWORD)m_bCaptionBkTransparent);
  key.SetDWORD(u"ScreenCaptureCaptionPrompt", (DWORD)m_bCaptionPrompt);
  key.SetString(u"ScreenCaptureWatermarkPath", m_strWatermarkPath);
  key.SetDWORD(u"ScreenCaptureWatermarkPosition", (DWORD)m_nWatermarkPosition);
  key.SetDWORD(u"ScreenCaptureWatermarkOpacity", (DWORD)m_nWatermarkOpacity);
}

// Copies the lines, so a caller can change its own list without touching the options until it
// calls SetCaptionLines.
void CAnnotationOptions::GetCaptionLines(CStringArray& lines) const { lines.Copy(m_captionLines); }

void CAnnotationOptions::SetCaptionLines(const CStringArray& lines) { m_captionLines.Copy(lines); }

}  // namespace Capture
