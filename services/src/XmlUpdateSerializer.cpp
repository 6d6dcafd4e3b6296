/*
 * Turns the list of updates into manifest XML and back. Write emits the tags in the same order as
 * Read's field table, so a new field has to be added to both. Text is escaped as character
 * references on the way out and decoded on the way in; numbers are written plainly. An incomplete
 * entry is left out when reading, without failing the rest.
 */
#include "XmlUpdateSerializer.h"

#include <cstdlib>

#include "ProductList.h"
#include "Utf.h"
#include "qelID/Markup.h"

std::string ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text); }
std::u16string FromUtf8(const std::string& text) { return Utf8ToUtf16(text); }
std::string EncodeXmlText(const std::u16string& text) { return ToUtf8(qelID::EncodeCharRefs(text)); }

// Replaces what out held. Empty texts are written as empty elements, so an entry with an empty
// required field, such as the title, is dropped at the next Read.
bool XmlUpdateSerializer::Write(const std::vector<UpdateEntry>& entries, std::string& out) {
  auto line = [&out](const char* tag, const std::string& text) {
    out += std::string("\t\t<") + tag + ">" + text + "</" + tag + ">\r\n";
  };
  out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<updates>\r\n";
  for (const UpdateEntry& e : entries) {
    out += "\t<update>\r\n";
    line("pid", EncodeXmlText(e.pid));
    line("id", EncodeXmlText(e.id));
    line("title", EncodeXmlText(e.title));
    line("content-url", EncodeXmlText(e.contentUrl));
    line("download-url", EncodeXmlText(e.downloadUrl));
    line("date", EncodeXmlText(e.date));
    line("url", EncodeXmlText(e.url));
    line("version", EncodeXmlText(e.version));
    line("status", std::to_string(e.status));
    line("reminder", std::to_string(e.reminder));
    line("change-log-url", EncodeXmlText(e.changeLogUrl));
    out += "\t</update>\r\n";
  }
  out += "</updates>\r\n";
  return true;
}

// Appends to entries without clearing them. False means that the XML did not parse, and entries is
// then untouched.
bool XmlUpdateSerializer::Read(const std::string& in, std::vector<UpdateEntry>& entries) {
  std::u16string text = FromUtf8(std::string(in.c_str()));  // up to the first NUL
  qelID::CMarkup markup;
  if (!markup.Parse(text.c_str())) return false;
  while (markup.FindChild(u"update")) {
    markup.EnterElement();
    struct SField {
      const char16_t* name;
      bool required;
      std::u16string value;
      // The assignments below use positions in this table, 0 for pid to 10 for change-log-url, so
      // a row put in between shifts those after it.
      bool found;
    } fields[] = {{u"pid", true, {}, false},          {u"id", true, {}, false},
                  {u"title", true, {}, false},        {u"content-url", false, {}, false},
                  {u"download-url", true, {}, false}, {u"date", true, {}, false},
                  {u"url", false, {}, false},         {u"version", true, {}, false},
                  {u"status", true, {}, false},       {u"reminder", false, {}, false},
                  {u"change-log-url", false, {}, false}};
    bool complete = true;
    for (SField& field : fields) {
      field.found = markup.FindChild(field.name);
      if (field.found) field.value = qelID::DecodeCharRefs(markup.GetChildText());
      // A required field that is present but empty counts as missing.
      if (field.required && field.value.empty()) complete = false;
    }
    // Comes before the check, so that a skipped entry also leaves the markup at the level where
    // the next "update" is searched.
    markup.LeaveElement();
    if (!complete) continue;
    UpdateEntry e;
    e.pid = fields[0].value;
    e.id = fields[1].value;
    e.title = fields[2].value;
    e.contentUrl = fields[3].value;
    e.downloadUrl = fields[4].value;
    e.date = fields[5].value;
    e.url = fields[6].value;
    e.version = fields[7].value;
    int32_t status = LeadingNumber(fields[8].value);
    // A status outside 0 to 3 becomes 0: a 7 reads as 0, and UpdateRepository raises it to 1 if
    // the version is newer.
    e.status = status >= 0 && status <= 3 ? status : 0;
    // Seconds since 1970 in 64 bits. Without a value it is 0, so a postponed entry is due at once.
    e.reminder = fields[9].value.empty() ? 0 : (int64_t)strtoll(ToUtf8(fields[9].value).c_str(), nullptr, 10);
    e.changeLogUrl = fields[10].value;
    entries.push_back(e);
  }
  return true;
}
