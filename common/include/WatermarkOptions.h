// CWatermarkOptions: the watermark of produced videos. Registry values: EnableWatermark DWORD 0,
// WatermarkPath string (a missing file gives the default image), WatermarkPosition DWORD 4 (cell
// of a 3 x 3 grid, 0 top-left to 8 bottom-right; others give 4), WatermarkOpacity DWORD 100
// (percent, bounded to 100). In memory it also caches the bitmap the frame compositor last made
// from the image, with the render context it was made for.
#pragma once

#include "OptionsTemplate.h"

// A counted graphics object of the cache (the compositor's bitmap and render context). The
// Direct2D layer supplies the real objects behind this interface.
class IWatermarkCacheObject {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IWatermarkCacheObject() = default;
};

class CWatermarkOptions : public COptionsTemplate {
 public:
  explicit CWatermarkOptions(const CString& keyName);
  ~CWatermarkOptions() override;

  void Load() override;
  void Save() override;
  void ResetToDefaults() override;
  COptionsTemplate* Snapshot() const override;
  void RestoreSnapshot(const COptionsTemplate& other) override;

  // The theme folder + "/Dark/<scale>/Watermark_Opacity_Demo.png", the scale from the DPI step.
  static CString GetDefaultWatermarkPath();

  BOOL GetEnableWatermark() const { return m_bEnableWatermark; }
  void SetEnableWatermark(BOOL enable) { m_bEnableWatermark = enable; }
  const CString& GetWatermarkPath() const { return m_strWatermarkPath; }
  // A different path (ignoring case) drops the cached bitmap.
  void SetWatermarkPath(const CString& path);
  int GetWatermarkPosition() const { return m_nWatermarkPosition; }
  void SetWatermarkPosition(int position) { m_nWatermarkPosition = position; }
  int GetWatermarkOpacity() const { return m_nWatermarkOpacity; }
  void SetWatermarkOpacity(int opacity) { m_nWatermarkOpacity = opacity; }

  // The cached bitmap with one added reference when it was made for this very context; else null.
  IWatermarkCacheObject* GetCachedImage(IWatermarkCacheObject* pContext);
  // Keeps the context and the bitmap (one reference each), then releases the caller's bitmap
  // reference and clears the caller's pointer.
  void SetCachedImage(IWatermarkCacheObject* pContext, IWatermarkCacheObject** ppBitmap);
  void ClearCache();

 private:
  // A copy of the values without the cache, for snapshots.
  struct ValuesOnly {};
  CWatermarkOptions(const CWatermarkOptions& other, ValuesOnly);
  CWatermarkOptions(const CWatermarkOptions&) = delete;
  CWatermarkOptions& operator=(const CWatermarkOptions&) = delete;

  BOOL m_bEnableWatermark = FALSE;
  CString m_strWatermarkPath;
  int m_nWatermarkPosition = 4;
  int m_nWatermarkOpacity = 100;
  IWatermarkCacheObject* m_pCachedBitmap = nullptr;
  IWatermarkCacheObject* m_pCachedContext = nullptr;
};
