// CAudioRecorderOptions: the microphone recording's format, three DWORDs in the store's key:
// "AudioRecorderChannel" 2, "AudioRecorderBitsPerSam" 16, "AudioRecorderSamplePerSec" 44100.
// Loaded in the constructor; its reset does nothing.
#pragma once

#include "OptionsTemplate.h"

class COptions;

class CAudioRecorderOptions : public COptionsTemplate {
 public:
  explicit CAudioRecorderOptions(const CString& keyName);
  // Gives the store's audio recorder slot this group.
  static void Register(COptions& store);

  void Load() override;
  void Save() override;

  DWORD GetChannel() const { return m_dwChannel; }
  DWORD GetBitsPerSample() const { return m_dwBitsPerSample; }
  DWORD GetSamplesPerSec() const { return m_dwSamplesPerSec; }

 private:
  DWORD m_dwChannel = 2;
  DWORD m_dwBitsPerSample = 16;
  DWORD m_dwSamplesPerSec = 44100;
};
