// Reading and writing the library drags' "MX_DRAGDROP" record.
#include "DragDropRecord.h"

#include <cstring>

namespace {

// Builds the value byte by byte, lowest byte first, so the block needs no alignment: 2C 01 00 00
// gives 300.
int32_t RecordInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutRecordInt(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

bool ReadDragDropRecord(const void* block, size_t size, const CDragDropLimits& limits, CDragDropRecord& out) {
  // Reset first, so a refused block leaves a default record rather than the values of an earlier
  // read.
  out = CDragDropRecord();
  if (!block || size < 8) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const int32_t kind = RecordInt(bytes), count = RecordInt(bytes + 4);
  if (kind < CDragDropRecord::ThumbnailItems || kind > CDragDropRecord::AudioEffect || count < 1) return false;
  // Dividing the size, instead of multiplying the count, cannot overflow, and it bounds the
  // allocation below. A 20-byte block has room for (20 - 8) / 4 = 3 values, so a count of 4 is
  // refused; spare bytes at the end are accepted.
  if (static_cast<uint64_t>(count) > (size - 8) / 4) return false;
  std::vector<int32_t> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[i] = RecordInt(bytes + 8 + 4 * size_t(i));
  const int32_t limit = kind == CDragDropRecord::Transition ? limits.transitions
                        : kind == CDragDropRecord::Filter   ? limits.filters
                        : kind == CDragDropRecord::AudioEffect ? limits.audioEffects
                                                              : -1;
  // Only the first value is checked as a list index. The media kinds get -1 and skip the test;
  // with a limit of 5, 0 to 4 pass.
  if (limit >= 0 && (values[0] < 0 || values[0] >= limit)) return false;
  out.kind = kind;
  out.values = std::move(values);
  return true;
}

std::vector<uint8_t> WriteDragDropRecord(int32_t kind, const std::vector<int32_t>& values) {
  std::vector<uint8_t> out;
  out.reserve(8 + 4 * values.size());
  PutRecordInt(out, kind);
  PutRecordInt(out, static_cast<int32_t>(values.size()));
  for (int32_t v : values) PutRecordInt(out, v);
  return out;
}
