// The reader of typed settings XML: a "command" root (or the root's first "command" child), its
// first "parameters" child, and in it one element per value named after the value's type whose
// "id" attribute is the key:
//   <command><parameters>
//     <int id="Exposure.Active">1</int>
//     <float id="Exposure.Exposure">0.35</float>
//     <float-array id="ToneCurves.RGBNodesX">3 0 0.5 1</float-array>
//   </parameters></command>
// Keys and element names compare case-sensitively; a value is found only under its own type; of
// several elements of one type with the key the first wins, and any of an element's "id"
// attributes may match. An array's text is its count and then each value after exactly one blank.
// Every reader returns nonzero when it stored the value and zero, leaving the destination alone,
// when the value is missing (an element without text counts as missing, but for ReadString).
#pragma once

#include <cstdint>

#include "XMLParser.h"

class CEITCCXMLParser : public CXMLParser {
 public:
  CEITCCXMLParser() = default;
  ~CEITCCXMLParser() override = default;

  static BOOL ReadInt(const CEITCCXMLParser* reader, LPCWSTR key, int32_t& value);
  static BOOL ReadFloat(const CEITCCXMLParser* reader, LPCWSTR key, double& value);
  // Copies at most capacity - 1 characters and terminates them. An element without text reports
  // success and leaves the buffer as it was; a capacity below 1 stores nothing and fails.
  static BOOL ReadString(const CEITCCXMLParser* reader, LPCWSTR key, WCHAR* buffer, int capacity);
  // A new[] copy the caller delete[]s; null when missing, without text or empty.
  static WCHAR* ReadStringCopy(const CEITCCXMLParser* reader, LPCWSTR key);
  // The stored count, limited to 0..capacity, goes into count at once; then that many values are
  // read into the array (values past the room are ignored). Zero when a value's blank is missing:
  // the values before it and the count stay.
  static BOOL ReadIntArray(const CEITCCXMLParser* reader, LPCWSTR key, int32_t* values, int capacity, int32_t& count);
  static BOOL ReadFloatArray(const CEITCCXMLParser* reader, LPCWSTR key, double* values, int capacity, int32_t& count);
  static BOOL ReadFloatingPointArray(const CEITCCXMLParser* reader, LPCWSTR key, float* values, int capacity,
                                     int32_t& count);

  // The element of the value, or null when it is missing.
  static const CXMLElement* FindValue(const CEITCCXMLParser* reader, LPCWSTR key, LPCWSTR type);
  // The number of values of one type in the document.
  static int32_t CountValues(const CEITCCXMLParser* reader, LPCWSTR type);
  // The element holding the values, or null.
  static const CXMLElement* FindParameters(const CEITCCXMLParser* reader);
};
