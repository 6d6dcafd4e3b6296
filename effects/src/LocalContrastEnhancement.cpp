/*
 * Builds a black-level and a white-level map for an image, and derives the histograms and the gain
 * table that go with them. PrepareLocalLevels wraps ComputeLocalLevels and stamps the result with
 * the caller's token. ComputeLocalLevels reuses the maps held in the object when its keys match;
 * otherwise it computes a new pair, stretches it on request and stores it. When input collection
 * is on, a fresh pair goes straight to BuildInputHistograms, which needs both maps at the size of
 * the source. BuildLocalGainTable stands apart and touches no object state.
 */
#include "LocalContrastEnhancement.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterSupport.h"
#include "LocalLevelTuning.h"
#include "LocalMinMax.h"

bool LocalContrastParams::IsEqual(const CFilterParams& other) const {
  // A different parameter class makes the pointer cast yield null, so the comparison returns false
  // instead of throwing.
  const auto* o = dynamic_cast<const LocalContrastParams*>(&other);
  return o && WhiteGains == o->WhiteGains && BlackGains == o->BlackGains && WhiteRadius == o->WhiteRadius &&
         BlackRadius == o->BlackRadius && ColorMix == o->ColorMix && LogCurve == o->LogCurve &&
         SineCurve == o->SineCurve && UseGainTable == o->UseGainTable && LevelSourceMode == o->LevelSourceMode &&
         OffsetFollowsWhiteGain == o->OffsetFollowsWhiteGain && FilterType == o->FilterType &&
         Brighten == o->Brighten && SCurve == o->SCurve && ShowClipping == o->ShowClipping &&
         Region.left == o->Region.left && Region.top == o->Region.top &&
         Region.right == o->Region.right && Region.bottom == o->Region.bottom && Stretch == o->Stretch;
}

namespace {

CDIBHandle NewLevelMap(int width, int height) {
  RGBQUAD grey[256];
  // Palette entry i is grey i, so a byte of the map is the level itself.
  for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return filters::NewDIB(width, height, 8, 256, grey);
}

// Integer division truncates: with low 50 and high 200, a level of 125 becomes 255 * 75 / 150 =
// 127. A flat map has no range to divide by and becomes 128 throughout.
void StretchMap(CDIB* map, int low, int high) {
  const int w = map->GetWidth(), h = map->GetHeight();
  for (int y = 0; y < h; ++y) {
    BYTE* row = map->GetScanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = high == low ? 128 : BYTE(std::clamp(255 * (row[x] - low) / (high - low), 0, 255));
  }
}

void MapRange(const CDIB* map, int& low, int& high) {
  // The bounds start inverted so that the first pixel replaces both; a map without pixels keeps
  // 255 and 0.
  low = 255;
  high = 0;
  for (int y = 0; y < map->GetHeight(); ++y) {
    const BYTE* row = map->GetScanLine(y);
    for (int x = 0; x < map->GetWidth(); ++x) {
      low = std::min<int>(low, row[x]);
      high = std::max<int>(high, row[x]);
    }
  }
}

}  // namespace

CLocalContrastEnhancement::CLocalContrastEnhancement() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_GREY16, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 0;
}

CLocalContrastEnhancement::~CLocalContrastEnhancement() {
  ClearCaches();
  delete[] m_blackJoint;
  delete[] m_whiteJoint;
}

// Maps are still stored after a computation while this is off; the flag decides whether a later
// call may reuse them.
void CLocalContrastEnhancement::SetKeepCaches(int32_t keep) {
  m_keepCaches = keep ? 1 : 0;
  if (!keep) ClearCaches();
}

void CLocalContrastEnhancement::ClearCaches() {
  m_blackMap.Release();
  m_whiteMap.Release();
  // Zero marks maps tied to no token, which is what a call without a token looks for.
  m_token = 0;
}

int32_t CLocalContrastEnhancement::ComputeLocalLevels(const CDIBHandle& source, int32_t whiteRadius,
                                                      int32_t blackRadius, int32_t levelSourceMode,
                                                      int32_t filterType, int32_t stretch,
                                                      FilterProgressCallback progress, void* data, float progressStart,
                                                      float progressEnd, const uint64_t* token) {
  if (source.IsNull()) return 0;
  const int w = source->GetWidth(), h = source->GetHeight();
  if (m_keepCaches && !m_blackMap.IsNull() && !m_whiteMap.IsNull() && m_keyWhiteRadius == whiteRadius &&
      m_keyBlackRadius == blackRadius && m_keyMode == levelSourceMode && m_keyFilterType == filterType) {
    // With a token, equality alone decides and the size is not compared, so one token must stand
    // for one image. Without a token, only untagged maps of the same size match.
    if (token ? *token == m_token
              : m_token == 0 && m_blackMap->GetWidth() == w && m_blackMap->GetHeight() == h &&
                    m_whiteMap->GetWidth() == w && m_whiteMap->GetHeight() == h)
      return 1;
  }
  // The old pair goes first, so a failure below leaves nothing for the cache test to accept,
  // although the keys are stored either way.
  m_blackMap.Release();
  m_whiteMap.Release();
  CDIBHandle black = NewLevelMap(w, h), white = NewLevelMap(w, h);
  int32_t ok = 0;
  if (!black.IsNull() && !white.IsNull())
    ok = IP_LocalMinMax(source, black->GetBits(), white->GetBits(), blackRadius, whiteRadius, levelSourceMode,
                        filterType, progress, data, progressStart, progressEnd);
  m_keyWhiteRadius = whiteRadius;
  m_keyBlackRadius = blackRadius;
  m_keyMode = levelSourceMode;
  m_keyFilterType = filterType;
  if (!ok) return 0;
  if (stretch) {
    int bl, bh, wl, wh;
    MapRange(black.Get(), bl, bh);
    MapRange(white.Get(), wl, wh);
    // Stretching is skipped only when both maps already reach 0 and 255. If just one falls short
    // both go through, and the full-range one comes out unchanged, since 255 * v / 255 = v.
    if (!(bl < 1 && bh > 254 && wl < 1 && wh > 254)) {
      StretchMap(black.Get(), bl, bh);
      StretchMap(white.Get(), wl, wh);
    }
  }
  m_blackMap = black;
  m_whiteMap = white;
  if (m_collectInput) BuildInputHistograms(source);
  return 1;
}

int32_t CLocalContrastEnhancement::PrepareLocalLevels(const CDIBHandle& source, int32_t whiteRadius,
                                                      int32_t blackRadius, int32_t levelSourceMode,
                                                      int32_t filterType, int32_t stretch,
                                                      FilterProgressCallback progress, void* data, float progressStart,
                                                      float progressEnd, const uint64_t* token) {
  const int32_t ok = ComputeLocalLevels(source, whiteRadius, blackRadius, levelSourceMode, filterType, stretch, progress,
                                        data, progressStart, progressEnd, token);
  // Recorded only after success, so a failed run does not tie its token to maps that are not
  // there.
  if (ok && token) m_token = *token;
  return ok;
}

// Each joint table has 256 rows of 256 counters, indexed by map level * 256 + input value: level 3
// with value 10 counts in entry 778. The tables are replaced on each successful call.
int32_t CLocalContrastEnhancement::BuildInputHistograms(const CDIBHandle& source) {
  if (source.IsNull() || m_blackMap.IsNull() || m_whiteMap.IsNull()) return 0;
  const int w = source->GetWidth(), h = source->GetHeight(), bits = source->GetBitCount();
  if (m_blackMap->GetWidth() != w || m_blackMap->GetHeight() != h || m_whiteMap->GetWidth() != w ||
      m_whiteMap->GetHeight() != h)
    return 0;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) return 0;
  const LocalLevelTuning tuning = LocalLevelTuning::Read();
  // A negative tuning value means no override. The defaults then depend on the mode the maps were
  // computed with: luma for both in mode 0, otherwise the largest channel for black and all three
  // channels for white.
  const int blackType = tuning.BlackClippingType >= 0 ? tuning.BlackClippingType : (m_keyMode == 0 ? 2 : 1);
  const int whiteType = tuning.WhiteClippingType >= 0 ? tuning.WhiteClippingType : (m_keyMode == 0 ? 2 : 3);
  delete[] m_blackJoint;
  delete[] m_whiteJoint;
  m_blackJoint = new uint32_t[65536]();
  m_whiteJoint = new uint32_t[65536]();
  std::memset(m_inputHistogram, 0, sizeof(m_inputHistogram));
  for (int y = 0; y < h; ++y) {
    const BYTE* row = source->GetScanLine(y);
    const BYTE* kbRow = m_blackMap->GetScanLine(y);
    const BYTE* kwRow = m_whiteMap->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int kb = kbRow[x] * 256, kw = kwRow[x] * 256;
      if (bits <= 16) {
        const int v = bits == 8 ? row[x] : reinterpret_cast<const WORD*>(row)[x] >> 8;
        ++m_blackJoint[kb + v];
        ++m_whiteJoint[kw + v];
        ++m_inputHistogram[v];
        continue;
      }
      int b, g, r;
      if (bits == 64) {
        const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
        // 64-bit pixels hold red first, 24- and 32-bit ones blue first; the high byte brings the
        // words down to 0 .. 255.
        r = p[0] >> 8, g = p[1] >> 8, b = p[2] >> 8;
      } else {
        const BYTE* p = row + x * (bits / 8);
        b = p[0], g = p[1], r = p[2];
      }
      // The weights add up to 1024, so a grey pixel keeps its value: 255 gives (255 * 1024 + 512)
      // >> 10 = 255.
      const int Y = (117 * b + 601 * g + 306 * r + 512) >> 10;
      const int lo = std::min({b, g, r}), hi = std::max({b, g, r});
      // The last two arguments are swapped between the calls below, so type 0 counts the smallest
      // channel for black but the largest for white, and type 1 the reverse.
      auto count = [&](uint32_t* joint, int k, int type, int first, int second) {
        if (type == 0) ++joint[k + first];
        else if (type == 1) ++joint[k + second];
        else if (type == 2) ++joint[k + Y];
        else {
          ++joint[k + b];
          ++joint[k + g];
          ++joint[k + r];
        }
      };
      count(m_blackJoint, kb, blackType, lo, hi);
      count(m_whiteJoint, kw, whiteType, hi, lo);
      ++m_inputHistogram[Y];
    }
  }
  // Type 3 counted each colour pixel three times. Dividing with + 2 rounds up, so a cell hit once
  // stays at 1 instead of vanishing. Grey sources were counted once and are left alone.
  if (bits >= 24) {
    for (auto [joint, type] : {std::pair{m_blackJoint, blackType}, std::pair{m_whiteJoint, whiteType}})
      if (type == 3)
        for (int i = 0; i < 65536; ++i) joint[i] = (joint[i] + 2) / 3;
  }
  return 1;
}

// Returns a new[] table that the caller must delete[], with one row of 256 inputs per gain index;
// whiteGains must hold 256 values.
float* CLocalContrastEnhancement::BuildLocalGainTable(const double* whiteGains, int32_t sixteenBit) {
  float G[256];
  for (int k = 0; k < 256; ++k) {
    const float g = float(whiteGains[k]);
    G[k] = 49.0f * g * g * g;
  }
  float* table = new float[65536];
  const float ln50 = logf(50.0f);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < 256; ++i) {
    const float x = float(i) * 0.003921569f;
    // The curve (50^(x^3) - 1) / 49 is undone below by log base 50 and a cube root. A gain of 1
    // makes G 49 and returns the input i; a gain of 2 lifts input 255 to about 294, as nothing is
    // clamped here.
    const float c = (powf(50.0f, x * x * x) - 1.0f) * 0.020408163f;
    for (int j = 0; j < 256; ++j) {
      const float d = powf(logf(c * G[j] + 1.0f) / ln50, 1.0f / 3.0f) * 255.0f;
      // The 16-bit form stores a factor to multiply by instead of a level. Input 0 would divide by
      // zero, so it keeps d, which is 0 there.
      table[j * 256 + i] = sixteenBit && i > 0 ? d / float(i) : d;
    }
  }
  return table;
}
