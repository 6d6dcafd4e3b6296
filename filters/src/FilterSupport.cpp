/*
 * Allocates images through the shared DIB factory and decides which vector forms the kernels run.
 * The processor is probed once, while the test overrides are atomics read afresh on each call, so
 * a change takes effect at the next query.
 */
#include "FilterSupport.h"

#include <atomic>

#include "DibFactory.h"

namespace filters {

CDIBHandle NewDIB(int width, int height, int bitCount, int colorCount, const RGBQUAD* colorTable, bool grey16) {
  CDIBHandle out;
  // An empty size gives an empty handle without asking the factory.
  if (width <= 0 || height <= 0) return out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory) factory->GetDIB(out, width, height, bitCount, colorCount, colorTable, nullptr, grey16 ? TRUE : FALSE);
  return out;
}

CDIBHandle NewDIBLike(const CDIBHandle& source, bool withTable) {
  if (source.IsNull()) return CDIBHandle();
  const CDIB* s = source.Get();
  return NewDIB(s->GetWidth(), s->GetHeight(), s->GetBitCount(), withTable ? s->GetColorCount() : 0,
                withTable ? s->GetColorTable() : nullptr, s->GetFormat() == DIB_FORMAT_GREY16);
}

namespace {
std::atomic<int> g_avx2Override{-1};
std::atomic<int> g_avx512Override{-1};
}

bool UseAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const int use = g_avx2Override.load(std::memory_order_relaxed);
  // -1 and 1 act alike here: an override can switch AVX2 off but cannot switch it on without
  // processor support.
  return avx2 && use != 0;
}

void SetAvx2ForTesting(int use) { g_avx2Override.store(use); }

bool UseAvx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  return avx512 && UseAvx2() && g_avx512Override.load(std::memory_order_relaxed) != 0;
}

void SetAvx512ForTesting(int use) { g_avx512Override.store(use); }

}  // namespace filters
