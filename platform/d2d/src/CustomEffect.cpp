/*
 * Turns an effect's registration XML into a typed list of properties with their accessors, and
 * keeps the result per class id. Registering a new class parses the text with libxml2, reads the
 * declarations, then matches the caller's bindings to them by name; only a registration that
 * passes all of this is stored. Later lookups copy the stored entry. The registry's three methods
 * take the same mutex, so the map is never read while it changes.
 */
#include "CustomEffect.h"

#include <charconv>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "D2DDevices.h"
#include "Utf.h"

namespace d2dsw {
namespace {

// A missing attribute and an empty one both come back as an empty string. xmlGetProp returns an
// allocated copy, so it has to be released with xmlFree once its text is copied.
std::string CustomAttr(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool CustomIsElement(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Skips leading spaces, reads one number and leaves pos just behind it, so the caller can check
// what follows. On failure pos may already have moved past the spaces.
bool CustomParseFloat(const std::string& text, size_t& pos, float& value) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const char* begin = text.data() + pos;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc()) return false;
  pos += static_cast<size_t>(end - begin);
  return true;
}

// The bytes of a value text of the given type; false when it does not read as that type.
bool CustomParseValue(D2D1_PROPERTY_TYPE type, const std::string& text, std::vector<uint8_t>& bytes) {
  size_t pos = 0;
  if (type == D2D1_PROPERTY_TYPE_FLOAT) {
    float v = 0;
    // The number must end the text: "1.5" passes, "1.5 " does not.
    if (!CustomParseFloat(text, pos, v) || pos != text.size()) return false;
    bytes.resize(4);
    memcpy(bytes.data(), &v, 4);
    return true;
  }
  if (type == D2D1_PROPERTY_TYPE_UINT32) {
    UINT32 v = 0;
    // Unlike the float case, no leading space is skipped here; a minus sign or a number above 32
    // bits also fails.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    bytes.resize(4);
    memcpy(bytes.data(), &v, 4);
    return true;
  }
  if (type == D2D1_PROPERTY_TYPE_BOOL) {
    if (text != "true" && text != "false") return false;
    // BOOL is a four-byte integer, unlike C++ bool, hence the four bytes stored.
    BOOL v = text == "true" ? TRUE : FALSE;
    bytes.resize(4);
    memcpy(bytes.data(), &v, 4);
    return true;
  }
  // For "(1, 2)" the first number leaves pos at 2 on the comma, the second skips the space and
  // leaves pos at 5 on the bracket, which must be the last character. A space before the comma or
  // the closing bracket is refused.
  if (type == D2D1_PROPERTY_TYPE_VECTOR2) {
    float v[2] = {0, 0};
    if (text.empty() || text[0] != '(') return false;
    pos = 1;
    if (!CustomParseFloat(text, pos, v[0]) || pos >= text.size() || text[pos] != ',') return false;
    ++pos;
    if (!CustomParseFloat(text, pos, v[1]) || pos >= text.size() || text[pos] != ')' || pos + 1 != text.size())
      return false;
    bytes.resize(8);
    memcpy(bytes.data(), v, 8);
    return true;
  }
  return false;
}

D2D1_PROPERTY_TYPE CustomTypeOf(const std::string& name) {
  if (name == "float") return D2D1_PROPERTY_TYPE_FLOAT;
  if (name == "uint32") return D2D1_PROPERTY_TYPE_UINT32;
  if (name == "bool") return D2D1_PROPERTY_TYPE_BOOL;
  if (name == "vector2") return D2D1_PROPERTY_TYPE_VECTOR2;
  if (name == "string") return D2D1_PROPERTY_TYPE_STRING;
  return D2D1_PROPERTY_TYPE_UNKNOWN;
}

bool CustomIsSystemProperty(const std::string& name) {
  return name == "DisplayName" || name == "Author" || name == "Category" || name == "Description";
}

// Frees the parsed tree on every return path of the parser, early errors included.
struct CustomXmlDoc {
  xmlDoc* doc = nullptr;
  ~CustomXmlDoc() {
    if (doc) xmlFreeDoc(doc);
  }
};

// Reads the declarations; the bindings are matched afterwards.
HRESULT CustomReadDeclarations(xmlNode* root, CustomEffectRegistration& out) {
  for (xmlNode* child = root->children; child; child = child->next) {
    if (CustomIsElement(child, "Inputs")) {
      for (xmlNode* input = child->children; input; input = input->next)
        if (CustomIsElement(input, "Input")) ++out.inputCount;
      continue;
    }
    if (!CustomIsElement(child, "Property")) continue;
    const std::string name = CustomAttr(child, "name");
    const D2D1_PROPERTY_TYPE type = CustomTypeOf(CustomAttr(child, "type"));
    // Checked before system properties are skipped, so even a DisplayName without a known type
    // fails the whole text.
    if (name.empty() || type == D2D1_PROPERTY_TYPE_UNKNOWN) return E_INVALIDARG;
    // Must come before the string check below, or a system property declared as a string would be
    // refused.
    if (CustomIsSystemProperty(name)) continue;
    if (type == D2D1_PROPERTY_TYPE_STRING) return E_INVALIDARG;  // custom string values are not supported
    CustomPropertyDesc desc;
    desc.name = Utf8ToUtf16(name);
    desc.type = type;
    // Unique names let a binding match one property at most.
    for (const CustomPropertyDesc& earlier : out.properties)
      if (earlier.name == desc.name) return E_INVALIDARG;
    for (xmlNode* sub = child->children; sub; sub = sub->next) {
      if (!CustomIsElement(sub, "Property")) continue;
      const std::string subName = CustomAttr(sub, "name");
      if (subName == "DisplayName") continue;
      if (subName != "Min" && subName != "Max" && subName != "Default") return E_INVALIDARG;
      if (CustomTypeOf(CustomAttr(sub, "type")) != type) return E_INVALIDARG;
      std::vector<uint8_t> bytes;
      // Min and Max must parse as the property's type, but only Default is kept; if it is
      // repeated, the last one wins.
      if (!CustomParseValue(type, CustomAttr(sub, "value"), bytes)) return E_INVALIDARG;
      if (subName == "Default") desc.defaultValue = bytes;
    }
    out.properties.push_back(std::move(desc));
  }
  return S_OK;
}

}  // namespace

HRESULT ParseEffectRegistration(PCWSTR xml, const D2D1_PROPERTY_BINDING* bindings, UINT32 bindingsCount,
                                CustomEffectRegistration& out) {
  // Cleared first, so nothing from an earlier use survives; after a failure it may hold part of
  // the declarations.
  out = CustomEffectRegistration();
  if (!xml || (bindingsCount > 0 && !bindings)) return E_INVALIDARG;
  const std::string text = Utf16ToUtf8(xml);  // a lone surrogate becomes U+FFFD
  CustomXmlDoc doc;
  doc.doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc.doc) return E_INVALIDARG;
  xmlNode* root = xmlDocGetRootElement(doc.doc);
  if (!root || !CustomIsElement(root, "Effect")) return E_INVALIDARG;
  HRESULT hr = CustomReadDeclarations(root, out);
  if (FAILED(hr)) return hr;
  for (UINT32 i = 0; i < bindingsCount; ++i) {
    // Both accessors are required. A property that no binding names keeps null accessors, and the
    // effect object then stores its value itself.
    if (!bindings[i].propertyName || !bindings[i].setFunction || !bindings[i].getFunction) return E_INVALIDARG;
    const std::u16string name(bindings[i].propertyName);
    CustomPropertyDesc* match = nullptr;
    for (CustomPropertyDesc& p : out.properties)
      if (p.name == name) match = &p;
    if (!match) return E_INVALIDARG;
    match->setter = bindings[i].setFunction;
    match->getter = bindings[i].getFunction;
  }
  return S_OK;
}

HRESULT CEffectRegistry::Register(REFCLSID clsid, PCWSTR xml, const D2D1_PROPERTY_BINDING* bindings,
                                  UINT32 bindingsCount, PD2D1_EFFECT_FACTORY factory) {
  if (!factory) return E_INVALIDARG;
  // Held through parsing, so two threads registering the same new class cannot both find it
  // absent. For a known class the text and bindings are not examined, so even a malformed text
  // succeeds.
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_classes.find(clsid);
  if (found != m_classes.end()) {
    // A class keeps its first description; later registrations are counted.
    ++found->second.count;
    return S_OK;
  }
  CustomEffectRegistration registration;
  HRESULT hr = ParseEffectRegistration(xml, bindings, bindingsCount, registration);
  if (FAILED(hr)) return hr;
  // Set after parsing, because the parser resets the whole structure.
  registration.factory = factory;
  registration.count = 1;
  m_classes.emplace(clsid, std::move(registration));
  return S_OK;
}

// Copying lets the caller run the class's factory without holding the lock. When the class is
// unknown, out is left untouched.
bool CEffectRegistry::Find(REFCLSID clsid, CustomEffectRegistration& out) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_classes.find(clsid);
  if (found == m_classes.end()) return false;
  out = found->second;
  return true;
}

UINT32 CEffectRegistry::Count(REFCLSID clsid) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_classes.find(clsid);
  return found == m_classes.end() ? 0 : found->second.count;
}

}  // namespace d2dsw
