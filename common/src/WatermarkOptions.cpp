/*
 * Keeps the watermark settings in step with a registry key and holds one reference-counted bitmap
 * together with the context it was stored for. Load and Save move the values to and from the key,
 * while Snapshot and RestoreSnapshot copy them without the cache. Loading, resetting or choosing a
 * different image path drops the cached pair, so a bitmap is not reused for another image.
 */
#include "WatermarkOptions.h"

#include "DefaultFolders.h"
#include "DpiScale.h"
#include "DualRegKey.h"
#include "Shlwapi.h"

CWatermarkOptions::CWatermarkOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  m_strWatermarkPath = GetDefaultWatermarkPath();
  Load();
}

CWatermarkOptions::~CWatermarkOptions() { ClearCache(); }

CString CWatermarkOptions::GetDefaultWatermarkPath() {
  CString path;
  path.Format(u"%s/Dark/%d/Watermark_Opacity_Demo.png", GetThemeFolder().GetString(), CDpiScale::GetScalePercent());
  return path;
}

void CWatermarkOptions::Load() {
  ClearCache();
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_bEnableWatermark = key.GetDWORD(u"EnableWatermark", 0) ? TRUE : FALSE;
  BYTE* data = key.QueryString(u"WatermarkPath");
  CString path = data ? CString(reinterpret_cast<const WCHAR*>(data)) : CString();
  // The text has been copied into path by now, so the array can go.
  delete[] data;
  // A stored path whose file is gone falls back to the default, and a later Save then writes that
  // default.
  m_strWatermarkPath = !path.IsEmpty() && PathFileExistsW(path) ? path : GetDefaultWatermarkPath();
  // The position picks a cell of the 3 x 3 grid; the opacity is a percentage.
  DWORD position = key.GetDWORD(u"WatermarkPosition", 4);
  // The test runs on the unsigned value, so a stored 0xFFFFFFFF becomes 4, the middle cell, and
  // not -1.
  m_nWatermarkPosition = position <= 8 ? (int)position : 4;
  DWORD opacity = key.GetDWORD(u"WatermarkOpacity", 100);
  m_nWatermarkOpacity = opacity <= 100 ? (int)opacity : 100;
}

void CWatermarkOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"EnableWatermark", m_bEnableWatermark ? 1 : 0);
  key.SetString(u"WatermarkPath", m_strWatermarkPath);
  key.SetDWORD(u"WatermarkPosition", (DWORD)m_nWatermarkPosition);
  key.SetDWORD(u"WatermarkOpacity", (DWORD)m_nWatermarkOpacity);
}

void CWatermarkOptions::ResetToDefaults() {
  m_bEnableWatermark = FALSE;
  m_strWatermarkPath = GetDefaultWatermarkPath();
  m_nWatermarkPosition = 4;
  m_nWatermarkOpacity = 100;
  ClearCache();
}

// The cache pointers are left out of the list: copied without AddRef, they would be released by
// two destructors.
CWatermarkOptions::CWatermarkOptions(const CWatermarkOptions& other, ValuesOnly)
    : COptionsTemplate(other),
      m_bEnableWatermark(other.m_bEnableWatermark),
      m_strWatermarkPath(other.m_strWatermarkPath),
      m_nWatermarkPosition(other.m_nWatermarkPosition),
      m_nWatermarkOpacity(other.m_nWatermarkOpacity) {}

COptionsTemplate* CWatermarkOptions::Snapshot() const {
  // Values only: the cache is rebuilt on demand.
  return new CWatermarkOptions(*this, ValuesOnly());
}

void CWatermarkOptions::RestoreSnapshot(const COptionsTemplate& other) {
  const auto& saved = static_cast<const CWatermarkOptions&>(other);
  // Must go through the setter while the old path is still in place, so that the cache survives an
  // unchanged path.
  SetWatermarkPath(saved.m_strWatermarkPath);
  m_bEnableWatermark = saved.m_bEnableWatermark;
  m_nWatermarkPosition = saved.m_nWatermarkPosition;
  m_nWatermarkOpacity = saved.m_nWatermarkOpacity;
}

void CWatermarkOptions::SetWatermarkPath(const CString& path) {
  // A change of letter case alone keeps the cache.
  if (path.CompareNoCase(m_strWatermarkPath) != 0) ClearCache();
  m_strWatermarkPath = path;
}

IWatermarkCacheObject* CWatermarkOptions::GetCachedImage(IWatermarkCacheObject* pContext) {
  // The bitmap is valid only for the very context it was stored with; a null context never
  // matches.
  if (!m_pCachedBitmap || !pContext || pContext != m_pCachedContext) return nullptr;
  // This reference is the caller's, who must release it.
  m_pCachedBitmap->AddRef();
  return m_pCachedBitmap;
}

void CWatermarkOptions::SetCachedImage(IWatermarkCacheObject* pContext, IWatermarkCacheObject** ppBitmap) {
  IWatermarkCacheObject* bitmap = ppBitmap ? *ppBitmap : nullptr;
  // The new object gains its reference before the old one loses its own, so storing the same
  // object again cannot destroy it in between.
  if (pContext) pContext->AddRef();
  if (m_pCachedContext) m_pCachedContext->Release();
  m_pCachedContext = pContext;
  if (bitmap) bitmap->AddRef();
  if (m_pCachedBitmap) m_pCachedBitmap->Release();
  m_pCachedBitmap = bitmap;
  // The caller's reference passes to the cache: AddRef above and Release here cancel out, and the
  // caller's pointer is nulled so that it is not released twice.
  if (bitmap) {
    bitmap->Release();
    *ppBitmap = nullptr;
  }
}

void CWatermarkOptions::ClearCache() {
  if (m_pCachedBitmap) m_pCachedBitmap->Release();
  if (m_pCachedContext) m_pCachedContext->Release();
  // Nulling both lets ClearCache run again, as in the destructor, without a second Release.
  m_pCachedBitmap = nullptr;
  m_pCachedContext = nullptr;
}
