// qelID::BannerAds: the banner advertisements the service program publishes for an application
// ("BannerManifest2" below its private key), one qelID::BannerAd per valid item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelID {

class IQelIDBannerAd {
 public:
  virtual ~IQelIDBannerAd() = default;
  // Each getter copies its text and a terminator when the capacity (in UTF-16 units) is at least
  // the length + 1 and returns the length copied; otherwise copies nothing and returns the length.
  virtual size_t GetPid(char16_t* buffer, size_t capacity) const = 0;
  virtual size_t GetText(char16_t* buffer, size_t capacity) const = 0;
  virtual size_t GetContentUrl(char16_t* buffer, size_t capacity) const = 0;
  virtual size_t GetLinkUrl(char16_t* buffer, size_t capacity) const = 0;
  virtual size_t GetDate(char16_t* buffer, size_t capacity) const = 0;
  virtual size_t GetType(char16_t* buffer, size_t capacity) const = 0;
};

class BannerAd : public IQelIDBannerAd {
 public:
  BannerAd(std::u16string pid, std::u16string text, std::u16string contentUrl, std::u16string linkUrl,
           std::u16string date, std::u16string type)
      : m_pid(std::move(pid)),
        m_text(std::move(text)),
        m_contentUrl(std::move(contentUrl)),
        m_linkUrl(std::move(linkUrl)),
        m_date(std::move(date)),
        m_type(std::move(type)) {}
  size_t GetPid(char16_t* buffer, size_t capacity) const override { return CopyOut(m_pid, buffer, capacity); }
  size_t GetText(char16_t* buffer, size_t capacity) const override { return CopyOut(m_text, buffer, capacity); }
  size_t GetContentUrl(char16_t* buffer, size_t capacity) const override {
    return CopyOut(m_contentUrl, buffer, capacity);
  }
  size_t GetLinkUrl(char16_t* buffer, size_t capacity) const override { return CopyOut(m_linkUrl, buffer, capacity); }
  size_t GetDate(char16_t* buffer, size_t capacity) const override { return CopyOut(m_date, buffer, capacity); }
  size_t GetType(char16_t* buffer, size_t capacity) const override { return CopyOut(m_type, buffer, capacity); }

  static size_t CopyOut(const std::u16string& text, char16_t* buffer, size_t capacity);

 private:
  const std::u16string m_pid, m_text, m_contentUrl, m_linkUrl, m_date, m_type;
};

class IQelIDBannerAds {
 public:
  virtual ~IQelIDBannerAds() = default;
  virtual bool Load() = 0;
  virtual uint64_t GetCount() = 0;
  // Owned by the list, valid until the next successful Load; null past the end.
  virtual IQelIDBannerAd* GetItem(uint64_t index) = 0;
};

class BannerAds : public IQelIDBannerAds {
 public:
  explicit BannerAds(std::u16string appKey) : m_appKey(std::move(appKey)) {}
  // Refills the list from the manifest; false, with the items left as they were, when the value
  // is missing or empty or holds no valid item.
  bool Load() override;
  uint64_t GetCount() override { return m_items.size(); }
  IQelIDBannerAd* GetItem(uint64_t index) override { return index < m_items.size() ? m_items[index].get() : nullptr; }

 private:
  std::u16string m_appKey;
  std::vector<std::shared_ptr<IQelIDBannerAd>> m_items;
};

struct BannerRecord {
  std::u16string pid, contentUrl, linkUrl, text, date, type;
};
std::vector<BannerRecord> ParseBannerManifest(const std::u16string& manifest);

}  // namespace qelID
