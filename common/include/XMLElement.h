// One node of the settings XML tree: a named element with attributes, child
// elements and text. An element owns its attributes and children.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "afx.h"

class CXMLAttribute {
public:
  CXMLAttribute(LPCWSTR name, LPCWSTR value);

  LPCWSTR GetName() const { return m_name.c_str(); }
  LPCWSTR GetValue() const { return m_value.c_str(); }
  void SetValue(LPCWSTR value);

private:
  std::u16string m_name;
  std::u16string m_value;
};

// Result storage of a lookup: valid until the next lookup of the same kind on the
// same element. Next() walks it from the cursor.
template <class T>
struct CXMLResults {
  UINT cursor = 0;
  std::vector<T*> items;

  size_t GetCount() const { return items.size(); }
  T* GetAt(size_t i) const { return i < items.size() ? items[i] : nullptr; }
  T* Next() { return cursor < items.size() ? items[cursor++] : nullptr; }
};

class CXMLElement {
public:
  explicit CXMLElement(LPCWSTR name);
  ~CXMLElement();
  CXMLElement(const CXMLElement&) = delete;
  CXMLElement& operator=(const CXMLElement&) = delete;

  // Frees the attributes and the whole subtree (without recursion, so a deep
  // tree cannot exhaust the stack).
  void Free();

  LPCWSTR GetName() const { return m_name.c_str(); }
  // The text content, or null when the element has none.
  LPCWSTR GetText() const { return m_hasText ? m_text.c_str() : nullptr; }
  void SetText(LPCWSTR text);  // null removes the text
  bool IsProcessingInstruction() const { return m_processingInstruction != 0; }
  void SetProcessingInstruction(bool on) { m_processingInstruction = on ? 1 : 0; }

  // Append, taking ownership (null is ignored).
  void AddChild(CXMLElement* child);
  void AddAttribute(CXMLAttribute* attribute);

  size_t GetChildCount() const { return m_children.size(); }
  CXMLElement* GetChild(size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
  size_t GetAttributeCount() const { return m_attributes.size(); }
  CXMLAttribute* GetAttributeAt(size_t i) const { return i < m_attributes.size() ? m_attributes[i] : nullptr; }

  // First child whose name compares equal with lstrcmpW / character by character.
  CXMLElement* FindChild(LPCWSTR name) const;
  CXMLElement* FindChildExact(LPCWSTR name) const;
  // All children / attributes with exactly that name, in order (cursor 0).
  CXMLResults<CXMLElement>& FindChildren(LPCWSTR name);
  CXMLResults<CXMLAttribute>& FindAttributes(LPCWSTR name);
  // First attribute whose name compares equal with lstrcmpW.
  CXMLAttribute* GetAttribute(LPCWSTR name) const;

  // False when there is no such child; otherwise text is the child's text (null
  // when it has none).
  bool GetChildText(LPCWSTR name, LPCWSTR& text) const;
  bool GetChildText(LPCWSTR name, CString& text) const;  // no text gives ""
  // False when the child or its text is missing; otherwise _wtoi / _wtof of it.
  bool GetChildInt(LPCWSTR name, int& value) const;
  bool GetChildDouble(LPCWSTR name, double& value) const;
  bool GetChildFloat(LPCWSTR name, float& value) const;

  // Reads the "version" attribute "major[.minor]"; both are 0 first.
  bool GetVersion(UINT& major, UINT& minor) const;

private:
  std::vector<CXMLAttribute*> m_attributes;
  std::vector<CXMLElement*> m_children;
  std::u16string m_name;
  std::u16string m_text;
  bool m_hasText = false;
  int32_t m_processingInstruction = 0;
  CXMLResults<CXMLAttribute> m_attributeResults;
  CXMLResults<CXMLElement> m_childResults;
};
