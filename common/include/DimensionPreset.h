// The fixed tables of the display area: the display-scale steps (the zoom levels of the canvas,
// ascending) and the named output sizes offered for a project's display area. Both are constant
// for the whole run; every lookup returns a new value. Any thread.
#pragma once

#include "AfxString.h"

// One zoom step; type 1..14, 0 only in the "invalid" result.
struct DisplayScaleStep {
  int type;
  int percent;
  CString text;
};

// One named output size; 0 x 0 for "Custom".
struct DimensionPreset {
  int id;
  CString name;
  int width;
  int height;
};

// The step of that type; {0, 0, "Invalid Scale Value"} for a type not in the table.
DisplayScaleStep GetDisplayScaleStep(int type);
// The step after (before) the one of step.type; the last (first) step and a type not in the
// table give the argument back.
DisplayScaleStep GetNextDisplayScaleStep(const DisplayScaleStep& step);
DisplayScaleStep GetPreviousDisplayScaleStep(const DisplayScaleStep& step);
// The first step above the percent, or 300 % when none is; the last step below it, or 10 %.
DisplayScaleStep GetDisplayScaleStepAbove(int percent);
DisplayScaleStep GetDisplayScaleStepBelow(int percent);

// The preset of that id (1..4); {0, "Invalid Dim Value", 0, 0} for an id not in the table.
DimensionPreset GetDimensionPreset(int id);
