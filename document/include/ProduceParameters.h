// What a produce job is asked to make, as the produce dialog fills it from the chosen profile, and
// the frame compositor that draws each produced frame from the project's layers.
#pragma once

#include <cstdint>
#include <memory>

#include "AppContext.h"
#include "QelVideoEngine.h"
#include "afx.h"

class CMXMultiLayerManager;

struct ProduceParameters {
  CString containerName;   // "MP4", "WEBM", "MP3", ...
  CString audioCodecName;
  CString outputPath;
  CString videoCodecName;
  CString frameRate;       // text, parsed as a floating-point number
  int32_t audioChannels = 2;
  int32_t audioBitRate = 128;     // kbit/s
  int32_t audioSampleRate = 44100;
  int32_t videoBitRate = 4000;    // kbit/s
  int32_t width = 1280;
  int32_t height = 720;
};

// The drawing side of a produce job, in the program's context (AppProduceCompositor; the preview's
// compositor, RegisterDocumentServices). createState makes the compose callback's user data for
// the job's layers and compose size; the engine hands it to compose for every frame and to release
// once it is done with it. A produce without one fails: it would lose captions, transitions and
// adjustment layers.
struct CProduceCompositor {
  void* (*createState)(std::shared_ptr<CMXMultiLayerManager> layers, int width, int height) = nullptr;
  QELVE::QELVEComposeFunction compose = nullptr;
  QELVE::QELVEComposeRelease release = nullptr;
};
extern const CAppServiceSlot<CProduceCompositor> AppProduceCompositor;
