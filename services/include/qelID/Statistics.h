// qelID::Statistics: usage counters and properties of one run, merged into the registry once,
// when the service client stops. Stored enciphered as "scd" (counters) and "spd" (properties).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qelID {

class IQelIDStatistics {
 public:
  virtual int32_t GetMaxNameLength() = 0;
  virtual void IncrementCounter(const char16_t* name) = 0;
  virtual void SetProperty(const char16_t* name, const char16_t* text) = 0;
  virtual void SetPropertyInt(const char16_t* name, int32_t value) = 0;

 protected:
  ~IQelIDStatistics() = default;
};

class Statistics final : public IQelIDStatistics {
 public:
  Statistics(std::u16string keyPath, std::u16string productId)
      : m_keyPath(std::move(keyPath)), m_productId(std::move(productId)) {}
  ~Statistics() = default;

  int32_t GetMaxNameLength() override { return 16; }
  void IncrementCounter(const char16_t* name) override;
  void SetProperty(const char16_t* name, const char16_t* text) override;
  void SetPropertyInt(const char16_t* name, int32_t value) override;

  const std::u16string& GetKeyPath() const { return m_keyPath; }
  const std::u16string& GetProductId() const { return m_productId; }
  const std::map<std::u16string, int32_t>& GetCounters() const { return m_counters; }
  const std::map<std::u16string, std::u16string>& GetProperties() const { return m_properties; }

 private:
  std::u16string m_keyPath;
  std::u16string m_productId;
  std::map<std::u16string, int32_t> m_counters;  // ordinal order of UTF-16 units
  std::map<std::u16string, std::u16string> m_properties;
};

// The first 16 units, every one that is not an ASCII letter or digit as "_".
std::u16string NormaliseStatName(const std::u16string& name);
// Merges this run's counters into the stored ones and replaces the stored properties, under the
// mutex "qelIDStatCountersSync_<product>". A stored counter text that does not decipher or parse
// is left alone.
void FlushStatistics(const Statistics& statistics);

// The reversible text cipher of the stored values: UTF-8 with a check sum, XORed with a key
// stream, as upper-case hexadecimal. Deciphering with another key, or text that is not this
// cipher's, fails.
class StatisticsCipher {
 public:
  explicit StatisticsCipher(const std::u16string& key);
  // The key setting ("StatisticsKey" below the service settings key, machine then user), else the
  // product identifier written twice.
  static std::u16string KeyFor(const std::u16string& productId);
  std::u16string Encipher(const std::u16string& plain) const;
  bool Decipher(const std::u16string& cipher, std::u16string& plain) const;

 private:
  uint64_t m_seed;
};

}  // namespace qelID
