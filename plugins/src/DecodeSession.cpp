/*
 * Turns one page from a decoder plug-in into a picture, along one of two paths. DecodeWhole takes
 * the finished page and develops, shrinks, converts and gamma-corrects it as the request asks.
 * Start prepares an output picture that repeated Step calls fill row by row, scaling on the way;
 * if the plug-in cannot start a row-wise decode, DecodeForRows decodes the page at once and
 * NextRow hands its rows to the same Step code. Results end in m_dib, or in m_deepDib for 16-bit
 * formats from DecodeWhole. Stop returns the session to its empty state.
 */
#include "DecodeSession.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ApplyDevelopProcessing.h"
#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "DibResize.h"
#include "GammaTable.h"
#include "QDE_PlugIn.h"

// Gamma on the colour channels of a 24- or 32-bit picture, in place.
void DecodeSession::ApplyGamma(const CDIBHandle& dib, double gamma) {
  // Other depths are left unchanged. In 32-bit pixels the fourth byte, the alpha, is skipped
  // because the inner loop covers three channels.
  const int bytes = dib->GetBitCount() / 8;
  if (bytes != 3 && bytes != 4) return;
  CGammaTable table;
  table.SetGamma(gamma);
  const BYTE* map = table.GetTable8();
  for (int y = 0; y < dib->GetHeight(); ++y) {
    BYTE* row = dib->GetScanLine(y);
    for (int x = 0; x < dib->GetWidth(); ++x)
      for (int c = 0; c < 3; ++c) row[x * bytes + c] = map[row[x * bytes + c]];
  }
}

DecodeSession::DecodeSession(QDE_PlugIn* decoder, uint64_t handle) : m_decoder(decoder), m_handle(handle) {}

namespace {

// Stops at the NUL or at room, whichever comes first, so a text that fills its room without a NUL
// is still read within bounds.
std::u16string BoundedText(const char16_t* text, size_t room) {
  size_t n = 0;
  while (n < room && text[n]) ++n;
  return std::u16string(text, n);
}

// Room must be at least 1, since the NUL is written in any case. With room 4, "abcdef" becomes
// "abc".
void CopyBounded(char16_t* to, size_t room, const char16_t* from) {
  size_t n = 0;
  for (; n + 1 < room && from[n]; ++n) to[n] = from[n];
  to[n] = 0;
}

}  // namespace

// Copies the plug-in's RAW record into m_rawInfo. A group of values is taken when its flag is set
// and otherwise keeps its default, so nothing from an earlier page remains. It must run before
// DevelopIfDue, which reads m_rawInfo.
void DecodeSession::TakeRawInfo() {
  m_rawInfo = DecodeRawInfo();
  if (!(m_decodeOutput.flags & DECODEOUT_EXTRA_RECORD) || !m_decodeOutput.rawInfo) return;
  const RawInfoRecord& r = *static_cast<const RawInfoRecord*>(m_decodeOutput.rawInfo);
  RAWRenderInput& in = m_rawInfo.input;
  m_rawInfo.flags = r.flags;
  // A plug-in's texts are read only as far as their room, and its develop text up to 1 MiB.
  if ((r.flags & RAWINFO_DEVELOP_TEXT) && r.developText) m_rawInfo.developText = BoundedText(r.developText, 1 << 20);
  if (r.flags & RAWINFO_DEVELOP_VALUES) std::copy_n(r.developValues, 4, m_rawInfo.developValues);
  if (r.flags & RAWINFO_RENDER_VALUES) {
    int32_t* to[8] = {&in.LevelMultiplier, &in.BlackLevel,   &in.ColorPlanes,    &in.WhiteLevel,
                      &in.MosaicPattern,   &in.RowFactor,    &in.ColumnFactor,   &in.MosaicColors};
    for (int i = 0; i < 8; ++i) *to[i] = r.renderValues[i];
    // The gains count only together with the render values; their flag alone has no effect.
    if (r.flags & RAWINFO_DEMOSAIC_GAINS) std::copy_n(r.demosaicGains, 4, in.DemosaicGains);
  }
  if (r.flags & RAWINFO_CAMERA) {
    CopyBounded(in.CameraMaker, RAWRenderInput::CameraTextLength, r.cameraTexts[0]);
    CopyBounded(in.CameraModel, RAWRenderInput::CameraTextLength, r.cameraTexts[1]);
    CopyBounded(in.LensModel, RAWRenderInput::CameraTextLength, r.cameraTexts[2]);
    in.IsoSpeed = r.cameraValues[0];
    in.ShutterMicroseconds = r.cameraValues[1];
    in.ApertureHundredths = r.cameraValues[2];
    in.FocalLengthTenths = r.cameraValues[3];
    in.CameraValues[0] = r.cameraValues[4];
    in.CameraValues[1] = r.cameraValue6;
  }
  if (r.flags & RAWINFO_ORIENTATION) {
    in.Orientation = r.orientation[0];
    in.Flip = r.orientation[1];
  }
  if (r.flags & RAWINFO_REDUCTION) {
    in.ReductionPower = r.reduction[0];
    in.FullWidth = r.reduction[1];
    in.FullHeight = r.reduction[2];
  }
  if ((r.flags & RAWINFO_RENDER_PARAMS) && r.renderParams)
    in.RenderParams = *static_cast<const CRAWRenderParams*>(r.renderParams);
}

// Develops the page in place. True also covers the cases with nothing to do, where dib is left as
// it was; false means that developing produced no picture.
bool DecodeSession::DevelopIfDue(CDIBHandle& dib, bool wholeDecode) {
  if (m_request.keepRawInfo || dib.IsNull()) return true;
  // The standard decoder decodes photos and RAW files alike: a page it hands over as a mosaic is
  // a RAW page as a RAW plug-in's would be.
  const bool raw = m_request.rawPlugIn || m_rawInfo.IsMosaic();
  // A RAW page is developed when its record brought a develop text, another page when the request
  // has one. A RAW page without that text is passed on undeveloped even if the request has its
  // own.
  if (raw ? !(m_rawInfo.flags & RAWINFO_DEVELOP_TEXT) : m_request.developText.empty()) return true;
  const int32_t power = m_rawInfo.input.ReductionPower;
  // A whole decode of a RAW page reduced by power 2 gets the scale 1/4. Powers outside 0 to 30,
  // row-wise decoding and other pages use 1. The range check also keeps the shift valid.
  const double scale = wholeDecode && raw && power >= 0 && power < 31 ? 1.0 / double(int64_t(1) << power) : 1.0;
  CDIBHandle developed;
  ApplyDevelopProcessing(developed, dib, raw ? 1 : 0, raw ? m_rawInfo.developValues : nullptr, m_rawInfo.input,
                         raw ? m_rawInfo.developText.c_str() : nullptr,
                         m_request.developText.empty() ? nullptr : m_request.developText.c_str(), scale,
                         reinterpret_cast<FilterProgressCallback>(m_request.passThrough[0]),
                         reinterpret_cast<void*>(m_request.passThrough[1]), 1, m_request.nativeOutput ? 0 : 1);
  dib = developed;
  if (dib.IsNull()) return false;
  // DecodeForRows copies this bit into the start flags, so it has to be set before those are
  // built.
  if (m_rawInfo.input.Orientation == 90 || m_rawInfo.input.Orientation == 270) m_decodeOutput.flags |= 0x8;
  return true;
}

DecodeSession::~DecodeSession() { Stop(); }

// Fills the plug-in's parameters from m_request, which must be stored first. DecodeWhole passes
// true for withFlag8, the row-wise path false.
void DecodeSession::BuildParams(PageDecodeParams& params, bool withFlag8) const {
  memset(&params, 0, sizeof params);
  if (m_request.nativeOutput) params.flags |= DECODEPARAM_NATIVE;
  if (m_request.flags & DECODEREQ_KEEP_ALPHA) params.flags |= DECODEPARAM_KEEP_ALPHA;
  if (withFlag8 && m_request.plugInFlag8) params.flags |= DECODEPARAM_FLAG8;
  params.page = m_request.page;
  // A decode size counts only with both sides positive; otherwise the plug-in is given the target
  // size.
  bool decodeSize = m_request.decodeSize.cx > 0 && m_request.decodeSize.cy > 0;
  params.width = decodeSize ? m_request.decodeSize.cx : m_request.target.cx;
  params.height = decodeSize ? m_request.decodeSize.cy : m_request.target.cy;
  params.mode = m_request.mode;
  params.passThrough[0] = m_request.passThrough[0];
  params.passThrough[1] = m_request.passThrough[1];
}

// Ends a running plug-in decode and drops the pictures, palette and progress. Start calls it first
// and the destructor last, and calling it again does no harm because the flags and handles are
// cleared.
void DecodeSession::Stop() {
  if (m_progressive) m_decoder->PageDecodeStop(m_handle);
  m_progressive = false;
  m_wholeDib.Release();
  memset(&m_startOutput, 0, sizeof m_startOutput);
  m_rowsHandedOut = m_rowsWritten = 0;
  m_totalProgress = 0;
  m_updated = RECT{0, 0, 0, 0};
  m_gamma.reset();
  m_rowCopy.clear();
  // A palette given away through TakePalette belongs to the caller and is not deleted here.
  if (m_palette && m_ownsPalette) DeleteObject(m_palette);
  m_palette = nullptr;
  m_ownsPalette = false;
  m_metafile = nullptr;
  m_ownsMetafile = false;
  m_dib.Release();
  m_deepDib.Release();
  m_deep = false;
  m_progress = 0;
  memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
  m_rawInfo = DecodeRawInfo();
}

// Progress runs from 0 to 10000. The figure over all pages is used when asked for and not zero;
// until then the page's own progress stands in for it.
int32_t DecodeSession::GetProgress(bool total) const {
  if (m_metafile) return 10000;
  return total && m_totalProgress ? m_totalProgress : m_progress;
}

// The answer is the plug-in's turned round: 1 when it reports 0, and 0 for any other value.
int32_t DecodeSession::IsAutoRotated() { return m_decoder->IsAutoRotated(m_handle) == 0 ? 1 : 0; }

// With giveUp the caller must delete the palette. The session keeps the handle until Stop, so a
// later call can still return it.
HPALETTE DecodeSession::TakePalette(bool giveUp) {
  if (giveUp) m_ownsPalette = false;
  return m_palette;
}

HENHMETAFILE DecodeSession::TakeMetafile(bool giveUp) {
  if (giveUp) m_ownsMetafile = false;
  return m_metafile;
}

// The order of steps matters: raw info before developing, developing before the size and depth
// changes, and gamma last on the final pixels. Returns 0, -1 for a failure, or the plug-in's -11
// unchanged.
int32_t DecodeSession::DecodeWhole(const ImageDecodeRequest& request, SIZE maximum) {
  m_request = request;
  PageDecodeParams params;
  BuildParams(params, true);
  memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
  int32_t result = m_decoder->PageDecode(m_handle, &params, &m_decodeOutput);
  // The GDI stand-in has no enhanced metafiles: a page that comes only as a metafile has no picture.
  if (result != 0 || !m_decodeOutput.dib) {
    // A failed decode can still leave a memory block behind. No DIB has taken it over yet, so it
    // is freed here.
    if (m_decodeOutput.dib) GlobalFree(m_decodeOutput.dib);
    memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
    return result == -11 ? -11 : -1;
  }
  CDIBFactory::CreateInstance();
  CDIBHandle dib;
  CDIBFactory::GetInstance()->CreateFromHGLOBAL(dib, m_decodeOutput.dib, FALSE);
  m_decodeOutput.dib = nullptr;  // the DIB owns (or has freed) the block
  if (dib.IsNull()) return -1;
  TakeRawInfo();
  // The colours are divided by alpha only when alpha is wanted, present and marked as
  // premultiplied; doing it to other pictures would change their colours.
  if ((request.flags & DECODEREQ_KEEP_ALPHA) && dib->HasAlpha() && (m_decodeOutput.flags & DECODEOUT_PREMULTIPLIED))
    dib = UnpremultiplyDIB(dib);
  if (!DevelopIfDue(dib, true)) return -1;
  // Reducing 64-bit pictures to 24 bits here lets the later depth and gamma steps work on them, as
  // ApplyGamma ignores 64-bit pixels.
  if (!request.nativeOutput && !dib.IsNull() && dib->GetFormat() == DIB_FORMAT_RGBA64)
    dib = ConvertDIBFormat(dib, DIB_FORMAT_BGR24);
  if (dib.IsNull()) return -1;
  if (!request.nativeOutput && !request.keepRawInfo) {
    SIZE target = request.target;
    int width = dib->GetWidth(), height = dib->GetHeight();
    // Pages are only made smaller: one that fits the target on both sides keeps its size.
    if (target.cx > 0 && target.cy > 0 && (width > target.cx || height > target.cy)) {
      if (!request.doNotFit && (request.mode == 0 || request.mode == 3) && maximum.cx > 0 && maximum.cy > 0) {
        // The smaller factor keeps the proportions. A 4000 x 2000 page with maximum 800 x 600
        // gives min(0.2, 0.3) = 0.2, so 800 x 400. A factor above 1 leaves the requested target,
        // and the lower limit of 1 keeps a very thin page from losing a side.
        double f = std::min(double(maximum.cx) / width, double(maximum.cy) / height);
        if (f <= 1.0) {
          target.cx = std::max(1, int(width * f + 0.5));
          target.cy = std::max(1, int(height * f + 0.5));
        }
      }
      // The division is whole-number, so method 1 starts at a fourfold reduction: 4000 to 1000
      // gives 4, while 3999 to 1000 gives 3 and stays with method 0.
      int method = (width / target.cx > 3 || height / target.cy > 3) ? 1 : 0;
      // Palette pictures that are not grey keep the method chosen above even when nearest is
      // requested.
      if ((request.flags & DECODEREQ_NEAREST) && (dib->GetBitCount() > 8 || dib->IsGrey())) method = 3;
      dib = ResizeDIB(dib, target, method, nullptr, nullptr, 5, 1);
      if (dib.IsNull()) return -1;
    }
    const bool forced = (request.flags & DECODEREQ_FORCE_CONVERSION) != 0;
    int paletteMode = request.paletteMode;
    // This also means that a forced conversion to 8 bits uses 240 colours and not 236.
    if (forced && paletteMode == 3) paletteMode = 2;
    // Without force the depth is only lowered. A bit count other than 8, 16 or 24 leaves the
    // picture as it is.
    if (request.bitCount < dib->GetBitCount() || forced) {
      if (request.bitCount == 24) {
        dib = ConvertDIBFormat(dib, DIB_FORMAT_BGR24);
      } else if (request.bitCount == 8 || request.bitCount == 16) {
        // Colour reduction by palette mode: 236 colours for the optimal palette, else 240.
        int colors = request.bitCount == 8 ? (paletteMode == 3 ? 236 : 240) : 0;
        dib = QuantizeDIB(dib, paletteMode, request.bitCount, colors);
      }
      if (dib.IsNull()) return -1;
    }
    // ApplyGamma acts on 24 and 32 bits alone, so a picture just reduced to 8 or 16 bits passes
    // through unchanged.
    if (request.gamma != 1.0 && request.gamma > 0.0) ApplyGamma(dib, request.gamma);
  }
  int format = dib->GetFormat();
  // Deep pictures are kept apart from the others; m_deep tells which of the two members holds the
  // result.
  if (format == DIB_FORMAT_RGBA64 || format == DIB_FORMAT_GREY16) {
    m_deepDib = dib;
    m_deep = true;
  } else {
    m_dib = dib;
    if (dib->GetBitCount() <= 8) {
      m_palette = dib->CreateHPALETTE();
      m_ownsPalette = m_palette != nullptr;
    }
  }
  m_progress = 10000;
  return m_dib.IsNull() && m_deepDib.IsNull() ? -1 : 0;
}

// Stands in for a row-wise decode: keeps the whole page in m_wholeDib and fills m_startOutput as
// the plug-in would have. Unlike DecodeWhole, it returns the plug-in's own error code.
int32_t DecodeSession::DecodeForRows() {
  PageDecodeParams params;
  BuildParams(params, false);
  memset(&m_decodeOutput, 0, sizeof m_decodeOutput);
  int32_t result = m_decoder->PageDecode(m_handle, &params, &m_decodeOutput);
  if (result != 0) {
    if (m_decodeOutput.dib) GlobalFree(m_decodeOutput.dib);
    m_decodeOutput.dib = nullptr;
    return result;
  }
  if (!m_decodeOutput.dib) return -1;
  CDIBFactory::CreateInstance();
  CDIBFactory::GetInstance()->CreateFromHGLOBAL(m_wholeDib, m_decodeOutput.dib, FALSE);
  m_decodeOutput.dib = nullptr;
  if (m_wholeDib.IsNull()) return -1;
  TakeRawInfo();
  if (!DevelopIfDue(m_wholeDib, false)) return -1;
  // Rows are handed out at 24 or 32 bits.
  if (m_wholeDib->GetBitCount() != 24 && m_wholeDib->GetBitCount() != 32)
    m_wholeDib = ConvertDIBFormat(m_wholeDib, DIB_FORMAT_BGR24);
  if (m_wholeDib.IsNull()) return -1;
  memset(&m_startOutput, 0, sizeof m_startOutput);
  // The shift moves the decode flags clear of the low five bits, where Start reads the row order:
  // 0x8 becomes 0x800.
  m_startOutput.flags = DECODESTART_ROWS_FROM_BOTTOM | ((m_decodeOutput.flags & 0xE) << 8);
  m_startOutput.width = m_wholeDib->GetWidth();
  m_startOutput.height = m_wholeDib->GetHeight();
  m_startOutput.bitCount = m_wholeDib->GetBitCount();
  m_rowsHandedOut = 0;
  return 0;
}

// Gives out one row, from the bottom up: with height 100 the first call has the rectangle from 99
// to 100. The row pointer leads into m_wholeDib and is valid while that picture is kept. After the
// last row the result is -2.
int32_t DecodeSession::NextRow(PageDecodeProgress& progress) {
  memset(&progress, 0, sizeof progress);
  const int height = m_wholeDib->GetHeight();
  const int n = m_rowsHandedOut;
  if (n >= height) return -2;
  progress.rect = RECT{0, height - n - 1, m_wholeDib->GetWidth(), height - n};
  progress.row = m_wholeDib->GetScanLine(n);  // stored rows are bottom-up: row n from the bottom
  progress.rowsDone = n + 1;
  progress.rowsTotal = height;
  // The page count and index come from the plug-in and the caller: the thousandths are held to
  // 32 bits.
  const auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Pages count as 1000 steps: on page index 1 of 3 with 50 of 100 rows done this is 1500 of 3000.
  progress.numerator = held(int64_t(m_pageIndex) * 1000 + int64_t(n + 1) * 1000 / height);
  progress.denominator = held(int64_t(m_pageCount) * 1000);
  ++m_rowsHandedOut;
  return 0;
}

// Must succeed before Step can write rows. Stop comes first so that an earlier decode is ended,
// and the request is stored next because BuildParams and Step read it.
int32_t DecodeSession::Start(const ImageDecodeRequest& request) {
  Stop();
  m_request = request;
  ImageInfoRecord imageInfo{};
  int32_t result = m_decoder->GetImageInfo(m_handle, &imageInfo);
  if (result < 0) return result;
  PageInfoRecord pageInfo{};
  result = m_decoder->GetPageInfo(m_handle, request.page, &pageInfo);
  if (result < 0) return result;
  m_pageCount = imageInfo.pageCount > 0 ? int32_t(imageInfo.pageCount) : 1;
  m_pageIndex = request.page;
  PageDecodeParams params;
  BuildParams(params, false);
  memset(&m_startOutput, 0, sizeof m_startOutput);
  // Once set, m_progressive makes Step ask the plug-in for rows and makes Stop end its decode,
  // also when a check below refuses the page.
  if (m_decoder->PageDecodeStart(m_handle, &params, &m_startOutput) == 0) {
    m_progressive = true;
  } else {
    result = DecodeForRows();
    if (result != 0) return result;
  }
  // What a plug-in delivers is bounded before the output is made for it.
  const uint32_t order = m_startOutput.flags & 0x1F;
  // Sides up to 131072 and depths of 24 or 32 bits pass, with exactly one of the two row orders.
  // Step and WriteRow rely on these limits for their divisions and copy sizes.
  if (m_startOutput.width <= 0 || m_startOutput.height <= 0 || m_startOutput.width > (1 << 17) ||
      m_startOutput.height > (1 << 17) || (m_startOutput.bitCount != 24 && m_startOutput.bitCount != 32) ||
      (order != DECODESTART_ROWS_FROM_TOP && order != DECODESTART_ROWS_FROM_BOTTOM))
    return -2;
  m_source = SIZE{m_startOutput.width, m_startOutput.height};
  SIZE target = request.target;
  // The output takes the source's size for native output or when the target lacks a side; WriteRow
  // then copies rows unscaled.
  if (target.cx <= 0 || target.cy <= 0 || request.nativeOutput) target = m_source;
  CDIBFactory::CreateInstance();
  CDIBFactory::GetInstance()->GetDIB(m_dib, target.cx, target.cy, m_startOutput.bitCount);
  if (m_dib.IsNull()) return -1;
  m_rowsWritten = 0;
  m_progress = 0;
  return 0;
}

// Source row `sourceRow` (counted from the top) goes to every output row that maps onto it, each
// pixel taken from the nearest source column.
void DecodeSession::WriteRow(int sourceRow, const uint8_t* row) {
  const int outWidth = m_dib->GetWidth(), outHeight = m_dib->GetHeight();
  const int bytes = m_dib->GetBitCount() / 8;
  // Both ends round up, so one row's end is the next row's start and an output row is filled from
  // one source row. Going from 4 rows to 2, source rows 0 and 2 are written and 1 and 3 fall away;
  // from 2 to 4, row 0 fills rows 0 and 1.
  int first = int((int64_t(sourceRow) * outHeight + m_source.cy - 1) / m_source.cy);
  int last = int((int64_t(sourceRow + 1) * outHeight + m_source.cy - 1) / m_source.cy);
  for (int y = first; y < last && y < outHeight; ++y) {
    // The DIB is stored bottom-up, so output row 0, the top one, is its last scan line.
    uint8_t* out = m_dib->GetScanLine(outHeight - 1 - y);
    if (outWidth == m_source.cx) {
      memcpy(out, row, size_t(outWidth) * size_t(bytes));
    } else {
      for (int x = 0; x < outWidth; ++x)
        memcpy(out + x * bytes, row + size_t(int64_t(x) * m_source.cx / outWidth) * size_t(bytes), size_t(bytes));
    }
    ++m_rowsWritten;
  }
}

// Handles up to `rows` steps and stops early when the page is complete. An error is returned at
// once; rows already written stay in the picture, but no changed rectangle is reported for that
// call.
int32_t DecodeSession::Step(int rows, int* rectCount, RECT* rects) {
  if (rectCount) *rectCount = 0;
  if (m_dib.IsNull()) return -2;
  int top = INT32_MAX, bottom = -1;
  for (int i = 0; i < rows && m_progress < 10000; ++i) {
    PageDecodeProgress progress;
    memset(&progress, 0, sizeof progress);
    int32_t result = m_progressive ? m_decoder->PageDecodeStep(m_handle, &progress) : NextRow(progress);
    if (result != 0) return result;
    // Keeps the division below from dividing by zero and its result between 0 and 10000.
    if (progress.rowsTotal <= 0 || progress.rowsDone < 0 || progress.rowsDone > progress.rowsTotal) return -2;
    // Rounding down means 10000 is reached only with the last row: 999 of 1000 gives 9990. The
    // 64-bit product cannot overflow.
    m_progress = int32_t(int64_t(progress.rowsDone) * 10000 / progress.rowsTotal);
    if (progress.denominator > 0) m_totalProgress = MulDiv(progress.numerator, 10000, progress.denominator);
    const RECT& r = progress.rect;
    // An empty rectangle reports progress without a row, so there is nothing to write.
    if (r.bottom <= r.top) continue;
    // WriteRow reads a full source row from the pointer, so a step must bring exactly one row, at
    // full width and inside the page.
    if (!progress.row || r.left != 0 || r.right != m_source.cx || r.top < 0 || r.bottom > m_source.cy ||
        r.bottom - r.top != 1)
      return -2;
    if (m_request.gamma != 1.0 && m_request.gamma > 0.0 && !m_request.nativeOutput) {
      // Rows come from the plug-in's or the whole page's memory: correct a copy.
      const int bytes = m_startOutput.bitCount / 8;
      m_rowCopy.assign(progress.row, progress.row + size_t(m_source.cx) * size_t(bytes));
      // The table is built for the first row that needs it and kept until Stop.
      if (!m_gamma) {
        m_gamma = std::make_unique<CGammaTable>();
        m_gamma->SetGamma(m_request.gamma);
      }
      const BYTE* map = m_gamma->GetTable8();
      for (int x = 0; x < m_source.cx; ++x)
        for (int c = 0; c < 3; ++c) m_rowCopy[size_t(x * bytes + c)] = map[m_rowCopy[size_t(x * bytes + c)]];
      WriteRow(r.top, m_rowCopy.data());
    } else {
      WriteRow(r.top, progress.row);
    }
    top = std::min<int>(top, r.top);
    bottom = std::max<int>(bottom, r.bottom);
  }
  if (bottom > top) {
    const int outHeight = m_dib->GetHeight();
    // The top rounds down and the bottom up so that the rectangle covers the rows touched: source
    // rows 10 to 12 of 100 in an output of 25 rows give 2 to 3.
    RECT changed{0, int(int64_t(top) * outHeight / m_source.cy), m_dib->GetWidth(),
                 int((int64_t(bottom) * outHeight + m_source.cy - 1) / m_source.cy)};
    if (rectCount && rects) {
      *rectCount = 1;
      rects[0] = changed;
    }
    // A right edge of 0 marks that nothing was recorded yet. Without this the minimum below would
    // hold the top at 0.
    if (m_updated.right == 0) m_updated = changed;
    m_updated.top = std::min(m_updated.top, changed.top);
    m_updated.bottom = std::max(m_updated.bottom, changed.bottom);
  }
  return 0;
}
