// Fetching a text (the update's change log) by HTTP, HTTPS or FTP GET through the Internet
// functions.
#pragma once

#include <functional>
#include <string>

#include "WinInet.h"

#include <cstddef>

// A reply with a status outside 200-299, a failed read or a cancel fails it. Reading stops once
// the stream holds `limit` bytes: the rest of a longer reply is not read.
bool HttpGetToStream(HINTERNET session, const std::u16string& url, std::string& stream,
                     const std::function<bool()>& cancelled, size_t limit = static_cast<size_t>(-1));
// The UTF-8 body as text; of a body longer than `limit` bytes, its first `limit` bytes, less a
// character they end inside of. A cancel (asked between reads) fails it.
bool DownloadText(const std::u16string& userAgent, const std::u16string& url, std::u16string& text,
                  size_t limit = static_cast<size_t>(-1), const std::function<bool()>& cancelled = nullptr);
// The URL without "user:password@", for log lines.
std::u16string StripUrlCredentials(const std::u16string& url);
