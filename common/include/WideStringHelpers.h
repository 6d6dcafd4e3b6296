// Wide-string helpers of the program's static name tables: a text or a
// string-table id turned into a string.
#pragma once

#include <string>

#include "AppContext.h"
#include "afx.h"

// Assigns text (null gives an empty string); text may point into str itself.
void AssignWideString(CString& str, LPCWSTR text);

// The string-table lookup behind LoadResourceString: fills out with entry id of
// module (null: the program) and returns true, or returns false when the module
// has no such block or entry. The program puts the resource layer's lookup into
// its context; without one every lookup fails.
typedef bool (*StringResourceLookup)(HMODULE module, UINT id, std::u16string& out);
extern const CAppServiceSlot<StringResourceLookup> AppStringResourceLookup;

// Loads string-table entry id of module (null: the program) into str; false
// (str unchanged) when it is missing or empty.
bool LoadResourceString(CString& str, UINT id, HMODULE module = nullptr);

// A value below 65536 is a string-table id, anything else a text pointer; null
// gives an empty string.
CString MakeWideString(LPCWSTR textOrId);
