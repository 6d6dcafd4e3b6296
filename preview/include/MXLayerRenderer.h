// CMXLayerRenderer: composes one picture of the project at one time from the layers of a layer
// stack, for the canvas and for produce alike: video and still-image layers with placement,
// opacity, blend mode and adjustment layers, transitions between neighbouring clips, captions
// (above every picture layer) and, for the preview, the watermark. Every layer goes through
// RenderLayerImage; the result is a Direct2D bitmap on the caller's context.
//
// Frames are bottom-up like the DIBs they are made from: row 0 is the picture's bottom row. A
// bitmap that Direct2D draws top-down (the caption) is placed with a negative vertical scale, and
// an overlay measured from the top edge (the watermark) is converted to that orientation.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>
#include <dwrite.h>

#include <memory>
#include <mutex>
#include <vector>

#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerSettings.h"
#include "DibHandle.h"
#include "MXHeldSideCache.h"
#include "MXMultiLayerManager.h"
#include "TimeStamp.h"
#include "windows.h"

class CCanvasDimensionSettings;
class CDirect2DContextWrapper;
class CTransitionProperty;
struct CTransitionState;

// The open document's display-area settings (the context's AppCanvasSettingsSource) give the
// background colour that fills every frame; without a source or a document the frame is black.

// The arguments of one RenderFrame call, handed on to captions and transitions.
struct MXFrameParameters {
  std::shared_ptr<CDirect2DContextWrapper> context;
  SIZE outputSize{0, 0};  // size of the composed bitmap
  POINT offset{0, 0};     // the display area's origin inside the output, in output pixels
  float scale = 1.0f;     // display-area pixels to output pixels
  SIZE canvasSize{0, 0};  // the project's display area
  CTimeStamp time;
  RECT OutputRect() const { return RECT{0, 0, outputSize.cx, outputSize.cy}; }
};

class CMXLayerRenderer {
 public:
  CMXLayerRenderer() = default;
  CMXLayerRenderer(const CMXLayerRenderer&) = delete;
  CMXLayerRenderer& operator=(const CMXLayerRenderer&) = delete;
  virtual ~CMXLayerRenderer();

  void SetLayerStack(const std::shared_ptr<CMXMultiLayerManager>& stack);
  std::shared_ptr<CMXMultiLayerManager> GetLayerStack() const;

  // The composed frame (the caller owns it) or null. Called between the context's BeginDraw and
  // EndDraw; bitmaps given back to the pool meanwhile are free again at that EndDraw.
  CComPtr<ID2D1Bitmap1> RenderFrame(const std::shared_ptr<CDirect2DContextWrapper>& context, SIZE outputSize,
                                    POINT offset, float scale, SIZE canvasSize, const CTimeStamp& time,
                                    int32_t drawWatermark);

  // A new, non-pooled target bitmap cleared to the colour; null without a device context or for
  // a side that is not positive.
  static CComPtr<ID2D1Bitmap1> CreateFilledBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                  SIZE size, const D2D1_COLOR_F& colour, DXGI_FORMAT format);
  // Draws the bitmap over the frame through the matrix; the result replaces the frame. The layer
  // target comes from the context's pool unless pooledTarget is false: a pooled one stays taken
  // until EndDraw, a plain one goes as soon as the draw is done.
  static void DrawBitmapToTarget(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                 CComPtr<ID2D1Bitmap1>& frame, ID2D1Bitmap1* bitmap, const D2D1_MATRIX_3X2_F& transform,
                                 SIZE outputSize, int32_t blendMode, bool pooledTarget = true);
  // A new transparent bitmap of r's size holding the part r of the bitmap.
  static CComPtr<ID2D1Bitmap1> CropBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                          ID2D1Bitmap1* bitmap, const RECT& r);
  // A canvas zoomed out draws a layer smaller than its picture. Its adjustment chains then run on
  // the picture shrunk to about the size it is drawn at (the larger of its two axes' scales), as
  // the canvas shows it, not on every pixel of the picture: at half size that is a quarter of the
  // work. Nothing shrinks at a display scale of 1 or more (produce) or for a layer drawn at its
  // size or larger. scale is what the chains' pixel-sized values are made for.
  struct AdjustmentShrink {
    float scale = 1.0f;
    D2D1_SIZE_U size{0, 0};             // the shrunk picture
    D2D1_MATRIX_3X2_F transform{};      // draws the shrunk picture where the whole one went
    bool IsShrunk() const { return scale < 1.0f; }
  };
  static AdjustmentShrink PlanAdjustmentShrink(float displayScale, const D2D1_MATRIX_3X2_F& transform,
                                               MXLayerSize image);
  // The picture drawn at the plan's size (bilinear, as the layer would have been drawn), from the
  // context's pool when asked (given back there after use); null when the plan shrinks nothing or
  // the drawing fails.
  static CComPtr<ID2D1Bitmap1> ShrinkForAdjustments(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                    ID2D1Bitmap1* picture, const AdjustmentShrink& plan, bool pooled);
  // A video picture (opaque or premultiplied, 32-bit) the plan shrinks to exactly half, halved
  // on the CPU and uploaded: the same pixels as ShrinkForAdjustments of its upload, with a
  // quarter of the upload and no resampling on the device. Null for any other plan or picture.
  static CComPtr<ID2D1Bitmap1> UploadHalvedForAdjustments(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                          const CDIBHandle& picture, const AdjustmentShrink& plan,
                                                          bool pooled);

  // The chains of the layer's adjustment layers active at the time, the clip's last adjustment
  // layer first; a setting that gives no chain is left out.
  std::shared_ptr<CAdjustmentLayerEffectChainList> CollectAdjustmentChains(
      const std::shared_ptr<CDirect2DContextWrapper>& context, LayerId id, const AdjustmentImageInfo& info,
      const CTimeStamp& time);
  // The settings those chains are made from, in the same order.
  std::vector<std::shared_ptr<CAdjustmentLayerSettings>> CollectAdjustmentSettings(LayerId id, const CTimeStamp& time);

  // The adjusted pictures of transition sides that hold still, kept across the transition's frames.
  CMXHeldSideCache& GetHeldSideCache() { return m_heldSides; }

  // A produce draws its frames once, forward, and never comes back to a transition it has passed
  // or to a clip whose time is over. Such a renderer notes the frame cache's pictures its
  // transitions read; ReleasePassedPictures, at a time when no transition is drawn, takes them out
  // of the cache and has the video clips whose time is over let go of their last pictures. The
  // editor's canvas can seek back and keeps them (off by default).
  void SetRunsForwardOnce(bool once) { m_runsForwardOnce = once; }
  // True when anything was let go.
  bool ReleasePassedPictures(const CTimeStamp& time);
  // Notes a frame cache picture a transition read (forward runs only; nothing otherwise).
  void NoteTransitionPicture(uint64_t frameCacheKey);

  // The caption layer's bitmap at display-area size (top-down), cached in the layer until the
  // caption is marked stale; null when there is nothing to draw.
  CComPtr<ID2D1Bitmap1> RenderCaptionBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context, LayerId id,
                                            SIZE canvasSize);

  // Draws a layer and its transition partner into the frame.
  void DrawTransitionLayer(const MXFrameParameters& frameParameters, LayerId id, CTransitionProperty* transition,
                           CComPtr<ID2D1Bitmap1>& frame);
  void SetupTransition(const MXFrameParameters& frameParameters, LayerId id, CTransitionProperty* transition,
                       CTransitionState& state);

 private:
  void DrawGroupLayer(const MXFrameParameters& p, CComPtr<ID2D1Bitmap1>& frame, int group, int pass);
  void DrawWatermark(const MXFrameParameters& p, CComPtr<ID2D1Bitmap1>& frame);

  mutable std::mutex m_stackLock;  // guards the shared pointer itself, not the stack
  std::shared_ptr<CMXMultiLayerManager> m_layerStack;
  CComPtr<IDWriteFactory> m_writeFactory;
  CMXHeldSideCache m_heldSides;
  bool m_runsForwardOnce = false;
  std::mutex m_keysLock;
  std::vector<uint64_t> m_transitionKeys;  // frame cache pictures read by transitions; forward runs only
};

// The record fields every use of the renderer shares: context, no mask or feathering, the
// output rectangle, premultiplied background and a pooled first target.
struct LayerRenderRecord;
void InitLayerRecord(LayerRenderRecord& record, const std::shared_ptr<CDirect2DContextWrapper>& context,
                     const RECT& outputRect);
