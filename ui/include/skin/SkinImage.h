// SKINIMAGE and SKINIMAGESET: the skin's pictures, one premultiplied 32-bit DIB section per image.
// A multi-state image is one strip cut into stateCount equal pictures, side by side when
// horizontal is 1, stacked when 0. Callers read the fields and never delete the bitmap.
#pragma once

#include "WinGdi.h"
#include "windows.h"

#define SKIN_IMAGE_COUNT 151

struct SKINIMAGE {
  HBITMAP bitmap = nullptr;
  int width = 0;
  int height = 0;
  int stateCount = 1;
  int horizontal = 1;

  SKINIMAGE() = default;
  // The record owns its bitmap, so it is neither copied nor moved.
  SKINIMAGE(const SKINIMAGE&) = delete;
  SKINIMAGE& operator=(const SKINIMAGE&) = delete;
  ~SKINIMAGE() { Clear(); }

  SIZE GetSize() const { return SIZE{width, height}; }
  void SetSize(int w, int h) {
    width = w;
    height = h;
  }
  void SetHorizontal(int flag) { horizontal = flag; }

  // Deletes the bitmap and restores the initial values.
  void Clear() {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
    width = 0;
    height = 0;
    stateCount = 1;
    horizontal = 1;
  }
};

// The images of one theme, in member order; member 150 is destroyed first.
struct SKINIMAGESET {
  SKINIMAGE images[SKIN_IMAGE_COUNT];

  SKINIMAGE& operator[](int k) { return images[k]; }
  const SKINIMAGE& operator[](int k) const { return images[k]; }
};

// What the loader puts into member k: file name below the scale folder ('/' separated),
// state count and layout.
struct SKINIMAGEFILE {
  const WCHAR* fileName;
  int stateCount;
  int horizontal;
};

// Entry k of the fixed member table, or null outside 0..SKIN_IMAGE_COUNT-1.
const SKINIMAGEFILE* GetSkinImageFile(int k);
