/*
 * Reads typed values out of a command document. FindParameters locates the parameters element,
 * FindValue picks the child whose tag is the type and whose id is the key, and the Read functions
 * convert its text. They report a missing value by FALSE or a null pointer, and the scalar readers
 * then leave the caller's variable as it was, so a default can be set beforehand.
 */
#include "EITCCXMLParser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "DevelopNumbers.h"

namespace {

// Reads "count v1 v2 ..." with convert(text) for each value.
template <class T, class Convert>
BOOL ReadArray(const CXMLElement* element, T* values, int capacity, int32_t& count, Convert convert) {
  if (element == nullptr || element->GetText() == nullptr)
    return FALSE;
  if (values == nullptr)
    capacity = 0;
  LPCWSTR p = element->GetText();
  const long stored = wcstol(p, nullptr, 10);
  // A negative count becomes 0 and a count above capacity is cut to it, so further values in the
  // text are ignored. With no target array the capacity is 0 and the call succeeds with count 0.
  count = int32_t(std::clamp<long>(stored, 0, std::max(capacity, 0)));
  for (int32_t i = 0; i < count; ++i) {
    // Steps over the token just read, which is the count in the first round. Single blanks matter:
    // "3 5 6 7" gives 5, 6, 7, but a second blank before the 6 would give 5, 6, 6.
    while (*p != 0 && *p != u' ')
      ++p;
    // Text that ends early fails here with count already set and the earlier values stored, so the
    // result must be checked before count is used.
    if (*p == 0)
      return FALSE;
    ++p;  // exactly one blank
    values[i] = convert(p);
  }
  return TRUE;
}

}  // namespace

const CXMLElement* CEITCCXMLParser::FindParameters(const CEITCCXMLParser* reader) {
  if (reader == nullptr || reader->GetRoot() == nullptr)
    return nullptr;
  const CXMLElement* command = reader->GetRoot();
  // The command element may be the root itself or a direct child of it.
  if (std::u16string_view(command->GetName()) != u"command")
    command = command->FindChildExact(u"command");
  return command ? command->FindChildExact(u"parameters") : nullptr;
}

// Returns the first match in document order. The type is part of the lookup: a key stored as
// "float" is not found when "int" is asked for.
const CXMLElement* CEITCCXMLParser::FindValue(const CEITCCXMLParser* reader, LPCWSTR key, LPCWSTR type) {
  const CXMLElement* parameters = FindParameters(reader);
  if (parameters == nullptr || key == nullptr || type == nullptr)
    return nullptr;
  const std::u16string_view wanted(key);
  const std::u16string_view kind(type);
  for (size_t i = 0; i < parameters->GetChildCount(); ++i) {
    const CXMLElement* value = parameters->GetChild(i);
    if (kind != value->GetName())
      continue;
    for (size_t a = 0; a < value->GetAttributeCount(); ++a) {
      const CXMLAttribute* attribute = value->GetAttributeAt(a);
      if (std::u16string_view(attribute->GetName()) == u"id" && wanted == attribute->GetValue())
        return value;
    }
  }
  return nullptr;
}

int32_t CEITCCXMLParser::CountValues(const CEITCCXMLParser* reader, LPCWSTR type) {
  const CXMLElement* parameters = FindParameters(reader);
  if (parameters == nullptr || type == nullptr)
    return 0;
  int32_t count = 0;
  for (size_t i = 0; i < parameters->GetChildCount(); ++i)
    if (std::u16string_view(type) == parameters->GetChild(i)->GetName())
      ++count;
  return count;
}

// Conversion stops at the first character that is no digit, so "12px" gives 12, and text without a
// number gives 0 with TRUE.
BOOL CEITCCXMLParser::ReadInt(const CEITCCXMLParser* reader, LPCWSTR key, int32_t& value) {
  const CXMLElement* element = FindValue(reader, key, u"int");
  if (element == nullptr || element->GetText() == nullptr)
    return FALSE;
  value = int32_t(wcstol(element->GetText(), nullptr, 10));
  return TRUE;
}

BOOL CEITCCXMLParser::ReadFloat(const CEITCCXMLParser* reader, LPCWSTR key, double& value) {
  const CXMLElement* element = FindValue(reader, key, u"float");
  if (element == nullptr || element->GetText() == nullptr)
    return FALSE;
  value = wcstod(element->GetText(), nullptr);
  return TRUE;
}

BOOL CEITCCXMLParser::ReadString(const CEITCCXMLParser* reader, LPCWSTR key, WCHAR* buffer, int capacity) {
  const CXMLElement* element = FindValue(reader, key, u"string");
  if (element == nullptr || buffer == nullptr || capacity < 1)
    return FALSE;
  // An element without text succeeds but leaves the buffer untouched, so the caller should fill it
  // beforehand.
  if (element->GetText() == nullptr)
    return TRUE;
  const std::u16string_view text(element->GetText());
  // One place is kept for the end mark: capacity 4 turns "sepia" into "sep".
  const size_t length = std::min(text.size(), size_t(capacity - 1));
  std::memcpy(buffer, text.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  return TRUE;
}

// The caller owns the result and frees it with delete[]. Missing, empty and failed allocation all
// give null and cannot be told apart.
WCHAR* CEITCCXMLParser::ReadStringCopy(const CEITCCXMLParser* reader, LPCWSTR key) {
  const CXMLElement* element = FindValue(reader, key, u"string");
  if (element == nullptr || element->GetText() == nullptr || element->GetText()[0] == 0)
    return nullptr;
  const std::u16string_view text(element->GetText());
  WCHAR* copy = new (std::nothrow) WCHAR[text.size() + 1];
  if (copy == nullptr)
    return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  return copy;
}

BOOL CEITCCXMLParser::ReadIntArray(const CEITCCXMLParser* reader, LPCWSTR key, int32_t* values, int capacity,
                                   int32_t& count) {
  return ReadArray(FindValue(reader, key, u"int-array"), values, capacity, count,
                   [](LPCWSTR p) { return int32_t(wcstol(p, nullptr, 10)); });
}

BOOL CEITCCXMLParser::ReadFloatArray(const CEITCCXMLParser* reader, LPCWSTR key, double* values, int capacity,
                                     int32_t& count) {
  return ReadArray(FindValue(reader, key, u"float-array"), values, capacity, count,
                   [](LPCWSTR p) { return wcstod(p, nullptr); });
}

// Has its own tag: "float-array" holds doubles, "floatingPoint-array" is parsed as double and then
// narrowed.
BOOL CEITCCXMLParser::ReadFloatingPointArray(const CEITCCXMLParser* reader, LPCWSTR key, float* values, int capacity,
                                             int32_t& count) {
  return ReadArray(FindValue(reader, key, u"floatingPoint-array"), values, capacity, count,
                   [](LPCWSTR p) { return NarrowToFloat(wcstod(p, nullptr)); });
}
