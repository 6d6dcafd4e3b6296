// Fetching a text (the update's change log) by HTTP, HTTPS or FTP GET through the Internet
// functions.
#pragma once

#include <functional>
#include <string>

#include "WinInet.h"

// A reply with a status outside 200-299, a failed read or a cancel fails it.
bool HttpGetToStream(HINTERNET session, const std::u16string& url, std::string& stream,
                     const std::function<bool()>& cancelled);
// The UTF-8 body as text.
bool DownloadText(const std::u16string& userAgent, const std::u16string& url, std::u16string& text);
// The URL without "user:password@", for log lines.
std::u16string StripUrlCredentials(const std::u16string& url);
