// Plug-in kind for commands ("QCX_" exports).
#pragma once

#include "PlugIn.h"

class QCX_PlugIn : public PlugIn {
 public:
  explicit QCX_PlugIn(CPlugInManager* manager = nullptr);
  ~QCX_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

};
