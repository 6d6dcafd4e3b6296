/*
 * Reads the installed products from the 32-bit view of HKEY_LOCAL_MACHINE and decides whether an
 * offered version is newer than the installed build. CheckAppVersion asks
 * ProductList::FindProductInfo, which calls Refresh to rebuild the list from the registry before
 * searching it. Refresh gets raw records from ReadProductRecords and lets a ProductLoader turn
 * each into a build number. The list in m_products is shared and guarded by m_lock.
 */
#include "ProductList.h"

#include "Log.h"
#include "Utf.h"
#include "WinReg.h"
#include "WinText.h"
#include "qelID/RegStorage.h"
#include "qelID/ServiceConstants.h"

namespace {

// Without the WOW64 flag a 64-bit process would look in the 64-bit view of the registry.
const REGSAM kRead32 = KEY_READ | KEY_WOW64_32KEY;

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

bool ReadProductRecords(std::vector<ProductRecord>& records) {
  using namespace qelID::ServiceConstants;
  HKEY key = nullptr;
  // Creating also opens an existing key; the plain open is the second chance when creation is
  // refused.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kRead32, nullptr, &key,
                      nullptr) != ERROR_SUCCESS &&
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProductsKey, 0, kRead32, &key) != ERROR_SUCCESS)
    return false;
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    WCHAR name[32];
    // RegEnumKeyExW overwrites length with the name's length, so it is set again each round. 32
    // includes the terminator, leaving 31 characters for a name.
    DWORD length = 32;
    LONG status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // A name too long for a product identifier is no product: that key alone is left out.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return false;
    }
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  qelID::RegStorage storage;
  for (const std::u16string& name : names) {
    std::u16string subKey = std::u16string(ProductsKey) + u"\\" + name;
    ProductRecord record;
    record.id = name;
    int32_t conly = 0, flag = 0;
    // Name, path and conly are required; a product lacking one is skipped and the others are still
    // read.
    if (!storage.GetString(HKEY_LOCAL_MACHINE, subKey, ProductNameValue, record.name, kRead32) ||
        !storage.GetString(HKEY_LOCAL_MACHINE, subKey, ProductRegPathValue, record.regPath, kRead32) ||
        !storage.GetInt(HKEY_LOCAL_MACHINE, subKey, ProductConlyValue, conly, kRead32))
      continue;
    record.conly = conly == 1;
    // The two control flags are optional: a missing value, or a number other than 1, counts as
    // false.
    record.controlsNotifications =
        storage.GetInt(HKEY_LOCAL_MACHINE, subKey, ProductControlsNotificationsValue, flag, kRead32) && flag == 1;
    flag = 0;
    record.controlsUpdates = storage.GetInt(HKEY_LOCAL_MACHINE, subKey, ProductControlsUpdatesValue, flag, kRead32) && flag == 1;
    records.push_back(record);
  }
  return true;
}

// Matches the identifier exactly, including case, and copies the first hit; found is untouched
// when there is none.
bool FindProductRecord(const std::vector<ProductRecord>& records, const std::u16string& id, ProductRecord& found) {
  for (const ProductRecord& record : records) {
    if (record.id == id) {
      found = record;
      return true;
    }
  }
  return false;
}

bool ProductLoader::Load(const std::vector<ProductRecord>& records) {
  ProductRecord record;
  if (!FindProductRecord(records, m_id, record)) return false;
  m_name = record.name;
  m_regPath = record.regPath;
  m_conly = record.conly;
  std::u16string installKey = m_regPath + qelID::ServiceConstants::PrivateSubKey;
  HKEY key = nullptr;
  // Opened only to prove that the install key exists. A product without it fails to load, and
  // Refresh leaves it out of the list.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, installKey.c_str(), 0, kRead32, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  int32_t build = 0;
  // A missing build number becomes 0, so CheckAppVersion then treats a positive version as newer.
  m_build = qelID::RegStorage().GetInt(HKEY_LOCAL_MACHINE, installKey, qelID::ServiceConstants::BuildNumberValue,
                                       build, kRead32)
                ? build
                : 0;
  return true;
}

void ProductList::Refresh() {
  std::vector<ProductRecord> records;
  // When the registry can't be read, the previous list stays in place.
  if (!ReadProductRecords(records)) return;
  std::vector<ProductInfo> products;
  for (const ProductRecord& record : records) {
    ProductLoader loader(record.id);
    if (loader.Load(records)) products.push_back(ProductInfo{record.id, Utf8ToUtf16(std::to_string(loader.GetBuildNumber()))});
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_products = std::move(products);
}

bool ProductList::FindProductInfo(const std::u16string& id, ProductInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Refresh takes m_lock again on this thread, which is why the mutex must be recursive. Holding
  // it throughout keeps the list unchanged until the search ends.
  Refresh();
  for (const ProductInfo& product : m_products) {
    if (EqualsNoCase(product.id, id)) {
      info = product;
      return true;
    }
  }
  return false;
}

// Skips blanks, takes one optional sign and stops at the first non-digit: " -12abc" gives -12,
// "3.7" gives 3 and "abc" gives 0.
int32_t LeadingNumber(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The negative limit is one larger, so "2147483648" gives 2147483647 while "-2147483648" is
    // kept exactly. Clamping at each digit also keeps the 64-bit value from overflowing.
    if (value > 0x7FFFFFFFll) value = 0x7FFFFFFFll + (negative ? 1 : 0);  // clamps as the C runtime does
  }
  return (int32_t)(negative ? -value : value);
}

bool CheckAppVersion(ProductList& products, const std::u16string& productId, const std::u16string& version) {
  if (version.empty()) return false;
  ProductInfo info;
  if (!products.FindProductInfo(productId, info)) return false;
  int32_t update = LeadingNumber(version), found = LeadingNumber(info.build);
  if (IsServiceLogEnabled()) {
    WriteServiceLog(u"App version check [" + productId + u"] found = " + Utf8ToUtf16(std::to_string(found)) +
                    u" update = " + Utf8ToUtf16(std::to_string(update)));
  }
  // Only leading numbers are compared: version "120" against build "118" is true, equal numbers
  // are false.
  return found < update && update > 0;
}
