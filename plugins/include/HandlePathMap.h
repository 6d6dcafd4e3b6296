// Chained hash table from the low 32 bits of an open image handle to the file's full path. The
// bucket count comes from a fixed list of primes (3, 7, 17, 37, ...); the table grows to the next
// prime once the entries exceed 90 % of the buckets.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class HandlePathMap {
 public:
  explicit HandlePathMap(int requestedSize);
  ~HandlePathMap();
  HandlePathMap(const HandlePathMap&) = delete;
  HandlePathMap& operator=(const HandlePathMap&) = delete;

  // False when the key is present already (the first path stays).
  bool Insert(int32_t key, const std::u16string& path);
  bool Remove(int32_t key);
  const std::u16string* Find(int32_t key) const;
  void Clear();

  int GetCount() const { return m_count; }
  int GetBucketCount() const { return m_bucketCount; }
  int GetIterationPosition() const { return m_iteration; }

 private:
  struct Node {
    int32_t key;
    std::u16string path;
    Node* next;
  };
  int BucketOf(int32_t key) const;
  void Grow();

  Node** m_buckets = nullptr;
  int m_bucketCount = 0;
  int m_primeIndex = 0;
  int m_count = 0;
  int m_iteration = -1;  // saved iteration position; reset by every change
};
