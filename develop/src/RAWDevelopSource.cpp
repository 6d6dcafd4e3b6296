/*
 * Reads the tone curves of a RAW source from XML text and compares such curves. ReadRAWToneCurves
 * fills a local array and copies it to the source only when all four curves are complete, so a
 * failure leaves RAWCurves untouched and RAWCurvesPresent at 0.
 */
#include "RAWDevelopSource.h"

#include "EITCCXMLParser.h"

bool RAWToneCurve::operator==(const RAWToneCurve& other) const {
  if (NodeCount != other.NodeCount) return false;
  // Only nodes in use are compared; leftovers beyond NodeCount do not make curves differ.
  for (int i = 0; i < NodeCount && i < MaxNodes; ++i)
    if (X[i] != other.X[i] || Y[i] != other.Y[i]) return false;
  return true;
}

int32_t ReadRAWToneCurves(CString text, RAWDevelopSource& source) {
  source.RAWCurvesPresent = 0;
  CEITCCXMLParser parser;
  if (text.IsEmpty() || !parser.Parse(text.GetString())) return 0;
  int32_t width = 0, height = 0;
  CEITCCXMLParser::ReadInt(&parser, u"CurveControlWidthEx", width);
  CEITCCXMLParser::ReadInt(&parser, u"CurveControlHeightEx", height);
  if (width < 1 || height < 1) return 0;
  static const char16_t* const kNames[RAWDevelopSource::CurveCount] = {u"RGB", u"Red", u"Green", u"Blue"};
  int32_t counts[RAWDevelopSource::CurveCount] = {0, 0, 0, 0};
  for (int k = 0; k < RAWDevelopSource::CurveCount; ++k) {
    CString key;
    key.Format(u"Num%sNodesEx", kNames[k]);
    CEITCCXMLParser::ReadInt(&parser, key, counts[k]);
  }
  // Counts beyond the curves' room leave the default curves, as a count below 2 does.
  for (int32_t n : counts)
    if (n < 2 || n > RAWToneCurve::MaxNodes) return 0;
  RAWToneCurve curves[RAWDevelopSource::CurveCount];
  for (int k = 0; k < RAWDevelopSource::CurveCount; ++k) {
    // Declared outside the node loop so that a coordinate missing from a later node keeps the
    // value of the node before it.
    int32_t x = 0, y = 0;
    for (int i = 0; i < counts[k]; ++i) {
      CString keyX, keyY;
      keyX.Format(u"%sNodesExX%d", kNames[k], i);
      keyY.Format(u"%sNodesExY%d", kNames[k], i);
      const BOOL hasX = CEITCCXMLParser::ReadInt(&parser, keyX, x);
      const BOOL hasY = CEITCCXMLParser::ReadInt(&parser, keyY, y);
      // The first node has no node before it to lend a missing coordinate.
      if (i == 0 && !(hasX && hasY)) return 0;
      curves[k].X[i] = double(x) / width;
      // Scales to 0..1 and turns y over: with height 200, y = 50 becomes 0.75.
      curves[k].Y[i] = 1.0 - double(y) / height;
    }
    curves[k].NodeCount = counts[k];
  }
  for (int k = 0; k < RAWDevelopSource::CurveCount; ++k) source.RAWCurves[k] = curves[k];
  source.RAWCurvesPresent = 1;
  return 1;
}
