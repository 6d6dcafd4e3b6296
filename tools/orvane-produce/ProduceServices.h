// CProduceServices: orvane-produce's application context and what it starts before it opens a
// project: the option store, the image filters' Direct2D route, the document's services (the
// frame compositor, the reader of a transition's neighbour, the display area of the open
// project), the frame cache that gives a transition its neighbour's picture, and the plug-in
// host that decodes stills; torn down in reverse order.
#pragma once

#include <memory>
#include <vector>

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
  // The frame cache's keys of the pictures beside the document's transitions: each video
  // neighbour's last frame before a transition that follows it, its first before one that leads
  // into it.
  std::vector<uint64_t> TransitionFrameKeys(CTDocument& document);
  // Decodes those pictures into the frame cache, then closes the engine's single-picture reader,
  // so that no third decoder stays open beside the produce's own. May run beside the produce: the
  // cache and the reader take their own locks, and a picture still missing when a transition asks
  // for it is decoded then.
  void PrefetchFrames(const std::vector<uint64_t>& keys);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
