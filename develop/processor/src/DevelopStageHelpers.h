// Small rectangle and image helpers the develop stages share.
#pragma once

#include "Crop.h"
#include "Dib.h"
#include "DibFactory.h"

namespace develop {

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline bool SameSize(const CDIBHandle& image, SIZE size) {
  return image->GetWidth() == size.cx && image->GetHeight() == size.cy;
}

inline SIZE SizeOf(const CDIBHandle& image, SIZE otherwise) { return image.IsNull() ? otherwise : image->GetSize(); }

// The rectangle cut out of the image with the crop filter; empty on failure.
inline CDIBHandle CropTo(const CDIBHandle& image, const RECT& r) {
  CCropParams p;
  p.Crop = r;
  CCrop filter;
  CDIBHandle out;
  filter.Apply(out, image, &p);
  return out;
}

inline CDIBHandle DeepCopy(const CDIBHandle& image) {
  CDIBHandle copy;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory) factory->CopyDIB(copy, image);
  return copy;
}

}  // namespace develop
