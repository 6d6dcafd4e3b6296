// The installed products: their records under HKEY_LOCAL_MACHINE (32-bit view), their installed
// builds, and the version comparison of the update list.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ProductRecord {
  std::u16string id;
  std::u16string name;
  std::u16string regPath;
  bool conly = false;
  bool controlsNotifications = false;
  bool controlsUpdates = false;
};

// Every complete record in enumeration order. A sub-key name that does not fit (32 or more
// characters) is skipped on its own; false only when the products key does not open.
bool ReadProductRecords(std::vector<ProductRecord>& records);
bool FindProductRecord(const std::vector<ProductRecord>& records, const std::u16string& id, ProductRecord& found);

struct ProductInfo {
  std::u16string id;
  std::u16string build;  // the installed build number as decimal text
};

// The installation data of one product: HKEY_LOCAL_MACHINE\<reg_path>\Reachline2.
class ProductLoader {
 public:
  explicit ProductLoader(std::u16string id) : m_id(std::move(id)) {}
  bool Load(const std::vector<ProductRecord>& records);
  const std::u16string& GetName() const { return m_name; }
  const std::u16string& GetRegPath() const { return m_regPath; }
  bool GetConly() const { return m_conly; }
  int32_t GetBuildNumber() const { return m_build; }

 private:
  std::u16string m_id;
  std::u16string m_name;
  std::u16string m_regPath;
  bool m_conly = false;
  int32_t m_build = 0;
};

class ProductList {
 public:
  void Refresh();
  // Re-reads the products, then the first whose identifier equals `id` without regard to case.
  bool FindProductInfo(const std::u16string& id, ProductInfo& info);

 private:
  std::recursive_mutex m_lock;
  std::vector<ProductInfo> m_products;
};

// Whether the update's version (decimal text) is newer than the product's installed build.
bool CheckAppVersion(ProductList& products, const std::u16string& productId, const std::u16string& version);
// The leading decimal number of a text (after white space), 0 when there is none.
int32_t LeadingNumber(const std::u16string& text);
