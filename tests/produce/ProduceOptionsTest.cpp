// The produce option group: the defaults of absent values, stored texts read back as they are
// (empty ones too), Save writing all ten values under their names.
#include "DualRegKey.h"
#include "ProduceTestSupport.h"

namespace {

class ProduceOptionsTest : public ProduceTest {};

// Pointers to members let one loop drive every text option through its own getter and setter, as
// in (o.*v.get)().
struct TextValue {
  const char16_t* name;
  const char16_t* defaultText;
  CString (CProduceOptions::*get)() const;
  void (CProduceOptions::*set)(const CString&);
};

// Nine texts; the tenth value, OutputType, is a number and is tested apart. The first row is the
// one that StoredTextsComeBack stores as an empty text.
const TextValue kTexts[] = {
    {u"OutputFormat", u"MP4", &CProduceOptions::GetOutputFormat, &CProduceOptions::SetOutputFormat},
    {u"OutputVideoCodec", u"H264", &CProduceOptions::GetOutputVideoCodec, &CProduceOptions::SetOutputVideoCodec},
    {u"OutputVideoFrameSize", u"1280x720", &CProduceOptions::GetOutputVideoFrameSize,
     &CProduceOptions::SetOutputVideoFrameSize},
    {u"OutputVideoBitrate", u"30000", &CProduceOptions::GetOutputVideoBitrate, &CProduceOptions::SetOutputVideoBitrate},
    {u"OutputVideoFrameRate", u"29.97", &CProduceOptions::GetOutputVideoFrameRate,
     &CProduceOptions::SetOutputVideoFrameRate},
    {u"OutputAudioCodec", u"AAC", &CProduceOptions::GetOutputAudioCodec, &CProduceOptions::SetOutputAudioCodec},
    {u"OutputAudioSampleRate", u"48000", &CProduceOptions::GetOutputAudioSampleRate,
     &CProduceOptions::SetOutputAudioSampleRate},
    {u"OutputAusioChannel", u"2", &CProduceOptions::GetOutputAusioChannel, &CProduceOptions::SetOutputAusioChannel},
    {u"OutputAudioBitrate", u"128", &CProduceOptions::GetOutputAudioBitrate, &CProduceOptions::SetOutputAudioBitrate},
};

TEST_F(ProduceOptionsTest, AbsentValuesTakeTheDefaultsAndSaveWritesAllTenUnderTheirNames) {
  WithProduce([](CProduceOptions& o) {
    EXPECT_EQ(o.GetOutputType(), 0);
    for (const TextValue& v : kTexts) EXPECT_EQ((o.*v.get)(), CString(v.defaultText)) << U8(v.name);
  });
  // The defaults must be saved before the key is opened, since the checks below read the registry
  // and not the options object.
  m_options->SaveAll();
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kProduceTestKey);
  // The fallback 99 tells an absent value from a stored 0.
  EXPECT_EQ(key.GetDWORD(u"OutputType", 99), 0u);
  for (const TextValue& v : kTexts) {
    // The caller owns the returned buffer and frees it with delete[]. An absent value gives null,
    // so the pointer is checked before it is read as text.
    BYTE* data = key.QueryString(v.name);
    ASSERT_NE(data, nullptr) << U8(v.name);
    EXPECT_EQ(CString(reinterpret_cast<const WCHAR*>(data)), CString(v.defaultText));
    delete[] data;
  }
  // The misspelt name is the one written; the corrected one is not.
  BYTE* corrected = key.QueryString(u"OutputAudioChannel");
  EXPECT_EQ(corrected, nullptr);
  // Deleting null does nothing; the call matters only when the expectation above has failed.
  delete[] corrected;
}

TEST_F(ProduceOptionsTest, StoredTextsComeBackAsTheyAreAnEmptyOneIncluded) {
  WithProduce([](CProduceOptions& o) {
    o.SetOutputType(3);
    int i = 0;
    // The first option becomes empty and the others "v" plus their name, such as
    // "vOutputVideoCodec". As each text is different, two options stored under each other's names
    // would show.
    for (const TextValue& v : kTexts) (o.*v.set)(i++ == 0 ? CString() : CString(u"v") + v.name);
  });
  m_options->SaveAll();
  // Without reopening, the getters could answer from memory and prove nothing about the store.
  ReopenStore();
  WithProduce([](CProduceOptions& o) {
    EXPECT_EQ(o.GetOutputType(), 3);
    // Counts along the table as the storing loop did, so the empty text is expected at the same
    // row.
    int i = 0;
    for (const TextValue& v : kTexts)
      EXPECT_EQ((o.*v.get)(), i++ == 0 ? CString() : CString(u"v") + v.name) << "an empty text is kept, not defaulted";
  });
}

TEST_F(ProduceOptionsTest, SettersChangeMemoryOnly) {
  WithProduce([](CProduceOptions& o) { o.SetOutputVideoCodec(u"VP8"); });
  // SaveAll is left out on purpose: "VP8" is lost on reopening and the default "H264" comes back.
  ReopenStore();
  WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputVideoCodec(), CString(u"H264")); });
}

}  // namespace
