// Growable byte buffer in which a plug-in information-cache value is assembled.
#pragma once

#include <cstdint>

class CByteWriter {
 public:
  explicit CByteWriter(uint64_t capacity);
  ~CByteWriter() { delete[] m_start; }
  CByteWriter(const CByteWriter&) = delete;
  CByteWriter& operator=(const CByteWriter&) = delete;

  bool Append(const void* bytes, uint64_t n);
  bool AppendStringA(const char* text);
  // The list of NUL-terminated texts with its ending empty text.
  bool AppendStringListA(const char* list);
  bool AppendBlock(const void* bytes, uint16_t length);

  const uint8_t* GetData() const { return m_start; }
  uint64_t GetSize() const { return m_position; }
  uint64_t GetCapacity() const { return m_capacity; }

 private:
  uint8_t* m_start = nullptr;
  uint64_t m_position = 0;
  uint64_t m_capacity = 0;
};

// Length of a string list through the NUL of its ending empty text, at most `limit` bytes; 0 when
// it does not end within the limit.
uint64_t StringListLengthA(const char* list, uint64_t limit);
