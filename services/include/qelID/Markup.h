// qelID::CMarkup: the services' small XML reader. It parses a whole document held in one string
// into a flat array of element positions (no text is copied) and walks down to named children.
// Elements, empty elements, attributes (skipped), comments, processing instructions, CDATA and a
// document type declaration are accepted; the five named entities are decoded in element text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelID {

class CMarkup {
 public:
  struct ElemPos {
    int32_t startTagOpen = 0;
    int32_t startTagClose = 0;
    int32_t endTagOpen = 0;  // "/" of an empty element
    int32_t endTagClose = 0;
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;
  };

  // Nesting deeper than this fails the parse ("Element nesting too deep").
  static const int kMaxDepth = 256;

  CMarkup() = default;
  virtual ~CMarkup() = default;

  // Replaces the document (null: empty) and parses it; true when a root element was parsed.
  bool Parse(const char16_t* document);
  // The next child of the current element with that name (empty: any) becomes the current child.
  bool FindChild(const std::u16string& name);
  // The current child's text: CDATA as it stands, else with the named entities decoded; empty
  // for an element with children, an empty element, or no current child.
  std::u16string GetChildText() const;
  void EnterElement();
  void LeaveElement();
  const std::u16string& GetError() const { return m_error; }

 private:
  struct SToken {
    bool found = false;
    bool quoted = false;
    size_t start = 0;
    size_t length = 0;
    size_t next = 0;
  };

  int32_t ParseElement(int32_t parent, int depth);
  int32_t Fail(int32_t record, const char* message, const std::u16string& name);
  SToken ReadToken(size_t from) const;
  bool Matches(const SToken& token, const std::u16string& name) const;
  // The index after the node at `at` ("<?", "<!-", "<![", "<!"), or npos when it does not end.
  size_t SkipNode(size_t at) const;
  void ResetPosition();

  std::u16string m_document;
  std::u16string m_error;
  std::vector<ElemPos> m_positions;
  int32_t m_currentParent = 0;
  int32_t m_current = 0;
  int32_t m_currentChild = 0;
  int32_t m_nextFree = 1;
  int32_t m_onElement = 0;
};

// "&", "<", ">", '"', "'" and " " become "&#038;", "&#060;", "&#062;", "&#034;", "&#039;" and
// "&#032;"; all else is copied.
std::u16string EncodeCharRefs(const std::u16string& text);
// The six references back to their characters; any other reference stays as it is.
std::u16string DecodeCharRefs(const std::u16string& text);

}  // namespace qelID
