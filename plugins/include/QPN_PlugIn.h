// Plug-in kind for panes ("QPN_" exports).
#pragma once

#include "PlugIn.h"

class QPN_PlugIn : public PlugIn {
 public:
  explicit QPN_PlugIn(CPlugInManager* manager = nullptr);
  ~QPN_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

};
