/*
 * Draws a layer that is inside a transition, together with the neighbour it blends with, into the
 * frame. DrawTransitionLayer has SetupTransition turn the transition's kind and progress into
 * effect chains, matrices, clips and opacities for both sides. Each side is then rendered to a
 * canvas-sized bitmap, passed through its transition chain in a full frame and cropped. The
 * incoming side must be ready before the outgoing one, whose rendering may draw the incoming
 * picture into the frame. The two crops are finally drawn in the order the kind asks for.
 * Direction 1 means the layer itself is outgoing; with 0 it is incoming.
 */
#include "MXTransitionCompositor.h"

#include <d2d1helper.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Dib.h"
#include "D2DTransition.h"
#include "Direct2DContextWrapper.h"
#include "ImageProperty.h"
#include "LayerImageRendering.h"
#include "MXLayerRenderer.h"
#include "MediaFrameCacheManager.h"
#include "TimelineElement.h"
#include "TransitionProperty.h"

namespace {

// One rendered side: its bitmap, where it goes in the frame and how it blends.
struct TransitionSideImage {
  CComPtr<ID2D1Bitmap1> bitmap;
  POINT position{0, 0};
  int32_t blend = 0;
};

// Input for rendering one side, either the layer itself or its neighbour. The default id (-1, -1)
// resolves to no layer, so a side left unfilled renders nothing.
struct TransitionSide {
  LayerId id = MakeLayerId(-1, -1);
  CDIBHandle frame;
  // Relative to the canvas, without the display offset. All zeros means "no clip".
  RECT clip{0, 0, 0, 0};
  // A percentage from the transition, multiplied with the layer's own opacity when the side is
  // rendered.
  int32_t opacity = 100;
  std::shared_ptr<CAdjustmentLayerEffectChain> chain;
  D2D1_MATRIX_3X2_F transform{{{1, 0, 0, 1, 0, 0}}};
  CTimeStamp time;
  bool held = false;  // its picture stays the same over the transition's frames
};

bool TransitionRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Separates "no clip set" from a clip that is merely empty: {800, 0, 800, 600} has no area but is
// not zero, so it hides the side instead of showing all of it.
bool TransitionRectZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Rectangles that do not overlap give all zeros rather than an inverted rectangle, so callers need
// only test the result for emptiness.
RECT TransitionIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (TransitionRectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

// The canvas as it lies in the output frame, with its size rounded to the nearest pixel: a width
// of 1001 at scale 0.5 gives 500.5 and so 501. The side bitmaps take their size from this
// rectangle, so they must all go through it to match.
RECT TransitionCanvasRect(const MXFrameParameters& p) {
  LONG w = static_cast<LONG>(static_cast<float>(p.canvasSize.cx) * p.scale + 0.5f);
  LONG h = static_cast<LONG>(static_cast<float>(p.canvasSize.cy) * p.scale + 0.5f);
  return RECT{p.offset.x, p.offset.y, p.offset.x + w, p.offset.y + h};
}

RECT TransitionVisibleCanvas(const MXFrameParameters& p) {
  return TransitionIntersect(TransitionCanvasRect(p), p.OutputRect());
}

// Moves and scales the canvas rectangle by the side's transition matrix. For an 800-wide canvas at
// x = 100 and a matrix that only shifts by dx = -200, the side spans -100 to 700; TransitionCrop
// then keeps 100 to 700.
RECT TransitionSideRect(const MXFrameParameters& p, const D2D1_MATRIX_3X2_F& t) {
  RECT canvas = TransitionCanvasRect(p);
  float w = static_cast<float>(canvas.right - canvas.left), h = static_cast<float>(canvas.bottom - canvas.top);
  float left = static_cast<float>(p.offset.x) + t.dx, top = static_cast<float>(p.offset.y) + t.dy;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + w * t.m11 + h * t.m21),
              static_cast<LONG>(top + w * t.m12 + h * t.m22)};
}

// The part of a side's full-frame picture inside its rectangle and clip, with its position.
TransitionSideImage TransitionCrop(const MXFrameParameters& p, ID2D1Bitmap1* full, const RECT& sideRect, const RECT& clip) {
  TransitionSideImage image;
  if (!full) return image;
  RECT bound = TransitionCanvasRect(p);
  // The clip is given in canvas coordinates, so the display offset is added before it is compared
  // with the side's rectangle, which is in frame coordinates.
  if (!TransitionRectZero(clip))
    bound = RECT{clip.left + p.offset.x, clip.top + p.offset.y, clip.right + p.offset.x, clip.bottom + p.offset.y};
  RECT r = TransitionIntersect(sideRect, bound);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  if (TransitionRectEmpty(r)) return image;
  image.bitmap = CMXLayerRenderer::CropBitmap(p.context, full, r);
  // The crop keeps the place it had in the full frame, so drawing it at this position puts its
  // pixels back where they were.
  image.position = POINT{r.left, r.top};
  return image;
}

// A missing chain gives a null list, not a list holding a null entry.
std::shared_ptr<CAdjustmentLayerEffectChainList> TransitionChainList(
    const std::shared_ptr<CAdjustmentLayerEffectChain>& chain) {
  if (!chain) return nullptr;
  auto list = std::make_shared<CAdjustmentLayerEffectChainList>();
  list->push_back(chain);
  return list;
}

D2D1_MATRIX_3X2_F TransitionTranslation(POINT at) {
  return D2D1::Matrix3x2F::Translation(static_cast<float>(at.x), static_cast<float>(at.y));
}

// A side without a bitmap is skipped, which is how sides that are missing, failed or fully clipped
// drop out of the frame.
void TransitionDrawSideImage(const MXFrameParameters& p, CComPtr<ID2D1Bitmap1>& frame, const TransitionSideImage& image,
                         int32_t blend) {
  if (!image.bitmap) return;
  CMXLayerRenderer::DrawBitmapToTarget(p.context, frame, image.bitmap, TransitionTranslation(image.position),
                                       p.outputSize, blend, false);
}

// Record 2 of a side: the layer's canvas-sized picture J through the side's chain, placed at the
// display area's origin over the background.
CComPtr<ID2D1Bitmap1> TransitionFullFrame(const MXFrameParameters& p, ID2D1Bitmap1* background, ID2D1Bitmap1* j,
                                          const std::shared_ptr<CAdjustmentLayerEffectChain>& chain) {
  if (!background || !j) return CComPtr<ID2D1Bitmap1>();
  LayerRenderRecord record;
  InitLayerRecord(record, p.context, p.OutputRect());
  record.background = background;
  record.source = j;
  record.chains = TransitionChainList(chain);
  record.opacity = 1.0f;
  record.blendMode = 0;
  // The display offset is applied only here; the layer's canvas-sized picture was rendered with
  // its origin at 0, 0.
  record.transform = TransitionTranslation(p.offset);
  record.sourcePremultiplied = 1;
  record.pooledFirstTarget = 0;
  return RenderLayerImage(record);
}

}  // namespace

namespace {

std::shared_ptr<CD2DTransition> TransitionRendererOfKind(int kind) {
  switch (kind) {
    case MXTransitionSlideLeft: return std::make_shared<CD2DTransitionSlideLeft>();
    case MXTransitionSlideRight: return std::make_shared<CD2DTransitionSlideRight>();
    case MXTransitionBarn: return std::make_shared<CD2DTransitionBarn>();
    case MXTransitionInsert: return std::make_shared<CD2DTransitionInsert>();
    case MXTransitionDepositUp: return std::make_shared<CD2DTransitionDepositUp>();
    case MXTransitionBlinds: return std::make_shared<CD2DTransitionBlinds>();
    case MXTransitionCheckerboard: return std::make_shared<CD2DTransitionCheckerboard>();
    case MXTransitionSkew: return std::make_shared<CD2DTransitionSkew>();
    case MXTransitionFold: return std::make_shared<CD2DTransitionFold>();
    case MXTransitionRoundZoom: return std::make_shared<CD2DTransitionRoundZoom>();
    case MXTransitionFade: return std::make_shared<CD2DTransitionFade>();
    case MXTransitionZigZag: return std::make_shared<CD2DTransitionZigZag>();
    case MXTransitionPixelate: return std::make_shared<CD2DTransitionPixelate>();
    default: return nullptr;
  }
}

}  // namespace

// An unknown kind or a null context returns a default effect. Progress and pixel offset are set on
// the renderer first, because the calls that create the chain and read the matrix do not take them
// as arguments.
MXTransitionEffect MakeTransitionEffect(const std::shared_ptr<CDirect2DContextWrapper>& context, int kind,
                                        float progress, int pixelOffset) {
  MXTransitionEffect effect;
  std::shared_ptr<CD2DTransition> renderer = TransitionRendererOfKind(kind);
  if (!renderer || !context) return effect;
  renderer->m_fProgress = progress;
  renderer->m_nPixelOffset = pixelOffset;
  effect.chain = renderer->CreateEffectChain(context.get());
  effect.matrix = renderer->GetTransform();
  return effect;
}

// The application supplies the function that tells SetupTransition whether a partner element is an
// image and which media id it has. Without it the info keeps its default values.
const CAppServiceSlot<MXTransitionElementReader> AppTransitionElementReader{u"transition neighbour reader"};

// Gives the share of the transition that has passed at the given time. With a begin of 10 s and a
// length of 2 s, 10.5 s gives 0.25. The result is not clamped, so the time is expected to lie
// inside the transition.
float ComputeTransitionProgress(const CTransitionProperty& transition, const CTimeStamp& time) {
  CTimeStamp d = transition.GetDuration();
  CTimeStamp e = CTimeStamp::Subtract(time, transition.GetBegin());
  double elapsed = static_cast<double>(e.frame) / e.rate + e.seconds;
  double length = static_cast<double>(d.frame) / d.rate + d.seconds;
  float p = static_cast<float>(elapsed / length);
  // With a connected element, the two layers each cover half of one shared run: the outgoing layer
  // goes from 0 to 0.5 and the incoming one from 0.5 to 1. The 0.25 above becomes 0.125 for the
  // outgoing side or 0.625 for the incoming one.
  if (transition.GetConnectedElement()) {
    p = p * 0.5f;
    if (transition.GetDirection() == 0) p += 0.5f;
  }
  return p;
}

// Works in two parts: first the kind sets effects, clips, opacities and drawing order, then the
// connected element supplies the neighbour's id and picture. A missing picture leaves
// neighbourFrame null, and DrawTransitionLayer then draws without a neighbour.
void CMXLayerRenderer::SetupTransition(const MXFrameParameters& p, LayerId id, CTransitionProperty* transition,
                                       CTransitionState& state) {
  if (!transition) return;
  const float progress = ComputeTransitionProgress(*transition, p.time);
  state.progress = progress;
  state.direction = transition->GetDirection();
  const bool outgoingIsOwn = state.direction == 1;
  // The kinds below think in outgoing and incoming sides, while the state is stored as own and
  // neighbour; these two helpers translate by direction.
  auto setOutgoing = [&](const MXTransitionEffect& effect) {
    if (outgoingIsOwn) state.ownChain = effect.chain, state.ownMatrix = effect.matrix;
    else state.neighbourChain = effect.chain, state.neighbourMatrix = effect.matrix;
  };
  auto setIncoming = [&](const MXTransitionEffect& effect) {
    if (!outgoingIsOwn) state.ownChain = effect.chain, state.ownMatrix = effect.matrix;
    else state.neighbourChain = effect.chain, state.neighbourMatrix = effect.matrix;
  };
  const int type = transition->GetType();
  switch (type) {
    // The slides are the kinds here that pass the scaled canvas width as the pixel offset. Their
    // outgoing picture starts on a transparent canvas, so it does not take along what already lies
    // in the frame.
    case MXTransitionSlideLeft:
    case MXTransitionSlideRight:
      setOutgoing(MakeTransitionEffect(p.context, type, progress,
                                       static_cast<int>(static_cast<float>(p.canvasSize.cx) * p.scale)));
      state.incomingBeneath = 1;
      state.outgoingStartsFromFrame = 0;
      break;
    // Only the outgoing side gets an effect; it lies on top, and the incoming picture shows where
    // the effect uncovers it. The outgoing picture starts from the frame's content, so what lies
    // under the layer goes through the effect with it.
    case MXTransitionBarn:
    case MXTransitionInsert:
    case MXTransitionDepositUp:
    case MXTransitionBlinds:
    case MXTransitionCheckerboard:
    case MXTransitionSkew:
    case MXTransitionRoundZoom:
    case MXTransitionZigZag:
      setOutgoing(MakeTransitionEffect(p.context, type, progress, 0));
      state.incomingBeneath = 1;
      state.outgoingStartsFromFrame = 1;
      break;
    case MXTransitionFold: {
      const int I = static_cast<int>(static_cast<float>(p.canvasSize.cx) * p.scale + 0.5f);
      const int H = static_cast<int>(static_cast<float>(p.canvasSize.cy) * p.scale + 0.5f);
      const float pi = 3.1415927f;
      if (state.direction == 1) {
        // Stays below the midpoint, so the outgoing half stops just short of edge-on. The clip
        // shows the incoming side from the fold's moving edge to the right: for a width of 800
        // that edge is at 800 for t = 0, 682 for t = 0.25 and 412 for t = 0.49.
        float t = progress >= 0.5f ? 0.49f : progress;
        MXTransitionEffect effect = MakeTransitionEffect(p.context, type, t, 0);
        state.ownChain = effect.chain;
        state.ownMatrix = effect.matrix;
        state.incomingClip = RECT{I / 2 + static_cast<int>(std::cos(t * pi) * (static_cast<float>(I) * 0.5f)), 0, I, H};
        state.incomingBeneath = 1;
      } else {
        // The second half mirrors the first, now with the effect on the incoming layer, which is
        // drawn on top. For a width of 800 the outgoing side keeps its left 400 pixels at t = 0.5,
        // 117 at t = 0.75 and none at t = 1.
        float t = std::max(0.5f, progress);
        const float K = static_cast<float>(I) * 0.5f;
        const float c = std::cos((1.0f - t) * pi);
        MXTransitionEffect effect = MakeTransitionEffect(p.context, type, t, static_cast<int>(K - (c * K - 0.5f)));
        state.ownChain = effect.chain;
        state.ownMatrix = effect.matrix;
        state.outgoingClip = RECT{0, 0, static_cast<int>(K - c * K + 0.5f), H};
        state.incomingBeneath = 0;
      }
      state.outgoingStartsFromFrame = 0;
      break;
    }
    // Both sides get the same kind of effect with opposite progress: at 0.25 the outgoing one is
    // made with 0.25 and the incoming one with 0.75.
    case MXTransitionFade:
      setOutgoing(MakeTransitionEffect(p.context, type, progress, 0));
      setIncoming(MakeTransitionEffect(p.context, type, 1.0f - progress, 0));
      state.incomingBeneath = 1;
      state.outgoingStartsFromFrame = 1;
      break;
    case MXTransitionPixelate: {
      setOutgoing(MakeTransitionEffect(p.context, type, progress, 0));
      setIncoming(MakeTransitionEffect(p.context, type, progress, 0));
      state.incomingBeneath = 0;
      state.outgoingStartsFromFrame = 0;
      if (state.direction == 1) {
        // The neighbour takes what is left of 100, so truncation cannot make the two sum to
        // anything else: at progress 0.333 the layer gets 66 and the neighbour 34.
        state.ownOpacity = static_cast<int>(100.0f - progress * 100.0f);
        state.neighbourOpacity = 100 - state.ownOpacity;
      } else {
        state.ownOpacity = static_cast<int>(progress * 100.0f);
        state.neighbourOpacity = 100 - state.ownOpacity;
      }
      break;
    }
    default:
      break;  // an unknown kind draws both sides without effect
  }

  ITimelineElement* partner = transition->GetConnectedElement();
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  // The effects above are already stored at this point, so a transition without a partner still
  // runs them, against the background.
  if (!partner || !stack) return;
  MXTransitionNeighbourInfo info;
  std::shared_ptr<MXTransitionElementReader> reader =
      RequireAppService(AppTransitionElementReader, u"MXTransitionCompositor");
  if (reader && *reader) (*reader)(partner, info);
  CTimeStamp frameTime;
  if (state.direction == 0) {
    // The incoming layer follows its partner, so the picture wanted is the one just before the
    // partner's end, not one at the end itself. The guess for its place is one index back; index
    // -1 is harmless, as the stack's lookup rejects it.
    frameTime = CTimeStamp::Subtract(partner->GetInternalEnd(), CTimeStamp(0, 1, 30));
    state.neighbourId = MakeLayerId(LayerIdGroup(id), LayerIdIndex(id) - 1);
  } else {
    frameTime = partner->GetInternalBegin();
    state.neighbourId = MakeLayerId(LayerIdGroup(id), LayerIdIndex(id) + 1);
  }
  // The partner's own layer, wherever it sits: its placement is the one its picture is drawn with.
  const MXLayerPosition partnerAt = stack->FindLayerByElementId(partner->GetId());
  // Neighbouring indices are only a guess; the partner may sit in another group, and its real
  // position replaces the guess when the element is found.
  if (partnerAt.group >= 0) state.neighbourId = MakeLayerId(partnerAt.group, partnerAt.index);
  // An image has a single picture, so a fixed time gives it the same cache key whichever end of it
  // the transition touches.
  if (info.isImage) frameTime = CTimeStamp(0, 0, 30);
  uint64_t key = MakeFrameCacheKey(info.mediaId, frameTime);
  if (info.isImage) {
    // For an image the picture already in the stack is preferred, and the frame cache is asked
    // only when there is none.
    CDIBHandle picture = stack->GetLayerImage(state.neighbourId, 0);
    if (!picture.IsNull()) {
      state.neighbourFrame = picture;
      return;
    }
  }
  std::shared_ptr<CMediaFrameCacheManager> cache = RequireAppService(AppFrameCache, u"MXTransitionCompositor");
  CDIBHandle picture;
  // The key is noted before the lookup, so it is recorded on a miss as well as on a hit.
  NoteTransitionPicture(key);
  if (cache && cache->GetFrame(key, picture, 0) && !picture.IsNull()) state.neighbourFrame = picture;
  else OutputDebugStringW(u"Mx_Debug: Get Frame From Cache failed\r\n");
}

namespace {

// Steps shared by both sides: the layer's chains, opacity, blend and uploaded source; a picture
// that does not match the layer's is stored into it so that the plain path waits for the engine.
struct TransitionSideSource {
  std::shared_ptr<CAdjustmentLayerEffectChainList> chains;
  float opacity = 1.0f;
  int32_t blend = 0;
  CComPtr<ID2D1Bitmap1> source;
};

}  // namespace

// Renders one side's layer into a canvas-sized bitmap (record 1 of the side); null on failure.
// A transition's uploads and layer targets are not pooled: a pooled bitmap stays taken until
// EndDraw, so a frame's transition would hold every bitmap it made (about nine frame-sized ones)
// where a plain one goes, and its memory is used again, as soon as the next step has it.
// A side whose picture holds still has its adjusted picture (the layer through its chains on a
// transparent canvas) kept in the renderer's held-side cache and drawn over the canvas from there:
// the bytes of running the chains over the canvas, since over a transparent target the layer's
// pixels are stored as they are and then go over the canvas by the same source-over.
static CComPtr<ID2D1Bitmap1> TransitionRenderLayerCanvas(CMXLayerRenderer& renderer, const MXFrameParameters& p,
                                                         const TransitionSide& side, ID2D1Bitmap1* layerCanvas) {
  std::shared_ptr<CMXMultiLayerManager> stack = renderer.GetLayerStack();
  CComPtr<ID2D1Bitmap1> none;
  if (!stack || !layerCanvas) return none;
  CRefHandle<CMXLayer> layer = stack->GetLayer(side.id);
  if (!layer) return none;
  TransitionSideSource s;
  MXLayerSize size = stack->GetLayerImageSize(side.id);
  s.opacity = static_cast<float>(side.opacity) / 100.0f;
  if (CImageProperty* property = stack->GetLayerImageProperty(side.id)) {
    // The two percentages multiply: a layer at 80 on a side at 50 is drawn at 0.4. Without an
    // image property only the side's share applies.
    s.opacity = static_cast<float>(property->GetOpacity()) / 100.0f * static_cast<float>(side.opacity) / 100.0f;
    s.blend = property->GetBlendMode();
  }
  bool still = stack->IsLayerStill(side.id);
  // Only a still layer may use its cached bitmap; for a moving one it need not be the picture of
  // this frame.
  if (still) s.source = layer->GetCachedBitmap();
  CDIBHandle current = stack->GetLayerImage(side.id, 0);
  if (!side.frame.IsNull() && (current.IsNull() || current->GetWidth() != side.frame->GetWidth()))
    layer->SetFrame(side.frame, 1, 0);
  // The matrix is the one for the layer's current picture, so it is read once the side's picture
  // is stored; the shrink is planned for the picture drawn.
  MXLayerMatrix m = stack->GetLayerMatrix(side.id);
  // The layer matrix is in canvas units, so its translation is scaled too: a shift of 100 at scale
  // 0.5 is 50 pixels. The display offset is left out because this target starts at the canvas
  // corner.
  const D2D1_MATRIX_3X2_F transform{{{m._11 * p.scale, m._12 * p.scale, m._21 * p.scale, m._22 * p.scale,
                                      m._31 * p.scale, m._32 * p.scale}}};
  MXLayerSize drawn = size;
  if (s.source) {
    const D2D1_SIZE_U pixels = s.source->GetPixelSize();
    drawn = MXLayerSize{static_cast<int32_t>(pixels.width), static_cast<int32_t>(pixels.height)};
  } else if (!side.frame.IsNull()) {
    drawn = MXLayerSize{side.frame->GetWidth(), side.frame->GetHeight()};
  }
  RECT canvas = TransitionCanvasRect(p);
  const D2D1_SIZE_U target{static_cast<UINT32>(std::max<LONG>(canvas.right - canvas.left, 0)),
                           static_cast<UINT32>(std::max<LONG>(canvas.bottom - canvas.top, 0))};
  // Only a canvas the layer target matches (size and format) draws the kept picture as it is.
  const D2D1_SIZE_U canvasPixels = layerCanvas->GetPixelSize();
  bool keep = side.held && p.context && renderer.GetHeldSideCache().IsEnabled() &&
              canvasPixels.width == target.width && canvasPixels.height == target.height &&
              layerCanvas->GetPixelFormat().format == DXGI_FORMAT_B8G8R8A8_UNORM &&
              layerCanvas->GetPixelFormat().alphaMode == D2D1_ALPHA_MODE_PREMULTIPLIED;
  CMXHeldSideCache::Key key;
  // The adjusted picture already contains the placement and opacity, so it is drawn with neither;
  // only the layer's blend mode remains to be applied against the real canvas.
  auto drawKept = [&](ID2D1Bitmap1* adjusted) {
    LayerRenderRecord over;
    InitLayerRecord(over, p.context, RECT{0, 0, canvas.right - canvas.left, canvas.bottom - canvas.top});
    over.background = layerCanvas;
    over.source = adjusted;
    over.opacity = 1.0f;
    over.blendMode = s.blend;
    over.sourcePremultiplied = 1;
    over.pooledFirstTarget = 0;
    return RenderLayerImage(over);
  };
  if (keep) {
    key.context = p.context.get();
    // Attach adds no reference of its own: the key takes over the one that comes with the returned
    // pointer.
    key.device.Attach(p.context->GetDeviceContext());
    key.id = side.id;
    key.picture = side.frame;
    key.bitmap = s.source;
    key.transform = transform;
    key.displayScale = p.scale;
    key.drawn = drawn;
    key.imageSize = size;
    key.target = target;
    // Opacity belongs to the key because it is part of the kept pixels. The blend mode does not,
    // since drawKept applies it on each draw.
    key.opacity = s.opacity;
    key.settings = renderer.CollectAdjustmentSettings(side.id, side.time);
    // A side without adjustments would only keep a copy of its picture, one more frame-sized
    // bitmap for as long as the transition lasts.
    keep = !key.settings.empty();
    if (keep)
      if (CComPtr<ID2D1Bitmap1> adjusted = renderer.GetHeldSideCache().Find(key)) return drawKept(adjusted);
  }
  CMXLayerRenderer::AdjustmentShrink shrink = CMXLayerRenderer::PlanAdjustmentShrink(p.scale, transform, drawn);
  s.chains = renderer.CollectAdjustmentChains(p.context, side.id,
                                              AdjustmentImageInfo{shrink.scale, size.width, size.height}, side.time);
  // Shrinking serves the adjustments only. Without chains the default plan is restored, and the
  // picture is drawn at full size with the plain transform.
  if (!s.chains || s.chains->empty()) shrink = CMXLayerRenderer::AdjustmentShrink();
  bool shrunk = false;
  // A moving picture can be reduced during upload, which avoids a full-size bitmap. If that gives
  // nothing, the full picture is uploaded below and shrunk afterwards; the shrunk flag prevents a
  // second reduction.
  if (!s.source && !still && shrink.IsShrunk()) {
    s.source = CMXLayerRenderer::UploadHalvedForAdjustments(p.context, side.frame, shrink, false);
    shrunk = s.source != nullptr;
  }
  if (!s.source && !side.frame.IsNull()) p.context->GetD2DBitmapFromDIB(s.source, side.frame, false, false, still);
  if (!s.source) return none;
  // The chains were made for the shrunk picture: a failed shrink leaves the side out.
  if (shrink.IsShrunk() && !shrunk) {
    CComPtr<ID2D1Bitmap1> small = CMXLayerRenderer::ShrinkForAdjustments(p.context, s.source, shrink, false);
    if (!small) return none;
    s.source = small;
  }

  LayerRenderRecord record;
  InitLayerRecord(record, p.context, RECT{0, 0, canvas.right - canvas.left, canvas.bottom - canvas.top});
  record.background = layerCanvas;
  record.source = s.source;
  if (s.chains && !s.chains->empty()) record.chains = s.chains;
  record.opacity = s.opacity;
  record.blendMode = s.blend;
  // A shrunk source needs the plan's transform to cover the same area as the full picture would.
  record.transform = shrink.IsShrunk() ? shrink.transform : transform;
  record.sourcePremultiplied = 1;
  record.pooledFirstTarget = 0;
  if (keep) {
    CComPtr<ID2D1Bitmap1> clear = CMXLayerRenderer::CreateFilledBitmap(
        p.context, SIZE{canvas.right - canvas.left, canvas.bottom - canvas.top}, D2D1_COLOR_F{0, 0, 0, 0},
        DXGI_FORMAT_B8G8R8A8_UNORM);
    // For the kept picture the layer is rendered alone over a transparent canvas with blend mode
    // 0, so it does not depend on the canvas of this particular frame.
    record.background = clear;
    record.blendMode = 0;
    CComPtr<ID2D1Bitmap1> adjusted = clear ? RenderLayerImage(record) : CComPtr<ID2D1Bitmap1>();
    if (adjusted) {
      // The lookup uses the settings as collected; the copy is made only when something is stored.
      key.settings = CMXHeldSideCache::CopySettings(key.settings);
      renderer.GetHeldSideCache().Store(key, adjusted);
      return drawKept(adjusted);
    }
    // If the separate picture could not be made, the real canvas and blend mode are put back and
    // the layer is drawn directly.
    record.background = layerCanvas;
    record.blendMode = s.blend;
  }
  return RenderLayerImage(record);
}

// Renders the incoming side on its own, over transparent bitmaps, and does not touch the frame. A
// side without a picture or layer, or a canvas outside the output, returns an empty image that the
// drawing step skips.
static TransitionSideImage TransitionRenderIncoming(CMXLayerRenderer& renderer, const MXFrameParameters& p,
                                                const TransitionSide& side) {
  TransitionSideImage none;
  std::shared_ptr<CMXMultiLayerManager> stack = renderer.GetLayerStack();
  if (side.frame.IsNull() || !stack || !stack->GetLayer(side.id)) return none;
  if (TransitionRectEmpty(TransitionVisibleCanvas(p))) return none;
  RECT canvas = TransitionCanvasRect(p);
  CComPtr<ID2D1Bitmap1> layerCanvas = CMXLayerRenderer::CreateFilledBitmap(
      p.context, SIZE{canvas.right - canvas.left, canvas.bottom - canvas.top}, D2D1_COLOR_F{0, 0, 0, 0},
      DXGI_FORMAT_B8G8R8A8_UNORM);
  CComPtr<ID2D1Bitmap1> j = TransitionRenderLayerCanvas(renderer, p, side, layerCanvas);
  // Each step's bitmap goes as soon as the next is made, so that a frame's transition holds a
  // few frame-sized bitmaps at a time, not every one it made.
  layerCanvas.Release();
  CComPtr<ID2D1Bitmap1> background =
      CMXLayerRenderer::CreateFilledBitmap(p.context, p.outputSize, D2D1_COLOR_F{0, 0, 0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM);
  CComPtr<ID2D1Bitmap1> full = TransitionFullFrame(p, background, j, side.chain);
  j.Release();
  background.Release();
  TransitionSideImage image = TransitionCrop(p, full, TransitionSideRect(p, side.transform), side.clip);
  image.blend = 0;
  return image;
}

// Renders the outgoing side over the current frame. It may change that frame: with startsFromFrame
// set, the incoming picture is drawn into it on the way. The side is taken by value because a
// missing picture is filled in from the stack here.
static TransitionSideImage TransitionRenderOutgoing(CMXLayerRenderer& renderer, const MXFrameParameters& p,
                                                TransitionSide side, int32_t startsFromFrame,
                                                const TransitionSideImage& incoming, CComPtr<ID2D1Bitmap1>& frame) {
  TransitionSideImage none;
  std::shared_ptr<CMXMultiLayerManager> stack = renderer.GetLayerStack();
  if (!stack || !frame) return none;
  if (side.frame.IsNull()) side.frame = stack->GetLayerImage(side.id, 0);
  if (side.frame.IsNull() || !stack->GetLayer(side.id)) return none;
  if (TransitionRectEmpty(TransitionVisibleCanvas(p))) return none;
  RECT canvas = TransitionCanvasRect(p);
  // This copy must be taken before the incoming picture is drawn into the frame below; otherwise
  // the outgoing picture would carry the incoming one through its effect.
  CComPtr<ID2D1Bitmap1> layerCanvas =
      startsFromFrame ? CMXLayerRenderer::CropBitmap(p.context, frame, canvas)
                      : CMXLayerRenderer::CreateFilledBitmap(p.context,
                                                             SIZE{canvas.right - canvas.left, canvas.bottom - canvas.top},
                                                             D2D1_COLOR_F{0, 0, 0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM);
  CComPtr<ID2D1Bitmap1> j = TransitionRenderLayerCanvas(renderer, p, side, layerCanvas);
  layerCanvas.Release();
  if (startsFromFrame) TransitionDrawSideImage(p, frame, incoming, incoming.blend);
  // The frame is the background here, so where the effect has made the outgoing picture
  // transparent, the crop holds the frame's content.
  CComPtr<ID2D1Bitmap1> full = TransitionFullFrame(p, frame, j, side.chain);
  j.Release();
  return TransitionCrop(p, full, TransitionSideRect(p, side.transform), side.clip);
}

// Used when an incoming layer has no neighbour picture: what already lies in the frame takes the
// outgoing role. In a fade, the background is run through the outgoing effect while the layer
// comes in. No clip applies.
static TransitionSideImage TransitionRenderFromBackground(const MXFrameParameters& p,
                                                      const std::shared_ptr<CAdjustmentLayerEffectChain>& chain,
                                                      const D2D1_MATRIX_3X2_F& transform, int32_t startsFromFrame,
                                                      const TransitionSideImage& incoming, CComPtr<ID2D1Bitmap1>& frame) {
  if (!frame) return TransitionSideImage();
  RECT canvas = TransitionCanvasRect(p);
  CComPtr<ID2D1Bitmap1> base;
  if (startsFromFrame) {
    // As for an outgoing layer, the copy comes before the incoming picture is drawn, so the base
    // holds the background alone.
    base = CMXLayerRenderer::CropBitmap(p.context, frame, canvas);
    TransitionDrawSideImage(p, frame, incoming, incoming.blend);
  } else {
    base = CMXLayerRenderer::CreateFilledBitmap(p.context, SIZE{canvas.right - canvas.left, canvas.bottom - canvas.top},
                                                D2D1_COLOR_F{0, 0, 0, 0}, DXGI_FORMAT_B8G8R8A8_UNORM);
  }
  CComPtr<ID2D1Bitmap1> full = TransitionFullFrame(p, frame, base, chain);
  base.Release();
  return TransitionCrop(p, full, TransitionSideRect(p, transform), RECT{0, 0, 0, 0});
}

// Returns with the frame unchanged when the layer is missing, not active at p.time or still
// without a ready picture. Otherwise both sides are rendered and then drawn into the frame.
void CMXLayerRenderer::DrawTransitionLayer(const MXFrameParameters& p, LayerId id, CTransitionProperty* transition,
                                           CComPtr<ID2D1Bitmap1>& frame) {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!frame || !stack || !transition) return;
  CRefHandle<CMXLayer> layer = stack->GetLayer(id);
  if (!layer || !stack->IsLayerActiveAt(id, p.time)) return;
  // A caption layer goes on even when its image is not reported ready.
  if (!stack->IsLayerImageReady(id) && !stack->IsCaptionLayer(id)) return;

  // The plain path's free pooled upload and layer target are not what a transition draws with.
  if (p.context) p.context->ReleaseFreeBitmaps();
  CTransitionState state;
  SetupTransition(p, id, transition, state);
  const bool hasNeighbour = !state.neighbourFrame.IsNull();
  auto layerBegin = [&stack](LayerId layerId) {
    CTimeStamp begin, duration;
    if (CRefHandle<CMXLayer> l = stack->GetLayer(layerId)) l->GetTimeRange(begin, duration);
    return begin;
  };

  TransitionSide own;
  own.id = id;
  own.frame = stack->GetLayerImage(id, 0);
  own.opacity = state.ownOpacity;
  own.chain = state.ownChain;
  own.transform = state.ownMatrix;
  own.time = p.time;
  // A still layer shows the same picture on each frame, so its adjusted result can be kept; a
  // moving layer's cannot.
  own.held = stack->IsLayerStill(id);
  TransitionSide neighbour;
  neighbour.id = state.neighbourId;
  neighbour.frame = state.neighbourFrame;
  neighbour.opacity = state.neighbourOpacity;
  neighbour.chain = state.neighbourChain;
  neighbour.transform = state.neighbourMatrix;
  // The neighbour's adjustments are taken at the start of its layer, not at p.time. That keeps
  // them constant over the transition, which lets its kept picture be found again.
  neighbour.time = layerBegin(state.neighbourId);
  // The neighbour shows one picture throughout: its held first or last frame, or its image.
  neighbour.held = true;

  TransitionSideImage incoming, outgoing;
  // The layer itself is outgoing. Without a neighbour picture, incoming stays empty and the layer
  // leaves over the bare frame. The clips belong to roles, so the neighbour takes the incoming one
  // here.
  if (state.direction == 1) {
    if (hasNeighbour) {
      neighbour.clip = state.incomingClip;
      incoming = TransitionRenderIncoming(*this, p, neighbour);
    }
    own.clip = state.outgoingClip;
    outgoing = TransitionRenderOutgoing(*this, p, own, state.outgoingStartsFromFrame, incoming, frame);
  } else {
    // The roles are swapped: the layer comes in, and either the neighbour or the background goes
    // out. The incoming side is still rendered first, because both outgoing paths may draw it into
    // the frame.
    own.clip = state.incomingClip;
    incoming = TransitionRenderIncoming(*this, p, own);
    if (hasNeighbour) {
      neighbour.clip = state.outgoingClip;
      outgoing = TransitionRenderOutgoing(*this, p, neighbour, state.outgoingStartsFromFrame, incoming, frame);
    } else {
      outgoing = TransitionRenderFromBackground(p, state.neighbourChain, state.neighbourMatrix,
                                                state.outgoingStartsFromFrame, incoming, frame);
    }
  }
  // Whatever is drawn last lies on top. Fold in its second half and Pixelate put the incoming side
  // there; the other kinds set up above put the outgoing side on top.
  if (state.incomingBeneath) {
    TransitionDrawSideImage(p, frame, incoming, incoming.blend);
    TransitionDrawSideImage(p, frame, outgoing, 0);
  } else {
    TransitionDrawSideImage(p, frame, outgoing, 0);
    TransitionDrawSideImage(p, frame, incoming, incoming.blend);
  }
}
