// The parser of the settings XML: elements, attributes in double quotes, text
// content, self-closing tags, processing instructions and the entities &amp;,
// &lt; and &gt;. Comments, CDATA, single quotes and character references are
// not recognised.
#pragma once

#include <string>

#include "XMLElement.h"
#include "afx.h"

class CXMLParser {
public:
  // Inputs longer than this, or nested deeper, fail to parse.
  enum { MaxTextLength = 16 * 1024 * 1024, MaxDepth = 256 };

  CXMLParser();
  virtual ~CXMLParser();
  CXMLParser(const CXMLParser&) = delete;
  CXMLParser& operator=(const CXMLParser&) = delete;

  // On success the new root replaces (and frees) the previous one. A failed
  // parse frees what it built and keeps the previous root.
  bool Parse(LPCWSTR text);

  CXMLElement* GetRoot() const { return m_pRoot; }
  // Hands the root to the caller, who then frees it.
  CXMLElement* DetachRoot();

protected:
  // May replace the decoded text of an element: true with the replacement in
  // out. This class keeps the text as parsed.
  virtual bool FilterText(LPCWSTR raw, CString& out);

  CXMLElement* m_pRoot;
};

// Removes every character of set from the end of text, then from its start.
void TrimChars(std::u16string& text, LPCWSTR set);
void TrimChars(CString& text, LPCWSTR set);
