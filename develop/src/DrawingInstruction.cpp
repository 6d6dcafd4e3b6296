/*
 * Gives both names a placeholder, serializes to an empty string, accepts no text in Deserialize,
 * and clones through the copy constructor.
 */
#include "DrawingInstruction.h"

DrawingInstruction::DrawingInstruction() : Name(u"unknown tool name"), SecondName(u"unknown tool name") {}

DrawingInstruction::~DrawingInstruction() = default;

CString DrawingInstruction::Serialize() const {
  return CString();
}

bool DrawingInstruction::Deserialize(CString) {
  return false;
}

std::shared_ptr<DrawingInstruction> DrawingInstruction::Clone() const {
  return std::make_shared<DrawingInstruction>(*this);
}
