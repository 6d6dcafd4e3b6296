/*
 * Demosaics an image in place with the row steps of raw::CDemosaikRows, on one thread or two. Run
 * makes the image contiguous, keeps one row of each group when rows are duplicated, and copies
 * finished rows back over their groups. Small images form one band; others are cut near the
 * middle, one band going to a new thread and one to the calling thread, with a strip across the
 * cut worked beforehand and pasted over the seam. Each route ends in Demosaik. The bands share the
 * image and one buffer of difference pairs, and m_keepRunning lets the caller stop the other
 * thread.
 */
#include "DemosaikDuplicateRows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Crop.h"
#include "DemosaikRows.h"
#include "DibFactory.h"

namespace {

// Below this height, or on one processor, the image is demosaiced in one band.
const int kSplitRows = 161;

CDIBHandle Contiguous(const CDIBHandle& image) {
  if (image.IsNull() || !image->IsStriped()) return image;
  return MakeContiguousDIB(image);
}

std::unique_ptr<CDemosaikParams> Band(const CDemosaikParams& params, int first, int end) {
  std::unique_ptr<CDemosaikParams> clone(static_cast<CDemosaikParams*>(params.Clone()));
  clone->FirstRow = first;
  clone->EndRow = end;
  return clone;
}

}  // namespace

// The record and what it points to belong to locals of SplitDemosaik, so the thread must have
// ended before that function returns.
struct CDemosaikDuplicateRows::BandRecord {
  CDIBHandle Image;
  CDemosaikParams* Params;
  int32_t* Differences;
};

int32_t CDemosaikDuplicateRows::KeepRunning(void* data, int32_t, int32_t) {
  return static_cast<std::atomic<int32_t>*>(data)->load();
}

// The differences hold two ints a pixel, plane 0 first and plane 2 second, and must be zero on
// entry: the outer two rows and columns are not written by the passes but are read as neighbours.
// False means a null image, unsupported settings or a stopped pass.
bool CDemosaikDuplicateRows::Demosaik(const CDIBHandle& image, CDemosaikParams* params, int32_t* differences) {
  const auto pattern = uint32_t(params->Settings[raw::kPattern]);
  const int method = params->Settings[raw::kMethod];
  if (image.IsNull() || pattern == 0 || params->Settings[raw::kPatternMode] != 0 || params->Settings[raw::kColourCount] != 3 ||
      method < 0 || method > 2)
    return false;
  const int H = image->GetHeight();
  std::vector<WORD*> rowPointers(static_cast<size_t>(H));
  for (int r = 0; r < H; ++r) rowPointers[size_t(r)] = reinterpret_cast<WORD*>(image->GetScanLine(r));
  raw::CDemosaikRows rows;
  rows.Rows = rowPointers.data();
  rows.Width = image->GetWidth();
  rows.Height = H;
  rows.Pattern = pattern;
  const std::vector<int32_t*> plane0 = raw::PlaneRowTable(differences, rows.Width, H, 2);
  const std::vector<int32_t*> plane2 = raw::PlaneRowTable(differences + 1, rows.Width, H, 2);
  rows.PlaneRows0 = plane0.data();
  rows.PlaneRows2 = plane2.data();
  rows.PlaneStride = 2;
  rows.CodeThreeIsGreen = true;
  rows.SetMultipliers(params->Gains);

  const CDemosaikParams& p = *params;
  const int first = std::clamp(p.FirstRow, 0, H), end = std::clamp(p.EndRow, first, H);
  // Progress counts rows over all passes. Method 0 makes 6: two balances, green, two red/blue
  // steps and the border. The others add 5 for the enhancement and the median. A balance skipped
  // for want of Flags still takes its share.
  const int total = (method == 0 ? 6 : 11) * H;
  int pass = 0;
  auto plain = [&](int margin, auto&& step) {
    const int offset = pass++ * H;
    return raw::ForPlainRows(p, first + margin, std::max(first + margin, end - margin), offset, total, step);
  };
  auto balance = [&](bool inverse) {
    const int offset = pass++ * H;
    if (!p.Flags) return true;
    if (inverse) return raw::ForPassRows(p, first, end, rows.Width, offset, total, [&](int r) { rows.InverseBalanceRow(r); });
    return raw::ForPassRows(p, first, end, rows.Width, offset, total, [&](int r) { rows.BalanceRow(r); });
  };
  auto green = [&](int r) { rows.InterpolateGreenRow(r); };
  auto redBlue = [&](int r) { rows.RedAtBlueBlueAtRedRow(r); };
  auto atGreen = [&](int r) { rows.RedAndBlueAtGreenRow(r); };

  if (!balance(false) || !plain(2, green) || !plain(2, redBlue) || !plain(2, atGreen)) return false;
  if (method != 0) {
    // The window is 3 or 5 wide, with margins of 5 or 7 rows. TrueMedianRow changes just the
    // planes; ApplyDifferencesRow then carries them into the pixels.
    const int a = method == 1 ? 3 : 5;
    if (!plain(2, [&](int r) { rows.EnhanceGreenRow(r); }) || !plain(2, redBlue) || !plain(2, atGreen)) return false;
    if (!plain(a + 2, [&](int r) { rows.TrueMedianRow(r, a); })) return false;
    if (!plain(4, [&](int r) { rows.ApplyDifferencesRow(r); })) return false;
  }
  if (!plain(0, [&](int r) { rows.InterpolateBorderRow(r, end); })) return false;
  return balance(true);
}

bool CDemosaikDuplicateRows::DemosaikInOneBand(const CDIBHandle& image, CDemosaikParams* params) {
  std::vector<int32_t> pairs(size_t(image->GetWidth()) * image->GetHeight() * 2, 0);
  auto whole = Band(*params, 0, image->GetHeight());
  return Demosaik(image, whole.get(), pairs.data());
}

unsigned __stdcall CDemosaikDuplicateRows::BandThread(void* record) {
  SetThreadDescription(GetCurrentThread(), u"CDemosaikDuplicateRows Demosaik");
  auto* band = static_cast<BandRecord*>(record);
  CDemosaikDuplicateRows worker;
  worker.Demosaik(band->Image, band->Params, band->Differences);
  return 0;
}

bool CDemosaikDuplicateRows::SplitDemosaik(const CDIBHandle& image, CDemosaikParams* params) {
  const int W = image->GetWidth(), H = image->GetHeight();
  // The cut is an even stored row, so both bands and the strip start on the same CFA phase.
  int o = H / 2;
  if (o & 1) --o;
  // The strip: stored rows o - 16 .. o + 16 (33 rows), as a crop counted from the top.
  CCrop crop;
  CCropParams cropParams;
  // The crop counts from the top, stored rows from the bottom. For H = 200 the cut is o = 100, and
  // the stored rows 84 .. 116 become the rectangle from 83 to 116, 33 rows high.
  cropParams.Crop = RECT{0, H - (o + 17), W, H - (o - 16)};
  CDIBHandle strip;
  crop.Run(strip, image, &cropParams);
  strip = Contiguous(strip);
  if (strip.IsNull()) return false;
  {
    // The strip is worked before the bands start, because they overwrite the raw samples it begins
    // from.
    auto stripParams = Band(*params, 0, strip->GetHeight());
    std::vector<int32_t> stripPairs(size_t(W) * strip->GetHeight() * 2, 0);
    if (!Demosaik(strip, stripParams.get(), stripPairs.data())) return false;
  }

  std::vector<int32_t> pairs(size_t(W) * H * 2, 0);
  // Stored row o - 1 lies in neither band. The border step of both reads it as a neighbour, so a
  // band that wrote it would race with the other; the strip fills it at the end.
  auto lower = Band(*params, 0, o - 1);
  // The worker polls m_keepRunning in place of the caller's callback, which is thus called on the
  // calling thread alone.
  lower->Progress = &KeepRunning;
  lower->ProgressData = &m_keepRunning;
  BandRecord record{image, lower.get(), pairs.data()};
  m_keepRunning = 1;
  const uintptr_t thread = _beginthreadex(nullptr, 0, &BandThread, &record, 0, nullptr);

  auto upper = Band(*params, o, H);
  const bool upperDone = Demosaik(image, upper.get(), pairs.data());
  if (!upperDone) {
    m_keepRunning = 0;
    if (thread) {
      WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
      CloseHandle(reinterpret_cast<HANDLE>(thread));
    }
    return false;
  }
  if (thread) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
  } else {
    CDemosaikDuplicateRows worker;
    worker.Demosaik(image, lower.get(), pairs.data());
  }
  // The strip's rows 8 .. 24 replace the stored rows o - 8 .. o + 8 around the cut.
  for (int i = 8; i <= 24; ++i) std::memcpy(image->GetScanLine(o - 16 + i), strip->GetScanLine(i), size_t(W) * 8);
  return true;
}

bool CDemosaikDuplicateRows::Run(CDIBHandle& image, CDemosaikParams* params) {
  image = Contiguous(image);
  if (image.IsNull() || !params || uint32_t(params->Settings[raw::kPattern]) == 0) return false;
  const int W = image->GetWidth(), H = image->GetHeight();
  const int F = std::max(1, int(params->Settings[raw::kRowDuplication]));
  CDIBHandle work = image;
  if (F > 1) {
    // Every F-th row, the last group included when H is not a multiple of F.
    const int rows = (H + F - 1) / F;
    CDIBHandle small;
    CDIBFactory::GetInstance()->GetDIB(small, W, rows, image->GetBitCount());
    small = Contiguous(small);
    if (small.IsNull()) return false;
    for (int i = 0; i < rows; ++i) std::memcpy(small->GetScanLine(i), image->GetScanLine(i * F), size_t(W) * 8);
    work = small;
  }

  SYSTEM_INFO info;
  GetSystemInfo(&info);
  bool done;
  try {
    done = (info.dwNumberOfProcessors < 2 || work->GetHeight() < kSplitRows) ? DemosaikInOneBand(work, params)
                                                                             : SplitDemosaik(work, params);
  } catch (const std::bad_alloc&) {
    done = false;
  }
  if (!done) return false;

  // Worked row i fills rows i * F .. i * F + F - 1, cut off at H: with H = 10 and F = 4 the three
  // worked rows fill 0 .. 3, 4 .. 7 and 8 .. 9.
  if (F > 1)
    for (int i = 0; i < work->GetHeight(); ++i)
      for (int r = i * F; r < std::min(H, i * F + F); ++r)
        std::memcpy(image->GetScanLine(r), work->GetScanLine(i), size_t(W) * 8);
  return true;
}
