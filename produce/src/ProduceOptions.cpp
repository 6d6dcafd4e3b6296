/*
 * Keeps the output settings of the produce dialogs in the registry under the current user: one
 * number for the output type and nine texts. A table of value names, defaults and members drives
 * both Load and Save, so a text added to it is read and written alike. Construction loads at once,
 * and Register hands the store a factory that builds the group.
 */
#include "ProduceOptions.h"

#include "DualRegKey.h"
#include "Options.h"

// The names are the stored registry value names, so renaming one makes Load miss saved data and
// use the default.
const CProduceOptions::TextValue CProduceOptions::s_texts[9] = {
    {u"OutputFormat", u"MP4", &CProduceOptions::m_strOutputFormat},
    {u"OutputVideoCodec", u"H264", &CProduceOptions::m_strOutputVideoCodec},
    {u"OutputVideoFrameSize", u"1280x720", &CProduceOptions::m_strOutputVideoFrameSize},
    {u"OutputVideoBitrate", u"30000", &CProduceOptions::m_strOutputVideoBitrate},
    {u"OutputVideoFrameRate", u"29.97", &CProduceOptions::m_strOutputVideoFrameRate},
    {u"OutputAudioCodec", u"AAC", &CProduceOptions::m_strOutputAudioCodec},
    {u"OutputAudioSampleRate", u"48000", &CProduceOptions::m_strOutputAudioSampleRate},
    {u"OutputAusioChannel", u"2", &CProduceOptions::m_strOutputAusioChannel},
    {u"OutputAudioBitrate", u"128", &CProduceOptions::m_strOutputAudioBitrate},
};

CProduceOptions::CProduceOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CProduceOptions::Register(COptions& store) {
  store.SetGroupFactory(COptions::SlotProduce,
                            [](const CString& keyName) -> COptionsTemplate* { return new CProduceOptions(keyName); });
}

void CProduceOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_nOutputType = static_cast<int32_t>(key.GetDWORD(u"OutputType", 0));
  for (const TextValue& value : s_texts) {
    DWORD size = 0;
    BYTE* data = key.QueryString(value.name, &size);
    // The buffer ends in two zero bytes whatever was stored, so it always reads as one text.
    this->*value.member = data != nullptr ? CString(reinterpret_cast<const WCHAR*>(data)) : CString(value.defaultText);
    // The buffer from QueryString belongs to this loop and is freed on each pass; delete[] accepts
    // the null of a missing value.
    delete[] data;
  }
}

void CProduceOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"OutputType", static_cast<DWORD>(m_nOutputType));
  for (const TextValue& value : s_texts) key.SetString(value.name, this->*value.member);
}
