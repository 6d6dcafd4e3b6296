// Plug-in kind for image encoding ("QEN_" exports).
#pragma once

#include "PlugIn.h"

// Specialises the plug-in base for encoders: construction takes a show-all number, and any
// non-zero value makes the overridden ShowsAllFormats answer true.
class QEN_PlugIn : public PlugIn {
 public:
  explicit QEN_PlugIn(CPlugInManager* manager = nullptr, int32_t showAll = 0);
  ~QEN_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

  int32_t GetShowAll() const { return m_showAll; }
  bool ShowsAllFormats() const override { return m_showAll != 0; }

 private:
  int32_t m_showAll;
};
