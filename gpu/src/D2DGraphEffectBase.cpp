/*
 * Traces a failed graph call, adding the unsupported-system message for E_NOINTERFACE, and wraps a
 * ready effect as a node of a transform graph.
 */
#include "D2DGraphEffectBase.h"

#include "Direct2DContextWrapper.h"

void TraceGraphEffectFailure(HRESULT hr, const char* file, int line, const char* function) {
  TraceD2DError(hr, file, line, function);
  if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
}

HRESULT AddEffectNode(ID2D1EffectContext* context, ID2D1TransformGraph* graph, ID2D1Effect* effect,
                      CComPtr<ID2D1TransformNode>& node) {
  node.Release();
  if (!context || !graph || !effect) return E_INVALIDARG;
  HRESULT hr = context->CreateTransformNodeFromEffect(effect, &node);
  // If AddNode fails, node keeps the created node.
  if (SUCCEEDED(hr)) hr = graph->AddNode(node);
  return hr;
}
