/*
 * Reads numbers, strings and length-prefixed blocks one after another from a block of memory,
 * moving m_position past what was taken. Lengths are checked against GetRemaining before bytes are
 * touched.
 */
#include "ByteReader.h"

#include <cstring>

#include "ByteWriter.h"

bool CByteReader::Read(void* destination, uint64_t n) {
  if (GetRemaining() < n) return false;
  if (n) memcpy(destination, m_start + m_position, n);
  m_position += n;
  return true;
}

bool CByteReader::Skip(uint64_t n) {
  if (GetRemaining() < n) return false;
  m_position += n;
  return true;
}

// The copy includes its NUL and comes from new[], so the caller must release it with delete[].
// With no NUL in the remaining bytes the result is null and the position stays.
char* CByteReader::ReadStringA() {
  const uint8_t* at = m_start + m_position;
  const void* end = memchr(at, 0, GetRemaining());
  if (!end) return nullptr;
  uint64_t length = uint64_t(static_cast<const uint8_t*>(end) - at) + 1;
  char* copy = new char[length];
  memcpy(copy, at, length);
  m_position += length;
  return copy;
}

char* CByteReader::ReadStringListA() {
  const char* at = reinterpret_cast<const char*>(m_start + m_position);
  uint64_t length = StringListLengthA(at, GetRemaining());
  if (!length) return nullptr;
  char* copy = new char[length];
  memcpy(copy, at, length);
  m_position += length;
  return copy;
}

// A block longer than capacity is cut in the copy, but the position still passes its full length,
// so the next read starts after it.
bool CByteReader::ReadBlock(void* destination, uint64_t capacity) {
  uint16_t length = 0;
  if (!Read(&length, 2)) return false;
  if (GetRemaining() < length) return false;
  uint64_t copied = length < capacity ? length : capacity;
  if (copied) memcpy(destination, m_start + m_position, copied);
  m_position += length;
  return true;
}

// Zero can mean either a stored zero or fewer than two bytes left.
uint16_t CByteReader::PeekUInt16() const {
  if (GetRemaining() < 2) return 0;
  uint16_t value;
  memcpy(&value, m_start + m_position, 2);
  return value;
}
