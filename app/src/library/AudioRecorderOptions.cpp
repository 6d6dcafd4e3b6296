/*
 * Keeps three recorder settings in the registry for the current user. Construction loads them at
 * once, and Register gives the options store a factory that builds the object for a key name. Load
 * and Save must use identical value names, or a saved setting would not be found again.
 */
#include "AudioRecorderOptions.h"

#include "DualRegKey.h"
#include "Options.h"

CAudioRecorderOptions::CAudioRecorderOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) {
  Load();
}

void CAudioRecorderOptions::Register(COptions& store) {
  store.SetGroupFactory(COptions::SlotAudioRecorder,
                        [](const CString& keyName) -> COptionsTemplate* { return new CAudioRecorderOptions(keyName); });
}

void CAudioRecorderOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_dwChannel = key.GetDWORD(u"AudioRecorderChannel", m_dwChannel);
  m_dwBitsPerSample = key.GetDWORD(u"AudioRecorderBitsPerSam", m_dwBitsPerSample);
  m_dwSamplesPerSec = key.GetDWORD(u"AudioRecorderSamplePerSec", m_dwSamplesPerSec);
}

void CAudioRecorderOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"AudioRecorderChannel", m_dwChannel);
  key.SetDWORD(u"AudioRecorderBitsPerSam", m_dwBitsPerSample);
  key.SetDWORD(u"AudioRecorderSamplePerSec", m_dwSamplesPerSec);
}
