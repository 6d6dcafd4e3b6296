// Plug-in kind for image decoding ("QDE_" exports).
#pragma once

#include "PlugIn.h"

class QDE_PlugIn : public PlugIn {
 public:
  explicit QDE_PlugIn(CPlugInManager* manager = nullptr);
  ~QDE_PlugIn() override;

  const PlugInKindInfo& GetKind() const override;
  static const PlugInKindInfo& GetKindInfo();

  int32_t OpenImage(const ImageOpenRecord* record, uint64_t* handle);
  int32_t GetImageInfo(uint64_t handle, ImageInfoRecord* info);
  int32_t GetPageInfo(uint64_t handle, int32_t page, PageInfoRecord* info);
  int32_t IsAutoRotated(uint64_t handle);
  int32_t PageDecode(uint64_t handle, const PageDecodeParams* params, PageDecodeOutput* output);
  int32_t PageDecodeStart(uint64_t handle, const PageDecodeParams* params, PageDecodeStartOutput* output);
  int32_t PageDecodeStep(uint64_t handle, PageDecodeProgress* progress);
  int32_t PageDecodeStop(uint64_t handle);
  int32_t CloseImage(uint64_t handle);
  // Whether a format of the information lists the extension (without the dot), any case.
  bool ListsExtension(const char* extension) const;
  const PlugInFormat* FindFormat(uint32_t formatCode, int* index = nullptr) const;

};
