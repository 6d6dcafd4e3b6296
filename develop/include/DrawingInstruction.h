// The base of the stroke instructions that local-adjustment masks and retouch strokes are drawn
// from: two tool names and one integer, and the text form each kind reads and writes. Instructions
// are shared through std::shared_ptr.
#pragma once

#include <cstdint>
#include <memory>

#include "afx.h"

class DrawingInstruction {
 public:
  DrawingInstruction();
  DrawingInstruction(const DrawingInstruction& other) = default;
  DrawingInstruction& operator=(const DrawingInstruction& other) = default;
  virtual ~DrawingInstruction();

  // The instruction as a text; this class writes an empty text.
  virtual CString Serialize() const;
  // Reads the instruction from text; true on success. This class reads nothing and fails.
  virtual bool Deserialize(CString text);
  virtual CString GetName() const { return Name; }
  virtual CString GetSecondName() const { return SecondName; }
  // A new shared instruction of the same class, a copy of this one.
  virtual std::shared_ptr<DrawingInstruction> Clone() const;

  CString Name;        // "unknown tool name" by default
  CString SecondName;  // the tool's display name
  int32_t ToolValue = 0;
};
