// The catalogue of the 21 photo-effect looks: position = look index, each with its persistent id
// text ("100".."122", no "108" or "109"), the string-table id of its display text and the id of
// its lookup-table PNG resource, followed by an end marker {null, 0, 0} at position 21. Every
// photo-effect settings object holds a copy of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "afx.h"

class CPhotoEffectResourceSource {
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
  virtual ~CPhotoEffectResourceSource() = default;

  // The entry at position 0..21; any other position gives the end marker.
  Entry GetEntry(int position) const;
  // The position of the look whose id text equals text exactly, or -1.
  int FindIdText(LPCWSTR text) const;

private:
  std::vector<Entry> m_entries;
};
