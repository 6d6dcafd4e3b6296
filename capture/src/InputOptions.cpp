/*
 * Stores the frame rate and audio settings as registry numbers under the current user, loaded by
 * the constructor and written back by Save.
 */
#include "capture/InputOptions.h"

#include "RegistryValues.h"

namespace Capture {

// One table of value name, member and default serves both Load and Save, so the two cannot drift
// apart. It is a macro because the member addresses need an object's scope, which each method
// provides.
#define INPUT_VALUES                                                                                          \
  {{u"ScreenCaptureVideoFrameRateSel", &m_nVideoFrameRateSel, 2},                                             \
   {u"ScreenCaptureAudioFormatSel", &m_nAudioFormatSel, 0},                                                   \
   {u"ScreenCaptureAudioPropertySel", &m_nAudioPropertySel, 35},                                              \
   {u"ScreenCaptureAudioChannel", &m_nAudioChannel, 1},                                                       \
   {u"ScreenCaptureAudioBitPerSample", &m_nAudioBitPerSample, 16},                                            \
   {u"ScreenCaptureAudioSamplePerSecond", &m_nAudioSamplePerSecond, 44100}}

CInputOptions::CInputOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CInputOptions::Load() { LoadDwords(GetRootKey(), GetKeyName(), INPUT_VALUES); }

void CInputOptions::Save() { SaveDwords(GetRootKey(), GetKeyName(), INPUT_VALUES); }

}  // namespace Capture
