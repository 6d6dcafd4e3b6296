/*
 * Builds histograms of red, green, blue and luma from an image or from ready counts, and keeps
 * them in several sets. ComputeFromImage picks a counting routine by pixel format, reduces 16-bit
 * colour to 256 bins and passes the result to Finish, which computes the maxima. A failed count
 * leaves the chosen set emptied and invalid, not partly filled. GetClippedFractions then reads the
 * end bins of the current set. PixelCount and LumaOnly belong to the object rather than to one
 * set.
 */
#include "DevelopHistogramSet.h"

#include <algorithm>
#include <cstring>

#include "Dib.h"

namespace {

// Channel numbers in the histogram; SetFromCounts lists its sources in the same order.
enum { Red = 0, Green = 1, Blue = 2, Luma = 3 };

// The 8-bit luma weights 306, 601 and 117 per level, built once.
struct LumaWeights {
  int32_t red[256], green[256], blue[256];
  LumaWeights() {
    for (int level = 0; level < 256; ++level) {
      red[level] = level * 306;
      green[level] = level * 601;
      blue[level] = level * 117;
    }
  }
};

// A local static is built on first use, and the language guarantees that this happens once even
// with several threads.
const LumaWeights& Weights() {
  static const LumaWeights weights;
  return weights;
}

// A striped image passes without a bits pointer, since the counting reads its rows through
// GetScanLine.
bool HasPixels(const CDIB* dib) {
  return dib != nullptr && dib->GetHeader() != nullptr && (dib->GetBits() != nullptr || dib->IsStriped());
}

}  // namespace

DevelopHistogramSet::DevelopHistogramSet() = default;

// -1 means the current set, and any number other than 1 or 2 ends up as set 0, so the result is
// fit to index m_sets.
int DevelopHistogramSet::Choose(int set) const {
  if (set == -1)
    set = CurrentSet;
  return set == 1 || set == 2 ? set : 0;
}

// Takes the number literally, unlike Choose: -1 or another number out of range is ignored. Passing
// valid = 0 also empties the bins.
void DevelopHistogramSet::SetValid(int set, int32_t valid) {
  if (set >= 0 && set < SetCount)
    m_sets[set].SetValid(valid);
}

// The maxima must be computed before LumaOnly is derived from them. Grey images fill only the luma
// bins, so red and green maxima of 0 mark them.
bool DevelopHistogramSet::Finish(ChannelHistogram& histogram) {
  histogram.SetValid(1);
  histogram.ComputeMaxima();
  LumaOnly = histogram.Maxima[Red] == 0 && histogram.Maxima[Green] == 0;
  return true;
}

// The caller must have reset the histogram to 65536 bins for 64-bit images and to 256 otherwise,
// because samples are used as indexes without a check. A false return may leave some rows counted.
bool DevelopHistogramSet::CountColour(const CDIB& image, ChannelHistogram& histogram) {
  const BITMAPINFOHEADER& header = image.GetHeader()->bmiHeader;
  if (header.biCompression != BI_RGB && header.biCompression != BI_DIB_16BPC &&
      header.biCompression != BI_DIB_ALIGNED32)
    return false;
  const int bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32 && bits != 64)
    return false;
  const int width = image.GetWidth(), height = image.GetHeight();
  const RGBQUAD* table = image.GetColorTable();
  // Without a table there are 0 colours, so every pixel of a palette image is counted as black.
  const int colours = table ? image.GetColorCount() : 0;
  int32_t* red = histogram.GetBins(Red);
  int32_t* green = histogram.GetBins(Green);
  int32_t* blue = histogram.GetBins(Blue);
  int32_t* luma = histogram.GetBins(Luma);
  const LumaWeights& w = Weights();
  for (int row = 0; row < height; ++row) {
    const BYTE* line = image.GetScanLine(row);
    if (line == nullptr)
      return false;
    for (int x = 0; x < width; ++x) {
      if (bits == 64) {
        // 64-bit pixels store red first, while the 24-bit and 32-bit ones below store blue first.
        // The copy avoids reading 16-bit values through a byte pointer; the fourth sample is
        // skipped.
        uint16_t rgb[3];
        std::memcpy(rgb, line + size_t(x) * 8, sizeof rgb);
        ++red[rgb[0]];
        ++green[rgb[1]];
        ++blue[rgb[2]];
        // The weights add up to 1000, so luma stays within 65535, and the largest sum, 65535000,
        // fits an int.
        ++luma[(299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000];
        continue;
      }
      int r = 0, g = 0, b = 0;
      if (bits <= 8) {
        // The leftmost pixel sits in the highest bits. Pixel 10 is bit 5 of byte 1 in a 1-bit row
        // and the high half of byte 5 in a 4-bit row, where pixel 11 takes the low half.
        int index;
        if (bits == 1)
          index = (line[x / 8] >> (7 - x % 8)) & 1;
        else if (bits == 4)
          index = (line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        else
          index = line[x];
        // An index past the colour table counts as black.
        if (index < colours) {
          r = table[index].rgbRed;
          g = table[index].rgbGreen;
          b = table[index].rgbBlue;
        }
      } else {
        const BYTE* pixel = line + size_t(x) * size_t(bits / 8);
        b = pixel[0];
        g = pixel[1];
        r = pixel[2];
      }
      ++red[r];
      ++green[g];
      ++blue[b];
      // The weights add up to 1024, so the shift gives 0 to 255 and white lands in bin 255.
      ++luma[(w.red[r] + w.green[g] + w.blue[b]) >> 10];
    }
  }
  return true;
}

// Uses only the high byte of each sample, so 0x1234 counts in bin 0x12 and 256 bins are enough
// without a later reduction.
bool DevelopHistogramSet::CountGrey16(const CDIB& image, ChannelHistogram& histogram) {
  if (image.GetBitCount() != 16)
    return false;
  int32_t* luma = histogram.GetBins(Luma);
  const int width = image.GetWidth(), height = image.GetHeight();
  for (int row = 0; row < height; ++row) {
    const BYTE* line = image.GetScanLine(row);
    if (line == nullptr)
      return false;
    for (int x = 0; x < width; ++x)
      ++luma[line[size_t(x) * 2 + 1]];  // the high byte of a little-endian sample
  }
  return true;
}

bool DevelopHistogramSet::ComputeFromImage(const CDIBHandle& handle, int set) {
  const int chosen = Choose(set);
  ChannelHistogram& histogram = m_sets[chosen];
  const CDIB* image = handle.Get();
  if (!HasPixels(image)) {
    histogram.SetValid(0);
    return false;
  }
  const int64_t pixels = int64_t(image->GetWidth()) * image->GetHeight();
  // Saturated, so a huge image cannot turn the count negative and disable GetClippedFractions.
  PixelCount = int32_t(std::min<int64_t>(pixels, INT32_MAX));
  bool counted = false;
  const int format = image->GetFormat();
  const int bits = image->GetBitCount();
  // The grey formats are tested before the bit depth, since an 8-bit grey image would otherwise be
  // counted through a colour table.
  if (format == DIB_FORMAT_GREY8) {
    histogram.Reset(256);
    int32_t* luma = histogram.GetBins(Luma);
    counted = true;
    for (int row = 0; row < image->GetHeight() && counted; ++row) {
      const BYTE* line = image->GetScanLine(row);
      counted = line != nullptr;
      for (int x = 0; counted && x < image->GetWidth(); ++x)
        ++luma[line[x]];
    }
  } else if (format == DIB_FORMAT_GREY16) {
    histogram.Reset(256);
    counted = CountGrey16(*image, histogram);
  } else if (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) {
    histogram.Reset(256);
    counted = CountColour(*image, histogram);
  } else if (bits == 64) {
    histogram.Reset(65536);
    // The reduction must come before Finish, so that the maxima describe the 256 final bins.
    counted = CountColour(*image, histogram) && histogram.ReduceTo256();
  }
  if (!counted) {
    histogram.SetValid(0);
    return false;
  }
  return Finish(histogram);
}

// Each source must hold bins entries, either 256 or 65536. pixels is taken as given and later
// serves as the divisor for the clipped fractions.
bool DevelopHistogramSet::SetFromCounts(const int32_t* red, const int32_t* green, const int32_t* blue,
                                        const int32_t* luma, int32_t bins, int32_t pixels, int set) {
  ChannelHistogram& histogram = m_sets[Choose(set)];
  PixelCount = pixels;
  if ((bins != 256 && bins != 65536) || !red || !green || !blue || !luma) {
    histogram.SetValid(0);
    return false;
  }
  histogram.Reset(bins);
  const int32_t* sources[ChannelHistogram::ChannelCount] = {red, green, blue, luma};
  for (int c = 0; c < ChannelHistogram::ChannelCount; ++c)
    std::copy(sources[c], sources[c] + bins, histogram.GetBins(c));
  if (bins == 65536)
    histogram.ReduceTo256();
  BinCount = 256;
  histogram.SetValid(1);
  histogram.ComputeMaxima();
  return true;
}

// high and low stay unchanged when there is no valid current set or no pixels, so the caller
// should give them starting values.
void DevelopHistogramSet::GetClippedFractions(double& high, double& low) const {
  if (CurrentSet < 0 || CurrentSet >= SetCount)
    return;
  const ChannelHistogram& histogram = m_sets[CurrentSet];
  if (!histogram.Valid || PixelCount <= 0 || histogram.BinCount < 1)
    return;
  // The smaller of the two bin counts keeps the index inside the vectors.
  const size_t last = size_t(std::min(BinCount, histogram.BinCount) - 1);
  if (LumaOnly) {
    high = double(histogram.Bins[Luma][last]) / PixelCount;
    low = double(histogram.Bins[Luma][0]) / PixelCount;
    return;
  }
  // Averages the three channels: with 1000 pixels and 30, 20 and 10 counts in the last bins, high
  // is 60 / 3 / 1000 = 0.02. The first term is converted to double, so the sums cannot overflow an
  // integer.
  const double third = 0.3333333333333333 / PixelCount;
  high = (double(histogram.Bins[Blue][last]) + histogram.Bins[Green][last] + histogram.Bins[Red][last]) * third;
  low = (double(histogram.Bins[Blue][0]) + histogram.Bins[Green][0] + histogram.Bins[Red][0]) * third;
}
