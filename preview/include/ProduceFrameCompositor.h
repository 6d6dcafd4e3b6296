// The produce frame compositor: the engine's layer merge option calls ComposeProduceFrame on its
// produce thread once per output frame with one decoded picture per visual track. The pictures go
// into the produce layer stack, the produce's layer renderer composes the frame on the produce's
// own Direct2D context, and the result is read back into a new 32-bit engine video sample.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>
#include <mutex>

#include "QelVideoEngine.h"

class CDirect2DContextWrapper;
class CMXLayerRenderer;
class CMXMultiLayerManager;

// The compose callback's user pointer: made on the heap by the produce builder, freed by
// ReleaseComposeContext when the engine drops the registration.
struct CProduceComposeContext {
  std::shared_ptr<CMXLayerRenderer> renderer;
  std::shared_ptr<CDirect2DContextWrapper> context;
  // The CPU-readable bitmap frames are read back through, kept from one frame to the next.
  std::mutex readBackLock;
  CComPtr<ID2D1Bitmap1> readBack;
};

// 0 when *out received a new sample (the caller owns it), -1 otherwise.
int ComposeProduceFrame(QELVE::QELVEMediaSample** out, const QELVE::QELVELayerFrames* frames, int width, int height,
                        void* context);
void ReleaseComposeContext(void* context);
// A compose context for one produce job: a new renderer on the job's layers and a new Direct2D
// context from the process's Direct2D manager (made on first use); null without a context. The
// document's produce builder takes it, ComposeProduceFrame and ReleaseComposeContext as its
// compositor at start-up.
void* CreateProduceComposeState(std::shared_ptr<CMXMultiLayerManager> layers, int width, int height);
// The registration record for QELVELayerMergeOption::SetComposeCallback (owned flag set).
QELVE::QELVEComposeCallback MakeProduceComposeCallback(CProduceComposeContext* context);
