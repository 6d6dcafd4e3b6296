/*
 * Checks helpers that build XML elements, write numbers and versions as text and read them back.
 * Elements are built in memory and inspected directly, without parsing a document. Float arrays
 * get the closest look: they are stored sparsely, as a size and indexed values, so the reader must
 * fill gaps and reject sizes it cannot accept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XMLHelpers.h"
#include "XMLParser.h"

namespace {

// Cuts each UTF-16 unit to one byte, which is enough for the ASCII texts used here. A null pointer
// becomes a visible marker, so a missing text fails a comparison instead of crashing.
std::string Narrow(LPCWSTR s) {
  std::u16string w = s != nullptr ? s : u"<null>";
  return std::string(w.begin(), w.end());
}

}  // namespace

TEST(XMLHelpers, BuildingWithAndWithoutParent) {
  CXMLElement root(u"AdjustmentLayerExposure");
  // Without a parent this helper creates nothing, unlike AddXMLChildInt below, which returns a
  // detached element.
  EXPECT_EQ(AddXMLChild(nullptr, u"x"), nullptr);
  EXPECT_EQ(AddXMLChildText(&root, nullptr, u"t"), nullptr);
  CXMLElement* child = AddXMLChildText(&root, u"Name", u"a<b");
  ASSERT_EQ(root.GetChildCount(), 1u);
  EXPECT_EQ(root.GetChild(0), child);
  // The text is kept as given; the < is not escaped inside the element.
  EXPECT_EQ(Narrow(child->GetText()), "a<b");

  CXMLElement* loose = AddXMLChildInt(nullptr, u"Loose", 5);  // the caller owns it
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(Narrow(loose->GetText()), "5");
  delete loose;

  AddXMLAttributeInt(&root, u"Count", -17);
  AddXMLAttributeInt(nullptr, u"Count", 1);
  AddXMLAttributeInt(&root, nullptr, 1);
  // The calls with a null element or a null name are ignored, so one attribute remains.
  ASSERT_EQ(root.GetAttributeCount(), 1u);
  EXPECT_EQ(Narrow(root.GetAttribute(u"Count")->GetValue()), "-17");
}

TEST(XMLHelpers, NumbersRoundTripWithTwelveDecimals) {
  CXMLElement root(u"r");
  // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
  // applied.
  AddXMLChildInt(&root, u"i", -2147483647 - 1);
  AddXMLChildDouble(&root, u"d", 0.1);
  AddXMLChildDouble(&root, u"neg", -2.5);
  // With twelve decimals this takes 61 digits, a point and 12 more digits, 74 characters in all.
  AddXMLChildDouble(&root, u"huge", 1e60);
  int i = 0;
  double d = 0;
  ASSERT_TRUE(root.GetChildInt(u"i", i));
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_EQ(Narrow(root.FindChild(u"d")->GetText()), "0.100000000000");
  EXPECT_EQ(Narrow(root.FindChild(u"neg")->GetText()), "-2.500000000000");
  ASSERT_TRUE(root.GetChildDouble(u"d", d));
  EXPECT_DOUBLE_EQ(d, 0.1);
  // Magnitudes too long for a short buffer are written in full.
  ASSERT_TRUE(root.GetChildDouble(u"huge", d));
  EXPECT_DOUBLE_EQ(d, 1e60);
}

TEST(XMLHelpers, VersionAttributeAndCheck) {
  CXMLElement v1(u"Kind"), v2(u"Kind");
  SetXMLVersion(&v1, 1, 5);
  SetXMLVersion(&v2, 2, 1);
  SetXMLVersion(nullptr, 2, 1);
  // Version 1 is written without its minor part, so the 5 is dropped and reads back as 0.
  EXPECT_EQ(Narrow(v1.GetAttribute(u"version")->GetValue()), "1");
  EXPECT_EQ(Narrow(v2.GetAttribute(u"version")->GetValue()), "2.1");

  // Starting at 9 shows that the check sets both outputs, also when it fails.
  UINT major = 9, minor = 9;
  EXPECT_TRUE(CheckXMLVersion(&v1, u"Kind", 1, major, minor));
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 0u);
  // Version 2.1 is refused where 1 is asked for, and both outputs become 0 instead of showing the
  // version found.
  EXPECT_FALSE(CheckXMLVersion(&v2, u"Kind", 1, major, minor));
  EXPECT_EQ(major, 0u);
  EXPECT_EQ(minor, 0u);
  EXPECT_TRUE(CheckXMLVersion(&v2, u"Kind", 2, major, minor));
  EXPECT_EQ(minor, 1u);
  // The element name is compared with regard to case.
  EXPECT_FALSE(CheckXMLVersion(&v2, u"kind", 2, major, minor));
  EXPECT_FALSE(CheckXMLVersion(nullptr, u"Kind", 2, major, minor));
  CXMLElement plain(u"Kind");
  EXPECT_FALSE(CheckXMLVersion(&plain, u"Kind", 2, major, minor));
}

TEST(XMLHelpers, FloatArrayWritesOnlyNonZeroEntries) {
  CXMLElement root(u"r");
  const std::vector<float> values = {0.0f, 0.0f, 0.0f, 0.75f, 0.0f};
  ASSERT_TRUE(AddXMLFloatArray(&root, u"Curve", values));
  EXPECT_FALSE(AddXMLFloatArray(nullptr, u"Curve", values));

  const CXMLElement* curve = root.FindChild(u"Curve");
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(Narrow(curve->GetAttribute(u"Size")->GetValue()), "5");
  // Only the entry at index 3 is stored; Size lets the reader restore the zeros around it,
  // including the one at the end.
  ASSERT_EQ(curve->GetChildCount(), 1u);
  EXPECT_EQ(Narrow(curve->GetChild(0)->GetAttribute(u"Index")->GetValue()), "3");
  EXPECT_EQ(Narrow(curve->GetChild(0)->GetText()), "0.750000000000");

  std::vector<float> read;
  ASSERT_TRUE(ReadXMLFloatArray(&root, u"Curve", read));
  // Exact comparison works because 0.75 has an exact binary form and survives the text unchanged.
  EXPECT_EQ(read, values);

  // NaN is not 0 and is written.
  CXMLElement nan(u"r");
  ASSERT_TRUE(AddXMLFloatArray(&nan, u"A", std::vector<float>{NAN, 0.0f}));
  EXPECT_EQ(nan.FindChild(u"A")->GetChildCount(), 1u);
}

// Entries that cannot be placed are skipped, but an entry without an Index makes the whole read
// fail.
TEST(XMLHelpers, FloatArrayReadingRules) {
  CXMLElement root(u"r");
  CXMLElement* array = AddXMLChild(&root, u"A");
  AddXMLAttributeInt(array, u"Size", 3);
  AddXMLAttributeInt(AddXMLChildText(array, u"Value", u"2.5"), u"Index", 1);
  AddXMLAttributeInt(AddXMLChildText(array, u"Value", u"9"), u"Index", 3);   // out of range: skipped
  AddXMLAttributeInt(AddXMLChildText(array, u"Value", u"9"), u"Index", -1);  // skipped
  AddXMLAttributeInt(AddXMLChild(array, u"Value"), u"Index", 2);             // no text: 0
  AddXMLChildText(array, u"Other", u"7");                                    // not a Value
  std::vector<float> read;
  ASSERT_TRUE(ReadXMLFloatArray(&root, u"A", read));
  EXPECT_EQ(read, (std::vector<float>{0.0f, 2.5f, 0.0f}));

  AddXMLChildText(array, u"Value", u"1");  // without Index
  EXPECT_FALSE(ReadXMLFloatArray(&root, u"A", read));
  // A failed read leaves an empty vector, not the values of the earlier successful read.
  EXPECT_TRUE(read.empty());

  EXPECT_FALSE(ReadXMLFloatArray(&root, u"Missing", read));
  AddXMLChild(&root, u"NoSize");
  EXPECT_FALSE(ReadXMLFloatArray(&root, u"NoSize", read));
}

TEST(XMLHelpers, FloatArraySizeFromTheFileIsBounded) {
  // One size is negative, one fits an int but would need 8 GB of floats, and one exceeds 32 bits.
  // The last is why the attribute is built from text and not with AddXMLAttributeInt.
  const char16_t* sizes[] = {u"-1", u"2000000000", u"99999999999"};
  for (const char16_t* size : sizes) {
    CXMLElement root(u"r");
    AddXMLChild(&root, u"A")->AddAttribute(new CXMLAttribute(u"Size", size));
    std::vector<float> read{1.0f};
    EXPECT_FALSE(ReadXMLFloatArray(&root, u"A", read)) << Narrow(size);
  }
}

// The second argument is a set of characters, not a sequence. Characters inside the text stay, and
// a text made up of the set alone becomes empty.
TEST(XMLHelpers, TrimCharsFromBothEnds) {
  std::u16string text = u"??a?b??";
  TrimChars(text, u"?");
  EXPECT_EQ(text, u"a?b");
  text = u" \r\n ";
  TrimChars(text, u" \r\n");
  EXPECT_EQ(text, u"");
  text = u"\tx ";
  TrimChars(text, u" \r\n");
  // The tab is not in the set, so it stops the trimming on the left while the space on the right
  // still goes.
  EXPECT_EQ(text, u"\tx");
}
