// Reading a stored develop settings text (typed settings XML) into a CDevelopParams. Keys are the
// group name, a point and the field ("Exposure.Exposure", "ToneCurves.RGBNodesX",
// "TuningBrushes.[2].Exposure", "TuningBrushes.[2][0]" for a stroke); a text holding
// "ExposureCompensationAmount" is in the older flat key set and goes to the legacy reader.
// Missing values leave their fields as they were. Counts in the text are held to the room of
// their fields; strokes and eyes beyond it are ignored.
#pragma once

#include "afx.h"

class CDevelopParams;
struct DevelopGroupMask;

// Nonzero when the text parsed (an older text: when the legacy reader succeeded). mask is cleared
// and then says which groups the text carried (the legacy reader only ever clears ColorProfile).
int ReadDevelopSettings(CString text, CDevelopParams& params, DevelopGroupMask& mask);
// The same with a mask of its own.
int ReadDevelopSettings(CString text, CDevelopParams& params);

// name is one of the colour space profiles a develop can produce.
bool IsKnownColorSpaceProfile(LPCWSTR name);
