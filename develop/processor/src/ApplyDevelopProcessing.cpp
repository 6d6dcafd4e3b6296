/*
 * Turns the settings text into a parameter set, describes the source in a record, runs one
 * processor over the image and hands back its result. The record must be complete before
 * SetSource, which copies it, and the progress callback must be in the parameters before Apply.
 * The processor lives only for this call, and both a missing processor and a failed develop end as
 * an empty result.
 */
#include "ApplyDevelopProcessing.h"

#include "DevelopGroupMask.h"
#include "DevelopProcessor.h"
#include "DevelopSettings.h"
#include "DibOps.h"
#include "WinResource.h"

namespace {

// A text pointer whose bits above the low 16 are zero is a string-table id.
CString TextOrResource(LPCWSTR text) {
  if (!text) return CString();
  if (!IS_INTRESOURCE(text)) return CString(text);
  // An id can load at most 4095 characters; one that does not load gives an empty text.
  WCHAR buffer[4096] = {};
  const int n = LoadStringW(nullptr, UINT(ULONG_PTR(text)), buffer, int(sizeof buffer / sizeof buffer[0]));
  return n > 0 ? CString(buffer) : CString();
}

}  // namespace

CDIBHandle& ApplyDevelopProcessing(CDIBHandle& out, CDIBHandle source, int32_t isRAW, const float* asShotMultipliers,
                                   const RAWRenderInput& rawInput, LPCWSTR rawCurvesText, LPCWSTR settingsText,
                                   double scale, FilterProgressCallback progress, void* progressData,
                                   int32_t paramFlag, int32_t reduceTo8Bits, const DevelopMaskRequests*, int32_t) {
  CDevelopParams params(isRAW);
  const CString settings = TextOrResource(settingsText);
  // An empty text skips the reader, so params keeps the values its constructor chose for isRAW.
  if (!settings.IsEmpty()) {
    DevelopGroupMask all;
    all.SetAll(1);
    ReadDevelopSettings(settings, params, all);
  }
  RAWDevelopSource record;
  if (isRAW && !params.ColorProfile->Active) {
    // The decoder's own output profile is never taken: a RAW image without a stored profile
    // develops into sRGB.
    params.ColorProfile->Active = 1;
    // Must run while record.RAWInput still holds its defaults: after the copy of rawInput further
    // down, this would pick up the decoder's profile name.
    params.ColorProfile->SetProfileName(record.RAWInput.RenderParams.GetProfileName());
  }
  record.RenderMode = 0;
  record.Scale = scale;
  record.RenderQuality = 2;
  record.ReduceTo8Bits = reduceTo8Bits;
  record.IsRAW = isRAW;
  if (isRAW) {
    if (asShotMultipliers)
      for (int i = 0; i < 4; ++i) record.AsShotMultipliers[i] = asShotMultipliers[i];
    record.RAWInput = rawInput;
    record.RAWFlag = 1;
    record.DemosaicEnabled = 1;
    ReadRAWToneCurves(TextOrResource(rawCurvesText), record);
  }
  std::unique_ptr<CDevelopProcessor> processor;
  CDevelopProcessor::Create(processor);
  CDIBHandle result;
  if (processor) {
    processor->SetSource(record);
    params.Progress = progress;
    params.ProgressData = progressData;
    params.InPlace = paramFlag;
    processor->Apply(result, source, &params);
  }
  if (result.IsNull()) {
    OutputDebugStringW(u"ApplyDevelopProcessing: Failed!\n");
  } else if (isRAW && result->GetFormat() == DIB_FORMAT_RGBA64) {
    SetDIBAlpha(result, 1.0f);
  }
  out = result;
  processor.reset();
  source.Release();
  return out;
}
