// The format of manifest.xml: UTF-8 without a byte-order mark, CR LF, TAB indentation, eleven
// elements per <update> in a fixed order, six characters as three-digit character references.
#pragma once

#include "UpdateRepository.h"

class XmlUpdateSerializer : public IUpdateSerializer {
 public:
  bool Write(const std::vector<UpdateEntry>& entries, std::string& out) override;
  // False (nothing appended) without a root element; incomplete entries are dropped.
  bool Read(const std::string& in, std::vector<UpdateEntry>& entries) override;
};

std::string EncodeXmlText(const std::u16string& text);
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);
