// Transition compositing: a video or image layer whose begin or end transition covers the frame
// time is drawn with its partner instead of plainly. Each frame works out the transition's
// progress, gets the effect of each side from a fresh transition renderer, fetches the neighbour's
// picture (from the stack for a still image, else from the media frame cache), renders each side
// into its own bitmap and draws the sides in the order the transition kind asks for. Without a
// joined partner the missing side is the picture already composed underneath.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>

#include "AdjustmentLayerEffect.h"
#include "AppContext.h"
#include "DibHandle.h"
#include "MXMultiLayerManager.h"
#include "TimeStamp.h"
#include "windows.h"

class CDirect2DContextWrapper;
class CMediaFrameCacheManager;
class CTransitionProperty;
class ITimelineElement;

// What one frame of a transition draws, made afresh for every frame.
struct CTransitionState {
  std::shared_ptr<CAdjustmentLayerEffectChain> ownChain;
  D2D1_MATRIX_3X2_F ownMatrix{{{1, 0, 0, 1, 0, 0}}};
  D2D1_MATRIX_3X2_F neighbourMatrix{{{1, 0, 0, 1, 0, 0}}};
  LayerId neighbourId = MakeLayerId(-1, -1);
  std::shared_ptr<CAdjustmentLayerEffectChain> neighbourChain;
  CDIBHandle neighbourFrame;
  int32_t ownOpacity = 100;        // percent, the drawn layer's side
  int32_t neighbourOpacity = 100;  // percent, the neighbour's side
  int32_t direction = 1;           // 0 at the clip's start, 1 at its end
  int32_t incomingBeneath = 1;     // the incoming side is drawn first
  int32_t outgoingStartsFromFrame = 0;
  RECT incomingClip{0, 0, 0, 0};  // display-area pixels; all 0 = no clip
  RECT outgoingClip{0, 0, 0, 0};
  float progress = 0.0f;  // where the transition stands, 0 to 1 (over a joined pair as a whole)
};

// The transition kinds by type code.
enum MXTransitionKind {
  MXTransitionSlideLeft = 0,
  MXTransitionSlideRight = 1,
  MXTransitionBarn = 2,
  MXTransitionInsert = 3,
  MXTransitionDepositUp = 4,
  MXTransitionBlinds = 5,
  MXTransitionCheckerboard = 6,
  MXTransitionSkew = 7,
  MXTransitionFold = 8,
  MXTransitionRoundZoom = 9,
  MXTransitionFade = 10,
  MXTransitionZigZag = 11,
  MXTransitionPixelate = 12,
};

// One side's effect as the transition renderer of a kind makes it for a progress and a pixel
// offset: its chain (empty when the effect cannot be made, or for an unknown kind) and its matrix.
struct MXTransitionEffect {
  std::shared_ptr<CAdjustmentLayerEffectChain> chain;
  D2D1_MATRIX_3X2_F matrix{{{1, 0, 0, 1, 0, 0}}};
};
MXTransitionEffect MakeTransitionEffect(const std::shared_ptr<CDirect2DContextWrapper>& context, int kind,
                                        float progress, int pixelOffset);

// What the compositor needs to know of the clip across a joined transition (the context's reader,
// AppTransitionElementReader) and the neighbour's picture, from the context's frame cache
// (AppFrameCache).
struct MXTransitionNeighbourInfo {
  int32_t mediaId = -1;
  bool isImage = false;
};
typedef bool (*MXTransitionElementReader)(const ITimelineElement* element, MXTransitionNeighbourInfo& out);
extern const CAppServiceSlot<MXTransitionElementReader> AppTransitionElementReader;

// The transition's progress at the time: 0 to 1 over its own run; over a joined pair the
// outgoing clip's end transition covers 0 to 0.5 and the incoming clip's start 0.5 to 1.
float ComputeTransitionProgress(const CTransitionProperty& transition, const CTimeStamp& time);
