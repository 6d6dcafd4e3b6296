// orvane-rc: turns resource scripts (resources/README.md) into a C++ file holding the resources in
// their Windows binary layouts, registered with the kernel's resource registry at start-up.
//
//   orvane-rc -o out.cpp [--module user32.dll] [--symbol Name] [--table Name] [--depfile out.d] script.orc...
// --table writes a named table and no start-up registration.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
  enum Kind { Word, String, Punct, End } kind = End;
  std::string text;
  int line = 0;
};

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
  throw Failure{file + ":" + std::to_string(line) + ": " + message};
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{"cannot read " + path};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::u16string Utf8ToUtf16(const std::string& text, const std::string& file, int line) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    uint8_t c = text[i];
    uint32_t code;
    int extra;
    if (c < 0x80) code = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) code = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) code = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) code = c & 0x07, extra = 3;
    else Fail(file, line, "text is not UTF-8");
    if (i + extra >= text.size() + (extra ? 0 : 1)) Fail(file, line, "text is not UTF-8");
    for (int k = 1; k <= extra; ++k) {
      if ((text[i + k] & 0xC0) != 0x80) Fail(file, line, "text is not UTF-8");
      code = (code << 6) | (text[i + k] & 0x3F);
    }
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += (char16_t)(0xD800 + (code >> 10));
      out += (char16_t)(0xDC00 + (code & 0x3FF));
    } else {
      out += (char16_t)code;
    }
  }
  return out;
}

// Style, key and flag names the scripts may use in place of numbers.
const std::map<std::string, uint32_t>& Names() {
  static const std::map<std::string, uint32_t> names = {
      {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_STATICEDGE", 0x20000}, {"WS_EX_APPWINDOW", 0x40000},
      {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_LAYERED", 0x80000}, {"WS_EX_NOACTIVATE", 0x08000000},
      {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_3DLOOK", 0x4},
      {"DS_FIXEDSYS", 0x8}, {"DS_NOFAILCREATE", 0x10}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
      {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
      {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20}, {"BS_BITMAP", 0x80},
      {"BS_MULTILINE", 0x2000}, {"BS_FLAT", 0x8000}, {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2},
      {"SS_ICON", 3}, {"SS_BLACKRECT", 4}, {"SS_ETCHEDHORZ", 0x10}, {"SS_BITMAP", 0xE},
      {"SS_OWNERDRAW", 0xD}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
      {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_NOPREFIX", 0x80}, {"SS_ENDELLIPSIS", 0x4000},
      {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80}, {"ES_READONLY", 0x800}, {"ES_NUMBER", 0x2000},
      {"ES_WANTRETURN", 0x1000}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200}, {"CBS_AUTOHSCROLL", 0x40}, {"LBS_NOTIFY", 1}, {"LBS_SORT", 2},
      {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_HASSTRINGS", 0x40},
      {"SBS_HORZ", 0}, {"SBS_VERT", 1},
      // Further control styles.
      {"CBS_SIMPLE", 0x1}, {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20},
      {"CBS_OEMCONVERT", 0x80}, {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800},
      {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000}, {"LBS_MULTIPLESEL", 0x8},
      {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_USETABSTOPS", 0x80}, {"LBS_MULTICOLUMN", 0x200},
      {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
      {"LBS_NOSEL", 0x4000}, {"BS_ICON", 0x40}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
      {"BS_NOTIFY", 0x4000}, {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7},
      {"SS_GRAYFRAME", 0x8}, {"SS_WHITEFRAME", 0x9}, {"SS_SIMPLE", 0xB}, {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12}, {"SS_RIGHTJUST", 0x400}, {"SS_REALSIZEIMAGE", 0x800},
      {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000}, {"ES_UPPERCASE", 0x8}, {"ES_LOWERCASE", 0x10},
      {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400},
      {"MFT_STRING", 0}, {"MFT_BITMAP", 0x4}, {"MFT_MENUBARBREAK", 0x20}, {"MFT_MENUBREAK", 0x40},
      {"MFT_OWNERDRAW", 0x100}, {"MFT_RADIOCHECK", 0x200}, {"MFT_SEPARATOR", 0x800}, {"MFT_RIGHTORDER", 0x2000},
      {"MFT_RIGHTJUSTIFY", 0x4000}, {"MFS_ENABLED", 0}, {"MFS_UNCHECKED", 0}, {"MFS_GRAYED", 0x3},
      {"MFS_DISABLED", 0x3}, {"MFS_CHECKED", 0x8}, {"MFS_HILITE", 0x80}, {"MFS_DEFAULT", 0x1000},
      // Virtual keys.
      {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
      {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25},
      {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
      {"VK_ADD", 0x6B}, {"VK_SUBTRACT", 0x6D}, {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72},
      {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78},
      {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B}, {"VK_OEM_PLUS", 0xBB}, {"VK_OEM_MINUS", 0xBD},
  };
  return names;
}

class Lexer {
 public:
  Lexer(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

  const Token& Peek() {
    if (!peeked_) {
      next_ = Read();
      peeked_ = true;
    }
    return next_;
  }
  Token Next() {
    Peek();
    peeked_ = false;
    return next_;
  }
  bool Accept(const std::string& text) {
    if (Peek().kind != Token::String && Peek().text == text) {
      Next();
      return true;
    }
    return false;
  }
  void Expect(const std::string& text) {
    Token token = Next();
    if (token.kind == Token::String || token.text != text) Fail(file_, token.line, "expected " + text);
  }
  const std::string& file() const { return file_; }
  int line() { return Peek().line; }

 private:
  Token Read() {
    for (;;) {
      while (at_ < text_.size() && isspace((unsigned char)text_[at_])) {
        if (text_[at_] == '\n') ++line_;
        ++at_;
      }
      if (text_.compare(at_, 2, "//") == 0) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    Token token;
    token.line = line_;
    if (at_ >= text_.size()) return token;
    char c = text_[at_];
    if (c == '"') {
      token.kind = Token::String;
      ++at_;
      for (;;) {
        if (at_ >= text_.size() || text_[at_] == '\n') Fail(file_, line_, "unterminated string");
        char d = text_[at_++];
        if (d == '"') {
          if (at_ < text_.size() && text_[at_] == '"') {
            token.text += '"';
            ++at_;
            continue;
          }
          break;
        }
        if (d == '\\' && at_ < text_.size()) {
          char e = text_[at_++];
          switch (e) {
            case 'n': token.text += '\n'; break;
            case 't': token.text += '\t'; break;
            case 'r': token.text += '\r'; break;
            case '0': token.text += '\0'; break;
            case 'a': token.text += '\b'; break;  // rc's \a: a right-aligned tab in menus
            default: token.text += e; break;
          }
          continue;
        }
        token.text += d;
      }
      return token;
    }
    if (isalnum((unsigned char)c) || c == '_' || c == '-' || c == '#' || c == '.') {
      token.kind = Token::Word;
      while (at_ < text_.size() && (isalnum((unsigned char)text_[at_]) || strchr("_-#.", text_[at_])))
        token.text += text_[at_++];
      return token;
    }
    token.kind = Token::Punct;
    token.text = std::string(1, c);
    ++at_;
    return token;
  }

  std::string file_, text_;
  size_t at_ = 0;
  int line_ = 1;
  Token next_;
  bool peeked_ = false;
};

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  return i < text.size() && isdigit((unsigned char)text[i]);
}

uint32_t ParseNumber(Lexer& lex, const Token& token) {
  if (token.kind == Token::Word) {
    auto it = Names().find(token.text);
    if (it != Names().end()) return it->second;
    if (IsNumber(token.text)) {
      char* end = nullptr;
      std::string digits = token.text;
      if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) digits.pop_back();
      long long value = strtoll(digits.c_str(), &end, 0);
      if (*end == 0) return (uint32_t)value;
    }
  }
  Fail(lex.file(), token.line, "expected a number, got '" + token.text + "'");
}

// value | NAME | NOT NAME ...: NOT clears bits from what came before (and from the default).
uint32_t ParseExpression(Lexer& lex, uint32_t value = 0) {
  do {
    bool clear = lex.Accept("NOT");
    uint32_t term = ParseNumber(lex, lex.Next());
    if (clear) value &= ~term;
    else value |= term;
  } while (lex.Accept("|"));
  return value;
}

// ---- Output layouts ----

struct Bytes {
  std::vector<uint8_t> data;
  void Byte(uint8_t v) { data.push_back(v); }
  void Word(uint16_t v) { Byte(v & 0xFF), Byte(v >> 8); }
  void Dword(uint32_t v) { Word(v & 0xFFFF), Word(v >> 16); }
  void Text(const std::u16string& text) {
    for (char16_t c : text) Word(c);
    Word(0);
  }
  void Align(size_t n) {
    while (data.size() % n) Byte(0);
  }
  void Append(const std::vector<uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
};

struct Field {  // a resource type or name
  bool isId = true;
  uint16_t id = 0;
  std::string text;  // upper case
};

struct Resource {
  Field type, name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  std::string where;
};

Field ParseName(Lexer& lex) {
  Token token = lex.Next();
  Field field;
  if (token.kind == Token::Word && IsNumber(token.text)) {
    field.id = (uint16_t)ParseNumber(lex, token);
    return field;
  }
  if (token.kind == Token::End || token.kind == Token::Punct) Fail(lex.file(), token.line, "expected a name");
  field.isId = false;
  for (char c : token.text) field.text += (char)toupper((unsigned char)c);
  return field;
}

Field IdField(uint16_t id) {
  Field field;
  field.id = id;
  return field;
}

void SizeOrOrdinal(Bytes& out, const Field& field, Lexer& lex) {
  if (field.isId) {
    out.Word(0xFFFF);
    out.Word(field.id);
  } else {
    out.Text(Utf8ToUtf16(field.text, lex.file(), 0));
  }
}

void Begin(Lexer& lex) {
  if (!lex.Accept("BEGIN") && !lex.Accept("{")) Fail(lex.file(), lex.line(), "expected BEGIN");
}
bool AtEnd(Lexer& lex) {
  if (lex.Peek().kind == Token::End) Fail(lex.file(), lex.line(), "missing END");
  return lex.Accept("END") || lex.Accept("}");
}

std::string ExpectString(Lexer& lex) {
  Token token = lex.Next();
  if (token.kind != Token::String) Fail(lex.file(), token.line, "expected a quoted text");
  return token.text;
}

// ---- Statements ----

struct Script {
  std::map<uint16_t, std::map<uint16_t, std::array<std::u16string, 16>>> blocks;  // language, block
  std::map<uint16_t, std::map<uint16_t, uint16_t>> blockMask;
  std::vector<Resource> resources;
  std::vector<std::string> inputs;
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

void ParseStringTable(Lexer& lex, Script& script, uint16_t language) {
  while (!lex.Accept("BEGIN") && !lex.Accept("{")) {  // options before BEGIN are ignored
    if (lex.Peek().kind == Token::End) Fail(lex.file(), lex.line(), "expected BEGIN");
    lex.Next();
  }
  while (!AtEnd(lex)) {
    int line = lex.line();
    uint32_t id = ParseNumber(lex, lex.Next());
    lex.Accept(",");
    std::u16string text = Utf8ToUtf16(ExpectString(lex), lex.file(), line);
    if (id > 0xFFFF || text.size() > 0xFFFF) Fail(lex.file(), line, "string id or length out of range");
    uint16_t block = (uint16_t)(id / 16 + 1);
    uint16_t bit = (uint16_t)(1u << (id % 16));
    if (script.blockMask[language][block] & bit) Fail(lex.file(), line, "string " + std::to_string(id) + " twice");
    script.blockMask[language][block] |= bit;
    script.blocks[language][block][id % 16] = text;
  }
}

const std::map<std::string, uint16_t> kControlClasses = {
    {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// Control statements with their class and default style (added to WS_CHILD | WS_VISIBLE).
struct Shorthand {
  uint16_t windowClass;
  uint32_t style;
  bool hasText;
};
const std::map<std::string, Shorthand> kShorthands = {
    {"LTEXT", {0x82, 0x00020000, true}},           {"CTEXT", {0x82, 0x00020001, true}},
    {"RTEXT", {0x82, 0x00020002, true}},           {"PUSHBUTTON", {0x80, 0x00010000, true}},
    {"DEFPUSHBUTTON", {0x80, 0x00010001, true}},   {"CHECKBOX", {0x80, 0x00010002, true}},
    {"AUTOCHECKBOX", {0x80, 0x00010003, true}},    {"RADIOBUTTON", {0x80, 0x00000004, true}},
    {"AUTORADIOBUTTON", {0x80, 0x00000009, true}}, {"GROUPBOX", {0x80, 0x00000007, true}},
    {"EDITTEXT", {0x81, 0x00810000, false}},       {"LISTBOX", {0x83, 0x00800001, false}},
    {"COMBOBOX", {0x85, 0x00010001, false}},       {"SCROLLBAR", {0x84, 0x00000000, false}},
};

// DLGTEMPLATEEX followed by DWORD-aligned DLGITEMTEMPLATEEX records.
std::vector<uint8_t> ParseDialog(Lexer& lex) {
  int x = (int)ParseNumber(lex, lex.Next());
  lex.Accept(",");
  int y = (int)ParseNumber(lex, lex.Next());
  lex.Accept(",");
  int cx = (int)ParseNumber(lex, lex.Next());
  lex.Accept(",");
  int cy = (int)ParseNumber(lex, lex.Next());
  uint32_t style = 0x80880000, exStyle = 0, helpId = 0;  // WS_POPUP | WS_BORDER | WS_SYSMENU
  bool hasCaption = false, hasFont = false;
  std::u16string caption, typeface;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 1;
  Field menu, windowClass;
  bool hasMenu = false, hasClass = false;
  for (;;) {
    if (lex.Accept("STYLE")) style = ParseExpression(lex);
    else if (lex.Accept("EXSTYLE")) exStyle = ParseExpression(lex);
    else if (lex.Accept("CAPTION")) hasCaption = true, caption = Utf8ToUtf16(ExpectString(lex), lex.file(), lex.line());
    else if (lex.Accept("MENU")) hasMenu = true, menu = ParseName(lex);
    else if (lex.Accept("CLASS")) {
      hasClass = true;
      windowClass.isId = false;
      windowClass.text = ExpectString(lex);
    } else if (lex.Accept("HELPID")) helpId = ParseNumber(lex, lex.Next());
    else if (lex.Accept("FONT")) {
      hasFont = true;
      pointSize = (uint16_t)ParseNumber(lex, lex.Next());
      lex.Accept(",");
      typeface = Utf8ToUtf16(ExpectString(lex), lex.file(), lex.line());
      if (lex.Accept(",")) weight = (uint16_t)ParseNumber(lex, lex.Next());
      if (lex.Accept(",")) italic = (uint8_t)ParseNumber(lex, lex.Next());
      if (lex.Accept(",")) charset = (uint8_t)ParseNumber(lex, lex.Next());
    } else break;
  }
  if (hasCaption) style |= 0x00C00000;
  if (hasFont) style |= 0x40;
  struct Item {
    uint32_t helpId, exStyle, style;
    int x, y, cx, cy;
    uint32_t id;
    Field windowClass;
    std::u16string text;
    bool textIsId;
    uint16_t textId;
  };
  std::vector<Item> items;
  Begin(lex);
  while (!AtEnd(lex)) {
    int line = lex.line();
    Token statement = lex.Next();
    Item item{};
    auto readText = [&]() {
      Token text = lex.Next();
      if (text.kind == Token::String) {
        item.text = Utf8ToUtf16(text.text, lex.file(), line);
      } else {
        item.textIsId = true;  // an image id for a static or button
        item.textId = (uint16_t)ParseNumber(lex, text);
      }
      lex.Expect(",");
    };
    auto readPlace = [&](bool leadingComma) {
      int* place[4] = {&item.x, &item.y, &item.cx, &item.cy};
      for (int* value : place) {
        if (leadingComma) lex.Expect(",");
        leadingComma = true;
        *value = (int)ParseNumber(lex, lex.Next());
      }
    };
    auto known = kShorthands.find(statement.text);
    if (statement.kind == Token::Word && statement.text == "CONTROL") {
      readText();
      item.id = ParseNumber(lex, lex.Next());
      lex.Expect(",");
      std::string className = ExpectString(lex);
      std::string upper;
      for (char c : className) upper += (char)toupper((unsigned char)c);
      auto ordinal = kControlClasses.find(upper);
      if (ordinal != kControlClasses.end()) item.windowClass = IdField(ordinal->second);
      else item.windowClass.isId = false, item.windowClass.text = className;
      lex.Expect(",");
      item.style = ParseExpression(lex, 0x50000000);  // WS_CHILD | WS_VISIBLE
      readPlace(true);
    } else if (statement.kind == Token::Word && known != kShorthands.end()) {
      // LTEXT "text", id, x, y, cx, cy [, style [, exstyle]]; EDITTEXT and the lists have no text.
      const Shorthand& shorthand = known->second;
      if (shorthand.hasText) readText();
      item.id = ParseNumber(lex, lex.Next());
      item.windowClass = IdField(shorthand.windowClass);
      readPlace(true);
      item.style = 0x50000000 | shorthand.style;
      if (lex.Accept(",")) item.style = ParseExpression(lex, item.style);
    } else {
      Fail(lex.file(), line, "expected a control, got '" + statement.text + "'");
    }
    if (lex.Accept(",")) item.exStyle = ParseExpression(lex);
    if (lex.Accept(",")) item.helpId = ParseNumber(lex, lex.Next());
    items.push_back(item);
  }
  if (items.size() > 0xFFFF) Fail(lex.file(), lex.line(), "too many controls");
  Bytes out;
  out.Word(1);
  out.Word(0xFFFF);
  out.Dword(helpId);
  out.Dword(exStyle);
  out.Dword(style);
  out.Word((uint16_t)items.size());
  out.Word((uint16_t)x), out.Word((uint16_t)y), out.Word((uint16_t)cx), out.Word((uint16_t)cy);
  if (hasMenu) SizeOrOrdinal(out, menu, lex);
  else out.Word(0);
  if (hasClass) SizeOrOrdinal(out, windowClass, lex);
  else out.Word(0);
  out.Text(caption);
  if (hasFont) {
    out.Word(pointSize);
    out.Word(weight);
    out.Byte(italic);
    out.Byte(charset);
    out.Text(typeface);
  }
  for (const Item& item : items) {
    out.Align(4);
    out.Dword(item.helpId);
    out.Dword(item.exStyle);
    out.Dword(item.style);
    out.Word((uint16_t)item.x), out.Word((uint16_t)item.y), out.Word((uint16_t)item.cx), out.Word((uint16_t)item.cy);
    out.Dword(item.id);
    SizeOrOrdinal(out, item.windowClass, lex);
    if (item.textIsId) out.Word(0xFFFF), out.Word(item.textId);
    else out.Text(item.text);
    out.Word(0);  // no creation data
  }
  return out.data;
}

// Classic menu template: header (version 0, offset 0), then items; MF_END marks each level's last.
void ParseMenuItems(Lexer& lex, Bytes& out) {
  static const std::map<std::string, uint16_t> flags = {{"GRAYED", 0x1},     {"INACTIVE", 0x2},     {"CHECKED", 0x8},
                                                        {"MENUBARBREAK", 0x20}, {"MENUBREAK", 0x40}, {"HELP", 0x4000}};
  Begin(lex);
  size_t lastItem = SIZE_MAX;
  while (!AtEnd(lex)) {
    int line = lex.line();
    bool popup = lex.Accept("POPUP");
    if (!popup) lex.Expect("MENUITEM");
    lastItem = out.data.size();
    if (!popup && lex.Accept("SEPARATOR")) {
      out.Word(0);  // a separator: no flags, id 0, no text
      out.Word(0);
      out.Word(0);
      continue;
    }
    std::u16string text = Utf8ToUtf16(ExpectString(lex), lex.file(), line);
    uint32_t id = 0;
    if (!popup) {
      lex.Expect(",");
      id = ParseNumber(lex, lex.Next());
    }
    uint16_t option = popup ? 0x10 : 0;
    for (;;) {
      const Token& next = lex.Peek();
      bool comma = next.kind == Token::Punct && next.text == ",";
      if (comma) lex.Next();
      auto flag = flags.find(lex.Peek().text);
      if (flag == flags.end()) {
        if (comma) Fail(lex.file(), lex.line(), "unknown menu flag " + lex.Peek().text);
        break;
      }
      option |= flag->second;
      lex.Next();
    }
    out.Word(option);
    if (!popup) out.Word((uint16_t)id);
    out.Text(text);
    if (popup) ParseMenuItems(lex, out);
  }
  if (lastItem == SIZE_MAX) Fail(lex.file(), lex.line(), "empty menu");
  out.data[lastItem] |= 0x80;  // MF_END
}

std::vector<uint8_t> ParseMenu(Lexer& lex) {
  Bytes out;
  out.Word(0);
  out.Word(0);
  ParseMenuItems(lex, out);
  return out.data;
}

// MENUEX template: header (version 1, offset 4, help id), then DWORD-aligned items:
// DWORD type, state, id, WORD flags (0x01 popup, 0x80 last), text; a popup's help id and items follow.
void ParseMenuExItems(Lexer& lex, Bytes& out) {
  Begin(lex);
  size_t lastFlags = SIZE_MAX;
  while (!AtEnd(lex)) {
    int line = lex.line();
    bool popup = lex.Accept("POPUP");
    if (!popup) lex.Expect("MENUITEM");
    uint32_t id = 0, type = 0, state = 0, helpId = 0;
    std::u16string text;
    if (!popup && lex.Accept("SEPARATOR")) {
      type = 0x800;
    } else {
      text = Utf8ToUtf16(ExpectString(lex), lex.file(), line);
      // "text", id, type, state[, help id]: each may be left empty ("text", , MFT_SEPARATOR).
      uint32_t* fields[4] = {&id, &type, &state, &helpId};
      for (int i = 0; i < (popup ? 4 : 3) && lex.Accept(","); ++i) {
        const Token& next = lex.Peek();
        if (next.kind == Token::Punct && next.text == ",") continue;
        *fields[i] = ParseExpression(lex);
      }
    }
    out.Align(4);
    out.Dword(type);
    out.Dword(state);
    out.Dword(id);
    lastFlags = out.data.size();
    out.Word(popup ? 0x01 : 0);
    out.Text(text);
    out.Align(4);
    if (popup) {
      out.Dword(helpId);
      ParseMenuExItems(lex, out);
    }
  }
  if (lastFlags == SIZE_MAX) Fail(lex.file(), lex.line(), "empty menu");
  out.data[lastFlags] |= 0x80;
}

std::vector<uint8_t> ParseMenuEx(Lexer& lex) {
  Bytes out;
  out.Word(1);
  out.Word(4);
  out.Dword(0);
  ParseMenuExItems(lex, out);
  return out.data;
}

// ACCELTABLEENTRY records; the last one carries 0x80.
std::vector<uint8_t> ParseAccelerators(Lexer& lex) {
  static const std::map<std::string, uint16_t> flags = {
      {"VIRTKEY", 0x1}, {"NOINVERT", 0x2}, {"SHIFT", 0x4}, {"CONTROL", 0x8}, {"ALT", 0x10}, {"ASCII", 0}};
  Bytes out;
  Begin(lex);
  while (!AtEnd(lex)) {
    int line = lex.line();
    Token key = lex.Next();
    uint16_t code;
    if (key.kind == Token::String) {
      std::u16string text = Utf8ToUtf16(key.text, lex.file(), line);
      if (text.size() == 2 && text[0] == u'^') code = (uint16_t)(toupper(text[1]) - 'A' + 1);
      else if (text.size() == 1) code = text[0];
      else Fail(lex.file(), line, "an accelerator key is one character");
    } else {
      code = (uint16_t)ParseNumber(lex, key);
    }
    lex.Expect(",");
    uint16_t id = (uint16_t)ParseNumber(lex, lex.Next());
    uint16_t option = 0;
    while (lex.Accept(",")) {
      auto flag = flags.find(lex.Peek().text);
      if (flag == flags.end()) Fail(lex.file(), lex.line(), "unknown accelerator flag " + lex.Peek().text);
      option |= flag->second;
      lex.Next();
    }
    // A letter given as text with VIRTKEY names its key: the upper-case character.
    if (key.kind == Token::String && (option & 1) && code >= 'a' && code <= 'z') code = (uint16_t)(code - 32);
    out.Word(option);
    out.Word(code);
    out.Word(id);
    out.Word(0);
  }
  if (out.data.empty()) Fail(lex.file(), lex.line(), "empty accelerator table");
  out.data[out.data.size() - 8] |= 0x80;
  return out.data;
}

// VERSIONINFO: the fixed numbers, then BLOCK and VALUE nodes, in the layout of a version block:
// {WORD length, WORD value length, WORD type (1 text), key, padding, value, padding, children}.
void VersionNode(Bytes& out, const std::u16string& key, const std::vector<uint8_t>& value, uint16_t valueLength,
                 uint16_t type, const std::vector<uint8_t>& children) {
  out.Align(4);
  size_t start = out.data.size();
  out.Word(0);
  out.Word(valueLength);
  out.Word(type);
  out.Text(key);
  out.Align(4);
  out.Append(value);
  if (!children.empty()) {
    out.Align(4);
    out.Append(children);
  }
  uint16_t length = (uint16_t)(out.data.size() - start);
  out.data[start] = (uint8_t)(length & 0xFF);
  out.data[start + 1] = (uint8_t)(length >> 8);
}

std::vector<uint8_t> ParseVersionBlockItems(Lexer& lex) {
  Bytes children;
  Begin(lex);
  while (!AtEnd(lex)) {
    if (lex.Accept("BLOCK")) {
      std::u16string key = Utf8ToUtf16(ExpectString(lex), lex.file(), lex.line());
      VersionNode(children, key, {}, 0, 1, ParseVersionBlockItems(lex));
    } else if (lex.Accept("VALUE")) {
      std::u16string key = Utf8ToUtf16(ExpectString(lex), lex.file(), lex.line());
      Bytes value;
      uint16_t valueLength = 0, type = 0;
      if (lex.Accept(",") && lex.Peek().kind == Token::String) {
        std::u16string text = Utf8ToUtf16(ExpectString(lex), lex.file(), lex.line());
        value.Text(text);
        valueLength = (uint16_t)(text.size() + 1);
        type = 1;
      } else {
        do {
          value.Word((uint16_t)ParseNumber(lex, lex.Next()));
        } while (lex.Accept(","));
        valueLength = (uint16_t)value.data.size();
      }
      VersionNode(children, key, value.data, valueLength, type, {});
    } else {
      Fail(lex.file(), lex.line(), "expected BLOCK or VALUE");
    }
  }
  return children.data;
}

std::vector<uint8_t> ParseVersionInfo(Lexer& lex) {
  uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0x3F, 0, 0x40004, 1, 0, 0, 0};
  auto version = [&](int index) {
    uint32_t parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      parts[i] = ParseNumber(lex, lex.Next());
      if (i < 3 && !lex.Accept(",")) break;
    }
    fixed[index] = (parts[0] << 16) | (parts[1] & 0xFFFF);
    fixed[index + 1] = (parts[2] << 16) | (parts[3] & 0xFFFF);
  };
  for (;;) {
    if (lex.Accept("FILEVERSION")) version(2);
    else if (lex.Accept("PRODUCTVERSION")) version(4);
    else if (lex.Accept("FILEFLAGSMASK")) fixed[6] = ParseExpression(lex);
    else if (lex.Accept("FILEFLAGS")) fixed[7] = ParseExpression(lex);
    else if (lex.Accept("FILEOS")) fixed[8] = ParseExpression(lex);
    else if (lex.Accept("FILETYPE")) fixed[9] = ParseExpression(lex);
    else if (lex.Accept("FILESUBTYPE")) fixed[10] = ParseExpression(lex);
    else break;
  }
  Bytes value;
  for (uint32_t v : fixed) value.Dword(v);
  Bytes out;
  VersionNode(out, u"VS_VERSION_INFO", value.data, (uint16_t)value.data.size(), 0, ParseVersionBlockItems(lex));
  return out.data;
}

bool EndsWith(std::string text, const std::string& ending) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::vector<uint8_t> BitmapData(const std::string& path, const std::string& where) {
  std::vector<uint8_t> file = ReadFile(path);
  if (EndsWith(path, ".bmp")) {
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') throw Failure{where + ": not a BMP file: " + path};
    return std::vector<uint8_t>(file.begin() + 14, file.end());
  }
  if (EndsWith(path, ".png")) {
    Bytes out;
    for (char c : std::string("ORVPNG\0\0", 8)) out.Byte((uint8_t)c);
    out.Append(file);
    return out.data;
  }
  throw Failure{where + ": a bitmap is a .bmp or .png file: " + path};
}

std::vector<uint8_t> CursorData(const std::vector<uint8_t>& file, uint16_t x, uint16_t y) {
  Bytes out;
  for (char c : std::string("ORVCUR\0\0", 8)) out.Byte((uint8_t)c);
  out.Word(x);
  out.Word(y);
  out.Dword((uint32_t)file.size());
  out.Append(file);
  return out.data;
}

void ParseScript(const std::string& path, Script& script) {
  std::vector<uint8_t> bytes = ReadFile(path);
  Lexer lex(path, std::string(bytes.begin(), bytes.end()));
  uint16_t language = 0;
  while (lex.Peek().kind != Token::End) {
    int line = lex.line();
    std::string where = path + ":" + std::to_string(line);
    if (lex.Accept("LANGUAGE")) {
      uint32_t primary = ParseNumber(lex, lex.Next());
      uint32_t sub = 0;
      if (lex.Accept(",")) sub = ParseNumber(lex, lex.Next());
      language = (uint16_t)(primary > 0x3FF ? primary : (sub << 10) | primary);
      continue;
    }
    if (lex.Accept("STRINGTABLE")) {
      ParseStringTable(lex, script, language);
      continue;
    }
    Field name = ParseName(lex);
    Token kind = lex.Next();
    if (kind.kind != Token::Word) Fail(path, kind.line, "expected a resource type");
    Resource resource;
    resource.name = name;
    resource.language = language;
    resource.where = where;
    std::string folder = FolderOf(path);
    auto fileArgument = [&]() {
      std::string file = ExpectString(lex);
      std::string full = file[0] == '/' ? file : folder + "/" + file;
      if (!std::ifstream(full, std::ios::binary)) Fail(path, line, "cannot read " + full);
      script.inputs.push_back(full);
      return full;
    };
    if (kind.text == "DIALOGEX" || kind.text == "DIALOG") {
      resource.type = IdField(5);
      resource.data = ParseDialog(lex);
    } else if (kind.text == "MENU") {
      resource.type = IdField(4);
      resource.data = ParseMenu(lex);
    } else if (kind.text == "MENUEX") {
      resource.type = IdField(4);
      resource.data = ParseMenuEx(lex);
    } else if (kind.text == "ACCELERATORS") {
      resource.type = IdField(9);
      resource.data = ParseAccelerators(lex);
    } else if (kind.text == "BITMAP") {
      resource.type = IdField(2);
      resource.data = BitmapData(fileArgument(), where);
    } else if (kind.text == "CURSOR" || kind.text == "ICON") {
      bool cursor = kind.text == "CURSOR";
      resource.type = IdField(cursor ? 12 : 14);
      std::vector<uint8_t> file = ReadFile(fileArgument());
      uint16_t x = 0, y = 0;
      if (cursor && lex.Peek().kind == Token::Word && IsNumber(lex.Peek().text)) {
        x = (uint16_t)ParseNumber(lex, lex.Next());
        lex.Accept(",");
        y = (uint16_t)ParseNumber(lex, lex.Next());
      }
      resource.data = CursorData(file, x, y);
    } else if (kind.text == "VERSIONINFO") {
      resource.type = IdField(16);
      resource.data = ParseVersionInfo(lex);
    } else if (kind.text == "RCDATA") {
      resource.type = IdField(10);
      resource.data = ReadFile(fileArgument());
    } else {
      // Any other word is a named type ("PNG") whose data is the file's bytes.
      resource.type.isId = false;
      for (char c : kind.text) resource.type.text += (char)toupper((unsigned char)c);
      resource.data = ReadFile(fileArgument());
    }
    for (const Resource& other : script.resources)
      if (other.type.isId == resource.type.isId && other.type.id == resource.type.id &&
          other.type.text == resource.type.text && other.name.isId == resource.name.isId &&
          other.name.id == resource.name.id && other.name.text == resource.name.text &&
          other.language == resource.language)
        throw Failure{where + ": resource defined twice (first at " + other.where + ")"};
    script.resources.push_back(std::move(resource));
  }
}

// ---- Writing the C++ file ----

std::string WideLiteral(const std::string& text) {
  std::string out = "u\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Generate(const Script& script, const std::string& module, const std::string& symbol,
                     const std::string& table) {
  std::vector<Resource> resources;
  for (const auto& [language, blocks] : script.blocks)
    for (const auto& [block, strings] : blocks) {
      Bytes out;
      for (const std::u16string& text : strings) {
        out.Word((uint16_t)text.size());
        for (char16_t c : text) out.Word(c);
      }
      Resource resource;
      resource.type = IdField(6);
      resource.name = IdField(block);
      resource.language = language;
      resource.data = out.data;
      resources.push_back(resource);
    }
  resources.insert(resources.end(), script.resources.begin(), script.resources.end());
  std::ostringstream cpp;
  cpp << "// Written by orvane-rc from the resource scripts; do not edit.\n"
      << "#include \"KernelExtras.h\"\n\nnamespace {\n\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& resource = resources[i];
    cpp << "alignas(8) const unsigned char kData" << i << "[] = {";
    for (size_t k = 0; k < resource.data.size(); ++k)
      cpp << (k ? "," : "") << (k % 24 ? "" : "\n") << (int)resource.data[k];
    if (resource.data.empty()) cpp << "0";
    cpp << "};\n";
  }
  cpp << "\nconst KERNEL_RESOURCE_ENTRY kEntries[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    cpp << "    {" << r.type.id << ", " << (r.type.isId ? "nullptr" : WideLiteral(r.type.text)) << ", " << r.name.id
        << ", " << (r.name.isId ? "nullptr" : WideLiteral(r.name.text)) << ", " << r.language << ", kData" << i << ", "
        << r.data.size() << "},\n";
  }
  if (resources.empty()) cpp << "    {0, nullptr, 0, nullptr, 0, nullptr, 0},\n";
  if (!table.empty()) {
    // A table the caller registers itself: no start-up code.
    cpp << "};\n\n}  // namespace\n\nextern const KERNEL_RESOURCE_TABLE " << table << ";\n"
        << "const KERNEL_RESOURCE_TABLE " << table << " = {kEntries, " << resources.size() << "};\n";
    return cpp.str();
  }
  cpp << "};\n\nconst KERNEL_RESOURCE_TABLE kTable = {kEntries, " << resources.size() << "};\n\n"
      << "struct CRegistration {\n"
      << "  CRegistration() { KernelRegisterResources(&kTable, "
      << (module.empty() ? "nullptr" : WideLiteral(module)) << "); }\n"
      << "  ~CRegistration() { KernelUnregisterResources(&kTable); }\n"
      << "} g_registration;\n\n}  // namespace\n\n";
  if (!symbol.empty())
    cpp << "// Calling this keeps the table in a program that links it from a static library.\n"
        << "const KERNEL_RESOURCE_TABLE* " << symbol << "() { return &kTable; }\n";
  return cpp.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, module, symbol, depfile, table;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        fprintf(stderr, "orvane-rc: %s needs a value\n", arg.c_str());
        exit(2);
      }
      return argv[++i];
    };
    if (arg == "-o") output = value();
    else if (arg == "--module") module = value();
    else if (arg == "--symbol") symbol = value();
    else if (arg == "--depfile") depfile = value();
    else if (arg == "--table") table = value();
    else scripts.push_back(arg);
  }
  if (output.empty()) {
    fprintf(stderr, "usage: orvane-rc -o out.cpp [--module name] [--symbol name] [--depfile file] script...\n");
    return 2;
  }
  try {
    Script script;
    for (const std::string& path : scripts) {
      script.inputs.push_back(path);
      ParseScript(path, script);
    }
    std::string text = Generate(script, module, symbol, table);
    std::ofstream out(output, std::ios::binary);
    out << text;
    if (!out) throw Failure{"cannot write " + output};
    if (!depfile.empty()) {
      std::ofstream dep(depfile);
      dep << output << ":";
      for (const std::string& input : script.inputs) {
        std::string escaped;
        for (char c : input) escaped += c == ' ' ? std::string("\\ ") : std::string(1, c);
        dep << " \\\n  " << escaped;
      }
      dep << "\n";
    }
  } catch (const Failure& failure) {
    fprintf(stderr, "orvane-rc: %s\n", failure.message.c_str());
    if (!output.empty()) remove(output.c_str());
    return 1;
  }
  return 0;
}
