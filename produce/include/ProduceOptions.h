// CProduceOptions: the produce option group, the last chosen output type, format and parameter
// values. The texts are the raw profile values ("H264", "30000", "29.97", "1280x720", "2", ...),
// never display texts. Registry values (all in the store's key), with the default an absent
// value takes:
//   OutputType DWORD 0 (index in the type list), OutputFormat "MP4" (display text of the format),
//   OutputVideoCodec "H264", OutputVideoFrameSize "1280x720", OutputVideoBitrate "30000",
//   OutputVideoFrameRate "29.97", OutputAudioCodec "AAC", OutputAudioSampleRate "48000",
//   OutputAusioChannel "2" (spelt so on purpose), OutputAudioBitrate "128".
// A stored empty text is kept. Setters change memory only; Save writes all ten values. Its reset
// does nothing. Every access goes through the store's COptionsLock.
#pragma once

#include <cstdint>

#include "OptionsTemplate.h"

class COptions;

class CProduceOptions : public COptionsTemplate {
 public:
  explicit CProduceOptions(const CString& keyName);
  // Makes the store create this group for its produce slot (before the group is first asked for).
  static void Register(COptions& store);

  void Load() override;
  void Save() override;

  int32_t GetOutputType() const { return m_nOutputType; }
  void SetOutputType(int32_t type) { m_nOutputType = type; }
  CString GetOutputFormat() const { return m_strOutputFormat; }
  void SetOutputFormat(const CString& text) { m_strOutputFormat = text; }
  CString GetOutputVideoCodec() const { return m_strOutputVideoCodec; }
  void SetOutputVideoCodec(const CString& text) { m_strOutputVideoCodec = text; }
  CString GetOutputVideoFrameSize() const { return m_strOutputVideoFrameSize; }
  void SetOutputVideoFrameSize(const CString& text) { m_strOutputVideoFrameSize = text; }
  CString GetOutputVideoBitrate() const { return m_strOutputVideoBitrate; }
  void SetOutputVideoBitrate(const CString& text) { m_strOutputVideoBitrate = text; }
  CString GetOutputVideoFrameRate() const { return m_strOutputVideoFrameRate; }
  void SetOutputVideoFrameRate(const CString& text) { m_strOutputVideoFrameRate = text; }
  CString GetOutputAudioCodec() const { return m_strOutputAudioCodec; }
  void SetOutputAudioCodec(const CString& text) { m_strOutputAudioCodec = text; }
  CString GetOutputAudioSampleRate() const { return m_strOutputAudioSampleRate; }
  void SetOutputAudioSampleRate(const CString& text) { m_strOutputAudioSampleRate = text; }
  CString GetOutputAusioChannel() const { return m_strOutputAusioChannel; }
  void SetOutputAusioChannel(const CString& text) { m_strOutputAusioChannel = text; }
  CString GetOutputAudioBitrate() const { return m_strOutputAudioBitrate; }
  void SetOutputAudioBitrate(const CString& text) { m_strOutputAudioBitrate = text; }

 private:
  struct TextValue {
    LPCWSTR name;
    LPCWSTR defaultText;
    CString CProduceOptions::*member;
  };
  static const TextValue s_texts[9];

  int32_t m_nOutputType = 0;
  CString m_strOutputFormat;
  CString m_strOutputVideoCodec;
  CString m_strOutputVideoFrameSize;
  CString m_strOutputVideoBitrate;
  CString m_strOutputVideoFrameRate;
  CString m_strOutputAudioCodec;
  CString m_strOutputAudioSampleRate;
  CString m_strOutputAusioChannel;
  CString m_strOutputAudioBitrate;
};
