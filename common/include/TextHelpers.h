// Text helpers of the editor: UTF-8 at the JSON and XML boundaries, file-size
// text, path splitting and padding.
#pragma once

#include <cstdint>
#include <string>

#include "afx.h"

// NUL-terminated UTF-8 into wide; returns the characters written including the
// terminator, or 0 (wide left unchanged) when the text cannot be converted.
int Utf8ToWide(const char* text, CString& wide);
// NUL-terminated wide text into UTF-8; returns the bytes including the terminator,
// or 0 (narrow left unchanged) on failure.
int WideToUtf8(LPCWSTR text, std::string& narrow);
int WideToUtf8(LPCWSTR text, CStringA& narrow);

// "1023 bytes", "1.50 KB", "1.00 MB", "1.00 GB"; with withBytes sizes from 1024 up
// also get " (1,536 bytes)".
CString FormatFileSize(uint64_t size, bool withBytes);

// text followed by spaces up to width characters; longer texts unchanged.
CString PadRight(const CString& text, int width);

// The part after the last separator ('\\' or '/'), or the whole path without one.
CString GetFileNameOfPath(const CString& path);
// The part before the last separator (without it), or the whole path without one.
CString GetFolderOfPath(const CString& path);
