// Resources compiled by orvane-rc from resources/test/*.orc into this program and into
// ResourceTestModule.so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KernelExtras.h"
#include "Utf.h"
#include "windows.h"

namespace {

// A string cannot be built from a null pointer, so null becomes an empty text.
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A view of a resource's bytes, which stay owned by the module. It is null with size 0 when the
// resource was not found.
struct Data {
  const BYTE* bytes = nullptr;
  DWORD size = 0;
};

// Runs the usual chain of find, load and lock. The name comes before the type, as in
// FindResourceW; FindResourceExW takes them the other way round.
Data Load(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC info = FindResourceW(module, name, type);
  if (!info) return {};
  return {static_cast<const BYTE*>(LockResource(LoadResource(module, info))), SizeofResource(module, info)};
}

// Joins two little-endian bytes, so the address need not be aligned: 0x28, 0x00 gives 40.
WORD WordAt(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }

TEST(ResourceTest, FindsLoadsAndSizesRawData) {
  // A null module and the program's own handle must reach the same resources.
  for (HMODULE module : {(HMODULE) nullptr, GetModuleHandleW(nullptr)}) {
    Data data = Load(module, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_EQ(data.size, 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(data.bytes[i], i);
    // Callers cast resource bytes to structures, so the data has to start on an 8-byte boundary.
    EXPECT_EQ((uintptr_t)data.bytes % 8, 0u);
  }
  // "#n" stands for an id; string types and names match without regard to case.
  EXPECT_EQ(FindResourceW(nullptr, u"#1", u"#10"), FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_RCDATA));
  HRSRC splash = FindResourceW(nullptr, u"splash", u"png");
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, splash), 70u);
  // Equal handles, not just equal bytes, show that both spellings find the same entry.
  EXPECT_EQ(FindResourceW(nullptr, u"SPLASH", u"PNG"), splash);
  HRSRC png = FindResourceW(nullptr, MAKEINTRESOURCEW(8844), u"PNG");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(memcmp(LockResource(LoadResource(nullptr, png)), "\x89PNG", 4), 0);
  // FreeResource reports success with FALSE, unlike most Windows functions.
  EXPECT_FALSE(FreeResource(LoadResource(nullptr, png)));
}

TEST(ResourceTest, MissingResourcesSayWhatIsMissing) {
  // The search goes from type to name to language, and the error tells the first step that failed.
  // The last row asks for an existing type and name in a language they lack.
  struct Case {
    LPCWSTR type, name;
    bool ex;
    WORD language;
    DWORD error;
  } cases[] = {
      {MAKEINTRESOURCEW(77), MAKEINTRESOURCEW(1), false, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"JPEG", MAKEINTRESOURCEW(1), false, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {RT_RCDATA, MAKEINTRESOURCEW(2), false, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"PNG", u"SPLASHSCREEN", false, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_RCDATA, MAKEINTRESOURCEW(1), true, 0x040C, ERROR_RESOURCE_LANG_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Clears what the previous row left, so the error checked below comes from this lookup.
    SetLastError(0);
    HRSRC found = c.ex ? FindResourceExW(nullptr, c.type, c.name, c.language) : FindResourceW(nullptr, c.name, c.type);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Passing on the null of a failed lookup gives null and 0, which lets a caller check at the end
  // of the chain.
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(ResourceTest, LanguagesAreChosenAsAsked) {
  // Block 439 holds 7018 in a neutral and a German version.
  auto stringAt10 = [](HRSRC info) {
    const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(nullptr, info)));
    // A block stores 16 strings, each as a length word followed by its units, so the tenth is
    // reached by stepping over those before it. An empty string takes one word. Id 7018 is at
    // index 10, since (439 - 1) * 16 + 10 = 7018.
    for (int i = 0; i < 10; ++i) p += 1 + *p;
    return std::u16string(p + 1, *p);
  };
  HRSRC neutral = FindResourceW(nullptr, MAKEINTRESOURCEW(439), RT_STRING);
  HRSRC german = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(439), MAKELANGID(0x07, 0x01));
  // Sublanguage 0 asks for German of whatever country, which the 0x0407 version satisfies.
  HRSRC germanAny = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(439), MAKELANGID(0x07, 0x00));
  // Language 0 selects the neutral version, the same one FindResourceW picked above.
  HRSRC asNeutral = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(439), 0);
  ASSERT_TRUE(neutral && german && germanAny && asNeutral);
  EXPECT_EQ(stringAt10(neutral), u"Cursor \"7018\"");
  EXPECT_EQ(stringAt10(german), u"Deutsch");
  EXPECT_EQ(germanAny, german);
  EXPECT_EQ(asNeutral, neutral);
  // Only an en-US version: FindResourceW takes it.
  EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(100), 0x0409), nullptr);
}

TEST(ResourceTest, LoadStringCopiesTruncatesAndTerminates) {
  // The size counts the terminator: 9 units hold the 8 of "Truncate", and 1 unit holds just the
  // terminator. Ids 15 and 16 sit on either side of a block border, and 65535 is the last slot of
  // block 4096.
  struct Case {
    UINT id;
    int size;
    int result;
    std::u16string text;
  } cases[] = {
      {7018, 64, 13, u"Cursor \"7018\""},
      {7020, 64, 8, u"Grüße 😀"},  // counted in UTF-16 units
      {7021, 64, 5, u"a\tb\nc"},
      {0, 64, 4, u"zero"},
      {15, 64, 7, u"fifteen"},
      {16, 64, 7, u"sixteen"},
      {65535, 64, 4, u"last"},
      {8000, 9, 8, u"Truncate"},
      {8000, 2, 1, u"T"},
      {8000, 1, 0, u""},
      {7019, 64, 0, u""},  // an empty string counts as missing
      {7022, 64, 0, u""},  // missing in a block that exists
      {9999, 64, 0, u""},  // no such block
  };
  for (const Case& c : cases) {
    WCHAR buffer[64];
    // With the filler in place, a terminator that was not written shows up in the text comparison,
    // also in the rows that return 0.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(nullptr, c.id, buffer, c.size), c.result) << c.id;
    EXPECT_EQ(Text(buffer), c.text) << c.id;
  }
  EXPECT_EQ(LoadStringW(nullptr, 7018, nullptr, 10), 0);
}

TEST(ResourceTest, LoadStringWithNoBufferGivesTheStringInPlace) {
  const WCHAR* text = nullptr;
  // With size 0 the buffer argument is taken as the address of a pointer, which receives the place
  // of the string inside the resource. Nothing is copied.
  ASSERT_EQ(LoadStringW(nullptr, 8000, reinterpret_cast<LPWSTR>(&text), 0), 18);
  ASSERT_NE(text, nullptr);
  // The string has no terminator of its own, so its length is needed to read it.
  EXPECT_EQ(std::u16string(text, 18), u"Truncate me please");
  // In place: the length comes before it and the next string follows.
  EXPECT_EQ(text[-1], 18);
  const WCHAR* again = nullptr;
  EXPECT_EQ(LoadStringW(nullptr, 8000, reinterpret_cast<LPWSTR>(&again), 0), 18);
  EXPECT_EQ(again, text);
  const WCHAR* missing = u"x";
  EXPECT_EQ(LoadStringW(nullptr, 9999, reinterpret_cast<LPWSTR>(&missing), 0), 0);
}

TEST(ResourceTest, RegisteredTablesComeFirstUntilRemoved) {
  // Strings 7024 (empty) and 7025 of block 440, then 14 empty ones.
  alignas(8) static const BYTE block[10 + 14 * 2] = {0, 0, 3, 0, 'n', 0, 'e', 0, 'w', 0};
  // Type 6 is RT_STRING and 440 the block id, from 7024 / 16 + 1. Entry, table and bytes are
  // static, so they stay valid for as long as the table is registered.
  static const KERNEL_RESOURCE_ENTRY entry = {6, nullptr, 440, nullptr, 0, block, sizeof(block)};
  static const KERNEL_RESOURCE_TABLE table = {&entry, 1};
  WCHAR buffer[16];
  // Shows that the string is absent beforehand, so the later hit must come from the registered
  // table.
  EXPECT_EQ(LoadStringW(nullptr, 7025, buffer, 16), 0);
  ASSERT_TRUE(KernelRegisterResources(&table, nullptr));
  EXPECT_EQ(LoadStringW(nullptr, 7025, buffer, 16), 3);
  EXPECT_EQ(Text(buffer), u"new");
  EXPECT_EQ(LoadStringW(nullptr, 7024, buffer, 16), 0);
  // Block 439 is not in the new table and still comes from the compiled one.
  EXPECT_EQ(LoadStringW(nullptr, 7018, buffer, 16), 13);
  KernelUnregisterResources(&table);
  // Removing the table takes its strings away again.
  EXPECT_EQ(LoadStringW(nullptr, 7025, buffer, 16), 0);
}

std::u16string Describe(LPCWSTR value) {
  // An id is a number stored in the pointer and must not be read as text. It is written as "#439",
  // the form the lookup functions accept too.
  if (IS_INTRESOURCE(value)) return u"#" + Utf8ToUtf16(std::to_string(LOWORD((ULONG_PTR)value)));
  return value;
}

TEST(ResourceTest, EnumerationListsNamesThenIds) {
  std::vector<std::u16string> types, names, pngNames;
  std::vector<WORD> languages;
  // The callbacks capture nothing, because a capturing lambda does not convert to a plain function
  // pointer. The result vector travels through the LONG_PTR argument instead.
  ASSERT_TRUE(EnumResourceTypesW(
      nullptr,
      [](HMODULE, LPWSTR type, LONG_PTR p) {
        reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(Describe(type));
        return TRUE;
      },
      (LONG_PTR)&types));
  EXPECT_EQ(types, (std::vector<std::u16string>{u"PNG", u"#2", u"#4", u"#5", u"#6", u"#9", u"#10", u"#12", u"#14", u"#16"}));
  auto collectName = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
    reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(Describe(name));
    return TRUE;
  };
  ASSERT_TRUE(EnumResourceNamesW(nullptr, RT_STRING, collectName, (LONG_PTR)&names));
  // String resources are listed by block, not by string: 8000 is in block 8000 / 16 + 1 = 501.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"#1", u"#2", u"#439", u"#501", u"#4096"}));
  ASSERT_TRUE(EnumResourceNamesW(nullptr, u"png", collectName, (LONG_PTR)&pngNames));
  EXPECT_EQ(pngNames, (std::vector<std::u16string>{u"SPLASH", u"#8844"}));
  ASSERT_TRUE(EnumResourceLanguagesW(
      nullptr, RT_STRING, MAKEINTRESOURCEW(439),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR p) {
        reinterpret_cast<std::vector<WORD>*>(p)->push_back(language);
        return TRUE;
      },
      (LONG_PTR)&languages));
  // The neutral version, language 0, comes before the German one.
  EXPECT_EQ(languages, (std::vector<WORD>{0, 0x0407}));

  int calls = 0;
  SetLastError(0);
  // Returning FALSE from the callback ends the listing after one call. The function then returns
  // FALSE too, with an error that tells this apart from a real failure.
  EXPECT_FALSE(EnumResourceNamesW(
      nullptr, RT_STRING,
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR p) {
        ++*reinterpret_cast<int*>(p);
        return FALSE;
      },
      (LONG_PTR)&calls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetLastError(), 15106u);  // ERROR_RESOURCE_ENUM_USER_STOP
  // An absent type is an error, not an empty list.
  EXPECT_FALSE(EnumResourceNamesW(nullptr, MAKEINTRESOURCEW(77), collectName, (LONG_PTR)&names));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(ResourceTest, DialogTemplatesReadBack) {
  Data data = Load(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG);
  ASSERT_NE(data.bytes, nullptr);
  // Version 1 followed by 0xFFFF marks an extended template. A classic one begins with its style
  // at this place.
  EXPECT_EQ(WordAt(data.bytes), 1);
  EXPECT_EQ(WordAt(data.bytes + 2), 0xFFFF);
  DialogTemplateInfo info;
  ASSERT_TRUE(KernelReadDialogTemplate(data.bytes, data.size, &info));
  EXPECT_TRUE(info.bExtended);
  // The parts add up as 0x80000000 + 0x00C00000 + 0x80 + 0x40.
  EXPECT_EQ(info.style, 0x80C000C0u);  // WS_POPUP | WS_CAPTION (from CAPTION) | DS_MODALFRAME | DS_SETFONT
  EXPECT_EQ(info.exStyle, 0x80u);
  EXPECT_EQ(info.x, 10);
  EXPECT_EQ(info.y, 20);
  EXPECT_EQ(info.cx, 331);
  EXPECT_EQ(info.cy, 62);
  EXPECT_EQ(info.title, u"Sample");
  EXPECT_EQ(info.pointSize, 8);
  EXPECT_EQ(info.weight, 400);
  EXPECT_EQ(info.italic, 0);
  EXPECT_EQ(info.charset, 1);
  EXPECT_EQ(info.typeface, u"MS Shell Dlg");
  EXPECT_TRUE(info.menu.text.empty() && !info.menu.bOrdinal);
  // Stops here on a wrong count, because the references below point into this vector.
  ASSERT_EQ(info.items.size(), 3u);

  const DialogItemInfo& ok = info.items[0];
  EXPECT_TRUE(ok.windowClass.bOrdinal);
  // Predefined window classes are stored as ordinals: 0x80 is a button, 0x81 an edit field, 0x82 a
  // static and 0x85 a combo box. Other classes, like the progress bar below, are stored by name.
  EXPECT_EQ(ok.windowClass.wOrdinal, 0x80);
  EXPECT_EQ(ok.title.text, u"OK");
  EXPECT_EQ(ok.id, 1u);
  EXPECT_EQ(ok.style, 0x50010001u);  // WS_CHILD | WS_VISIBLE added, WS_TABSTOP | BS_DEFPUSHBUTTON
  EXPECT_EQ(ok.x, 270);
  EXPECT_EQ(ok.y, 40);
  EXPECT_EQ(ok.cx, 50);
  EXPECT_EQ(ok.cy, 14);

  const DialogItemInfo& progress = info.items[1];
  EXPECT_FALSE(progress.windowClass.bOrdinal);
  EXPECT_EQ(progress.windowClass.text, u"msctls_progress32");
  // WS_CHILD is still added, so 0x40000000 remains next to the control's own bit 1.
  EXPECT_EQ(progress.style, 0x40000001u);  // NOT WS_VISIBLE took the default away
  EXPECT_EQ(progress.exStyle, 0x200u);
  EXPECT_EQ(progress.helpID, 77u);
  EXPECT_EQ(progress.id, 1001u);
  EXPECT_TRUE(progress.title.text.empty());

  const DialogItemInfo& image = info.items[2];
  EXPECT_EQ(image.windowClass.wOrdinal, 0x82);
  // The title of an image control is the id of its picture, stored as an ordinal instead of text.
  EXPECT_TRUE(image.title.bOrdinal);
  EXPECT_EQ(image.title.wOrdinal, 10001);
  EXPECT_EQ(image.style, 0x5000000Eu);
  EXPECT_EQ(image.cx, 16);
  EXPECT_EQ(image.cy, 32);

  // A template without font and controls: the typeface stays empty and the style lacks DS_SETFONT.
  DialogTemplateInfo sizeOnly;
  Data plain = Load(nullptr, MAKEINTRESOURCEW(101), RT_DIALOG);
  ASSERT_TRUE(KernelReadDialogTemplate(plain.bytes, plain.size, &sizeOnly));
  EXPECT_EQ(sizeOnly.cx, 178);
  EXPECT_EQ(sizeOnly.cy, 75);
  EXPECT_EQ(sizeOnly.style, 0x80880000u);
  EXPECT_TRUE(sizeOnly.typeface.empty());
  EXPECT_TRUE(sizeOnly.items.empty());

  // Every cut of the template is refused, never read past.
  for (DWORD size = 0; size < data.size - 2; ++size) {
    // The copy has exactly the cut size, so a read past its end leaves the vector instead of
    // finding the real bytes. The loop stops before cuts that lack just one or two bytes.
    std::vector<BYTE> cut(data.bytes, data.bytes + size);
    DialogTemplateInfo partial;
    EXPECT_FALSE(KernelReadDialogTemplate(cut.data(), cut.size(), &partial)) << size;
  }
}

TEST(ResourceTest, ControlStatementsTakeTheirClassAndDefaults) {
  Data data = Load(nullptr, MAKEINTRESOURCEW(102), RT_DIALOG);
  DialogTemplateInfo info;
  ASSERT_TRUE(KernelReadDialogTemplate(data.bytes, data.size, &info));
  // WS_CHILD and WS_VISIBLE make up the leading 0x5 of the styles. The last row has 0x4, as its
  // visible bit is removed. The edit field adds up as 0x50000000 + 0x00800000 + 0x00010000 +
  // 0x800.
  struct Expected {
    DWORD id;
    WORD windowClass;
    DWORD style, exStyle;
    std::u16string text;
    short x, cy;
  } expected[] = {
      {10, 0x82, 0x50020000, 0, u"Name:", 1, 8},     // WS_GROUP | SS_LEFT
      {11, 0x81, 0x50810800, 0, u"", 35, 12},        // WS_BORDER | WS_TABSTOP | ES_READONLY
      {1, 0x80, 0x50010001, 0, u"OK", 45, 14},       // WS_TABSTOP | BS_DEFPUSHBUTTON
      {12, 0x85, 0x50210003, 0x200, u"", 1, 60},     // CBS_DROPDOWNLIST | WS_VSCROLL added
      {13, 0x80, 0x40000007, 0, u"Group", 0, 50},    // NOT WS_VISIBLE
  };
  // Must hold before the loop, which uses the same index for both lists.
  ASSERT_EQ(info.items.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const DialogItemInfo& item = info.items[i];
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.windowClass.wOrdinal, expected[i].windowClass) << i;
    EXPECT_EQ(item.style, expected[i].style) << i;
    EXPECT_EQ(item.exStyle, expected[i].exStyle) << i;
    EXPECT_EQ(item.title.text, expected[i].text) << i;
    EXPECT_EQ(item.x, expected[i].x) << i;
    EXPECT_EQ(item.cy, expected[i].cy) << i;
  }
}

// The template is written by hand as words, low half first, so 0x0040, 0x8000 is the style
// 0x80000040. Word 4 is the number of controls, followed by position and size, then empty menu and
// class, the title "T", the point size 9 and the typeface "A".
TEST(ResourceTest, ClassicDialogTemplateReads) {
  // DLGTEMPLATE with DS_SETFONT and one control with two bytes of creation data.
  std::vector<WORD> words = {0x0040, 0x8000, 0, 0, 1, 1, 2, 30, 40, 0, 0, u'T', 0, 9, u'A', 0,
                             // item (DWORD aligned: 16 words so far)
                             0x0000, 0x5000, 0, 0, 3, 4, 5, 6, 42, 0xFFFF, 0x0081, u'e', 0, 4, 0xBEEF};
  DialogTemplateInfo info;
  ASSERT_TRUE(KernelReadDialogTemplate(words.data(), words.size() * 2, &info));
  EXPECT_FALSE(info.bExtended);
  EXPECT_EQ(info.style, 0x80000040u);
  EXPECT_EQ(info.cx, 30);
  EXPECT_EQ(info.title, u"T");
  EXPECT_EQ(info.pointSize, 9);
  EXPECT_EQ(info.typeface, u"A");
  ASSERT_EQ(info.items.size(), 1u);
  EXPECT_EQ(info.items[0].id, 42u);
  EXPECT_EQ(info.items[0].windowClass.wOrdinal, 0x81);
  EXPECT_EQ(info.items[0].title.text, u"e");
  // The stored count is 4 because it includes its own two bytes, which leaves two bytes of data.
  ASSERT_EQ(info.items[0].creationData.size(), 2u);
  // 0xBEEF lies in memory with its low byte first.
  EXPECT_EQ(info.items[0].creationData[0], 0xEF);
  // A control count the data cannot hold is refused.
  words[4] = 500;
  // The count now says 500 while the data still holds one control, so the reader has to compare it
  // with the bytes present.
  EXPECT_FALSE(KernelReadDialogTemplate(words.data(), words.size() * 2, &info));
}

TEST(ResourceTest, MenuTemplatesReadBack) {
  Data data = Load(nullptr, MAKEINTRESOURCEW(200), RT_MENU);
  ASSERT_NE(data.bytes, nullptr);
  std::vector<MenuItemInfo> items;
  // The reader builds a tree: a popup entry holds its submenu in its own items vector.
  ASSERT_TRUE(KernelReadMenuTemplate(data.bytes, data.size, &items));
  ASSERT_EQ(items.size(), 2u);
  const MenuItemInfo& file = items[0];
  EXPECT_TRUE(file.bPopup);
  EXPECT_EQ(file.text, u"&File");
  ASSERT_EQ(file.items.size(), 4u);
  EXPECT_EQ(file.items[0].text, u"&Open\tCtrl+O");
  EXPECT_EQ(file.items[0].wID, 300u);
  EXPECT_EQ(file.items[0].fType, 0u);
  EXPECT_TRUE(file.items[1].bSeparator);
  EXPECT_TRUE(file.items[2].bPopup);
  ASSERT_EQ(file.items[2].items.size(), 1u);
  EXPECT_EQ(file.items[2].items[0].wID, 301u);
  EXPECT_EQ(file.items[2].items[0].fType, 0x1u);  // MF_GRAYED
  EXPECT_EQ(file.items[3].wID, 302u);
  // 0x8 is the check mark and 0x4000 the help flag. MF_END, 0x80, just marks the last entry of a
  // level in the stored form.
  EXPECT_EQ(file.items[3].fType, 0x4008u);  // MF_CHECKED | MF_HELP, MF_END taken off
  EXPECT_FALSE(items[1].bPopup);
  EXPECT_EQ(items[1].wID, 303u);
  EXPECT_EQ(items[1].text, u"&About");
  // Cuts of every length down to nothing must fail, even one that lacks a single byte.
  for (DWORD size = 0; size < data.size; ++size) {
    std::vector<BYTE> cut(data.bytes, data.bytes + size);
    std::vector<MenuItemInfo> partial;
    EXPECT_FALSE(KernelReadMenuTemplate(cut.data(), cut.size(), &partial)) << size;
  }
}

TEST(ResourceTest, ExtendedMenuTemplateReads) {
  std::vector<BYTE> bytes;
  // Writes the low byte first, as templates store their numbers; dword builds on this by writing
  // its low word first.
  auto word = [&](WORD v) { bytes.push_back(v & 0xFF), bytes.push_back(v >> 8); };
  auto dword = [&](DWORD v) { word(v & 0xFFFF), word(v >> 16); };
  // Writes the text with its terminator and pads to four bytes, since the next item has to start
  // on a DWORD boundary. The padding counts from the start of the buffer and works because the
  // header takes 8 bytes.
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s) word(c);
    word(0);
    while (bytes.size() % 4) bytes.push_back(0);
  };
  word(1), word(4), dword(0);                     // header: version 1, items after the help id
  // An item is its type, state and id as DWORDs, a flag word and the text. Flag 0x01 opens a
  // popup, whose help id and entries follow directly.
  dword(0), dword(0), dword(0), word(0x01), text(u"Edit");  // popup
  dword(9);                                                   // its help id
  dword(0), dword(0x8), dword(40), word(0), text(u"Copy");   // MFS_CHECKED
  // Flag 0x80 ends the popup's level, so the item after it belongs to the top level again.
  dword(0x800), dword(0), dword(0), word(0x80), text(u"");   // separator, last of the popup
  dword(0), dword(0x3), dword(41), word(0x80), text(u"Go");  // MFS_DISABLED, last at the top
  std::vector<MenuItemInfo> items;
  ASSERT_TRUE(KernelReadMenuTemplate(bytes.data(), bytes.size(), &items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].bPopup);
  EXPECT_EQ(items[0].helpID, 9u);
  ASSERT_EQ(items[0].items.size(), 2u);
  EXPECT_EQ(items[0].items[0].text, u"Copy");
  EXPECT_EQ(items[0].items[0].wID, 40u);
  EXPECT_EQ(items[0].items[0].fState, 0x8u);
  EXPECT_TRUE(items[0].items[1].bSeparator);
  EXPECT_EQ(items[1].fState, 0x3u);
  EXPECT_EQ(items[1].text, u"Go");
  // "Go" ends on a DWORD boundary without padding, so the last four bytes are its "o" and the
  // terminator. Without them the text has no end and the template is refused.
  bytes.erase(bytes.end() - 4, bytes.end());
  EXPECT_FALSE(KernelReadMenuTemplate(bytes.data(), bytes.size(), &items));
}

TEST(ResourceTest, CompiledExtendedMenuReadsBack) {
  Data data = Load(nullptr, MAKEINTRESOURCEW(201), RT_MENU);
  ASSERT_NE(data.bytes, nullptr);
  // Version 1 marks the extended form; a classic menu template starts with 0.
  EXPECT_EQ(WordAt(data.bytes), 1);
  std::vector<MenuItemInfo> items;
  ASSERT_TRUE(KernelReadMenuTemplate(data.bytes, data.size, &items));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].bPopup);
  EXPECT_EQ(items[0].text, u"&Edit");
  EXPECT_EQ(items[0].helpID, 9u);
  ASSERT_EQ(items[0].items.size(), 3u);
  EXPECT_EQ(items[0].items[0].wID, 40u);
  EXPECT_EQ(items[0].items[0].fState, 0x8u);
  EXPECT_TRUE(items[0].items[1].bSeparator);
  // 0x200 is MFT_RADIOCHECK. The extended form keeps type and state in separate fields, so a check
  // mark appears in fState and not here.
  EXPECT_EQ(items[0].items[2].fType, 0x200u);
  EXPECT_EQ(items[1].wID, 41u);
  EXPECT_EQ(items[1].fType, 0u);
  // 0x1000 is MFS_DEFAULT and 0x3 MFS_DISABLED.
  EXPECT_EQ(items[1].fState, 0x1003u);
  for (DWORD size = 0; size < data.size; ++size) {
    std::vector<BYTE> cut(data.bytes, data.bytes + size);
    std::vector<MenuItemInfo> partial;
    EXPECT_FALSE(KernelReadMenuTemplate(cut.data(), cut.size(), &partial)) << size;
  }
}

TEST(ResourceTest, AcceleratorTableRecords) {
  Data data = Load(nullptr, MAKEINTRESOURCEW(300), RT_ACCELERATOR);
  // The records follow one another without a header, so the size alone gives their number.
  ASSERT_EQ(data.size, 4 * sizeof(ACCELTABLEENTRY));
  const ACCELTABLEENTRY* entries = reinterpret_cast<const ACCELTABLEENTRY*>(data.bytes);
  // The flags add up: 0x09 is 0x01 + 0x08, and 0x90 is ALT, 0x10, with 0x80 for the end of the
  // table. With VIRTKEY the key is a virtual key code, otherwise a character, where "^C" becomes
  // 3.
  struct Expected {
    WORD flags, key, id;
  } expected[] = {
      {0x09, 'O', 300},         // VIRTKEY | CONTROL
      {0x03, 0x2E, 304},        // VIRTKEY | NOINVERT, VK_DELETE
      {0x00, 3, 305},           // "^C"
      {0x90, 'a', 306},         // ALT, the last record
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].fFlags, expected[i].flags) << i;
    EXPECT_EQ(entries[i].wAnsi, expected[i].key) << i;
    EXPECT_EQ(entries[i].wId, expected[i].id) << i;
  }
}

TEST(ResourceTest, ImagesKeepTheirFiles) {
  Data dib = Load(nullptr, MAKEINTRESOURCEW(10001), RT_BITMAP);
  ASSERT_EQ(dib.size, 62u - 14u);  // the BMP file without its file header
  EXPECT_EQ(WordAt(dib.bytes), 40);  // BITMAPINFOHEADER.biSize
  // The width has four bytes at offset 4; reading the low word is enough for a value of 2.
  EXPECT_EQ(WordAt(dib.bytes + 4), 2);  // width

  Data png = Load(nullptr, MAKEINTRESOURCEW(10002), RT_BITMAP);
  // A PNG given as a bitmap keeps its whole file of 70 bytes, after an 8-byte mark that tells it
  // from a DIB.
  ASSERT_EQ(png.size, 8u + 70u);
  EXPECT_EQ(memcmp(png.bytes, KERNEL_PNG_RESOURCE_MARK, 8), 0);
  EXPECT_EQ(memcmp(png.bytes + 8, "\x89PNG", 4), 0);

  Data cursor = Load(nullptr, MAKEINTRESOURCEW(7004), RT_GROUP_CURSOR);
  // The cursor is a fixed header with the hotspot and image size, followed by the PNG file, which
  // begins at byte 16.
  ASSERT_EQ(cursor.size, sizeof(KERNEL_CURSOR_RESOURCE) + 70u);
  const auto* header = reinterpret_cast<const KERNEL_CURSOR_RESOURCE*>(cursor.bytes);
  EXPECT_EQ(memcmp(header->mark, KERNEL_CURSOR_RESOURCE_MARK, 8), 0);
  EXPECT_EQ(header->xHotspot, 3);
  EXPECT_EQ(header->yHotspot, 4);
  EXPECT_EQ(header->cbImage, 70u);
  EXPECT_EQ(memcmp(cursor.bytes + 16, "\x89PNG", 4), 0);

  Data icon = Load(nullptr, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
  ASSERT_EQ(icon.size, sizeof(KERNEL_CURSOR_RESOURCE) + 70u);
  // Icons use the same header as cursors; here the hotspot is 0.
  EXPECT_EQ(reinterpret_cast<const KERNEL_CURSOR_RESOURCE*>(icon.bytes)->xHotspot, 0);
}

TEST(ResourceTest, SharedObjectsServeTheirOwnResources) {
  HMODULE module = LoadLibraryW(u"ResourceTestModule.dll");
  ASSERT_NE(module, nullptr);
  WCHAR buffer[32];
  // Id 7018 exists in both places, and the module handle decides which text is returned.
  EXPECT_EQ(LoadStringW(module, 7018, buffer, 32), 15);
  EXPECT_EQ(Text(buffer), u"from the module");
  EXPECT_EQ(LoadStringW(nullptr, 7018, buffer, 32), 13);
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(5), RT_RCDATA), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(5), RT_RCDATA), nullptr);
  // The program has this resource but the module does not, and the lookup does not fall back from
  // one to the other.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  // The handle value is now stale. The lookup must recognise that and fail, because the module's
  // resource data may no longer be mapped.
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(5), RT_RCDATA), nullptr);
  EXPECT_EQ(LoadStringW(module, 7018, buffer, 32), 0);
}

}  // namespace
