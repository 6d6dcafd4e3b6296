// The typed-value conventions of the settings XML: integers as "%d", reals as
// "%.12f", a "version" attribute ("1" below major 2, else "major.minor"), and float
// arrays as a child with a "Size" attribute and one "Value" child (attribute
// "Index") per entry that is not 0.
#pragma once

#include <vector>

#include "XMLElement.h"

// A new element appended to parent; null without a parent.
CXMLElement* AddXMLChild(CXMLElement* parent, LPCWSTR name);
// A new element with a copy of text, appended when a parent is given (the caller
// owns it otherwise); null without a name.
CXMLElement* AddXMLChildText(CXMLElement* parent, LPCWSTR name, LPCWSTR text);
CXMLElement* AddXMLChildInt(CXMLElement* parent, LPCWSTR name, int value);
CXMLElement* AddXMLChildDouble(CXMLElement* parent, LPCWSTR name, double value);
// Appends {name, "%d"}; nothing without an element or a name.
void AddXMLAttributeInt(CXMLElement* element, LPCWSTR name, int value);
void SetXMLVersion(CXMLElement* element, UINT major, UINT minor);
// False without a parent or a name.
bool AddXMLFloatArray(CXMLElement* parent, LPCWSTR name, const float* values, int count);
bool AddXMLFloatArray(CXMLElement* parent, LPCWSTR name, const std::vector<float>& values);

// Sizes above this are refused on reading.
enum { MaxXMLFloatArraySize = 1 << 20 };
// False without the child or its "Size" (or with a size outside 0..MaxXMLFloatArraySize);
// a "Value" without "Index" empties the array and gives false.
bool ReadXMLFloatArray(const CXMLElement* parent, LPCWSTR name, std::vector<float>& values);

// True when element is named expectedName, its version reads back and its major
// number is at most supportedMajor; otherwise false with both outputs 0.
bool CheckXMLVersion(const CXMLElement* element, LPCWSTR expectedName, UINT supportedMajor, UINT& major,
                     UINT& minor);

// Number texts of the format.
std::u16string FormatXMLInt(int value);
std::u16string FormatXMLReal(double value);
