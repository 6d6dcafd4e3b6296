// The small XML parser and the character reference codec.
#include <gtest/gtest.h>

#include "Utf.h"
#include "qelID/Markup.h"

namespace {

using qelID::CMarkup;

// Searches run forward from the current child, and a hit becomes the new current child. The second
// search for b therefore gives y, and once q is current only A is left. A miss must not move the
// position, or the search for A after the two misses would fail.
TEST(Markup, FindsChildrenInOrderAndOnlyAfterTheCurrentOne) {
  CMarkup m;
  ASSERT_TRUE(m.Parse(u"<?xml version=\"1.0\"?><!-- c --><r><b>x</b><b>y</b><p>1</p><q>2</q><A>3</A></r>"));
  ASSERT_TRUE(m.FindChild(u"b"));
  EXPECT_EQ(m.GetChildText(), u"x");
  ASSERT_TRUE(m.FindChild(u"b"));
  EXPECT_EQ(m.GetChildText(), u"y");
  EXPECT_TRUE(m.FindChild(u"q"));
  EXPECT_FALSE(m.FindChild(u"p"));  // p comes before the current child
  EXPECT_FALSE(m.FindChild(u"a"));  // names compare with case
  EXPECT_TRUE(m.FindChild(u"A"));
  EXPECT_FALSE(m.FindChild(u"b"));
  EXPECT_FALSE(m.FindChild(u""));   // nothing after A
}

TEST(Markup, EntersAndLeavesElements) {
  CMarkup m;
  ASSERT_TRUE(m.Parse(u"<root><item><k>1</k><v>one</v></item><other/><item><k>2</k></item></root>"));
  std::u16string seen;
  // Each hit makes that item current, so the next search continues behind it, passes over other
  // and ends the loop when no item is left. LeaveElement has to return to the item that was
  // entered for this to work.
  while (m.FindChild(u"item")) {
    m.EnterElement();
    // k must be searched before v, because a search never goes back. The second item has no v, so
    // it adds only "2" before the separator.
    if (m.FindChild(u"k")) seen += m.GetChildText();
    if (m.FindChild(u"v")) seen += m.GetChildText();
    m.LeaveElement();
    seen += u";";
  }
  EXPECT_EQ(seen, u"1one;2;");
  CMarkup failed;
  // The start tag is never closed. After the failed parse there must be no child to find and the
  // child text must be empty.
  EXPECT_FALSE(failed.Parse(u"<a>"));
  EXPECT_FALSE(failed.FindChild(u""));
  EXPECT_EQ(failed.GetChildText(), u"");
}

TEST(Markup, TextsOfEmptyMixedCdataAndEntityContent) {
  struct SCase {
    const char16_t* document;
    const char16_t* text;
  } cases[] = {
      {u"<r><e/></r>", u""},
      {u"<r><e /></r>", u""},
      {u"<r><e></e></r>", u""},
      {u"<r><e><f>x</f></e></r>", u""},  // an element with children
      {u"<r><e> \n<![CDATA[a &amp; <b>]]> </e></r>", u"a &amp; <b>"},
      {u"<r><e>&lt;&gt;&#038;&amp;lt;&apos;&quot;&bogus;</e></r>", u"<>&#038;&lt;'\"&bogus;"},
      {u"<r><e a=\"x>y\">t</e></r>", u"y\">t"},  // attributes are not parsed: the first '>' ends the tag
      {u"<!DOCTYPE r [<!ENTITY x 'y'>]><r><e>t</e></r>", u"t"},
      {u"<r><e>t</e ></r>", u"t"},
      {u"< r ><e>t</ e junk ></ r >", u"t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.document));
    CMarkup m;
    ASSERT_TRUE(m.Parse(c.document)) << Utf16ToUtf8(m.GetError());
    ASSERT_TRUE(m.FindChild(u"e"));
    EXPECT_EQ(m.GetChildText(), c.text);
  }
}

TEST(Markup, ReportsEachParseError) {
  struct SCase {
    const char16_t* document;
    const char16_t* error;
  } cases[] = {
      {u"<a>", u"Element tag not found"},
      {u"<abc", u"End of tag not found"},
      {u"<", u"Abrupt end within tag"},
      {u"<\"a\">", u"Tag starts with quote"},
      {u"<!-- never closed <a/>", u"Invalid node"},
      {u"<a><b></a>", u"End tag does not correspond to b"},
      {u"<a>text<", u"Abrupt end within tag"},
      {u"<a><b/>x</a", u"End tag not completed for element a"},
      {u"<a><b/><c", u"End of tag not found"},
      {u"</a>", u""},  // an end tag first: no error text
  };
  // The error text is compared exactly. A document that stops inside a tag gets another message
  // than one whose element is never closed: "<abc" lacks the end of its tag, "<a>" lacks its end
  // tag.
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.document));
    CMarkup m;
    EXPECT_FALSE(m.Parse(c.document));
    EXPECT_EQ(m.GetError(), c.error);
  }
  CMarkup m;
  EXPECT_FALSE(m.Parse(nullptr));
  EXPECT_FALSE(m.Parse(u""));
}

TEST(Markup, DeepNestingFailsInsteadOfExhaustingTheStack) {
  std::u16string deep;
  for (int i = 0; i < 100000; ++i) deep += u"<a>";
  CMarkup m;
  EXPECT_FALSE(m.Parse(deep.c_str()));
  // The end tags are missing as well, so the text is what shows that the depth limit stopped the
  // parser.
  EXPECT_EQ(m.GetError(), u"Element nesting too deep");
  std::u16string fits;
  for (int i = 0; i < CMarkup::kMaxDepth; ++i) fits += u"<a>";
  fits += u"x";
  for (int i = 0; i < CMarkup::kMaxDepth; ++i) fits += u"</a>";
  // Exactly kMaxDepth nested elements still parse, so the limit itself is allowed. The same object
  // is used again, so an earlier failure must not spoil a later parse.
  EXPECT_TRUE(m.Parse(fits.c_str())) << Utf16ToUtf8(m.GetError());
}

TEST(Markup, CharacterReferencesRoundTrip) {
  // A space and the five markup characters become three-digit decimal references, and letters stay
  // as they are.
  EXPECT_EQ(qelID::EncodeCharRefs(u"A & B"), u"A&#032;&#038;&#032;B");
  EXPECT_EQ(qelID::EncodeCharRefs(u"<\"'>"), u"&#060;&#034;&#039;&#062;");
  EXPECT_EQ(qelID::DecodeCharRefs(qelID::EncodeCharRefs(u"A & B <\"x'>")), u"A & B <\"x'>");
  // Decoding is looser than encoding: the number may have fewer or more digits than three, so 32
  // and 0038 both work.
  EXPECT_EQ(qelID::DecodeCharRefs(u"x&#32;y&#0038;z"), u"x y&z");
  EXPECT_EQ(qelID::DecodeCharRefs(u"a&#99;b"), u"a&#99;b");       // not one of the six
  EXPECT_EQ(qelID::DecodeCharRefs(u"a&#032 b"), u"a&#032 b");     // no ';' after it
  EXPECT_EQ(qelID::DecodeCharRefs(u"\u4e2d&#060;"), u"\u4e2d<");
}

}  // namespace
