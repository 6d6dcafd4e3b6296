#include "Demosaik.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "DeltaTimer.h"
#include "DemosaikDuplicateRows.h"
#include "DemosaikRows.h"
#include "DibTypes.h"
#include "XTransDemosaic.h"

CDemosaik::CDemosaik() {
  SupportedFormats = {DIB_FORMAT_RGBA64};
  AlphaMode = 1;
}


bool CDemosaik::HasAcceleratedPath(const CFilterParams* params) {
  const auto* p = dynamic_cast<const CDemosaikParams*>(params);
  return p && uint32_t(p->Settings[raw::kPattern]) != 9;
}

template <class RowStep>
bool CDemosaik::RunPass(int firstRow, int endRow, int offset, int total, RowStep&& step) {
  return raw::ForPassRows(*m_params, firstRow, endRow, m_width, offset, total, step);
}

bool CDemosaik::ColorBalance(int offset, int total, bool inverse) {
  if (!m_params->Flags) return true;
  raw::CDemosaikRows rows;
  rows.Rows = m_rows.data();
  rows.Width = m_width;
  rows.Height = m_height;
  rows.SetMultipliers(m_params->Gains);
  std::copy(rows.Forward, rows.Forward + 4, m_forward);
  std::copy(rows.Inverse, rows.Inverse + 4, m_inverse);
  const int first = std::clamp(m_params->FirstRow, 0, m_height), end = std::clamp(m_params->EndRow, first, m_height);
  if (inverse) return RunPass(first, end, offset, total, [&](int r) { rows.InverseBalanceRow(r); });
  return RunPass(first, end, offset, total, [&](int r) { rows.BalanceRow(r); });
}

bool CDemosaik::RunPassList(int method) {
  raw::CDemosaikRows rows;
  rows.Rows = m_rows.data();
  rows.Width = m_width;
  rows.Height = m_height;
  rows.Pattern = m_pattern;
  rows.Plane0 = m_plane0.data();
  rows.Plane2 = m_plane2.data();
  rows.SetMultipliers(m_params->Gains);

  const int H = m_height;
  const int first = std::clamp(m_params->FirstRow, 0, H), end = std::clamp(m_params->EndRow, first, H);
  const int n = method == 0 ? 6 : 10;
  const int total = n * H;
  int pass = 0;
  auto inner = [&](int margin, auto&& step) {
    const int offset = pass++ * H;
    return RunPass(first + margin, std::max(first + margin, end - margin), offset, total, step);
  };
  auto green = [&](int r) { rows.InterpolateGreenRow(r); };
  auto redBlue = [&](int r) { rows.RedAtBlueBlueAtRedRow(r); };
  auto atGreen = [&](int r) { rows.RedAndBlueAtGreenRow(r); };

  if (!ColorBalance(pass++ * H, total, false)) return false;
  if (!inner(2, green) || !inner(2, redBlue) || !inner(2, atGreen)) return false;
  if (method != 0) {
    if (!inner(2, [&](int r) { rows.EnhanceGreenRow(r); }) || !inner(2, redBlue) || !inner(2, atGreen)) return false;
    if (method == 1) {
      if (!inner(5, [&](int r) { rows.DirectionalMedianRow(r); })) return false;
    } else {
      // Each worker slides its own two histograms along its rows.
      const int threads = std::max(1, omp_get_max_threads());
      std::vector<std::unique_ptr<int32_t[]>> bins(size_t(threads) * 2);
      for (auto& b : bins) b.reset(new (std::nothrow) int32_t[131072]);
      for (auto& b : bins)
        if (!b) return false;
      if (!inner(7, [&](int r) {
            const int t = omp_get_thread_num() % threads;
            rows.HistogramMedianRow(r, bins[size_t(t) * 2].get(), bins[size_t(t) * 2 + 1].get());
          }))
        return false;
    }
  }
  const int borderOffset = pass++ * H;
  if (!RunPass(first, end, borderOffset, total, [&](int r) { rows.InterpolateBorderRow(r, end); })) return false;
  return ColorBalance(pass++ * H, total, true);
}

void CDemosaik::FreePlanes() {
  std::vector<int32_t>().swap(m_plane0);
  std::vector<int32_t>().swap(m_plane2);
}

CDIBHandle& CDemosaik::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  CDeltaTimer timer(u"CDemosaik::Run");
  out.Release();
  auto* p = dynamic_cast<CDemosaikParams*>(params);
  // The passes address four 16-bit channels per pixel: any other layout is refused.
  if (!p || source.IsNull() || source->GetBitCount() != 64) return out;
  m_params = p;
  m_width = source->GetWidth();
  m_height = source->GetHeight();
  m_image = source;
  m_pattern = uint32_t(p->Settings[raw::kPattern]);
  auto fail = [&]() -> CDIBHandle& {
    FreePlanes();
    m_rows.clear();
    m_image.Release();
    out.Release();
    return out;
  };
  m_rows.resize(size_t(m_height));
  for (int r = 0; r < m_height; ++r) m_rows[size_t(r)] = reinterpret_cast<WORD*>(m_image->GetScanLine(r));

  if (m_pattern == 9) {
    if (!RunXTrans()) return fail();
    out = m_image;
    return out;
  }
  if (p->Settings[raw::kRowDuplication] > 1 || p->Settings[raw::kColumnDuplication] > 1) {
    CDemosaikDuplicateRows split;
    CDIBHandle work = m_image;
    if (!split.Run(work, p)) return fail();
    m_image = work;
    out = work;
    return out;
  }
  if (m_pattern == 0) return fail();
  try {
    m_plane0.assign(size_t(m_width) * m_height, 0);
    m_plane2.assign(size_t(m_width) * m_height, 0);
  } catch (const std::bad_alloc&) {
    return fail();
  }
  const int method = p->Settings[raw::kMethod];
  if (p->Settings[raw::kPatternMode] != 0 || p->Settings[raw::kColourCount] != 3 || method < 0 || method > 2) return fail();
  if (!RunPassList(method)) return fail();
  FreePlanes();
  out = m_image;
  return out;
}

bool CDemosaik::RunXTrans() {
  if (m_image->GetAttributes() & 0x20) return true;
  const int H = m_height;
  // The balance covers the whole image, whatever band the parameters name.
  CDemosaikParams whole(*m_params);
  whole.FirstRow = 0;
  whole.EndRow = H;
  CDemosaikParams* caller = m_params;
  m_params = &whole;
  const bool balanced = ColorBalance(0, H, false);
  m_params = caller;
  if (!balanced) return false;

  CXTransDemosaic xtrans(m_height, m_width, m_rows.data(), m_pattern);
  xtrans.Bands = XTransBands;
  if (!xtrans.Run(caller->Progress, caller->ProgressData)) return false;

  m_params = &whole;
  const bool restored = ColorBalance(0, H, true);
  m_params = caller;
  return restored;
}
