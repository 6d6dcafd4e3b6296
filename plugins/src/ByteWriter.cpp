/*
 * Collects bytes in a growing buffer, in the layouts that CByteReader takes apart again. The other
 * append methods go through Append, which does the growing.
 */
#include "ByteWriter.h"

#include <cstring>
#include <new>

// At least one byte is allocated, so doubling the capacity in Append has something to work on.
CByteWriter::CByteWriter(uint64_t capacity) {
  m_capacity = capacity ? capacity : 1;
  m_start = new uint8_t[m_capacity];
}

bool CByteWriter::Append(const void* bytes, uint64_t n) {
  if (m_capacity - m_position < n) {
    // Doubles, or takes the exact need if larger: capacity 4 with 3 used and 10 more gives 13 or
    // more, here 14.
    uint64_t grown = m_capacity * 2 > m_capacity + n ? m_capacity * 2 : m_capacity + n;
    uint8_t* buffer = new (std::nothrow) uint8_t[grown];
    // The old buffer and its contents stay in place when memory runs out.
    if (!buffer) return false;
    if (m_position) memcpy(buffer, m_start, m_position);
    delete[] m_start;
    m_start = buffer;
    m_capacity = grown;
  }
  if (n) memcpy(m_start + m_position, bytes, n);
  m_position += n;
  return true;
}

bool CByteWriter::AppendStringA(const char* text) {
  if (!text) text = "";
  return Append(text, strlen(text) + 1);
}

bool CByteWriter::AppendStringListA(const char* list) {
  if (!list) return Append("", 1);
  return Append(list, StringListLengthA(list, UINT64_MAX));
}

bool CByteWriter::AppendBlock(const void* bytes, uint16_t length) {
  return Append(&length, 2) && Append(bytes, length);
}

// Counts a list of texts including the empty one that ends it: "ab", "c" and the end take 3 + 2 +
// 1 = 6 bytes. Zero means no end within limit.
uint64_t StringListLengthA(const char* list, uint64_t limit) {
  uint64_t at = 0;
  while (at < limit) {
    if (list[at] == 0) return at + 1;  // the ending empty text
    while (at < limit && list[at]) ++at;
    if (at >= limit) return 0;
    ++at;  // past this text's NUL
  }
  return 0;
}
