/*
 * Counts events and keeps text properties in memory, then merges them into the current user's
 * registry as enciphered hex text. Names are normalised on the way in and again when stored
 * counters are read, so both meet under the same map key. A flush picks the key, waits for a mutex
 * named after the product, deciphers and parses the stored counters, adds the new ones and writes
 * the sums back; properties replace the stored ones instead. A four-byte checksum inside the
 * cipher text tells a readable value from a damaged one or one made with another key.
 */
#include "qelID/Statistics.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Utf.h"
#include "qelID/RegStorage.h"
#include "qelID/ServiceConstants.h"
#include "windows.h"

namespace qelID {

namespace {

uint32_t Fnv32(const std::string& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

uint64_t Fnv64(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// name=value pairs joined by "&"; false for a part without "=" (an empty part included).
bool ParseCounters(const std::u16string& text, std::map<std::u16string, int32_t>& counters) {
  // Empty text is a valid set of no counters; the loop below would refuse it for want of a "=".
  if (text.empty()) return true;
  size_t pos = 0;
  for (;;) {
    size_t amp = text.find(u'&', pos);
    std::u16string part = text.substr(pos, amp == std::u16string::npos ? std::u16string::npos : amp - pos);
    size_t eq = part.find(u'=');
    if (eq == std::u16string::npos) return false;
    // strtoll gives 0 for text without a number, and the clamp turns 9999999999 into 2147483647
    // instead of letting the cast wrap. A name that comes twice keeps its last count.
    long long count = strtoll(Utf16ToUtf8(part.substr(eq + 1)).c_str(), nullptr, 10);
    counters[NormaliseStatName(part.substr(0, eq))] = (int32_t)std::clamp<long long>(count, INT32_MIN, INT32_MAX);
    if (amp == std::u16string::npos) return true;
    pos = amp + 1;
  }
}

template <class Map, class Text>
std::u16string Serialise(const Map& map, Text text) {
  std::u16string out;
  for (const auto& entry : map) {
    std::u16string value;
    if (!text(entry.second, value)) continue;
    // The "&" goes in only between written entries: a=2, a skipped b and c=1 give "a=2&c=1", with
    // no empty part for ParseCounters to refuse.
    if (!out.empty()) out += u'&';
    out += entry.first + u"=" + value;
  }
  return out;
}

void StoreText(const std::u16string& keyPath, const char16_t* name, const std::u16string& text) {
  RegStorage().SetString(HKEY_CURRENT_USER, keyPath, name, text, KEY_ALL_ACCESS);
}

}  // namespace

// Cuts to 16 UTF-16 units and turns anything but an ASCII letter or digit into "_", which keeps
// "&" and "=" out of names. "Open file" becomes "Open_file"; names alike in their first 16 units
// share one entry.
std::u16string NormaliseStatName(const std::u16string& name) {
  std::u16string out = name.substr(0, 16);
  for (char16_t& c : out) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!ok) c = u'_';
  }
  return out;
}

void Statistics::IncrementCounter(const char16_t* name) {
  if (!name) return;
  ++m_counters[NormaliseStatName(name)];
}

void Statistics::SetProperty(const char16_t* name, const char16_t* text) {
  if (!name || !text) return;
  m_properties[NormaliseStatName(name)] = text;
}

void Statistics::SetPropertyInt(const char16_t* name, int32_t value) {
  if (!name) return;
  m_properties[NormaliseStatName(name)] = Utf8ToUtf16(std::to_string(value));
}

StatisticsCipher::StatisticsCipher(const std::u16string& key) : m_seed(Fnv64(Utf16ToUtf8(key))) {}

// The machine's key goes before the user's, and an empty value counts as none. Without either, the
// product identifier written twice serves: "ab" gives "abab".
std::u16string StatisticsCipher::KeyFor(const std::u16string& productId) {
  RegStorage storage;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    std::u16string key;
    if (storage.GetString(root, ServiceConstants::ServiceSettingsKey, ServiceConstants::StatisticsKeyValue, key,
                          KEY_READ) &&
        !key.empty())
      return key;
  }
  return productId + productId;
}

namespace {

// xorshift64* from the key's seed; the seed is never 0.
class CKeyStream {
 public:
  // A zero state would stay zero through the shifts and xors, hence the constant in its place.
  explicit CKeyStream(uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  unsigned char Next() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return (unsigned char)((m_state * 2685821657736338717ull) >> 56);
  }

 private:
  uint64_t m_state;
};

}  // namespace

// Appends the checksum of the plain bytes, low byte first, before the xor, then writes two
// upper-case hex digits a byte. An empty text gives 8 digits, the least that Decipher takes.
std::u16string StatisticsCipher::Encipher(const std::u16string& plain) const {
  std::string bytes = Utf16ToUtf8(plain);
  uint32_t sum = Fnv32(bytes);
  for (int i = 0; i < 4; ++i) bytes += (char)(sum >> (8 * i));
  CKeyStream stream(m_seed);
  static const char16_t hex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (unsigned char c : bytes) {
    unsigned char x = c ^ stream.Next();
    out += hex[x >> 4];
    out += hex[x & 15];
  }
  return out;
}

bool StatisticsCipher::Decipher(const std::u16string& cipher, std::u16string& plain) const {
  if (cipher.size() < 8 || cipher.size() % 2) return false;
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  // The stream starts again from the seed, as in Encipher, so each byte meets the same key byte
  // and the second xor undoes the first.
  CKeyStream stream(m_seed);
  std::string bytes;
  for (size_t i = 0; i < cipher.size(); i += 2) {
    int hi = digit(cipher[i]), lo = digit(cipher[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += (char)((unsigned char)(hi * 16 + lo) ^ stream.Next());
  }
  std::string text = bytes.substr(0, bytes.size() - 4);
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) sum |= (uint32_t)(unsigned char)bytes[bytes.size() - 4 + i] << (8 * i);
  if (sum != Fnv32(text)) return false;
  // Set only once the checksum matches; a refused text leaves the caller's string as it was.
  plain = Utf8ToUtf16(text);
  return true;
}

void FlushStatistics(const Statistics& statistics) {
  const std::u16string& keyPath = statistics.GetKeyPath();
  const std::u16string& productId = statistics.GetProductId();
  std::u16string mutexName = u"qelIDStatCountersSync_" + productId;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  bool held = false;
  if (mutex) {
    DWORD wait = WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex, whose last owner ended without releasing it, belongs to this thread as
    // well and has to be released below.
    held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  StatisticsCipher cipher(StatisticsCipher::KeyFor(productId));

  std::u16string stored;
  std::map<std::u16string, int32_t> counters;
  bool valid = true;
  if (RegStorage().GetString(HKEY_CURRENT_USER, keyPath, u"scd", stored, KEY_READ)) {
    std::u16string plain;
    // A stored value that fails here is left in the registry: the counters are not written over
    // it, though the properties still are.
    valid = cipher.Decipher(stored, plain) && ParseCounters(plain, counters);
  }
  if (valid) {
    for (const auto& counter : statistics.GetCounters()) {
      // Added in 64 bits, so 2147483647 + 1 stops at 2147483647. A name not stored yet starts from
      // the 0 that the map inserts.
      int64_t sum = (int64_t)counters[counter.first] + counter.second;
      counters[counter.first] = (int32_t)std::min<int64_t>(sum, INT32_MAX);
    }
    std::u16string text = Serialise(counters, [](int32_t count, std::u16string& value) {
      if (count <= 0) return false;
      value = Utf8ToUtf16(std::to_string(count));
      return true;
    });
    if (!productId.empty()) StoreText(keyPath, u"scd", cipher.Encipher(text));
  }
  std::u16string properties = Serialise(statistics.GetProperties(), [](const std::u16string& text, std::u16string& value) {
    value = text;
    return true;
  });
  if (!productId.empty()) StoreText(keyPath, u"spd", cipher.Encipher(properties));

  if (held) ReleaseMutex(mutex);
  if (mutex) CloseHandle(mutex);
}

}  // namespace qelID
