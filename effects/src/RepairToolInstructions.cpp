/*
 * Holds a repair stroke's settings and converts them to and from one line of comma-separated text.
 * Serialize and Deserialize must keep the same field order, because the values carry no names. The
 * other brush values are not stored and keep what the constructor gave them.
 */
#include "RepairToolInstructions.h"

#include "StrokeTokens.h"
#include "WinResource.h"

CRepairToolInstructions::CRepairToolInstructions() {
  Name = u"Repair";
  LPCWSTR text = nullptr;  // a zero size hands out the table's own text, not terminated
  const int length = LoadStringW(nullptr, StringRepairName, reinterpret_cast<LPWSTR>(&text), 0);
  SecondName = length > 0 && text ? CString(text, length) : CString();
  BrushValue3 = 9;  // tool mode
  BrushValue4 = 4;
  BrushValue5 = 2;
  BrushValue6 = 0;
  BrushValue7 = 100;  // level
  BrushValue8 = 4;
  BrushValue9 = 30;
  Invert = 0;
}

CRepairToolInstructions::~CRepairToolInstructions() = default;

CString CRepairToolInstructions::Serialize() const {
  CString text;
  // The count comes first so that the reader knows where the points end: one point at (1.5, 2)
  // starts the text as "1, 1.500000,2.000000, ".
  text.Format(u"%Id, ", Points.size());
  for (const POINTF& point : Points) text.AppendFormat(u"%f,%f, ", double(point.x), double(point.y));
  text.AppendFormat(u"%f, ", double(Size));
  text.AppendFormat(u"%f, ", double(Feather));
  text.AppendFormat(u"%d, ", BrushValue3);
  text.AppendFormat(u"%f,%f, ", double(sourceAnchor.x), double(sourceAnchor.y));
  text.AppendFormat(u"%f,%f, ", double(targetAnchor.x), double(targetAnchor.y));
  text.AppendFormat(u"%d", BrushValue7);
  return text;
}

// Points are appended, so this expects an object without any. After a false return, the fields
// read up to that point keep their new values.
bool CRepairToolInstructions::Deserialize(CString text) {
  CStrokeTokens tokens(text);
  int32_t count = 0;
  if (!tokens.NextInt(count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    POINTF point{0.0f, 0.0f};
    if (!tokens.NextFloat(point.x) || !tokens.NextFloat(point.y)) return false;
    Points.push_back(point);
  }
  return tokens.NextFloat(Size) && tokens.NextFloat(Feather) && tokens.NextInt(BrushValue3) &&
         tokens.NextFloat(sourceAnchor.x) && tokens.NextFloat(sourceAnchor.y) && tokens.NextFloat(targetAnchor.x) &&
         tokens.NextFloat(targetAnchor.y) && tokens.NextIntOr(BrushValue7, 100);
}

std::shared_ptr<DrawingInstruction> CRepairToolInstructions::Clone() const {
  return std::make_shared<CRepairToolInstructions>(*this);
}
