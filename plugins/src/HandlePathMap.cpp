/*
 * Maps 32-bit handles to paths in a chained hash table whose bucket count comes from a table of
 * primes. Insert asks Find for a duplicate first and calls Grow when the table gets full. Insert,
 * Remove and Clear set m_iteration to -1, so a position kept there does not outlive a change of
 * the nodes.
 */
#include "HandlePathMap.h"

#include <cstdlib>

namespace {

// 3, then the smallest prime not below 2p + 1, 23 entries.
const int kHandleMapPrimes[] = {3,     7,     17,     37,     79,     163,    331,    673,
                                1361,  2729,  5471,   10949,  21911,  43853,  87719,  175447,
                                350899, 701819, 1403641, 2807303, 5614657, 11229331, 22458671};
const int kHandleMapPrimeCount = int(sizeof(kHandleMapPrimes) / sizeof(kHandleMapPrimes[0]));
static_assert(kHandleMapPrimeCount == 23);

}  // namespace

// Takes the first prime not below the request: 100 gives 163 buckets, zero or less gives 3, and a
// size beyond the table gets the last prime.
HandlePathMap::HandlePathMap(int requestedSize) {
  m_primeIndex = kHandleMapPrimeCount - 1;
  for (int i = 0; i < kHandleMapPrimeCount; ++i)
    if (kHandleMapPrimes[i] >= requestedSize) {
      m_primeIndex = i;
      break;
    }
  m_bucketCount = kHandleMapPrimes[m_primeIndex];
  m_buckets = new Node*[size_t(m_bucketCount)]();
}

HandlePathMap::~HandlePathMap() {
  Clear();
  delete[] m_buckets;
}

// A negative key leaves a negative remainder, so -5 in 3 buckets gives -2 and then bucket 2.
int HandlePathMap::BucketOf(int32_t key) const { return int(std::llabs(int64_t(key) % m_bucketCount)); }

// Relinks the same nodes instead of copying them, so pointers returned by Find stay valid. At the
// last prime the chains just get longer.
void HandlePathMap::Grow() {
  if (m_primeIndex + 1 >= kHandleMapPrimeCount) return;
  Node* all = nullptr;
  for (int i = 0; i < m_bucketCount; ++i)
    while (Node* node = m_buckets[i]) {
      m_buckets[i] = node->next;
      node->next = all;
      all = node;
    }
  delete[] m_buckets;
  m_bucketCount = kHandleMapPrimes[++m_primeIndex];
  m_buckets = new Node*[size_t(m_bucketCount)]();
  while (Node* node = all) {
    all = node->next;
    int bucket = BucketOf(node->key);
    node->next = m_buckets[bucket];
    m_buckets[bucket] = node;
  }
}

bool HandlePathMap::Insert(int32_t key, const std::u16string& path) {
  if (Find(key)) return false;
  // With 3 buckets the limit is int(2.7) = 2, so the fourth insert grows the table. The bucket
  // must be computed after this.
  if (m_count > int(m_bucketCount * 0.9)) Grow();
  int bucket = BucketOf(key);
  m_buckets[bucket] = new Node{key, path, m_buckets[bucket]};
  ++m_count;
  m_iteration = -1;
  return true;
}

bool HandlePathMap::Remove(int32_t key) {
  if (!m_count) return false;
  for (Node** link = &m_buckets[BucketOf(key)]; *link; link = &(*link)->next)
    if ((*link)->key == key) {
      Node* node = *link;
      *link = node->next;
      delete node;
      --m_count;
      m_iteration = -1;
      return true;
    }
  return false;
}

const std::u16string* HandlePathMap::Find(int32_t key) const {
  for (Node* node = m_buckets[BucketOf(key)]; node; node = node->next)
    if (node->key == key) return &node->path;
  return nullptr;
}

void HandlePathMap::Clear() {
  for (int i = 0; i < m_bucketCount; ++i)
    while (Node* node = m_buckets[i]) {
      m_buckets[i] = node->next;
      delete node;
    }
  m_count = 0;
  m_iteration = -1;
}
