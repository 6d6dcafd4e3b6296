// The catalogue of the 21 photo-effect looks: position = look index, each with its persistent id
// text ("100".."122", no "108" or "109"), the string-table id of its display text and the id of
// its lookup-table PNG resource, followed by an end marker {null, 0, 0} at position 21. Every
// photo-effect settings object holds a copy of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "D2DEffectPhotoEffect.h"
#include "afx.h"

class CPhotoEffectResourceSource : public CD2DEffectPhotoEffect::IResourceSource {
public:
  struct Entry {
    LPCWSTR idText;  // null in the end marker
    int32_t displayStringId;
    int32_t lutResourceId;
  };
  enum { LookCount = 21 };

  CPhotoEffectResourceSource();
  CPhotoEffectResourceSource(const CPhotoEffectResourceSource&) = default;
  CPhotoEffectResourceSource& operator=(const CPhotoEffectResourceSource&) = default;
  ~CPhotoEffectResourceSource() override = default;

  // The entry at position 0..21; any other position gives the end marker.
  Entry GetEntry(int position) const;
  // The position of the look whose id text equals text exactly, or -1.
  int FindIdText(LPCWSTR text) const;
  // The "PNG" resource with that id in the program's own module, decoded: 24 bits per pixel for
  // an RGB image, 32 for RGBA, rows bottom-up as in every image. Null when there is no such
  // resource or it does not decode.
  std::unique_ptr<CDIB> LoadLUT(int32_t resourceId) override;

private:
  std::vector<Entry> m_entries;
};
