// The one door through which the image loader hands a decoded photo or RAW image to the develop
// pipeline: the stored develop settings (typed settings XML) become a CDevelopParams, the source
// is described in a RAWDevelopSource, one CDevelopProcessor develops it and the result comes back
// in `out` (empty when the develop failed; "ApplyDevelopProcessing: Failed!" goes to the debug
// trace). Runs on the caller's thread; separate calls share nothing but the DIB factory.
//
// For a RAW image (isRAW set) the picture is the mosaic of the RAW decoder described by rawInput,
// asShotMultipliers (four floats, or null) the camera's white-balance multipliers, rawCurvesText
// the camera's default tone curves; a RAW image without a colour profile in its settings develops
// into sRGB. A non-RAW image ignores all three. Texts may be string-table ids. The mask requests
// serve no caller yet and are not read.
#pragma once

#include <cstdint>
#include <map>

#include "DibHandle.h"
#include "FilterParams.h"
#include "RAWRenderInput.h"
#include "windows.h"

typedef std::map<int32_t, CDIBHandle> DevelopMaskRequests;

CDIBHandle& ApplyDevelopProcessing(CDIBHandle& out, CDIBHandle source, int32_t isRAW, const float* asShotMultipliers,
                                   const RAWRenderInput& rawInput, LPCWSTR rawCurvesText, LPCWSTR settingsText,
                                   double scale, FilterProgressCallback progress, void* progressData,
                                   int32_t paramFlag, int32_t reduceTo8Bits,
                                   const DevelopMaskRequests* maskRequests = nullptr, int32_t tag = 0);
