/*
 * Checks the text conversions, the size and path formatting and the codec name lookups, mostly
 * through tables of input and expected text. The functions are independent of one another. Results
 * in wide characters go through HelperText so that they can be compared with plain literals.
 */
#include <gtest/gtest.h>

#include <string>

#include "CodecIdTable.h"
#include "TextHelpers.h"

namespace {

// Cuts each UTF-16 unit to one byte, so it suits ASCII results; the tests with accents compare the
// wide string itself.
std::string HelperText(const CString& s) {
  std::u16string w = s.GetStdString();
  return std::string(w.begin(), w.end());
}

}  // namespace

TEST(TextHelpers, Utf8RoundTripAndFailure) {
  CString wide;
  EXPECT_EQ(Utf8ToWide("caf\xC3\xA9 \xF0\x9F\x8E\xAC", wide), 8);  // 6 BMP units, a pair, the NUL
  EXPECT_EQ(wide.GetStdString(), u"caf\u00E9 \U0001F3AC");
  std::string narrow = "old";
  // Bytes are counted here: 3 for "caf", 2 for the accented letter, 1 for the space, 4 for the
  // pair and 1 for the NUL.
  EXPECT_EQ(WideToUtf8(wide, narrow), 11);
  EXPECT_EQ(narrow, "caf\xC3\xA9 \xF0\x9F\x8E\xAC");
  CStringA narrowA;
  EXPECT_EQ(WideToUtf8(u"abc", narrowA), 4);
  EXPECT_EQ(std::string(narrowA.GetString()), "abc");
  // An empty string still counts its NUL and returns 1, which keeps it apart from the 0 for null
  // input.
  EXPECT_EQ(Utf8ToWide("", wide), 1);
  EXPECT_TRUE(wide.IsEmpty());

  // Null input converts nothing and leaves the target as it was.
  wide = u"keep";
  EXPECT_EQ(Utf8ToWide(nullptr, wide), 0);
  EXPECT_EQ(HelperText(wide), "keep");
  EXPECT_EQ(WideToUtf8(nullptr, narrow), 0);
  EXPECT_EQ(narrow, "caf\xC3\xA9 \xF0\x9F\x8E\xAC");
}

TEST(TextHelpers, FileSizeText) {
  struct Case {
    uint64_t size;
    bool withBytes;
    const char* text;
  };
  // The unit follows from the size before rounding, so 1048575 stays in KB and shows as 1024.00.
  // Below 1024 no bracket is added, even when bytes are asked for. Thousands are grouped up to
  // 999,999,999,999, and from 1000000000000 on the digits stand without commas.
  const Case cases[] = {
      {0, false, "0 bytes"},
      {1023, true, "1023 bytes"},
      {999, true, "999 bytes"},
      {1024, false, "1.00 KB"},
      {1536, true, "1.50 KB (1,536 bytes)"},
      {1048575, false, "1024.00 KB"},
      {1048576, true, "1.00 MB (1,048,576 bytes)"},
      {1073741824, false, "1.00 GB"},
      {1073741824, true, "1.00 GB (1,073,741,824 bytes)"},
      {999999999999ULL, true, "931.32 GB (999,999,999,999 bytes)"},
      {1000000000000ULL, true, "931.32 GB (1000000000000 bytes)"},
      {18446744073709551615ULL, true, "17179869184.00 GB (18446744073709551615 bytes)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HelperText(FormatFileSize(c.size, c.withBytes)), c.text) << c.size;
}

TEST(TextHelpers, PaddingAndPaths) {
  EXPECT_EQ(HelperText(PadRight(u"ab", 5)), "ab   ");
  EXPECT_EQ(HelperText(PadRight(u"abcdef", 3)), "abcdef");
  EXPECT_EQ(HelperText(PadRight(u"", 0)), "");

  struct Case {
    const char16_t* path;
    const char* folder;
    const char* name;
  };
  // The last separator of either kind divides the path and belongs to neither part. Without a
  // separator both functions return the whole text.
  const Case cases[] = {
      {u"C:\\a\\b.mp4", "C:\\a", "b.mp4"},
      {u"/home/u/clip.mov", "/home/u", "clip.mov"},
      {u"/home\\mixed/x.png", "/home\\mixed", "x.png"},
      {u"plain.txt", "plain.txt", "plain.txt"},
      {u"dir\\", "dir", ""},
      {u"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelperText(GetFolderOfPath(c.path)), c.folder);
    EXPECT_EQ(HelperText(GetFileNameOfPath(c.path)), c.name);
  }
}

TEST(TextHelpers, CodecAndOutputTypeLookup) {
  EXPECT_EQ(LookupEngineCodecId(u"H264"), 8199);
  EXPECT_EQ(LookupEngineCodecId(u"h264"), 8199);
  EXPECT_EQ(LookupEngineCodecId(u"vorbis"), 4104);
  EXPECT_EQ(LookupEngineCodecId(u"WebM"), 12298);
  EXPECT_EQ(LookupEngineCodecId(u"mp3"), 4103);
  // An unknown name and a null pointer both give 0.
  EXPECT_EQ(LookupEngineCodecId(u"HEVC"), 0);
  EXPECT_EQ(LookupEngineCodecId(nullptr), 0);
  EXPECT_EQ(LookupOutputTypeId(u"Mp3"), 8);
  EXPECT_EQ(LookupOutputTypeId(u"MP4"), 0);
  // Fixes the order of the table as well as its ids; the first, 0x2007, is the 8199 found for H264
  // above.
  const int expected[9] = {0x2007, 0x2004, 0x200C, 0x1009, 0x1005, 0x1008, 0x3002, 0x300A, 0x1007};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(CodecIdTable[i].id, expected[i]);
}
