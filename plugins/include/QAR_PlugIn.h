// Plug-in kind for archives ("QAR_" exports).
#pragma once

#include "PlugIn.h"

class QAR_PlugIn : public PlugIn {
 public:
  explicit QAR_PlugIn(CPlugInManager* manager = nullptr);
  ~QAR_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

};
