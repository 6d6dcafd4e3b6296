/*
 * Parses a document into a table of character offsets and moves a cursor over it, cutting element
 * text from the kept document on request. Parse fills m_positions through the recursive
 * ParseElement, which links parents, first children and next siblings; index 0 stands for none and
 * for the level above the root. FindChild, EnterElement and LeaveElement then move
 * m_currentParent, m_current and m_currentChild, and GetChildText reads the current child.
 * EncodeCharRefs and DecodeCharRefs work on plain strings, apart from the parser.
 */
#include "qelID/Markup.h"

#include "Utf.h"

namespace qelID {

namespace {

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool IsDelimiter(char16_t c) {
  return IsWhite(c) || c == u'<' || c == u'>' || c == u'=' || c == u'\\' || c == u'/' || c == u'?' || c == u'!';
}

}  // namespace

void CMarkup::ResetPosition() {
  m_currentParent = 0;
  m_current = 0;
  m_currentChild = 0;
  m_onElement = 0;
}

// Skips white space, then takes one delimiter, one quoted stretch without its quotes, or a run up
// to the next delimiter: a="x"/ gives a, =, x and /. A quote left open runs to the document's end.
CMarkup::SToken CMarkup::ReadToken(size_t from) const {
  SToken token;
  size_t i = from, n = m_document.size();
  while (i < n && IsWhite(m_document[i])) ++i;
  if (i >= n) return token;
  token.found = true;
  char16_t c = m_document[i];
  if (c == u'"' || c == u'\'') {
    token.quoted = true;
    token.start = i + 1;
    size_t close = m_document.find(c, i + 1);
    if (close == std::u16string::npos) close = n;
    token.length = close - token.start;
    token.next = close < n ? close + 1 : n;
    return token;
  }
  token.start = i;
  if (IsDelimiter(c)) {
    token.length = 1;
  } else {
    size_t end = i;
    while (end < n && !IsDelimiter(m_document[end])) ++end;
    token.length = end - i;
  }
  token.next = token.start + token.length;
  return token;
}

// The name may go on after the token if a separator follows: the token pid matches pid and pid[2]
// but not pids.
bool CMarkup::Matches(const SToken& token, const std::u16string& name) const {
  if (!token.found || token.length > name.size()) return false;
  if (m_document.compare(token.start, token.length, name, 0, token.length) != 0) return false;
  if (token.length == name.size()) return true;
  char16_t next = name[token.length];
  return next == u' ' || next == u'=' || next == u'/' || next == u'[';
}

size_t CMarkup::SkipNode(size_t at) const {
  size_t n = m_document.size();
  if (at + 2 >= n) return std::u16string::npos;
  auto after = [&](const char16_t* end, size_t length) -> size_t {
    size_t found = m_document.find(end, at);
    return found == std::u16string::npos ? std::u16string::npos : found + length;
  };
  char16_t kind = m_document[at + 1];
  if (kind == u'?') return after(u"?>", 2);
  if (kind == u'!' && m_document[at + 2] == u'-') return after(u"-->", 3);
  if (kind == u'!' && m_document[at + 2] == u'[') return after(u"]]>", 3);
  // A declaration: tokens up to a ">" outside brackets.
  int depth = 0;
  size_t pos = at;
  for (;;) {
    SToken token = ReadToken(pos);
    if (!token.found) return std::u16string::npos;
    pos = token.next;
    if (token.quoted) continue;
    // Square brackets are no delimiters and may sit inside a longer token, so each character is
    // looked at. In a DOCTYPE with a bracketed entity list, the mark that closes an entity is met
    // at depth 1 and passed over; the one after the list is at depth 0 and ends the node.
    for (size_t i = token.start; i < token.start + token.length; ++i) {
      if (m_document[i] == u'[') ++depth;
      if (m_document[i] == u']') --depth;
    }
    if (m_document[token.start] == u'>' && depth <= 0) return token.next;
  }
}

int32_t CMarkup::Fail(int32_t record, const char* message, const std::u16string& name) {
  (void)record;
  // Gives back the slot of the failing element. Callers pass -1 up without failing again, so the
  // innermost message stays.
  --m_nextFree;
  std::u16string text = Utf8ToUtf16(message);
  size_t mark = text.find(u"%s");
  if (mark != std::u16string::npos) text.replace(mark, 2, name);
  m_error = text;
  return -1;
}

// Returns the new element's index, 0 when an end tag came first, which tells the parent it has no
// further child, or -1 on failure. The parent's endTagOpen is the shared read position: the parent
// sets where to look, and this call moves it to each tag it finds.
int32_t CMarkup::ParseElement(int32_t parent, int depth) {
  // Recursion can move the table's memory, so entries are reached by index and no reference is
  // held across a call.
  if (m_nextFree >= (int32_t)m_positions.size()) m_positions.resize(m_nextFree + m_nextFree / 2 + 1);
  int32_t i = m_nextFree++;
  m_positions[i] = ElemPos();
  m_positions[i].parent = parent;
  size_t n = (size_t)m_positions[parent].endTagOpen;
  SToken name;
  for (;;) {
    size_t open = m_document.find(u'<', n);
    if (open == std::u16string::npos) return Fail(i, "Element tag not found", u"");
    m_positions[i].startTagOpen = (int32_t)open;
    m_positions[parent].endTagOpen = (int32_t)open;
    SToken token = ReadToken(open + 1);
    if (!token.found) return Fail(i, "Abrupt end within tag", u"");
    if (token.quoted) return Fail(i, "Tag starts with quote", u"");
    char16_t first = m_document[token.start];
    if (first == u'!' || first == u'?') {
      size_t after = SkipNode(open);
      if (after == std::u16string::npos) return Fail(i, "Invalid node", u"");
      n = after;
      continue;
    }
    if (first == u'/') {
      --m_nextFree;
      return 0;
    }
    name = token;
    size_t close = m_document.find(u'>', token.start + token.length);
    if (close == std::u16string::npos) return Fail(i, "End of tag not found", u"");
    n = close;
    break;
  }
  std::u16string nameText = m_document.substr(name.start, name.length);
  m_positions[i].startTagClose = (int32_t)n;
  if (n > 0 && m_document[n - 1] == u'/') {
    // An element closed in its own start tag gets equal startTagClose and endTagClose, by which
    // GetChildText knows it has no text.
    m_positions[i].endTagOpen = (int32_t)(n - 1);
    m_positions[i].endTagClose = (int32_t)n;
    return i;
  }
  size_t a = n;
  int32_t last = 0;
  for (;;) {
    // The search for a child starts just past the last tag. In an 11-character document where a
    // holds only an empty b, a's start tag closes at 2, so b is sought from 3; b closes at 6, and
    // from 7 a's end tag is found.
    m_positions[i].endTagOpen = (int32_t)(a + 1);
    // Bounds the recursion and so the stack; the root has depth 0.
    if (depth >= kMaxDepth) return Fail(i, "Element nesting too deep", nameText);
    int32_t child = ParseElement(i, depth + 1);
    if (child == -1) return -1;
    if (child == 0) break;
    if (last == 0) {
      m_positions[i].firstChild = child;
    } else {
      m_positions[last].nextSibling = child;
    }
    a = (size_t)m_positions[child].endTagClose;
    last = child;
  }
  size_t endOpen = m_document.find(u'<', (size_t)m_positions[i].endTagOpen);
  if (endOpen == std::u16string::npos) return Fail(i, "End tag of %s element not found", nameText);
  m_positions[i].endTagOpen = (int32_t)endOpen;
  size_t pos = endOpen + 1;
  int count = 0;
  for (;;) {
    SToken token = ReadToken(pos);
    if (!token.found) return Fail(i, "End tag not completed for element %s", nameText);
    pos = token.next;
    ++count;
    if (token.quoted) continue;
    // The tokens come as slash, name and closing mark; whatever stands between the last two is
    // skipped.
    if (count == 1 && m_document[token.start] != u'/') return Fail(i, "Expecting end tag of element %s", nameText);
    if (count == 2 && !Matches(token, nameText)) return Fail(i, "End tag does not correspond to %s", nameText);
    if (count > 2 && m_document[token.start] == u'>') {
      m_positions[i].endTagClose = (int32_t)token.start;
      return i;
    }
  }
}

bool CMarkup::Parse(const char16_t* document) {
  m_nextFree = 1;
  ResetPosition();
  m_document = document ? document : u"";
  size_t wanted = m_document.size() / 64 + 8;
  if (m_positions.size() < wanted) m_positions.resize(wanted);
  if (!m_document.empty()) {
    m_positions[0] = ElemPos();
    int32_t root = ParseElement(0, 0);
    if (root > 0) {
      m_positions[0].firstChild = root;
      ResetPosition();
      return true;
    }
  }
  // A failed parse leaves no root, so FindChild finds nothing rather than a half-built tree.
  m_positions[0] = ElemPos();
  m_nextFree = 1;
  ResetPosition();
  return false;
}

bool CMarkup::FindChild(const std::u16string& name) {
  // After Parse the cursor stands above the root, so the first call steps onto the root and
  // searches its children: name is never compared with the root itself.
  if (m_current == 0 && !m_positions.empty()) {
    int32_t first = m_positions[m_currentParent].firstChild;
    if (first) {
      m_current = first;
      m_currentParent = m_positions[first].parent;
      m_currentChild = 0;
      m_onElement = 1;
    }
  }
  if (m_positions.empty()) return false;
  // The search goes on after the current child and never back. A miss keeps the cursor there, so
  // one name may be tried after another.
  int32_t candidate = m_currentChild ? m_positions[m_currentChild].nextSibling : m_positions[m_current].firstChild;
  for (; candidate; candidate = m_positions[candidate].nextSibling) {
    if (!name.empty() && !Matches(ReadToken((size_t)m_positions[candidate].startTagOpen + 1), name)) continue;
    m_currentChild = candidate;
    m_current = m_positions[candidate].parent;
    m_currentParent = m_positions[m_current].parent;
    m_onElement = m_current != 0 ? 1 : 0;
    return true;
  }
  return false;
}

std::u16string CMarkup::GetChildText() const {
  if (m_currentChild == 0) return {};
  const ElemPos& e = m_positions[m_currentChild];
  if (e.firstChild != 0 || e.startTagClose == e.endTagClose) return {};
  size_t begin = (size_t)e.startTagClose + 1, end = (size_t)e.endTagOpen;
  size_t pos = begin;
  while (pos < end && IsWhite(m_document[pos])) ++pos;
  static const std::u16string cdata = u"<![CDATA[";
  // The opening mark has 9 characters and the closing one 3, so 11 or fewer cannot hold both. The
  // content is returned raw, without replacing references.
  if (m_document.compare(pos, cdata.size(), cdata) == 0 && end > pos + 11) {
    size_t close = m_document.find(u"]]>", pos + cdata.size());
    if (close != std::u16string::npos && close < end) return m_document.substr(pos + cdata.size(), close - pos - cdata.size());
  }
  static const struct {
    const char16_t* ref;
    char16_t c;
  } named[] = {{u"&lt;", u'<'}, {u"&amp;", u'&'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&quot;", u'"'}};
  std::u16string text;
  // One pass: a replaced reference is not read again, so &amp;lt; gives &lt;. Numeric references
  // stay for DecodeCharRefs.
  for (size_t i = begin; i < end;) {
    bool replaced = false;
    if (m_document[i] == u'&') {
      for (const auto& r : named) {
        size_t length = std::char_traits<char16_t>::length(r.ref);
        if (i + length <= end && m_document.compare(i, length, r.ref) == 0) {
          text += r.c;
          i += length;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) text += m_document[i++];
  }
  return text;
}

void CMarkup::EnterElement() {
  if (m_current == 0 || m_onElement != 1) return;
  m_currentParent = m_current;
  m_current = m_currentChild;
  m_currentChild = 0;
  m_onElement = m_current != 0 ? 1 : 0;
}

void CMarkup::LeaveElement() {
  if (m_currentParent == 0) return;
  // The element just left becomes the current child, so the next FindChild goes on with its
  // sibling.
  m_currentChild = m_current;
  m_current = m_currentParent;
  m_currentParent = m_positions[m_current].parent;
  m_onElement = 1;
}

// The ampersand is encoded too, so text that already holds a reference comes back unchanged from
// DecodeCharRefs.
std::u16string EncodeCharRefs(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&#038;"; break;
      case u'<': out += u"&#060;"; break;
      case u'>': out += u"&#062;"; break;
      case u'"': out += u"&#034;"; break;
      case u'\'': out += u"&#039;"; break;
      case u' ': out += u"&#032;"; break;
      default: out += c;
    }
  }
  return out;
}

std::u16string DecodeCharRefs(const std::u16string& text) {
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t ref = text.find(u"&#", pos);
    if (ref == std::u16string::npos) break;
    size_t semicolon = text.find(u';', ref + 2);
    if (semicolon == std::u16string::npos) break;
    out.append(text, pos, ref - pos);
    long number = 0;
    // The cap keeps number at 999999 or less, so a long run of digits cannot overflow it.
    for (size_t i = ref + 2; i < semicolon && text[i] >= u'0' && text[i] <= u'9' && number < 100000; ++i)
      number = number * 10 + (text[i] - u'0');
    char16_t c = number == 32 ? u' ' : number == 34 ? u'"' : number == 38 ? u'&' : number == 39 ? u'\'' :
                 number == 60 ? u'<' : number == 62 ? u'>' : 0;
    if (c) {
      out += c;
    } else {
      // Only the six characters that EncodeCharRefs replaces are decoded; another reference, such
      // as &#065;, is copied as it stands.
      out.append(text, ref, semicolon + 1 - ref);
    }
    pos = semicolon + 1;
  }
  out.append(text, pos, std::u16string::npos);
  return out;
}

}  // namespace qelID
