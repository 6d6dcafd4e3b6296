// Effect chains: configured effects on their way from the code that sets them up to the code
// that draws a layer. A chain is a linear pipeline; each node names the input slot through which
// its effect takes the image made before it.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>
#include <vector>

class CAdjustmentLayerEffect {
 public:
  // A node with no effect and input index -1 (out of the run).
  static std::shared_ptr<CAdjustmentLayerEffect> Make();

  // The configured effect; the node holds a reference of its own.
  CComPtr<ID2D1Effect> effect;
  // Input slot of `effect` taking the previous image; negative takes the node out of the run.
  int32_t inputIndex = -1;
};

class CAdjustmentLayerEffectChain {
 public:
  // An empty chain.
  static std::shared_ptr<CAdjustmentLayerEffectChain> Make();

  std::vector<std::shared_ptr<CAdjustmentLayerEffect>> nodes;
};

typedef std::vector<std::shared_ptr<CAdjustmentLayerEffectChain>> CAdjustmentLayerEffectChainList;

// Wires a list of chains behind `source` (or behind `current`, an effect already in front of it):
// each node that takes part gets the image before it on its input slot. Returns the last effect
// wired, or `current` when no node took part; the caller draws its output (or the source).
CComPtr<ID2D1Effect> ConnectEffectChains(const std::shared_ptr<CAdjustmentLayerEffectChainList>& chains,
                                         ID2D1Image* source, ID2D1Effect* current);
