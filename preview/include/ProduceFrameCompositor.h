// The produce frame compositor: the engine's layer merge option calls ComposeProduceFrame on its
// produce thread once per output frame with one decoded picture per visual track. The pictures go
// into the produce layer stack, the produce's layer renderer composes the frame on the produce's
// own Direct2D context, and the result is read back into a CPU-readable bitmap that the returned
// 32-bit engine video sample reads in place.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "DibHandle.h"
#include "QelVideoEngine.h"

class CDirect2DContextWrapper;
class CMXLayerRenderer;
class CMXMultiLayerManager;

// The CPU-readable bitmaps frames are read back through. A composed sample reads its bitmap in
// place until the encoder drops it, so several are in use at once; a returned one is kept for a
// later frame. Shared by the compose context and every sample still out, since samples may be
// released on the encoder's thread after the context is gone.
class CProduceReadBackPool {
 public:
  static constexpr size_t kMaxSpare = 4;
  // A spare bitmap of this format and size (null when none): spares of another kind are dropped.
  CComPtr<ID2D1Bitmap1> Take(const D2D1_PIXEL_FORMAT& format, UINT32 width, UINT32 height);
  // Keeps an unmapped bitmap for reuse, unless kMaxSpare are kept already.
  void GiveBack(CComPtr<ID2D1Bitmap1> bitmap);
  size_t GetSpareCount();

 private:
  std::mutex m_lock;
  std::vector<CComPtr<ID2D1Bitmap1>> m_spare;
};

// The compose callback's user pointer: made on the heap by the produce builder, freed by
// ReleaseComposeContext when the engine drops the registration.
struct CProduceComposeContext {
  std::shared_ptr<CMXLayerRenderer> renderer;
  std::shared_ptr<CDirect2DContextWrapper> context;
  std::shared_ptr<CProduceReadBackPool> readBack = std::make_shared<CProduceReadBackPool>();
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
