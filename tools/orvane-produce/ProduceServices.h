// CProduceServices: what orvane-produce starts before it opens a project, in one place: the
// option store, the plug-in host that decodes stills, the frame compositor and the frame cache
// that gives a transition its neighbour's picture; torn down in reverse order.
#pragma once

#include <memory>

#include "afx.h"

class COptions;
class CTDocument;

class CProduceServices {
 public:
  CProduceServices();
  ~CProduceServices();
  CProduceServices(const CProduceServices&) = delete;
  CProduceServices& operator=(const CProduceServices&) = delete;

  // The project read from its file with its media bin; null when it cannot be read.
  std::shared_ptr<CTDocument> OpenProject(const CString& path);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};
