/*
 * Turns an airbrush stroke into comma-separated text and back, and supplies its names and copies.
 * Writer and reader share one fixed field order, so a change to either must be made in both.
 */
#include "AirbrushInstructions.h"

#include <cstdlib>

#include "DevelopNumbers.h"
#include "StrokeTokens.h"
#include "WinResource.h"

namespace {

CString AirbrushDisplayName() {
  // A zero buffer size hands out the table's own text, which is not terminated.
  LPCWSTR text = nullptr;
  const int length = LoadStringW(nullptr, CAirbrushInstructions::StringAirbrushName, reinterpret_cast<LPWSTR>(&text), 0);
  // An absent resource gives length 0 and so an empty name.
  return length > 0 && text ? CString(text, length) : CString();
}

}  // namespace

CAirbrushInstructions::CAirbrushInstructions() {
  Name = u"Airbrush";
  SecondName = AirbrushDisplayName();
}

CAirbrushInstructions::~CAirbrushInstructions() = default;

CString CAirbrushInstructions::Serialize() const {
  // An inverted entry is stored as this one word; its points and brush values are not written.
  if (Invert)
    return CString(u"Invert");
  CString text;
  // The point count leads because the reader uses it to know how many pairs follow.
  text.Format(u"%Id, ", Points.size());
  for (const POINTF& point : Points)
    text.AppendFormat(u"%.12f,%.12f, ", double(point.x), double(point.y));
  text.AppendFormat(u"%.12f, %.12f, ", double(Size), double(Feather));
  text.AppendFormat(u"%u, %d, %d, %d, %d, ", BrushValue1, BrushValue2, ToolValue, BrushValue3, BrushValue4);
  text.AppendFormat(u"%d,%d,%d,%d", BrushValue6, BrushValue7, BrushValue8, BrushValue9);
  return text;
}

// Points are appended and fields filled as they are read, so start from a fresh object and discard
// it when this returns false.
bool CAirbrushInstructions::Deserialize(CString text) {
  if (text == u"Invert") {
    Invert = 1;
    BrushValue3 = 0;
    return true;
  }
  CStrokeTokens tokens(text);
  int32_t count = 0;
  if (!tokens.NextInt(count))
    return false;
  for (int32_t i = 0; i < count; ++i) {
    POINTF point{0.0f, 0.0f};
    if (!tokens.NextFloat(point.x) || !tokens.NextFloat(point.y))
      return false;
    Points.push_back(point);
  }
  if (!tokens.NextFloat(Size) || !tokens.NextFloat(Feather) || !tokens.NextUnsigned(BrushValue1) ||
      !tokens.NextInt(BrushValue2) || !tokens.NextInt(ToolValue))
    return false;
  if (ToolValue > MaxToolValue)
    return false;
  if (!tokens.NextInt(BrushValue3) || !tokens.NextInt(BrushValue4) || !tokens.NextInt(BrushValue6))
    return false;
  return tokens.NextIntOr(BrushValue7, 100) && tokens.NextIntOr(BrushValue8, 4) && tokens.NextIntOr(BrushValue9, 30);
}

std::shared_ptr<DrawingInstruction> CAirbrushInstructions::Clone() const {
  return std::make_shared<CAirbrushInstructions>(*this);
}
