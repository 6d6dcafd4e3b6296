/*
 * Turns the stored banner manifest into BannerAd objects. Load reads the manifest text by the
 * application key, ParseBannerManifest walks its banner-ad elements with CMarkup and drops
 * incomplete ones, and Load then replaces its items with the result. CopyOut hands a text to a
 * caller's own buffer.
 */
#include "qelID/BannerAds.h"

#include <algorithm>

#include "PrivateValues.h"
#include "qelID/Markup.h"

namespace qelID {

size_t BannerAd::CopyOut(const std::u16string& text, char16_t* buffer, size_t capacity) {
  // The length without the terminator is returned either way: a text of 5 units needs capacity 6,
  // and with 5 nothing is written.
  if (!buffer || capacity < text.size() + 1) return text.size();
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return text.size();
}

std::vector<BannerRecord> ParseBannerManifest(const std::u16string& manifest) {
  std::vector<BannerRecord> records;
  CMarkup markup;
  if (!markup.Parse(manifest.c_str())) return records;
  while (markup.FindChild(u"banner-ad")) {
    markup.EnterElement();
    BannerRecord r;
    struct SField {
      const char16_t* name;
      bool required;
      std::u16string* target;
    } fields[] = {{u"pid", true, &r.pid},   {u"content-url", true, &r.contentUrl}, {u"link-url", true, &r.linkUrl},
                  {u"text", false, &r.text}, {u"date", true, &r.date},             {u"type", false, &r.type}};
    bool valid = true;
    // FindChild only moves forward, so the fields must stand in the table's order: a text placed
    // after date would make date count as missing.
    for (const SField& field : fields) {
      field.target->clear();
      if (markup.FindChild(field.name)) *field.target = DecodeCharRefs(markup.GetChildText());
      if (field.required && field.target->empty()) {
        valid = false;
        break;
      }
    }
    // Also needed after a break: it makes this banner-ad the current child, from which the next
    // search goes on.
    markup.LeaveElement();
    if (valid) records.push_back(r);
  }
  return records;
}

bool BannerAds::Load() {
  std::u16string manifest;
  if (!ReadBannerManifest(m_appKey, manifest) || manifest.empty()) return false;
  std::vector<BannerRecord> records = ParseBannerManifest(manifest);
  // The items are replaced only past this point, so a failed load keeps the earlier ones.
  if (records.empty()) return false;
  m_items.clear();
  for (const BannerRecord& r : records)
    m_items.push_back(std::make_shared<BannerAd>(r.pid, r.text, r.contentUrl, r.linkUrl, r.date, r.type));
  return true;
}

}  // namespace qelID
