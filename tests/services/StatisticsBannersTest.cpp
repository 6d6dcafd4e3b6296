// Usage statistics (names, merging, the cipher and its key setting) and the banner list.
#include "ServiceTestSupport.h"
#include "qelID/BannerAds.h"
#include "qelID/RegStorage.h"
#include "qelID/Statistics.h"

namespace {

using qelID::Statistics;
using qelID::StatisticsCipher;

const char16_t kStatsKey[] = u"Software\\OrvaneTest\\Stats";

class StatisticsTest : public testing::Test {
 protected:
  // The stored text of a value, deciphered with the product's key.
  std::u16string Stored(const char16_t* name, const std::u16string& product = u"montrix") {
    std::u16string cipher = UserString(kStatsKey, name), plain = u"<undecipherable>";
    StatisticsCipher(StatisticsCipher::KeyFor(product)).Decipher(cipher, plain);
    return plain;
  }
  void Store(const char16_t* name, const std::u16string& plain, const std::u16string& product = u"montrix") {
    SetUserString(kStatsKey, name, StatisticsCipher(StatisticsCipher::KeyFor(product)).Encipher(plain));
  }
  CServiceTestFolder m_folder;
};

TEST_F(StatisticsTest, NamesAreCutAndNormalised) {
  EXPECT_EQ(qelID::NormaliseStatName(u"launch"), u"launch");
  EXPECT_EQ(qelID::NormaliseStatName(u"abcdefghijklmnopqrst"), u"abcdefghijklmnop");
  EXPECT_EQ(qelID::NormaliseStatName(u"a b.c\u00e9d"), u"a_b_c_d");
  Statistics s(kStatsKey, u"montrix");
  EXPECT_EQ(s.GetMaxNameLength(), 16);
  s.IncrementCounter(u"abcdefghijklmnopX");
  s.IncrementCounter(u"abcdefghijklmnopY");  // the same counter
  s.IncrementCounter(nullptr);
  s.SetProperty(u"p", nullptr);
  s.SetProperty(nullptr, u"x");
  s.SetPropertyInt(u"n", -12);
  ASSERT_EQ(s.GetCounters().size(), 1u);
  EXPECT_EQ(s.GetCounters().begin()->second, 2);
  ASSERT_EQ(s.GetProperties().size(), 1u);
  EXPECT_EQ(s.GetProperties().at(u"n"), u"-12");
}

TEST_F(StatisticsTest, FlushMergesCountersAndReplacesProperties) {
  {
    Statistics s(kStatsKey, u"montrix");
    s.IncrementCounter(u"launch");
    qelID::FlushStatistics(s);
  }
  EXPECT_EQ(Stored(u"scd"), u"launch=1");
  EXPECT_NE(UserString(kStatsKey, u"scd"), u"launch=1");  // stored enciphered
  EXPECT_EQ(Stored(u"spd"), u"");

  Store(u"scd", u"launch=4&zero=0&neg=-3&other=2");
  Statistics s(kStatsKey, u"montrix");
  s.IncrementCounter(u"launch");
  s.IncrementCounter(u"Export");
  s.SetProperty(u"lang", u"zh&x=y");
  s.SetProperty(u"beta", u"1");
  qelID::FlushStatistics(s);
  EXPECT_EQ(Stored(u"scd"), u"Export=1&launch=5&other=2");  // ordinal order; counts above 0 only
  EXPECT_EQ(Stored(u"spd"), u"beta=1&lang=zh&x=y");

  Store(u"scd", u"launch=2147483647");
  qelID::FlushStatistics(s);
  EXPECT_EQ(Stored(u"scd"), u"Export=1&launch=2147483647");  // no overflow past the largest count
}

TEST_F(StatisticsTest, InvalidStoredCountersAreLeftAloneButPropertiesStillWritten) {
  for (const char16_t* bad : {u"a=1&&b=2", u"a=1&b", u"&"}) {
    SCOPED_TRACE(Utf16ToUtf8(bad));
    Store(u"scd", bad);
    Statistics s(kStatsKey, u"montrix");
    s.IncrementCounter(u"launch");
    s.SetProperty(u"p", u"v");
    qelID::FlushStatistics(s);
    EXPECT_EQ(Stored(u"scd"), bad);
    EXPECT_EQ(Stored(u"spd"), u"p=v");
  }
  SetUserString(kStatsKey, u"scd", u"not hexadecimal");
  Statistics s(kStatsKey, u"montrix");
  s.IncrementCounter(u"launch");
  qelID::FlushStatistics(s);
  EXPECT_EQ(UserString(kStatsKey, u"scd"), u"not hexadecimal");
}

TEST_F(StatisticsTest, EmptyProductWritesNothing) {
  Statistics s(kStatsKey, u"");
  s.IncrementCounter(u"launch");
  qelID::FlushStatistics(s);
  std::string bytes;
  EXPECT_FALSE(UserValue(kStatsKey, u"scd", bytes));
  EXPECT_FALSE(UserValue(kStatsKey, u"spd", bytes));
}

TEST_F(StatisticsTest, CipherRoundTripsAndItsKeyIsASetting) {
  StatisticsCipher cipher(u"montrixmontrix");
  for (const char16_t* text : {u"", u"launch=1", u"lang=\u4e2d\u6587&x=y"}) {
    std::u16string back;
    ASSERT_TRUE(cipher.Decipher(cipher.Encipher(text), back));
    EXPECT_EQ(back, text);
  }
  std::u16string back;
  EXPECT_FALSE(StatisticsCipher(u"other").Decipher(cipher.Encipher(u"launch=1"), back));
  EXPECT_FALSE(cipher.Decipher(u"ABC", back));

  EXPECT_EQ(StatisticsCipher::KeyFor(u"montrix"), u"montrixmontrix");
  SetUserString(u"SOFTWARE\\Qel Systems\\qelIDReachline2\\20", u"StatisticsKey", u"user key");
  EXPECT_EQ(StatisticsCipher::KeyFor(u"montrix"), u"user key");
  SetMachineString(u"SOFTWARE\\Qel Systems\\qelIDReachline2\\20", u"StatisticsKey", u"site key");
  EXPECT_EQ(StatisticsCipher::KeyFor(u"montrix"), u"site key");
}

TEST_F(StatisticsTest, FlushReadsAndWritesUnderTheProductsNamedMutex) {
  // While another flush holds the mutex, a flush waits, so it merges into what that one wrote.
  Store(u"scd", u"launch=4");
  HANDLE held = CreateMutexW(nullptr, TRUE, u"qelIDStatCountersSync_montrix");
  ASSERT_NE(held, nullptr);
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        Statistics s(kStatsKey, u"montrix");
        s.IncrementCounter(u"launch");
        qelID::FlushStatistics(s);
        return 0;
      },
      nullptr, 0, nullptr);
  Store(u"scd", u"launch=10");
  ReleaseMutex(held);
  EXPECT_EQ(WaitForSingleObject(worker, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(Stored(u"scd"), u"launch=11");
  CloseHandle(worker);
  CloseHandle(held);
}

class BannerAdsTest : public testing::Test {
 protected:
  void SetManifest(const std::u16string& text) {
    SetUserString(std::u16string(kTestAppKey) + u"\\Reachline2", u"BannerManifest2", text);
  }
  std::u16string Field(qelID::IQelIDBannerAd* item, size_t (qelID::IQelIDBannerAd::*get)(char16_t*, size_t) const) {
    size_t length = (item->*get)(nullptr, 0);
    std::u16string text(length + 1, u'?');
    EXPECT_EQ((item->*get)(text.data(), length + 1), length);
    text.resize(length);
    return text;
  }
  CServiceTestFolder m_folder;
};

TEST_F(BannerAdsTest, KeepsValidItemsInOrder) {
  qelID::BannerAds ads(kTestAppKey);
  EXPECT_FALSE(ads.Load());
  SetManifest(
      u"<banners>"
      u"<banner-ad><pid>p1</pid><content-url>c1</content-url><link-url>l1</link-url><text>A &amp; B&#032;&#060;</text>"
      u"<date>d1</date><type>t1</type></banner-ad>"
      u"<banner-ad><pid>p2</pid><content-url>c2</content-url><link-url>l2</link-url><text>x</text></banner-ad>"
      u"<other/>"
      u"<banner-ad><pid><![CDATA[ ]]></pid><content-url>c3</content-url><link-url>l3</link-url><date>d3</date></banner-ad>"
      u"<banner-ad><pid>p4</pid><link-url>l4</link-url><content-url>c4</content-url><date>d4</date></banner-ad>"
      u"</banners>");
  ASSERT_TRUE(ads.Load());
  ASSERT_EQ(ads.GetCount(), 2u);  // the second lacks a date, the fourth has link before content
  EXPECT_EQ(ads.GetItem(2), nullptr);
  qelID::IQelIDBannerAd* first = ads.GetItem(0);
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetPid), u"p1");
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetText), u"A & B <");
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetContentUrl), u"c1");
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetLinkUrl), u"l1");
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetDate), u"d1");
  EXPECT_EQ(Field(first, &qelID::IQelIDBannerAd::GetType), u"t1");
  qelID::IQelIDBannerAd* second = ads.GetItem(1);
  EXPECT_EQ(Field(second, &qelID::IQelIDBannerAd::GetPid), u" ");  // white space in CDATA is a text
  EXPECT_EQ(Field(second, &qelID::IQelIDBannerAd::GetText), u"");
  EXPECT_EQ(Field(second, &qelID::IQelIDBannerAd::GetType), u"");
  char16_t two[2] = {u'?', u'?'};
  EXPECT_EQ(first->GetPid(two, 2), 2u);  // capacity of the length only: nothing copied
  EXPECT_EQ(two[0], u'?');

  SetManifest(u"<banners><banner-ad><pid>p</pid></banner-ad></banners>");  // no valid item
  EXPECT_FALSE(ads.Load());
  EXPECT_EQ(ads.GetCount(), 2u);
  qelID::RegStorage().DeleteString(HKEY_CURRENT_USER, std::u16string(kTestAppKey) + u"\\Reachline2", u"BannerManifest2",
                                   KEY_ALL_ACCESS);
  EXPECT_FALSE(ads.Load());
  EXPECT_EQ(ads.GetCount(), 2u);
}

}  // namespace
