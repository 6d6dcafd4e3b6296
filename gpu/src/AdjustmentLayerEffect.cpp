/*
 * Creates nodes and chains, and links the nodes of a list of chains into one Direct2D effect
 * graph.
 */
#include "AdjustmentLayerEffect.h"

std::shared_ptr<CAdjustmentLayerEffect> CAdjustmentLayerEffect::Make() {
  return std::make_shared<CAdjustmentLayerEffect>();
}

std::shared_ptr<CAdjustmentLayerEffectChain> CAdjustmentLayerEffectChain::Make() {
  return std::make_shared<CAdjustmentLayerEffectChain>();
}

// Returns the last node linked, or current when nothing was linked, which may be null.
CComPtr<ID2D1Effect> ConnectEffectChains(const std::shared_ptr<CAdjustmentLayerEffectChainList>& chains,
                                         ID2D1Image* source, ID2D1Effect* current) {
  CComPtr<ID2D1Effect> node(current);
  if (!chains) return node;
  for (const auto& chain : *chains) {
    if (!chain) continue;  // an empty pointer is no adjustment and no transition
    for (const auto& entry : chain->nodes) {
      if (!entry || !entry->effect || entry->inputIndex < 0) continue;
      UINT32 slot = static_cast<UINT32>(entry->inputIndex);
      // The source feeds nodes only while no effect precedes them; after that each node takes the
      // output of the one before.
      if (node) entry->effect->SetInputEffect(slot, node, TRUE);
      else entry->effect->SetInput(slot, source, TRUE);
      node = entry->effect;
    }
  }
  return node;
}
