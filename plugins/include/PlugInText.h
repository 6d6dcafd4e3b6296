// Text and path helpers of the plug-in host. Paths take '/' and '\' as separators.
#pragma once

#include <windows.h>

#include <string>

// The text after the last separator.
LPCWSTR PlugInFileNamePart(LPCWSTR path);
// The extension with its dot (after the last dot of the file name), or the end of the text.
LPCWSTR PlugInFindExtension(LPCWSTR path);
// Case-insensitive search of `part` in `text`.
bool PlugInContainsNoCase(LPCWSTR text, LPCWSTR part);
bool PlugInHasSeparator(LPCWSTR path);
// Conversions; an empty result for null.
std::u16string PlugInWiden(const char* text, UINT codePage);
std::string PlugInNarrow(LPCWSTR text, UINT codePage);
std::string PlugInNativePath(LPCWSTR path);
// ANSI text into a caller's wide buffer of `size` characters: the buffer, or null when an argument
// is null or the conversion fails (the buffer starts empty either way).
LPWSTR MultiByteToWideBuffer(LPWSTR buffer, LPCSTR text, int size, UINT codePage);
// "PIM: "-prefixed trace line to the debugger output.
void PlugInTrace(LPCWSTR format, LPCWSTR argument);
