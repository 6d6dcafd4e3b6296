/*
 * Checks the XML parser and the element tree it builds, mostly by parsing a short literal and
 * comparing the result. Dump flattens a whole tree to one string, so a single comparison covers
 * names, attributes, text and nesting, while Str makes one possibly null text comparable. The
 * parser owns its root until DetachRoot hands it to the caller, so pointers taken from GetRoot are
 * used while that parser still lives.
 */
#include <gtest/gtest.h>

#include <string>

#include "XMLParser.h"

namespace {

// A null text becomes "<null>", since building a string from a null pointer is undefined; a
// missing text then shows up as a failed comparison and not a crash.
std::u16string Str(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string(u"<null>");
}

// A structural dump to compare trees: name[attrs](text){children}.
std::u16string Dump(const CXMLElement* e) {
  std::u16string out = e->GetName();
  if (e->IsProcessingInstruction())
    out += u"?";
  out += u"[";
  for (size_t i = 0; i < e->GetAttributeCount(); ++i)
    out += std::u16string(e->GetAttributeAt(i)->GetName()) + u"=" + e->GetAttributeAt(i)->GetValue() + u";";
  out += u"]";
  // Null text leaves out the parentheses, while an empty one would print as "()", so the dump
  // tells the two apart.
  if (e->GetText() != nullptr)
    out += u"(" + std::u16string(e->GetText()) + u")";
  out += u"{";
  for (size_t i = 0; i < e->GetChildCount(); ++i)
    out += Dump(e->GetChild(i));
  out += u"}";
  return out;
}

// Cuts each UTF-16 unit to one char, which keeps ASCII as it is; the texts passed in here hold
// nothing else.
std::string Narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

}  // namespace

TEST(XMLParser, DeclarationBecomesTheRootWithTheDocumentAsItsChild) {
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings a=\"1\">\n  <Gain>2</Gain>\n</Settings>\n"));
  const CXMLElement* root = parser.GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Narrow(Dump(root)), "xml?[version=1.0;encoding=utf-8;]{Settings[a=1;]{Gain[](2){}}}");
}

TEST(XMLParser, SelfClosingAndEmptyClosingTagBuildTheSameTree) {
  CXMLParser a, b;
  ASSERT_TRUE(a.Parse(u"<r><item k=\"v\"/><next/></r>"));
  ASSERT_TRUE(b.Parse(u"<r><item k=\"v\"></item><next></next></r>"));
  EXPECT_EQ(Dump(a.GetRoot()), Dump(b.GetRoot()));
  // Comparing the two trees alone would pass if both were wrong in the same way, so one is also
  // held against a literal.
  EXPECT_EQ(Narrow(Dump(a.GetRoot())), "r[]{item[k=v;]{}next[]{}}");
}

TEST(XMLParser, EntitiesAreDecodedInTextOnly) {
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(u"<r v=\"a&amp;b\">  x &lt;y&gt; &amp;lt; &quot; </r>"));
  const CXMLElement* root = parser.GetRoot();
  // Attribute values are kept as written, so the entity is still there; the text below also loses
  // the spaces at its ends.
  EXPECT_EQ(Str(root->GetAttribute(u"v")->GetValue()), u"a&amp;b");
  // One pass: "&amp;lt;" gives "&lt;", other entities stay as written.
  EXPECT_EQ(Str(root->GetText()), u"x <y> &lt; &quot;");
}

TEST(XMLParser, TagAndAttributeRules) {
  CXMLParser parser;
  // No '=' keeps spaces in the name; values are taken unchanged; text replaces earlier text.
  ASSERT_TRUE(parser.Parse(u"<r><two words/><e\r\n  x = \" sp ace \"  y=\"\"/><t>first<c/>second</t></r>"));
  const CXMLElement* root = parser.GetRoot();
  EXPECT_EQ(Str(root->GetChild(0)->GetName()), u"two words");
  const CXMLElement* e = root->GetChild(1);
  EXPECT_EQ(Str(e->GetName()), u"e");
  ASSERT_EQ(e->GetAttributeCount(), 2u);
  EXPECT_EQ(Str(e->GetAttributeAt(0)->GetName()), u"x");
  EXPECT_EQ(Str(e->GetAttributeAt(0)->GetValue()), u" sp ace ");
  EXPECT_EQ(Str(e->GetAttributeAt(1)->GetValue()), u"");
  EXPECT_EQ(Str(root->GetChild(2)->GetText()), u"second");
  // Closing tags are not compared with the open element's name.
  CXMLParser loose;
  // </x> closes b and </y> closes a: a closing tag ends the innermost open element whatever name
  // it carries.
  ASSERT_TRUE(loose.Parse(u"<a><b></x></y>"));
  EXPECT_EQ(Narrow(Dump(loose.GetRoot())), "a[]{b[]{}}");
}

TEST(XMLParser, SecondTopLevelElementIsDiscarded) {
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(u"<a/><b><c>t</c></b><d/>"));
  EXPECT_EQ(Narrow(Dump(parser.GetRoot())), "a[]{}");
}

TEST(XMLParser, MalformedInputFailsAndKeepsThePreviousRoot) {
  const char16_t* bad[] = {
      u"",                       // no element
      u"just text",              // no element
      u"text <a/>",              // text with nothing open
      u"<a></a> tail <b/>",      // text after the root closed
      u"<a",                     // no '>'
      u"<a><>",                  // empty tag
      u"</a>",                   // close with nothing open
      u"<a x=\"1></a>",          // missing closing quote
      u"<a x=1/>",               // missing quote
  };
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(u"<keep/>"));
  // One parser takes the whole list, so a failed parse that harmed the kept root would show at
  // once and in the rows after it.
  for (const char16_t* text : bad) {
    EXPECT_FALSE(parser.Parse(text)) << Narrow(text);
    ASSERT_NE(parser.GetRoot(), nullptr);
    EXPECT_EQ(Str(parser.GetRoot()->GetName()), u"keep");
  }
  EXPECT_FALSE(parser.Parse(nullptr));
}

TEST(XMLParser, DepthAndSizeAreBounded) {
  std::u16string deep;
  // These elements are left unclosed, so the test also shows that input may end with elements
  // open; exactly MaxDepth of them pass and one more fails.
  for (int i = 0; i < CXMLParser::MaxDepth; ++i)
    deep += u"<e>";
  CXMLParser parser;
  EXPECT_TRUE(parser.Parse(deep.c_str()));
  deep += u"<e>";
  EXPECT_FALSE(parser.Parse(deep.c_str()));

  // Far deeper input ends with an error, not a stack overflow.
  std::u16string veryDeep;
  for (int i = 0; i < 200000; ++i)
    veryDeep += u"<e>";
  EXPECT_FALSE(parser.Parse(veryDeep.c_str()));

  // The replacement is as long as what it replaces, so the text stays one character over the
  // limit; only spaces follow the root, which leaves length as the reason to fail.
  std::u16string big(CXMLParser::MaxTextLength + 1, u' ');
  big.replace(0, 4, u"<a/>");
  EXPECT_FALSE(parser.Parse(big.c_str()));
}

TEST(XMLParser, ReparseReplacesTheRootAndDetachHandsItOver) {
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(u"<one/>"));
  ASSERT_TRUE(parser.Parse(u"<two/>"));
  EXPECT_EQ(Str(parser.GetRoot()->GetName()), u"two");
  CXMLElement* root = parser.DetachRoot();
  EXPECT_EQ(parser.GetRoot(), nullptr);
  delete root;
}

namespace {

class CUpperParser : public CXMLParser {
protected:
  bool FilterText(LPCWSTR raw, CString& out) override {
    out = raw;
    out.MakeUpper();
    return true;
  }
};

}  // namespace

TEST(XMLParser, FilterTextMayReplaceTheText) {
  CUpperParser parser;
  ASSERT_TRUE(parser.Parse(u"<r>a&lt;b</r>"));
  EXPECT_EQ(Str(parser.GetRoot()->GetText()), u"A<B");
}

TEST(XMLElement, LookupsAndTypedChildren) {
  CXMLParser parser;
  ASSERT_TRUE(parser.Parse(
      u"<r version=\"2.1\"><n>  42x</n><d>-1.25e2</d><v>1</v><v>2</v><V>3</V><empty/><bad>abc</bad></r>"));
  CXMLElement* root = parser.GetRoot();
  int i = 0;
  double d = 0;
  float f = 0;
  LPCWSTR text = u"untouched";
  EXPECT_TRUE(root->GetChildInt(u"n", i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(root->GetChildDouble(u"d", d));
  EXPECT_DOUBLE_EQ(d, -125.0);
  EXPECT_TRUE(root->GetChildFloat(u"d", f));
  EXPECT_FLOAT_EQ(f, -125.0f);
  // Text without a number still counts as found and sets 0; i held 42 before, so the 0 was written
  // here.
  EXPECT_TRUE(root->GetChildInt(u"bad", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(root->GetChildInt(u"empty", i));
  EXPECT_FALSE(root->GetChildInt(u"missing", i));
  // The start value proves the write: an empty element is found and sets null, a missing one is
  // not found.
  EXPECT_TRUE(root->GetChildText(u"empty", text));
  EXPECT_EQ(text, nullptr);
  EXPECT_FALSE(root->GetChildText(u"missing", text));

  // Names are case-sensitive; FindChildren collects all exact matches.
  EXPECT_EQ(Str(root->FindChild(u"V")->GetText()), u"3");
  EXPECT_EQ(root->FindChildExact(u"x"), nullptr);
  CXMLResults<CXMLElement>& vs = root->FindChildren(u"v");
  ASSERT_EQ(vs.GetCount(), 2u);
  EXPECT_EQ(Str(vs.Next()->GetText()), u"1");
  EXPECT_EQ(Str(vs.Next()->GetText()), u"2");
  EXPECT_EQ(vs.Next(), nullptr);
  EXPECT_EQ(root->FindAttributes(u"version").GetCount(), 1u);
  EXPECT_EQ(root->FindAttributes(u"Version").GetCount(), 0u);
  EXPECT_EQ(root->GetAttribute(u"nope"), nullptr);
}

TEST(XMLElement, VersionTexts) {
  struct Case {
    const char16_t* text;
    bool ok;
    UINT major;
    UINT minor;
  };
  const Case cases[] = {
      {u"1", true, 1, 0},       {u"2.1", true, 2, 1},   {u"1.2.3", true, 1, 2}, {u"1x", false, 0, 0},
      {u"1.2x", false, 1, 2},   {u"", true, 0, 0},      {u"10.20", true, 10, 20},
  };
  for (const Case& c : cases) {
    CXMLElement e(u"e");
    e.AddAttribute(new CXMLAttribute(u"version", c.text));
    // Starting at 99 shows that both numbers are written even on failure: "1x" leaves 0 and 0,
    // "1.2x" keeps 1 and 2.
    UINT major = 99, minor = 99;
    EXPECT_EQ(e.GetVersion(major, minor), c.ok) << Narrow(c.text);
    EXPECT_EQ(major, c.major) << Narrow(c.text);
    EXPECT_EQ(minor, c.minor) << Narrow(c.text);
  }
  CXMLElement none(u"e");
  UINT major = 5, minor = 5;
  EXPECT_FALSE(none.GetVersion(major, minor));
  EXPECT_EQ(major, 0u);
  EXPECT_EQ(minor, 0u);
}

TEST(XMLElement, DeepTreeFreesWithoutRecursion) {
  CXMLElement* root = new CXMLElement(u"r");
  CXMLElement* at = root;
  for (int i = 0; i < 200000; ++i) {
    CXMLElement* child = new CXMLElement(u"c");
    at->AddChild(child);
    // Going down a level each time makes one chain 200000 deep; only the root is deleted, and the
    // rest goes with it.
    at = child;
  }
  delete root;  // must not overflow the stack
  SUCCEED();
}
