/*
 * Writes and reads recurring XML shapes on top of CXMLElement: children with text or numbers,
 * version attributes and sparse float arrays. Finite numbers are formatted by std::to_chars, so no
 * locale can change them. A new node is owned by the parent it is added to; AddXMLChildText
 * without a parent leaves it to the caller.
 */
#include "XMLHelpers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Each byte becomes one UTF-16 unit, which is correct for the ASCII that to_chars produces.
std::u16string Widen(const char* begin, const char* end) {
  std::u16string out;
  out.reserve(static_cast<size_t>(end - begin));
  for (const char* p = begin; p < end; ++p)
    out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

std::u16string FormatXMLInt(int value) {
  // The longest int, "-2147483648", takes 11 characters.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Widen(buffer, result.ptr);
}

// Always "%.12f" with '.', whatever the process locale. The buffer holds the
// longest double (309 digits plus twelve decimals), so large values are written
// in full rather than cut off.
std::u16string FormatXMLReal(double value) {
  // Values that are not finite get a fixed spelling here and never reach to_chars.
  if (std::isnan(value))
    return std::signbit(value) ? u"-nan" : u"nan";
  if (std::isinf(value))
    return value < 0 ? u"-inf" : u"inf";
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
  if (result.ec != std::errc())
    return u"0.000000000000";
  return Widen(buffer, result.ptr);
}

CXMLElement* AddXMLChild(CXMLElement* parent, LPCWSTR name) {
  if (parent == nullptr)
    return nullptr;
  CXMLElement* child = new CXMLElement(name);
  parent->AddChild(child);
  return child;
}

CXMLElement* AddXMLChildText(CXMLElement* parent, LPCWSTR name, LPCWSTR text) {
  // A missing name creates nothing, whereas a missing parent still creates the element.
  if (name == nullptr)
    return nullptr;
  CXMLElement* child = new CXMLElement(name);
  child->SetText(text);
  if (parent != nullptr)
    parent->AddChild(child);
  return child;
}

CXMLElement* AddXMLChildInt(CXMLElement* parent, LPCWSTR name, int value) {
  // The temporary string lives until the call returns, and SetText has made its own copy by then.
  return AddXMLChildText(parent, name, FormatXMLInt(value).c_str());
}

CXMLElement* AddXMLChildDouble(CXMLElement* parent, LPCWSTR name, double value) {
  return AddXMLChildText(parent, name, FormatXMLReal(value).c_str());
}

void AddXMLAttributeInt(CXMLElement* element, LPCWSTR name, int value) {
  if (element == nullptr || name == nullptr)
    return;
  element->AddAttribute(new CXMLAttribute(name, FormatXMLInt(value).c_str()));
}

void SetXMLVersion(CXMLElement* element, UINT major, UINT minor) {
  if (element == nullptr)
    return;
  std::u16string text;
  // A major below 2 is written as plain "1" and its minor is dropped, so 1 and 5 read back as 1
  // and 0.
  if (major < 2) {
    text = u"1";
  } else {
    char buffer[32];
    // A 32-bit number has at most 10 digits, so both numbers and the dot need 21 of the 32 bytes.
    // 2 and 13 give "2.13".
    auto result = std::to_chars(buffer, buffer + 12, major);
    *result.ptr++ = '.';
    result = std::to_chars(result.ptr, buffer + sizeof buffer, minor);
    text = Widen(buffer, result.ptr);
  }
  element->AddAttribute(new CXMLAttribute(u"version", text.c_str()));
}

bool AddXMLFloatArray(CXMLElement* parent, LPCWSTR name, const float* values, int count) {
  if (parent == nullptr || name == nullptr || count < 0 || (values == nullptr && count > 0))
    return false;
  CXMLElement* array = AddXMLChild(parent, name);
  // Size holds the full length because zeros are left out below: {0, 1.5, 0} writes Size 3 and a
  // single Value with Index 1.
  AddXMLAttributeInt(array, u"Size", count);
  for (int i = 0; i < count; ++i) {
    if (values[i] == 0.0f)
      continue;  // NaN is not 0 and is written
    CXMLElement* entry = AddXMLChildDouble(array, u"Value", values[i]);
    AddXMLAttributeInt(entry, u"Index", i);
  }
  return true;
}

bool AddXMLFloatArray(CXMLElement* parent, LPCWSTR name, const std::vector<float>& values) {
  return AddXMLFloatArray(parent, name, values.data(), static_cast<int>(values.size()));
}

// Rebuilds the array that AddXMLFloatArray writes. values stays untouched if the array or a usable
// Size is missing, and ends up empty if a Value has no Index.
bool ReadXMLFloatArray(const CXMLElement* parent, LPCWSTR name, std::vector<float>& values) {
  if (parent == nullptr)
    return false;
  const CXMLElement* array = parent->FindChild(name);
  if (array == nullptr)
    return false;
  const CXMLAttribute* size = array->GetAttribute(u"Size");
  if (size == nullptr)
    return false;
  // The size comes from the file and sizes the allocation.
  const int count = _wtoi(size->GetValue());
  // Checked before the allocation; a negative count would turn into a huge size_t.
  if (count < 0 || count > MaxXMLFloatArraySize)
    return false;
  // Each slot starts at 0, which stands for the entries the writer left out.
  values.assign(static_cast<size_t>(count), 0.0f);
  for (size_t i = 0; i < array->GetChildCount(); ++i) {
    const CXMLElement* entry = array->GetChild(i);
    if (std::u16string_view(entry->GetName()) != u"Value")
      continue;
    const CXMLAttribute* index = entry->GetAttribute(u"Index");
    if (index == nullptr) {
      values.clear();
      return false;
    }
    const int position = _wtoi(index->GetValue());
    // An index outside the array is skipped and does not fail the read; the test also guards the
    // write below.
    if (position < 0 || position >= count)
      continue;
    const LPCWSTR text = entry->GetText();
    values[static_cast<size_t>(position)] = text != nullptr ? static_cast<float>(_wtof(text)) : 0.0f;
  }
  return true;
}

bool CheckXMLVersion(const CXMLElement* element, LPCWSTR expectedName, UINT supportedMajor, UINT& major,
                     UINT& minor) {
  major = 0;
  minor = 0;
  if (element == nullptr || expectedName == nullptr || lstrcmpW(element->GetName(), expectedName) != 0)
    return false;
  // Read into locals first, because GetVersion can leave numbers behind when it fails, and the
  // outputs must stay 0 then.
  UINT readMajor = 0, readMinor = 0;
  // Only the major number limits: with supportedMajor 2, "2.9" passes and "3.0" does not.
  if (!element->GetVersion(readMajor, readMinor) || readMajor > supportedMajor)
    return false;
  major = readMajor;
  minor = readMinor;
  return true;
}
