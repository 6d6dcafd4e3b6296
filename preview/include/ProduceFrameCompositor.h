// The produce frame compositor: the engine's layer merge option calls ComposeProduceFrame on its
// produce thread once per output frame with one decoded picture per visual track. The pictures go
// into the produce layer stack, the produce's layer renderer composes the frame on the produce's
// own Direct2D context, and the result is read back into a CPU-readable bitmap that the returned
// 32-bit engine video sample reads in place.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>
#include <vector>

#include "DibHandle.h"
#include "QelVideoEngine.h"

class CDirect2DContextWrapper;
class CMXLayerRenderer;
class CMXMultiLayerManager;

// The compose callback's user pointer: made on the heap by the produce builder, freed by
// ReleaseComposeContext when the engine drops the registration.
struct CProduceComposeContext {
  std::shared_ptr<CMXLayerRenderer> renderer;
  std::shared_ptr<CDirect2DContextWrapper> context;
  // The last picture given to each engine layer's group, written again in place for the next
  // frame when no one else holds it.
  std::vector<CDIBHandle> pictures;
  // The last sample of each engine layer that went to the encoder as the frame itself, one
  // reference each, in place of its picture in `pictures`.
  std::vector<QELVE::QELVEMediaSample*> passedOn;
  CProduceComposeContext() = default;
  CProduceComposeContext(const CProduceComposeContext&) = delete;
  CProduceComposeContext& operator=(const CProduceComposeContext&) = delete;
  ~CProduceComposeContext();
};

// 0 when *out received a new sample (the caller owns it; it may outlive the context), -1 otherwise.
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
