/*
 * Loads, saves and resets the canvas preset, size and ratio lock under one registry key, reading
 * them as soon as the object is built.
 */
#include "CanvasOptions.h"

#include "DualRegKey.h"

CCanvasOptions::CCanvasOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CCanvasOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_nDimensionPreset = (int)key.GetDWORD(u"CanvasDimPreset", 1);
  m_nWidth = (int)key.GetDWORD(u"Width", 1920);
  m_nHeight = (int)key.GetDWORD(u"Height", 1080);
  m_nLockRatio = (int)key.GetDWORD(u"LockRatio", 0);
}

void CCanvasOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"CanvasDimPreset", (DWORD)m_nDimensionPreset);
  key.SetDWORD(u"Width", (DWORD)m_nWidth);
  key.SetDWORD(u"Height", (DWORD)m_nHeight);
  key.SetDWORD(u"LockRatio", (DWORD)m_nLockRatio);
}

// These values must match the fallbacks in Load. Nothing is written until Save.
void CCanvasOptions::ResetToDefaults() {
  m_nDimensionPreset = 1;
  m_nWidth = 1920;
  m_nHeight = 1080;
  m_nLockRatio = 0;
}
