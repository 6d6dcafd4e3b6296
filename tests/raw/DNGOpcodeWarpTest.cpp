#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dng_opcode_warp.h"

namespace {

void Be32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void BeF64(std::vector<uint8_t>& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int s = 56; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void Le16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(v >> s));
}

// An opcode list with an unrelated opcode first, then WarpRectilinear of `planes` planes.
std::vector<uint8_t> OpcodeList(uint32_t planes, uint32_t claimedPlanes) {
  std::vector<uint8_t> b;
  Be32(b, 2);
  Be32(b, 9), Be32(b, 1), Be32(b, 0), Be32(b, 4), Be32(b, 0xDEADBEEF);  // FixBadPixelsConstant
  Be32(b, 1), Be32(b, 0x01030000), Be32(b, 1), Be32(b, 4 + planes * 48 + 16);
  Be32(b, claimedPlanes);
  for (uint32_t p = 0; p < planes; ++p) {
    BeF64(b, 1.0), BeF64(b, -0.05 * (p + 1)), BeF64(b, 0.01), BeF64(b, 0.0);
    BeF64(b, 0.001), BeF64(b, -0.002);
  }
  BeF64(b, 0.45), BeF64(b, 0.55);
  return b;
}

// A little-endian DNG whose first IFD points to one sub-IFD holding OpcodeList3.
std::vector<uint8_t> File(const std::vector<uint8_t>& list) {
  std::vector<uint8_t> f = {'I', 'I'};
  Le16(f, 42);
  Le32(f, 8);
  // IFD0 at 8: one entry, SubIFDs -> 26.
  Le16(f, 1);
  Le16(f, 330), Le16(f, 4), Le32(f, 1), Le32(f, 26);
  Le32(f, 0);
  // Sub-IFD at 26: OpcodeList3 -> 44.
  Le16(f, 1);
  Le16(f, 51022), Le16(f, 7), Le32(f, uint32_t(list.size())), Le32(f, 44);
  Le32(f, 0);
  f.insert(f.end(), list.begin(), list.end());
  return f;
}

}  // namespace

TEST(DNGOpcodeWarpTest, ReadsTheWarpOfOpcodeList3FromASubIFD) {
  const std::vector<uint8_t> file = File(OpcodeList(3, 3));
  dng_warp_params_rectilinear w;
  ASSERT_TRUE(dng_opcode::ReadWarpRectilinear(file.data(), file.size(), w));
  EXPECT_EQ(w.fPlanes, 3u);
  EXPECT_DOUBLE_EQ(w.fRadParams[2][1], -0.15);
  EXPECT_DOUBLE_EQ(w.fRadParams[0][2], 0.01);
  EXPECT_DOUBLE_EQ(w.fTanParams[1][1], -0.002);
  EXPECT_DOUBLE_EQ(w.fCenter.h, 0.45);
  EXPECT_DOUBLE_EQ(w.fCenter.v, 0.55);
  EXPECT_FALSE(w.IsNOPAll());
}

TEST(DNGOpcodeWarpTest, MalformedListsAndFilesLeaveTheWarpAlone) {
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(File(OpcodeList(1, 5)));   // more planes claimed than the opcode holds
  bad.push_back(File(OpcodeList(1, 0)));   // no planes
  std::vector<uint8_t> cut = File(OpcodeList(2, 2));
  cut.erase(cut.end() - 9, cut.end());  // the list runs past the end of the file
  bad.push_back(cut);
  std::vector<uint8_t> loop = File(OpcodeList(1, 1));
  loop[18] = 8;  // the sub-IFD is IFD0 again: a cycle
  bad.push_back(loop);
  std::vector<uint8_t> far = File(OpcodeList(1, 1));
  far[38] = 0xFF;  // OpcodeList3 beyond the file
  bad.push_back(far);
  bad.push_back({'I', 'I', 42});
  for (size_t i = 0; i < bad.size(); ++i) {
    dng_warp_params_rectilinear w;
    EXPECT_FALSE(dng_opcode::ReadWarpRectilinear(bad[i].data(), bad[i].size(), w)) << i;
    EXPECT_TRUE(w.IsNOPAll()) << i;
  }
}
