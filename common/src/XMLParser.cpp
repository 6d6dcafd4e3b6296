/*
 * Builds a CXMLElement tree in one forward scan over the tags. Text goes to the innermost open
 * element, an opening tag adds a child there and becomes the innermost itself, and a closing tag
 * pops one level without its name being compared. A failed Parse keeps the tree of an earlier one,
 * while success replaces it. DetachRoot hands the tree to the caller, who must then delete it.
 */
#include "XMLParser.h"

#include <memory>
#include <vector>

namespace {

const char16_t kBlank[] = u" \r\n";

// Has to name the same characters as kBlank, since tag names are cut with one and trimmed with the
// other.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\r' || c == u'\n';
}

// &amp;, &lt; and &gt; in one left-to-right pass; other '&' stay as they are.
std::u16string DecodeEntities(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'&') {
      // Output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
      if (text.compare(i, 5, u"&amp;") == 0) {
        out += u'&';
        i += 5;
        continue;
      }
      if (text.compare(i, 4, u"&lt;") == 0) {
        out += u'<';
        i += 4;
        continue;
      }
      if (text.compare(i, 4, u"&gt;") == 0) {
        out += u'>';
        i += 4;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Reads name="value" pairs from rest into element; false on a missing quote.
bool ReadAttributes(const std::u16string& rest, CXMLElement& element) {
  size_t pos = 0;
  for (;;) {
    const size_t equals = rest.find(u'=', pos);
    if (equals == std::u16string::npos)
      return true;
    // From the second pair on, this piece also holds the blanks after the previous value, hence
    // the trim.
    std::u16string name = rest.substr(pos, equals - pos);
    TrimChars(name, kBlank);
    const size_t open = rest.find(u'"', equals + 1);
    if (open == std::u16string::npos)
      return false;
    const size_t close = rest.find(u'"', open + 1);
    if (close == std::u16string::npos)
      return false;
    const std::u16string value = rest.substr(open + 1, close - open - 1);
    element.AddAttribute(new CXMLAttribute(name.c_str(), value.c_str()));
    // Going on after the closing quote keeps an '=' inside a value from being taken for the next
    // pair.
    pos = close + 1;
  }
}

}  // namespace

void TrimChars(std::u16string& text, LPCWSTR set) {
  if (set == nullptr || *set == 0)
    return;
  const std::u16string_view chars(set);
  const size_t last = text.find_last_not_of(chars);
  // Nothing but characters of the set. Past this point one other character exists, so the search
  // for the first one below cannot fail.
  if (last == std::u16string::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(chars));
}

void TrimChars(CString& text, LPCWSTR set) {
  std::u16string copy = text.GetStdString();
  TrimChars(copy, set);
  text = copy.c_str();
}

CXMLParser::CXMLParser() : m_pRoot(nullptr) {}

CXMLParser::~CXMLParser() {
  delete m_pRoot;
}

CXMLElement* CXMLParser::DetachRoot() {
  CXMLElement* root = m_pRoot;
  m_pRoot = nullptr;
  return root;
}

// False makes Parse store the decoded text as it is; on true it stores the filtered text.
bool CXMLParser::FilterText(LPCWSTR, CString&) {
  return false;
}

bool CXMLParser::Parse(LPCWSTR text) {
  if (text == nullptr)
    return false;
  // The length is measured only up to the limit, so an over-long input is
  // refused without walking it to the end.
  size_t length = 0;
  while (text[length] != 0) {
    if (++length > static_cast<size_t>(MaxTextLength))
      return false;
  }
  const std::u16string source(text, length);

  // Smart pointers hold the partial tree, so each early return frees it.
  std::unique_ptr<CXMLElement> root;
  // Elements opened with nothing open once the root exists belong to no tree;
  // they are kept here until the parse ends so that their closing tags balance.
  std::vector<std::unique_ptr<CXMLElement>> orphans;
  // Borrowed pointers only; the elements belong to their parent, to root or to orphans.
  std::vector<CXMLElement*> open;

  size_t pos = 0;
  for (;;) {
    const size_t lt = source.find(u'<', pos);
    if (lt == std::u16string::npos)
      break;

    std::u16string between = source.substr(pos, lt - pos);
    TrimChars(between, kBlank);
    // Blank text between tags is ignored, but other text needs an open element.
    if (!between.empty()) {
      if (open.empty())
        return false;
      // SetText replaces earlier text, so <a>x<b/>y</a> leaves "y" in a.
      const std::u16string decoded = DecodeEntities(between);
      CString filtered;
      if (FilterText(decoded.c_str(), filtered))
        open.back()->SetText(filtered);
      else
        open.back()->SetText(decoded.c_str());
    }

    const size_t gt = source.find(u'>', lt + 1);
    if (gt == std::u16string::npos)
      return false;
    std::u16string tag = source.substr(lt + 1, gt - lt - 1);
    pos = gt + 1;
    if (tag.empty())
      return false;

    bool instruction = false;
    bool selfClosing = false;
    if (tag[0] == u'?') {
      // An instruction is not marked self-closing: after <?xml version="1.0"?> it stays open, and
      // the elements that follow become its children.
      TrimChars(tag, u"?");
      instruction = true;
    } else if (tag[0] == u'/') {
      if (open.empty())
        return false;
      open.pop_back();
      continue;
    } else if (tag.back() == u'/') {
      tag.pop_back();
      TrimChars(tag, kBlank);
      selfClosing = true;
    }

    std::unique_ptr<CXMLElement> element;
    if (tag.find(u'=') == std::u16string::npos) {
      element = std::make_unique<CXMLElement>(tag.c_str());
    } else {
      // The name ends at the first blank: item id="1" gives the name "item" and leaves the pair
      // for ReadAttributes.
      size_t nameEnd = 0;
      while (nameEnd < tag.size() && !IsBlank(tag[nameEnd]))
        ++nameEnd;
      element = std::make_unique<CXMLElement>(tag.substr(0, nameEnd).c_str());
      if (!ReadAttributes(tag.substr(nameEnd), *element))
        return false;
    }
    element->SetProcessingInstruction(instruction);

    // Taken before ownership moves, because element is empty when the pointer is pushed below.
    CXMLElement* raw = element.get();
    if (!open.empty()) {
      open.back()->AddChild(element.release());
    } else if (!root) {
      root = std::move(element);
    } else {
      orphans.push_back(std::move(element));
    }
    if (!selfClosing) {
      // Limits the nesting of open elements; a self-closing tag is never pushed and passes at full
      // depth.
      if (open.size() >= static_cast<size_t>(MaxDepth))
        return false;
      open.push_back(raw);
    }
  }

  // Elements still open at the end are accepted; only a text without any element fails here.
  if (!root)
    return false;
  // The old tree goes only now, when nothing can fail any more.
  delete m_pRoot;
  m_pRoot = root.release();
  return true;
}
