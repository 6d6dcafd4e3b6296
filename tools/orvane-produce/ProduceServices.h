// CProduceServices: orvane-produce's application context and what it starts before it opens a
// project: the option store, the image filters' Direct2D route, the document's services (the
// frame compositor, the reader of a transition's neighbour, the display area of the open
// project), the frame cache that gives a transition its neighbour's picture, and the plug-in
// host that decodes stills; torn down in reverse order.
#pragma once

#include <memory>

#include "afx.h"

class CAppContext;
class CTDocument;

class CProduceServices {
 public:
  CProduceServices();
  ~CProduceServices();
  CProduceServices(const CProduceServices&) = delete;
  CProduceServices& operator=(const CProduceServices&) = delete;

  // The project read from its file with its media bin, the context's open document from then
  // on; null when it cannot be read.
  std::shared_ptr<CTDocument> OpenProject(const CString& path);
  // Decodes the pictures beside the document's transitions into the frame cache before a
  // produce, then closes the engine's single-picture reader, so that no third decoder stays open
  // beside the produce's own. A picture missing later is decoded when the transition asks for it.
  void PrefetchTransitionFrames(CTDocument& document);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
