// One airbrush stroke of a local adjustment and its text form, e.g.
//   "2, 0.250000000000,0.500000000000, 0.750000000000,0.500000000000, 1.000000000000, "
//   "0.000000000000, 0, 0, 0, 15, 3, 0,100,4,30"
// (point count, points as fractions of the image, size as a fraction of width + height, feather
// as a fraction of the size, then the brush values), or the whole text "Invert".
#pragma once

#include <cstdint>
#include <vector>

#include "DrawingInstruction.h"
#include "ImageMath.h"

class CAirbrushInstructions : public DrawingInstruction {
 public:
  enum { StringAirbrushName = 8211, MaxToolValue = 24 };

  CAirbrushInstructions();
  CAirbrushInstructions(const CAirbrushInstructions& other) = default;
  CAirbrushInstructions& operator=(const CAirbrushInstructions& other) = default;
  ~CAirbrushInstructions() override;

  CString Serialize() const override;
  // Appends the text's points to Points. False when the text ends too early or ToolValue is above
  // MaxToolValue; what was read before the failure stays.
  bool Deserialize(CString text) override;
  std::shared_ptr<DrawingInstruction> Clone() const override;

  std::vector<POINTF> Points;
  float Size = 1.0f;
  float Feather = 0.0f;
  uint32_t BrushValue1 = 0;
  int32_t BrushValue2 = 0;
  int32_t BrushValue3 = 15;  // the repair tool's mode
  int32_t BrushValue4 = 3;
  int32_t BrushValue5 = 0;  // not in the text
  int32_t BrushValue6 = 0;
  int32_t BrushValue7 = 100;
  int32_t BrushValue8 = 4;
  int32_t BrushValue9 = 30;
  int32_t Invert = 0;
};
