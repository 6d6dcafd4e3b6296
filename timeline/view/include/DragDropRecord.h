// The "MX_DRAGDROP" record a library drag carries: {int32 kind, int32 count, int32 value[count]},
// little-endian, in a global memory block of 8 + 4 x count bytes. Kinds: 1 and 2 media-bin items
// (media ids), 3 a transition (its index), 4 an image filter (its number), 5 an audio effect (its
// index). The reader trusts nothing of a foreign source: the count is bounded by the block's size,
// unknown kinds are refused and the indices of kinds 3 to 5 are checked against their lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CDragDropRecord {
  enum Kind { None = 0, ThumbnailItems = 1, ListItems = 2, Transition = 3, Filter = 4, AudioEffect = 5 };
  int32_t kind = None;
  std::vector<int32_t> values;
};

// The sizes of the transition, filter and audio effect lists the indices of kinds 3 to 5 refer to.
struct CDragDropLimits {
  int32_t transitions = 0;
  int32_t filters = 0;
  int32_t audioEffects = 0;
};

// The record of a block of `size` bytes; false (and out emptied) for kind 0, an unknown kind, a
// count below 1 or past the block, or an index of kinds 3 to 5 outside its list.
bool ReadDragDropRecord(const void* block, size_t size, const CDragDropLimits& limits, CDragDropRecord& out);
// The block of a record (8 + 4 x count bytes).
std::vector<uint8_t> WriteDragDropRecord(int32_t kind, const std::vector<int32_t>& values);
