// With ORVANE_FUZZ_SEEDS set, a test's reproducer of a damaged input is also written there, in the
// folder of the fuzz target that reads such inputs, as one of its seeds.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// `prefix` bytes go before the input (for targets whose first byte picks how it is read).
inline void WriteFuzzSeed(const std::string& target, const std::string& name, const void* data, size_t size,
                          const std::vector<unsigned char>& prefix = {}) {
  const char* seeds = std::getenv("ORVANE_FUZZ_SEEDS");
  if (!seeds || !*seeds) return;
  const std::filesystem::path folder = std::filesystem::path(seeds) / target;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()), std::streamsize(prefix.size()));
  out.write(static_cast<const char*>(data), std::streamsize(size));
}
