// The typed settings reader: where values are found, each type's reader, array texts and the
// bounds on counts and string lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "EITCCXMLParser.h"
#include "develop/DevelopTestSupport.h"

namespace {

std::unique_ptr<CEITCCXMLParser> Parse(const std::u16string& text) {
  auto parser = std::make_unique<CEITCCXMLParser>();
  parser->Parse(text.c_str());
  return parser;
}

TEST(EITCCXMLParserTest, FindsValuesUnderCommandAndParameters) {
  const std::u16string values = u"<parameters><int id=\"A\">7</int></parameters>";
  struct {
    std::u16string text;
    bool found;
  } cases[] = {
      {u"<command>" + values + u"</command>", true},
      {u"<root><other/><command>" + values + u"</command></root>", true},
      {u"<root>" + values + u"</root>", false},      // neither a command root nor a command child
      {u"<command><other/></command>", false},       // no parameters
      {u"<Command>" + values + u"</Command>", false},  // names compare case-sensitively
      {u"not xml", false},
  };
  for (const auto& c : cases) {
    auto parser = Parse(c.text);
    int32_t value = -1;
    EXPECT_EQ(CEITCCXMLParser::ReadInt(parser.get(), u"A", value) != 0, c.found);
    EXPECT_EQ(value, c.found ? 7 : -1);
  }
  int32_t value = 0;
  EXPECT_FALSE(CEITCCXMLParser::ReadInt(nullptr, u"A", value));
}

TEST(EITCCXMLParserTest, TypesKeysAndTheFirstMatch) {
  auto parser = Parse(Settings({Int("X", 1), Float("X", "2.5"), Int("X", 3), Value("int", "x", "4"),
                                Widen("<int id=\"Other\" id=\"Y\">5</int>")}));
  int32_t i = 0;
  double d = 0;
  EXPECT_TRUE(CEITCCXMLParser::ReadInt(parser.get(), u"X", i));
  EXPECT_EQ(i, 1);  // the first of the type wins
  EXPECT_TRUE(CEITCCXMLParser::ReadFloat(parser.get(), u"X", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(CEITCCXMLParser::ReadInt(parser.get(), u"x", i));
  EXPECT_EQ(i, 4);  // keys are case-sensitive
  EXPECT_TRUE(CEITCCXMLParser::ReadInt(parser.get(), u"Y", i));
  EXPECT_EQ(i, 5);  // any id attribute matches
  d = -1;
  EXPECT_FALSE(CEITCCXMLParser::ReadFloat(parser.get(), u"Y", d));  // only under its own type
  EXPECT_EQ(d, -1);
  EXPECT_EQ(CEITCCXMLParser::CountValues(parser.get(), u"int"), 4);
}

TEST(EITCCXMLParserTest, NumbersAsTheStandardConversionsReadThem) {
  auto parser = Parse(Settings({Int("a", 0), Value("int", "b", "  -12xyz"), Value("int", "c", "junk"),
                                Value("int", "d", "99999999999"), Value("float", "e", "1.5e3"),
                                Value("float", "f", "-0.25 trailing"), Widen("<int id=\"g\"/>"),
                                Value("float", "h", "&lt;5")}));
  struct {
    const char16_t* key;
    long long expected;
  } ints[] = {{u"a", 0}, {u"b", -12}, {u"c", 0}, {u"d", 2147483647}};
  for (const auto& c : ints) {
    int32_t v = -1;
    EXPECT_TRUE(CEITCCXMLParser::ReadInt(parser.get(), c.key, v));
    EXPECT_EQ(v, c.expected);
  }
  double d = 0;
  EXPECT_TRUE(CEITCCXMLParser::ReadFloat(parser.get(), u"e", d));
  EXPECT_EQ(d, 1500.0);
  EXPECT_TRUE(CEITCCXMLParser::ReadFloat(parser.get(), u"f", d));
  EXPECT_EQ(d, -0.25);
  EXPECT_TRUE(CEITCCXMLParser::ReadFloat(parser.get(), u"h", d));
  EXPECT_EQ(d, 0.0);  // "<5" has no number
  int32_t v = 8;
  EXPECT_FALSE(CEITCCXMLParser::ReadInt(parser.get(), u"g", v));  // no text counts as missing
  EXPECT_EQ(v, 8);
}

TEST(EITCCXMLParserTest, StringsAreCutToTheBuffer) {
  auto parser = Parse(Settings({String("s", "  a &amp; b  "), Widen("<string id=\"empty\"/>"), String("long", "abcdef")}));
  WCHAR buffer[4] = {u'x', u'x', u'x', 0};
  EXPECT_TRUE(CEITCCXMLParser::ReadString(parser.get(), u"long", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"abc");  // cut to capacity - 1 and terminated
  EXPECT_TRUE(CEITCCXMLParser::ReadString(parser.get(), u"empty", buffer, 4));
  EXPECT_EQ(std::u16string(buffer), u"abc");  // no text: success, buffer untouched
  EXPECT_FALSE(CEITCCXMLParser::ReadString(parser.get(), u"long", buffer, 0));
  EXPECT_FALSE(CEITCCXMLParser::ReadString(parser.get(), u"missing", buffer, 4));

  std::unique_ptr<WCHAR[]> copy(CEITCCXMLParser::ReadStringCopy(parser.get(), u"s"));
  ASSERT_TRUE(copy);
  EXPECT_EQ(std::u16string(copy.get()), u"a & b");
  EXPECT_EQ(CEITCCXMLParser::ReadStringCopy(parser.get(), u"empty"), nullptr);
  EXPECT_EQ(CEITCCXMLParser::ReadStringCopy(parser.get(), u"missing"), nullptr);
}

TEST(EITCCXMLParserTest, ArrayTexts) {
  auto parser = Parse(Settings({
      Array("float-array", "nodes", {"0", "0.5", "1"}),
      Array("int-array", "short", {"4", "5"}, 3),
      Array("int-array", "zero", {}),
      Value("int-array", "doubled", "3  1 2 3"),
      Array("floatingPoint-array", "floats", {"0.25", "1e40"}),
      Value("int-array", "negative", "-5 1"),
  }));
  double nodes[8] = {};
  int32_t count = 0;
  EXPECT_TRUE(CEITCCXMLParser::ReadFloatArray(parser.get(), u"nodes", nodes, 8, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(nodes[1], 0.5);
  EXPECT_EQ(nodes[2], 1.0);

  int32_t ints[8] = {};
  EXPECT_FALSE(CEITCCXMLParser::ReadIntArray(parser.get(), u"short", ints, 8, count));
  EXPECT_EQ(count, 3);  // stored at once; the two values before the gap stay
  EXPECT_EQ(ints[0], 4);
  EXPECT_EQ(ints[1], 5);
  EXPECT_TRUE(CEITCCXMLParser::ReadIntArray(parser.get(), u"zero", ints, 8, count));
  EXPECT_EQ(count, 0);

  // A second blank shifts the values: each value starts one blank after the last one's start.
  int32_t shifted[4] = {};
  EXPECT_TRUE(CEITCCXMLParser::ReadIntArray(parser.get(), u"doubled", shifted, 4, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(shifted[0], 1);
  EXPECT_EQ(shifted[1], 1);
  EXPECT_EQ(shifted[2], 2);

  float floats[2] = {};
  EXPECT_TRUE(CEITCCXMLParser::ReadFloatingPointArray(parser.get(), u"floats", floats, 2, count));
  EXPECT_EQ(floats[0], 0.25f);
  EXPECT_TRUE(std::isinf(floats[1]));  // beyond float: infinite, not undefined

  EXPECT_TRUE(CEITCCXMLParser::ReadIntArray(parser.get(), u"negative", ints, 8, count));
  EXPECT_EQ(count, 0);

  count = 42;
  EXPECT_FALSE(CEITCCXMLParser::ReadIntArray(parser.get(), u"nodes", ints, 8, count));  // a float array
  EXPECT_EQ(count, 42);
}

TEST(EITCCXMLParserTest, CountsAreHeldToTheRoom) {
  // Guard values on both sides of the room catch any write past it (and ASan does too).
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(std::to_string(i));
  auto parser = Parse(Settings({Array("int-array", "big", many), Array("int-array", "claims", {"1", "2"}, 100000000)}));
  int32_t room[10];
  std::fill(std::begin(room), std::end(room), -1);
  int32_t count = 0;
  EXPECT_TRUE(CEITCCXMLParser::ReadIntArray(parser.get(), u"big", room + 1, 8, count));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(room[0], -1);
  EXPECT_EQ(room[8], 7);
  EXPECT_EQ(room[9], -1);
  EXPECT_FALSE(CEITCCXMLParser::ReadIntArray(parser.get(), u"claims", room + 1, 8, count));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(room[9], -1);
  // No array: no room at all.
  EXPECT_TRUE(CEITCCXMLParser::ReadIntArray(parser.get(), u"big", nullptr, 8, count));
  EXPECT_EQ(count, 0);
}

}  // namespace
