// UTF-8 <-> UTF-16 conversion for the library and file-system boundaries.
// Invalid sequences become U+FFFD; surrogate pairs round-trip.
#pragma once

#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
