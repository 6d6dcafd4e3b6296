// Plug-in kind for cameras ("QCA_" exports).
#pragma once

#include "PlugIn.h"

class QCA_PlugIn : public PlugIn {
 public:
  explicit QCA_PlugIn(CPlugInManager* manager = nullptr);
  ~QCA_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

};
