// CAMSIntegerEdit: a numeric edit without decimal places (the value slider's buddy edit).
#pragma once

#include "AMSNumericEdit.h"

class CAMSIntegerEdit : public CAMSNumericEdit {
 public:
  explicit CAMSIntegerEdit(int nMaxWholeDigits = 9) : CAMSNumericEdit(nMaxWholeDigits, 0) {}
};
