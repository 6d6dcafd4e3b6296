// Read cursor over the bytes of a plug-in information-cache value. The bytes belong to the caller.
// Every operation leaves the position alone when it fails, except ReadBlock (see there).
#pragma once

#include <cstdint>

class CByteReader {
 public:
  CByteReader(const void* start, uint64_t size) : m_start(static_cast<const uint8_t*>(start)), m_size(size) {}

  bool Read(void* destination, uint64_t n);
  bool Skip(uint64_t n);
  // new[] copies with their terminators; null when the text or list does not end in the bytes.
  char* ReadStringA();
  char* ReadStringListA();
  // A u16 length and that many bytes: min(length, capacity) bytes are copied and the whole block
  // is passed. FALSE when the block runs past the end; the position then stands after the length.
  bool ReadBlock(void* destination, uint64_t capacity);
  uint16_t PeekUInt16() const;

  uint64_t GetRemaining() const { return m_size - m_position; }
  uint64_t GetPosition() const { return m_position; }

 private:
  const uint8_t* m_start;
  uint64_t m_size;
  uint64_t m_position = 0;
};
