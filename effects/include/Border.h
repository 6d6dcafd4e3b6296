// CBorder (filter type 57, name 8134): puts a picture into a frame. The canvas grows by four border
// widths and is filled with a tiled texture or a solid colour; the picture goes back in through a
// soft-edged mask (a rectangle or a shape image), optionally over a drop shadow (style 1) or inside
// a bevelled, embossed rim (style 2). 24- and 32-bit images; the border of a 32-bit result is
// opaque. Four stage caches keep the masks for the next run with partly equal settings; their
// keys include the image size.
#pragma once

#include "ImageFilter.h"

// Linear interpolation: (1 - t) a + b t.
double Lerp(double a, double b, double t);

class CBorderStageCache {
 public:
  virtual ~CBorderStageCache() = default;
  virtual void Reset();
  virtual bool Matches(const CBorderParams& p, SIZE image) const = 0;
  void GetDIB(CDIBHandle& out) const { out = m_dib; }
  void ResetIfStale(const CBorderParams& p, SIZE image) {
    if (!Matches(p, image)) Reset();
  }
  void Store(const CDIBHandle& dib, const CBorderParams& p, SIZE image);

 protected:
  virtual void StoreKeys(const CBorderParams& p) = 0;
  bool SameImage(SIZE image) const { return !m_dib.IsNull() && m_size.cx == image.cx && m_size.cy == image.cy; }
  CDIBHandle m_dib;
  SIZE m_size{-1, -1};
  CString m_path = u"garbage";
  int32_t m_edgeMode = 0;
};

class CDropShadowCache : public CBorderStageCache {
 public:
  void Reset() override;
  bool Matches(const CBorderParams& p, SIZE image) const override;

 private:
  void StoreKeys(const CBorderParams& p) override;
  int32_t m_softness = -1, m_edgeWidth = -1;
};

class CEdgeCache : public CBorderStageCache {
 public:
  void Reset() override;
  bool Matches(const CBorderParams& p, SIZE image) const override;

 private:
  void StoreKeys(const CBorderParams& p) override;
  int32_t m_edgeWidth = -1, m_style = 0;
};

class CBevelBlurredEdgeCache : public CBorderStageCache {
 public:
  void Reset() override;
  bool Matches(const CBorderParams& p, SIZE image) const override;

 private:
  void StoreKeys(const CBorderParams& p) override;
  int32_t m_bevelSize = -1, m_top = -1, m_bottom = -1, m_left = -1, m_right = -1, m_style = 0;
};

class CBorder : public CImageFilter {
 public:
  CBorder();
  ~CBorder() override;
  void SetKeepCaches(int32_t keep) override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 57; }
  int32_t GetNameStringID() override { return 8134; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

  // How many masks the last run computed afresh (edge, shadow, bevel blur, inner mask).
  int32_t GetMasksBuilt() const { return m_masksBuilt; }

 private:
  CDIBHandle BuildTextureTile(const CBorderParams& p);
  bool TileTexture(const CDIBHandle& canvas, const CDIBHandle& tile);
  bool BuildEdgeMask(const CBorderParams& p);
  bool BuildShadowMask(const CBorderParams& p);
  bool DrawShadow(const CDIBHandle& canvas, int x0, int y0, const CBorderParams& p);
  bool DrawBevel(const CDIBHandle& canvas, const CBorderParams& p);
  bool BuildInnerMask(const CBorderParams& p);
  POINT GetPhotoOffset(const CBorderParams& p) const;
  int GetBevelSize(const CBorderParams& p) const;
  int GetShadowSoftness(const CBorderParams& p) const;
  int GetEdgeWidth(const CBorderParams& p) const;
  SIZE ImageSize() const { return SIZE{Source->GetWidth(), Source->GetHeight()}; }

  CDropShadowCache m_shadowCache;
  CEdgeCache m_edgeCache;
  CBevelBlurredEdgeCache m_bevelBlurCache;
  CBevelBlurredEdgeCache m_innerMaskCache;
  int32_t m_averageColour = 0;
  int32_t m_masksBuilt = 0;
};
