// CCanvasOptions: the user's default display area for new projects. Registry values (REG_DWORD,
// the store's key): CanvasDimPreset (preset id 1..4, default 1), Width (1920), Height (1080),
// LockRatio (0). Read and written under the group's lock (COptionsLock).
#pragma once

#include "OptionsTemplate.h"

class CCanvasOptions : public COptionsTemplate {
 public:
  explicit CCanvasOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  void ResetToDefaults() override;
  COptionsTemplate* Snapshot() const override { return new CCanvasOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& other) override {
    *this = static_cast<const CCanvasOptions&>(other);
  }

  int GetDimensionPreset() const { return m_nDimensionPreset; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetLockRatio() const { return m_nLockRatio; }
  void SetDimensionPreset(int preset) { m_nDimensionPreset = preset; }
  void SetWidth(int width) { m_nWidth = width; }
  void SetHeight(int height) { m_nHeight = height; }
  void SetLockRatio(int lock) { m_nLockRatio = lock; }

 private:
  CCanvasOptions(const CCanvasOptions&) = default;
  CCanvasOptions& operator=(const CCanvasOptions&) = default;

  int m_nDimensionPreset = 1;
  int m_nWidth = 1920;
  int m_nHeight = 1080;
  int m_nLockRatio = 0;
};
