/*
 * Checks the wide and narrow string classes value by value, from construction and formatting
 * through searching and editing to raw buffers and conversion between UTF-16 and narrow text. Each
 * test builds its own strings and shares nothing with the others, so their order does not matter.
 * Many cases pin down what happens with positions past the end, negative counts and empty or null
 * arguments. Within the editing and buffer tests the steps build on one string, so a step added in
 * the middle changes the results expected later.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include <afx.h>

TEST(CString, ConstructionAndConversion) {
  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(CString(static_cast<LPCWSTR>(nullptr)).GetLength(), 0);
  EXPECT_EQ(CString(u"abcdef", 3), u"abc");
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  EXPECT_EQ(CString("caf\xE9"), u"caf\u00e9");  // narrow text is Windows-1252
  CStringA narrow(CString(u"\u20ac1"));
  // The literal is split because \x80 followed directly by 1 would be read as one longer hex
  // escape.
  EXPECT_EQ(narrow, "\x80" "1");
  EXPECT_EQ(CStringW(narrow), u"\u20ac1");
  CString s = u"abc";
  LPCWSTR p = s;
  EXPECT_EQ(p[1], u'b');
  EXPECT_EQ(s[2], u'c');
  EXPECT_EQ(s[size_t(0)], u'a');
  EXPECT_EQ(s.GetAt(5), 0);
  s.SetAt(0, u'X');
  EXPECT_EQ(s, u"Xbc");
}

TEST(CString, FormatPassesCStringsAndUsesWideRules) {
  CString name = u"clip";
  CString s;
  s.Format(u"%s %d %.12f %S %I64d", name, 5, 0.25, "n", 1LL << 33);
  EXPECT_EQ(s, u"clip 5 0.250000000000 n 8589934592");
  s.AppendFormat(u"|%s", s);  // an argument that is the string itself
  EXPECT_EQ(s, u"clip 5 0.250000000000 n 8589934592|clip 5 0.250000000000 n 8589934592");
  CStringA a;
  // In a narrow format %s takes narrow text and %S wide text, the reverse of the wide Format
  // above.
  a.Format("%s-%S-%d", "x", u"\u00e9", 3);
  EXPECT_EQ(a, "x-\xE9-3");
}

TEST(CString, Extraction) {
  CString s = u"Hello";
  EXPECT_EQ(s.Mid(1, 3), u"ell");
  EXPECT_EQ(s.Mid(3), u"lo");
  EXPECT_EQ(s.Mid(10), u"");
  // The negative start becomes 0 and the count stays 2.
  EXPECT_EQ(s.Mid(-2, 2), u"He");
  EXPECT_EQ(s.Mid(3, 100), u"lo");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Left(99), u"Hello");
  EXPECT_EQ(s.Right(2), u"lo");
  EXPECT_EQ(s.Right(99), u"Hello");
  EXPECT_EQ(s.SpanIncluding(u"Hel"), u"Hell");
  EXPECT_EQ(s.SpanExcluding(u"lo"), u"He");
}

TEST(CString, Searching) {
  CString s = u"a.b.c";
  EXPECT_EQ(s.Find(u'.'), 1);
  EXPECT_EQ(s.Find(u'.', 2), 3);
  EXPECT_EQ(s.Find(u'z'), -1);
  EXPECT_EQ(s.Find(u'.', 99), -1);
  EXPECT_EQ(s.Find(u"b.c"), 2);
  EXPECT_EQ(s.Find(u"x"), -1);
  EXPECT_EQ(s.Find(u""), 0);
  EXPECT_EQ(s.ReverseFind(u'.'), 3);
  EXPECT_EQ(s.ReverseFind(u'q'), -1);
  // The earliest match in the string counts, not the order of the set: b at 2 comes before c at 4.
  EXPECT_EQ(s.FindOneOf(u"cb"), 2);
  EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
}

TEST(CString, Editing) {
  CString s = u"aXbXc";
  EXPECT_EQ(s.Replace(u'X', u'-'), 2);
  EXPECT_EQ(s, u"a-b-c");
  // The replacement contains the text searched for; the scan goes on behind it, so two hits stay
  // two.
  EXPECT_EQ(s.Replace(u"-", u"--"), 2);
  EXPECT_EQ(s, u"a--b--c");
  EXPECT_EQ(s.Replace(u"", u"z"), 0);
  EXPECT_EQ(s.Replace(u"--", nullptr), 2);
  EXPECT_EQ(s, u"abc");
  // Insert and Delete return the new length: 3 + 2 = 5 here. Positions past the end append or do
  // nothing.
  EXPECT_EQ(s.Insert(1, u"12"), 5);
  EXPECT_EQ(s.Insert(99, u'!'), 6);
  EXPECT_EQ(s, u"a12bc!");
  EXPECT_EQ(s.Delete(1, 2), 4);
  EXPECT_EQ(s.Delete(3, 10), 3);
  EXPECT_EQ(s.Delete(10), 3);
  EXPECT_EQ(s, u"abc");
  EXPECT_EQ(s.Remove(u'b'), 1);
  EXPECT_EQ(s, u"ac");
  // The emoji takes two UTF-16 units, a surrogate pair that reversal must keep in order.
  CString r = u"ab\U0001F600";
  EXPECT_EQ(r.MakeReverse(), u"\U0001F600ba");
  CString c = u"Caf\u00e9";
  EXPECT_EQ(c.MakeUpper(), u"CAF\u00c9");
  EXPECT_EQ(c.MakeLower(), u"caf\u00e9");
  CString t = u" \t x y \r\n";
  EXPECT_EQ(t.Trim(), u"x y");
  CString t2 = u"xxabxx";
  EXPECT_EQ(t2.TrimLeft(u'x'), u"abxx");
  EXPECT_EQ(t2.TrimRight(u"xb"), u"a");
  s += u'!';
  s += CString(u"?");
  EXPECT_EQ(s, u"ac!?");
  EXPECT_EQ(u"<" + s + u">", u"<ac!?>");
  EXPECT_EQ(s + u'.', u"ac!?.");
}

TEST(CString, TokenizeWalksToTheEnd) {
  CString s = u";a;;bc;";
  int pos = 0;
  std::vector<CString> tokens;
  // The end shows in pos, not in an empty token: leading and doubled separators are skipped, and
  // the call after "bc" sets pos to -1.
  for (CString t = s.Tokenize(u";", pos); pos != -1; t = s.Tokenize(u";", pos)) tokens.push_back(t);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], u"a");
  EXPECT_EQ(tokens[1], u"bc");
  pos = 0;
  EXPECT_EQ(CString(u"abc").Tokenize(u"", pos), u"abc");
  EXPECT_EQ(CString(u"abc").Tokenize(u"", pos), u"");
  EXPECT_EQ(pos, -1);
}

TEST(CString, Comparisons) {
  CString a = u"apple";
  EXPECT_EQ(a.Compare(u"apple"), 0);
  EXPECT_LT(a.Compare(u"b"), 0);
  EXPECT_GT(a.Compare(u"Apple"), 0);  // ordinal
  EXPECT_EQ(a.CompareNoCase(u"APPLE"), 0);
  EXPECT_LT(a.Collate(u"Apple"), 0);  // word sort: lower case first
  EXPECT_TRUE(a == u"apple");
  EXPECT_TRUE(u"apple" == a);
  EXPECT_TRUE(a != CString(u"x"));
  EXPECT_TRUE(a < CString(u"b"));
  EXPECT_TRUE(u"b" > a);
  EXPECT_TRUE(a <= u"apple" && a >= u"apple");
  std::unordered_set<CString> set = {a, CString(u"apple"), CString(u"pear")};
  // Equal contents must hash alike for the two "apple" strings to fold into one.
  EXPECT_EQ(set.size(), 2u);
}

TEST(CString, BufferAccess) {
  CString s = u"abc";
  WCHAR* p = s.GetBuffer(10);
  EXPECT_EQ(p[0], u'a');
  EXPECT_EQ(p[10], 0);  // room for n units and a terminator
  wcscpy_s(p, 11, u"0123456789");
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"0123456789");
  p = s.GetBuffer(4);  // smaller than the string: contents kept
  p[2] = 0;
  s.ReleaseBuffer();  // up to the first NUL
  EXPECT_EQ(s, u"01");
  p = s.GetBufferSetLength(3);
  p[2] = u'z';
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, u"01z");
  s.GetBuffer(8);
  s.ReleaseBufferSetLength(1);
  EXPECT_EQ(s, u"0");
  CStringA n;
  char* q = n.GetBuffer(3);
  q[0] = 'h', q[1] = 'i', q[2] = 0;
  n.ReleaseBuffer();
  EXPECT_EQ(n.GetLength(), 2);
}

TEST(CString, AtlConversionClasses) {
  // The conversion object is a temporary and its text lives until the end of the full expression,
  // so the pointer must not be kept.
  EXPECT_STREQ(CW2A(u"\u00e9t\u00e9", CP_UTF8), "\xC3\xA9t\xC3\xA9");
  EXPECT_STREQ(CT2A(u"\u20ac"), "\x80");
  EXPECT_EQ(std::u16string(CA2W("\xC3\xA9", CP_UTF8)), u"\u00e9");
  EXPECT_EQ(std::u16string(CA2T("\xE9")), u"\u00e9");
  EXPECT_EQ(static_cast<LPSTR>(CW2A(nullptr)), nullptr);
  CString s(CA2W("x"));
  EXPECT_EQ(s, u"x");
}

TEST(CStringA, NarrowOperationsUseWindows1252) {
  CStringA s = "caf\xE9 \x80";
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_EQ(s.Find('\x80'), 5);
  EXPECT_EQ(s.Mid(1, 2), "af");
  EXPECT_EQ(CStringA(s).MakeUpper(), "CAF\xC9 \x80");
  EXPECT_EQ(s.CompareNoCase("CAF\xC9 \x80"), 0);
  EXPECT_LT(CStringA("a").Compare("\xE9"), 0);  // bytes compare unsigned
  CString wide(s);
  EXPECT_EQ(wide, u"caf\u00e9 \u20ac");
  s.Replace("caf\xE9", "tea");
  EXPECT_EQ(s, "tea \x80");
  int pos = 0;
  EXPECT_EQ(s.Tokenize(" ", pos), "tea");
  EXPECT_EQ(s.Tokenize(" ", pos), "\x80");
  s.Tokenize(" ", pos);
  EXPECT_EQ(pos, -1);
}

#include <algorithm>
#include <map>

TEST(CString, WorksWithTheRuntimeAndStandardContainers) {
  CString folder = u"C:\\media";
  CString path = folder + u"\\" + CString(u"clip.mp4");
  // The last backslash is at index 8, so the name begins at 9.
  EXPECT_EQ(path.Mid(path.ReverseFind(u'\\') + 1), u"clip.mp4");
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(wcscpy_s(buf, path), 0);
  EXPECT_EQ(wcslen(path), 17u);
  EXPECT_EQ(_wcsicmp(path, u"c:\\MEDIA\\CLIP.MP4"), 0);
  EXPECT_EQ(_wtoi(CString(u"42")), 42);
  std::map<CString, int> byName = {{CString(u"b"), 2}, {CString(u"a"), 1}};
  EXPECT_EQ(byName.begin()->second, 1);
  std::vector<CString> names = {CString(u"b"), CString(u"C"), CString(u"a")};
  // Ignoring case puts C last; an ordinal compare would put it first, as C is 0x43 and a is 0x61.
  std::sort(names.begin(), names.end(), [](const CString& x, const CString& y) { return x.CompareNoCase(y) < 0; });
  EXPECT_EQ(names[2], u"C");
  std::u16string copy = path.GetString();
  EXPECT_EQ(CString(copy), path);
  CString fromFormat;
  // folder goes through the variable arguments as an object, which works because a CString holds
  // nothing but a pointer to its characters.
  fromFormat.Format(u"%s\\temp%d.mtxpx", folder, 3);
  EXPECT_EQ(fromFormat, u"C:\\media\\temp3.mtxpx");
}
