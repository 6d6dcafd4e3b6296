// One stroke of the photo retouch tool (heal or clone): the airbrush stroke's points (fractions
// of the image), brush size (fraction of width + height), feather (fraction of the size), tool
// mode (BrushValue3: 11 heals, any other value clones) and level (BrushValue7), plus the anchors
// of the area copied from and the area repaired. Text form, e.g.
//   "2, 0.250000,0.500000, 0.300000,0.500000, 0.020000, 0.500000, 11, 0.100000,0.200000, "
//   "0.250000,0.500000, 100"
// (count, points, size, feather, mode, source anchor, target anchor, level); a text without the
// level reads level 100.
#pragma once

#include "AirbrushInstructions.h"

class CRepairToolInstructions : public CAirbrushInstructions {
 public:
  enum { StringRepairName = 8828, HealMode = 11 };
  CRepairToolInstructions();
  CRepairToolInstructions(const CRepairToolInstructions& other) = default;
  CRepairToolInstructions& operator=(const CRepairToolInstructions& other) = default;
  ~CRepairToolInstructions() override;

  CString Serialize() const override;
  // Appends the text's points; false when the text ends before a required value (what was read
  // stays, so the caller drops the object).
  bool Deserialize(CString text) override;
  std::shared_ptr<DrawingInstruction> Clone() const override;

  POINTF sourceAnchor{0.0f, 0.0f};
  POINTF targetAnchor{0.0f, 0.0f};
};
