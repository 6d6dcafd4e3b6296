/*
 * Implements an XML tree node that owns its attributes and children through raw pointers and
 * deletes them. FindChildren and FindAttributes refill a result list kept inside the element, so a
 * second call on the same element replaces the first answer. The typed child getters rest on
 * FindChild and leave their output untouched when they return false.
 */
#include "XMLElement.h"

#include <utility>

namespace {

std::u16string Copy(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// Compares code units exactly; a null name matches nothing, not even an empty one.
bool Same(const std::u16string& a, LPCWSTR b) {
  return b != nullptr && a == b;
}

// lstrcmpW compares by the user's locale, so texts that Same tells apart may be equal here.
bool LocaleEqual(const std::u16string& a, LPCWSTR b) {
  return b != nullptr && lstrcmpW(a.c_str(), b) == 0;
}

// Unsigned decimal at p the way wcstoul reads it; end is p when nothing converts.
UINT ReadUnsigned(LPCWSTR p, LPCWSTR& end) {
  char16_t* stop = nullptr;
  const unsigned long value = wcstoul(p, &stop, 10);
  end = stop != nullptr ? stop : p;
  return static_cast<UINT>(value);
}

}  // namespace

CXMLAttribute::CXMLAttribute(LPCWSTR name, LPCWSTR value) : m_name(Copy(name)), m_value(Copy(value)) {}

void CXMLAttribute::SetValue(LPCWSTR value) {
  m_value = Copy(value);
}

CXMLElement::CXMLElement(LPCWSTR name) : m_name(Copy(name)) {}

CXMLElement::~CXMLElement() {
  Free();
}

void CXMLElement::Free() {
  for (CXMLAttribute* attribute : m_attributes)
    delete attribute;
  m_attributes.clear();
  // The result lists hold bare pointers to the attributes and children being deleted, so they are
  // emptied too.
  m_attributeResults = {};
  m_childResults = {};
  // Children are taken over into a work list and emptied before they are
  // deleted, so no destructor below recurses.
  std::vector<CXMLElement*> pending = std::move(m_children);
  m_children.clear();
  while (!pending.empty()) {
    CXMLElement* element = pending.back();
    pending.pop_back();
    for (CXMLElement* child : element->m_children)
      pending.push_back(child);
    // These children are on the work list now; left here, the destructor would delete them a
    // second time.
    element->m_children.clear();
    delete element;
  }
}

void CXMLElement::SetText(LPCWSTR text) {
  // Null and "" both leave m_text empty; the flag keeps them apart.
  m_hasText = text != nullptr;
  m_text = Copy(text);
}

// Ownership passes to this element, so the child must come from new and must not hang on another
// parent. A null child is ignored.
void CXMLElement::AddChild(CXMLElement* child) {
  if (child != nullptr)
    m_children.push_back(child);
}

void CXMLElement::AddAttribute(CXMLAttribute* attribute) {
  if (attribute != nullptr)
    m_attributes.push_back(attribute);
}

CXMLElement* CXMLElement::FindChild(LPCWSTR name) const {
  for (CXMLElement* child : m_children)
    if (LocaleEqual(child->m_name, name))
      return child;
  return nullptr;
}

CXMLElement* CXMLElement::FindChildExact(LPCWSTR name) const {
  for (CXMLElement* child : m_children)
    if (Same(child->m_name, name))
      return child;
  return nullptr;
}

CXMLResults<CXMLElement>& CXMLElement::FindChildren(LPCWSTR name) {
  m_childResults.cursor = 0;
  m_childResults.items.clear();
  for (CXMLElement* child : m_children)
    if (Same(child->m_name, name))
      m_childResults.items.push_back(child);
  return m_childResults;
}

// The returned list belongs to this element and points at attributes it still owns. A null name
// gives an empty list.
CXMLResults<CXMLAttribute>& CXMLElement::FindAttributes(LPCWSTR name) {
  m_attributeResults.cursor = 0;
  m_attributeResults.items.clear();
  for (CXMLAttribute* attribute : m_attributes)
    if (name != nullptr && std::u16string_view(attribute->GetName()) == name)
      m_attributeResults.items.push_back(attribute);
  return m_attributeResults;
}

CXMLAttribute* CXMLElement::GetAttribute(LPCWSTR name) const {
  if (name == nullptr)
    return nullptr;
  for (CXMLAttribute* attribute : m_attributes)
    if (lstrcmpW(attribute->GetName(), name) == 0)
      return attribute;
  return nullptr;
}

bool CXMLElement::GetChildText(LPCWSTR name, LPCWSTR& text) const {
  const CXMLElement* child = FindChild(name);
  if (child == nullptr)
    return false;
  // A child without text still counts as found, so true can come with a null text.
  text = child->GetText();
  return true;
}

bool CXMLElement::GetChildText(LPCWSTR name, CString& text) const {
  LPCWSTR value = nullptr;
  if (!GetChildText(name, value))
    return false;
  text = value;  // null gives an empty string
  return true;
}

bool CXMLElement::GetChildInt(LPCWSTR name, int& value) const {
  const CXMLElement* child = FindChild(name);
  if (child == nullptr || child->GetText() == nullptr)
    return false;
  // Text that is not a number gives 0 and still returns true.
  value = _wtoi(child->GetText());
  return true;
}

bool CXMLElement::GetChildDouble(LPCWSTR name, double& value) const {
  const CXMLElement* child = FindChild(name);
  if (child == nullptr || child->GetText() == nullptr)
    return false;
  value = _wtof(child->GetText());
  return true;
}

bool CXMLElement::GetChildFloat(LPCWSTR name, float& value) const {
  double wide = 0.0;
  if (!GetChildDouble(name, wide))
    return false;
  value = static_cast<float>(wide);
  return true;
}

// Reads "major" or "major.minor" and accepts further parts unread: "2" gives 2 and 0, "2.13" gives
// 2 and 13, "2.1.7" gives 2 and 1. "2x" fails with both at 0, while "2.1x" fails with 2 and 1 left
// in the outputs, so callers must check the result.
bool CXMLElement::GetVersion(UINT& major, UINT& minor) const {
  major = 0;
  minor = 0;
  const CXMLAttribute* attribute = GetAttribute(u"version");
  if (attribute == nullptr)
    return false;
  LPCWSTR p = attribute->GetValue();
  // p is passed by value and also receives the end, so it moves on to the first character not
  // converted.
  major = ReadUnsigned(p, p);
  if (*p == 0)
    return true;
  if (*p != u'.') {
    major = 0;
    return false;
  }
  minor = ReadUnsigned(p + 1, p);
  return *p == 0 || *p == u'.';
}
