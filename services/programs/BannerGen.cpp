// Writes the update dialog's banner, "UIConfig/images/<scale>/update_banner.bmp", for every
// display scale into the folder given (the programs' folder).
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct SColour {
  uint8_t r, g, b;
};

const SColour kBackground{0x1E, 0x3A, 0x5F};
const SColour kBand{0x2E, 0x6D, 0xB4};
const SColour kBadge{0xF5, 0xA6, 0x23};
const SColour kWhite{0xFF, 0xFF, 0xFF};
const SColour kLine{0xC8, 0xD6, 0xE5};

// Low byte first, the byte order of BMP files, whatever the machine's own order is.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back((uint8_t)v);
  out.push_back((uint8_t)(v >> 8));
}
// Low half first: 87702, which is 0x00015696, is written as 96 56 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteBanner(const std::string& path, double scale) {
  // Rounded, not cut: at scale 1.25 the size of 552.5 by 82.5 becomes 553 by 83.
  const int w = (int)std::lround(442 * scale), h = (int)std::lround(66 * scale);
  std::vector<SColour> pixels((size_t)w * h, kBackground);
  auto at = [&](int x, int y) -> SColour& { return pixels[(size_t)y * w + x]; };
  // A band along the bottom, a round badge with an upward arrow, three lines of "text".
  for (int y = h - std::max(2, h / 12); y < h; ++y)
    for (int x = 0; x < w; ++x) at(x, y) = kBand;
  const double cx = h * 0.5, cy = h * 0.46, radius = h * 0.32;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < (int)(h * 1.0); ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy > radius * radius) continue;
      at(x, y) = kBadge;
      // The head is a triangle widening downwards from its tip at 0.7 radius above the centre: at
      // height 66 the radius is 21.12, so half the width grows from 0 to about 13.3 where the
      // shaft begins.
      bool head = dy < 0 && dy > -radius * 0.7 && std::fabs(dx) < (dy + radius * 0.7) * 0.9;
      bool shaft = dy >= 0 && dy < radius * 0.6 && std::fabs(dx) < radius * 0.18;
      if (head || shaft) at(x, y) = kWhite;
    }
  const int left = (int)(h * 1.05), thick = std::max(2, (int)(h * 0.09));
  const int rows[3] = {(int)(h * 0.22), (int)(h * 0.44), (int)(h * 0.63)};
  const double lengths[3] = {0.55, 0.7, 0.4};
  for (int i = 0; i < 3; ++i)
    for (int y = rows[i]; y < rows[i] + thick && y < h; ++y)
      for (int x = left; x < left + (int)((w - left) * lengths[i]) && x < w; ++x) at(x, y) = i == 0 ? kWhite : kLine;

  // BMP rows fill whole groups of four bytes: width 442 needs 1326 bytes, so the stride is 1328
  // and two zero bytes end each row.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  // The pixels start after 54 bytes, a 14-byte file header and a 40-byte info header; at scale 1
  // the file has 54 + 1328 * 66 = 87702 bytes.
  Put32(file, (uint32_t)(54 + stride * h));
  Put32(file, 0);
  Put32(file, 54);
  Put32(file, 40);
  Put32(file, (uint32_t)w);
  Put32(file, (uint32_t)h);  // bottom-up
  Put16(file, 1);
  Put16(file, 24);
  Put32(file, 0);
  Put32(file, (uint32_t)(stride * h));
  Put32(file, 3780);
  Put32(file, 3780);
  Put32(file, 0);
  Put32(file, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const SColour& c = at(x, y);
      file.push_back(c.b);
      file.push_back(c.g);
      file.push_back(c.r);
    }
    for (int pad = w * 3; pad < stride; ++pad) file.push_back(0);
  }
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)file.data(), (std::streamsize)file.size());
  return (bool)out;
}

// An existing path counts as success, so the program can run again over its own output.
bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-bannergen <programs folder>\n");
    return 2;
  }
  std::string images = std::string(argv[1]) + "/UIConfig";
  // mkdir makes one level at a time, so the parent comes first. The append runs only when UIConfig
  // succeeded, and images then names the inner folder for the loop.
  if (!MakeFolder(images) || !MakeFolder(images += "/images")) return 1;
  int failures = 0;
  for (int scale : {100, 125, 150, 200, 250}) {
    std::string folder = images + "/" + std::to_string(scale);
    // Dividing by 100.0 keeps the fraction, 1.25 for 125. A failed scale is reported and the
    // others are still tried.
    if (!MakeFolder(folder) || !WriteBanner(folder + "/update_banner.bmp", scale / 100.0)) {
      std::fprintf(stderr, "orvane-bannergen: cannot write %s\n", folder.c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
