/*
 * Decodes the pages of one image through a plug-in decoder and keeps a description and a bitmap
 * for each page. Open opens the source, finds a decoder and describes the first page; Close undoes
 * the opening but keeps the pages, so sizes and pictures can still be read afterwards. DecodePage
 * runs a decode to its end in one call, while BeginDecode, DecodeStep and EndDecode spread it over
 * many calls. Both ways share m_session, which exists only while a decode runs, and leave their
 * outcome in m_result and m_time.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DecodeSession.h"
#include "Dib.h"
#include "ImageSource.h"
#include "PlugInManager.h"
#include "PlugInText.h"
#include "QDE_PlugIn.h"

namespace {

// What a plug-in may report before the host allocates for it.
const int32_t kMaxImagePages = 10000;
const int32_t kMaxPageSide = 1 << 17;
const int64_t kMaxPagePixels = int64_t(1) << 30;
const int32_t kMaxBitsPerSample = 64;
const int32_t kMaxSamplesPerPixel = 16;
const int32_t kNoMorePages = -9;

// The product is taken in 64 bits, since two sides within the limit can still overflow 32: 131072
// by 131072 is 2^34. A page of 131072 by 8192 is exactly 2^30 pixels and passes. Zero sizes are
// accepted.
bool PageInfoIsSane(const PageInfoRecord& info) {
  return info.width >= 0 && info.height >= 0 && info.width <= kMaxPageSide && info.height <= kMaxPageSide &&
         int64_t(info.width) * info.height <= kMaxPagePixels && info.bitsPerSample >= 0 &&
         info.bitsPerSample <= kMaxBitsPerSample && info.samplesPerPixel >= 0 &&
         info.samplesPerPixel <= kMaxSamplesPerPixel;
}

}  // namespace

// Shrinks a size into a box and keeps its proportions; it does not enlarge. A box side of zero or
// less sets no limit in that direction. For 4000 x 3000 in 1000 x 1000 the cross products say the
// width is the tighter side, which gives 1000 x 750.
SIZE FitSizeInBox(SIZE size, SIZE box) {
  if (size.cx <= 0 || size.cy <= 0) return size;
  if (box.cx <= 0) box.cx = size.cx;
  if (box.cy <= 0) box.cy = size.cy;
  SIZE out = size;
  if (int64_t(size.cx) * box.cy > int64_t(size.cy) * box.cx) {
    if (size.cx > box.cx) out = SIZE{box.cx, MulDiv(size.cy, box.cx, size.cx)};
  } else if (size.cy > box.cy) {
    out = SIZE{MulDiv(size.cx, box.cy, size.cy), box.cy};
  }
  // A very thin picture can round to nothing: 10000 x 1 in a box of 100 x 100 gives 100 x 0,
  // raised here to 100 x 1.
  if (out.cx < 1) out.cx = 1;
  if (out.cy < 1) out.cy = 1;
  return out;
}

Image::Image(LPCWSTR path, CPlugInManager* manager)
    : m_source(std::make_shared<FileImageSource>(path, 0, 0)), m_manager(manager ? manager : &CPlugInManager::GetInstance()) {
  // The value 1 marks a format code not yet determined; GetFormatCode looks for it.
  m_imageInfo.formatCode = 1;
}

Image::~Image() {
  // The ownership flag is set before the plug-in fills the record and tested afterwards, so a
  // plug-in that clears it keeps the block.
  if (m_imageInfo.block && (m_imageInfo.flags & IMAGEINFO_HOST_OWNS_BLOCK)) GlobalFree(m_imageInfo.block);
  Close();
  for (size_t i = 0; i < m_pages.size(); ++i) ReleasePageData(int(i));
  for (auto& page : m_pages)
    if (page->info.block && (page->info.flags & PAGEINFO_HOST_OWNS_BLOCK)) GlobalFree(page->info.block);
}

// Returns 0 or a negative code: -2 when already open or without a source, -200 when the source
// fails, -6 when no decoder takes the image, otherwise the plug-in's own code. A failure can leave
// the source or the handle open, so the callers follow it with Close.
int32_t Image::Open() {
  if (m_handle || !m_source) return -2;
  // Zero replaces the marker 1, so after a failed open GetFormatCode returns 0 instead of trying
  // again.
  m_imageInfo.formatCode = 0;
  if (!m_source->Open()) return -200;
  m_sourceOpen = true;
  m_byteOrder = m_source->IsLittleEndian();
  int32_t nameFlag = 0;
  memset(&m_openRecord, 0, sizeof m_openRecord);
  m_openRecord.path = m_source->GetFileName(&nameFlag);
  if (nameFlag) m_openRecord.flags |= 1;
  m_openRecord.data = m_source->GetData();
  m_openRecord.byteCount = uint32_t(m_source->GetSize());
  m_openRecord.read = ImageSourceRead;
  m_openRecord.readContext = m_source.get();
  LPCWSTR path = static_cast<LPCWSTR>(m_openRecord.path);
  QDE_PlugIn* preferred = nullptr;
  // A source that decides by file name also fixes the format code here. In the other case the name
  // merely suggests which decoder to prefer.
  if (m_source->UseFileNameForDecoder()) {
    m_imageInfo.formatCode = uint32_t(m_manager->GetFormatCodeForFile(path));
    preferred = m_manager->FindDecoderForFormat(m_imageInfo.formatCode);
  } else if (path && *path) {
    preferred = m_manager->FindDecoderForFormat(uint32_t(m_manager->GetFormatCodeForFile(path)));
  }
  m_decoder = m_manager->FindDecoder(m_openRecord, preferred, &m_handle, path && *path);
  if (!m_decoder) return -6;
  if (m_imageInfo.block && (m_imageInfo.flags & IMAGEINFO_HOST_OWNS_BLOCK)) GlobalFree(m_imageInfo.block);
  // The page count is saved across the clearing and the larger one wins: 5 from an earlier open
  // and 3 now give 5. The cap is applied to the plug-in's number before the comparison.
  uint32_t pages = m_imageInfo.pageCount;
  memset(&m_imageInfo, 0, sizeof m_imageInfo);
  m_imageInfo.flags = IMAGEINFO_HOST_OWNS_BLOCK;
  int32_t result = m_decoder->GetImageInfo(m_handle, &m_imageInfo);
  if (m_imageInfo.pageCount > uint32_t(kMaxImagePages)) m_imageInfo.pageCount = kMaxImagePages;
  if (pages > m_imageInfo.pageCount) m_imageInfo.pageCount = pages;
  if (result < 0) return result;
  // Describing page 0 here is what lets a mere Probe supply the width, height and bit depth of the
  // first page.
  int32_t described = EnsurePageInfo(0);
  return described < 0 ? described : 0;
}

// Can be called repeatedly and after a partly failed Open. The order matters: the session works on
// the handle, and the plug-in may read through the source until its handle is closed. It also sets
// m_time to zero, so callers store the elapsed time after calling it.
void Image::Close() {
  std::lock_guard<std::recursive_mutex> guard(m_guard);
  m_session.reset();
  m_progressiveParams.reset();
  m_time = 0;
  if (m_decoder && m_handle) m_decoder->CloseImage(m_handle);
  m_handle = 0;
  if (m_sourceOpen && m_source) m_source->Close();
  m_sourceOpen = false;
}

// Appends descriptions in page order up to the wanted one: with two pages known, asking for page 4
// queries 2, 3 and 4. Known pages are not queried again, and those added before an error stay. The
// handle must be open if a page is lacking.
int32_t Image::EnsurePageInfo(int page) {
  if (!m_decoder) return -2;
  if (page >= kMaxImagePages) return kNoMorePages;
  while (int(m_pages.size()) < page + 1) {
    PageInfoRecord info;
    memset(&info, 0, sizeof info);
    info.flags = PAGEINFO_HOST_OWNS_BLOCK;
    int32_t result = m_decoder->GetPageInfo(m_handle, int32_t(m_pages.size()), &info);
    if (result < 0) return result;
    if (!PageInfoIsSane(info)) {
      // The refused record does not reach m_pages, so the clean-up in the destructor would miss
      // its block.
      if (info.block && (info.flags & PAGEINFO_HOST_OWNS_BLOCK)) GlobalFree(info.block);
      return -1;
    }
    auto record = std::make_unique<IImage::Page>();
    record->info = info;
    record->size = SIZE{info.width, info.height};
    if (info.flags & PAGEINFO_SCALABLE) record->flags |= PAGE_SCALABLE;
    if (info.flags & PAGEINFO_GREY) record->flags |= PAGE_GREY;
    m_pages.push_back(std::move(record));
  }
  return 0;
}

// Opens and closes the image just to learn its format and first page. m_probed is set on failure
// too, so LazyProbe does not reopen a bad file for every getter; ReleaseDecoder(true) allows a new
// attempt.
bool Image::Probe() {
  if (m_handle) return true;
  int32_t result = Open();
  Close();
  m_probed = true;
  m_result = result;
  return result == 0;
}

void Image::LazyProbe() {
  if (!m_probed && !m_handle) Probe();
}

// Returns null for an index beyond the pages described so far, which the getters turn into 0. It
// does not fetch a description itself.
const IImage::Page* Image::GetPage(int page) const {
  int index = PageIndex(page);
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)].get() : nullptr;
}

int32_t Image::GetWidth(int page) {
  LazyProbe();
  const IImage::Page* record = GetPage(page);
  return record ? record->info.width : 0;
}

int32_t Image::GetHeight(int page) {
  LazyProbe();
  const IImage::Page* record = GetPage(page);
  return record ? record->info.height : 0;
}

// Bits per sample times samples, so three samples of 8 bits give 24.
int32_t Image::GetBitDepth(int page) {
  LazyProbe();
  const IImage::Page* record = GetPage(page);
  return record ? record->info.bitsPerSample * record->info.samplesPerPixel : 0;
}

// Resolves the code on first use. When the source goes by file name this needs no opening of the
// image; otherwise a Probe fills m_imageInfo.
uint32_t Image::GetFormatCode() {
  if (m_imageInfo.formatCode == 1) {
    if (m_source && m_source->UseFileNameForDecoder()) {
      int32_t nameFlag = 0;
      m_imageInfo.formatCode = uint32_t(m_manager->GetFormatCodeForFile(m_source->GetFileName(&nameFlag)));
    } else if (!m_probed) {
      Probe();
    }
  }
  return m_imageInfo.formatCode;
}

bool Image::HasPageData(int page) {
  const IImage::Page* record = GetPage(page);
  if (!record) return false;
  return PageIndex(page) != m_currentPage || (record->flags & PAGE_DECODED);
}

CDIBHandle Image::GetPageDIB(int page) {
  const IImage::Page* record = GetPage(page);
  if (!record) return CDIBHandle();
  return record->deepDib.IsNull() ? record->dib : record->deepDib;
}

// Drops the decoded picture but keeps the description in info. The palette is deleted only when
// PAGE_PALETTE says the record took it over.
void Image::ReleasePageData(int page) {
  if (page < 0 || page >= int(m_pages.size())) return;
  IImage::Page& record = *m_pages[size_t(page)];
  record.dib.Release();
  record.deepDib.Release();
  if (record.palette && (record.flags & PAGE_PALETTE)) DeleteObject(record.palette);
  record.palette = nullptr;
  record.metafile = nullptr;
  record.flags &= ~uint32_t(PAGE_DECODED | PAGE_METAFILE | PAGE_PALETTE | 0x40 | 0x80 | 0x100);
}

// With all false only the pictures and the open handle go. With all true the object returns to its
// state before probing, so the next getter probes again. Close must run first because it needs
// m_decoder to close the handle.
void Image::ReleaseDecoder(bool all) {
  Close();
  for (size_t i = 0; i < m_pages.size(); ++i) ReleasePageData(int(i));
  if (!all) return;
  for (auto& page : m_pages)
    if (page->info.block && (page->info.flags & PAGEINFO_HOST_OWNS_BLOCK)) GlobalFree(page->info.block);
  m_pages.clear();
  m_imageInfo.formatCode = 1;
  m_imageInfo.pageCount = 0;
  memset(m_imageInfo.reserved0, 0, sizeof m_imageInfo.reserved0);
  m_probed = false;
  m_decoder = nullptr;
}

bool Image::IsRawPlugIn() {
  if (!m_decoder && !m_handle) {
    Probe();
    return false;
  }
  if (!m_decoder || !m_decoder->GetInformation()) return false;
  std::u16string name = PlugInWiden(m_decoder->GetInformation()->GetName(false), CP_ACP);
  return PlugInContainsNoCase(name.c_str(), u"RAW Plug-in");
}

// A scalable page is sized by area, up or down: 100 x 50 with a target area of 20000 has the
// factor sqrt(20000 / 5000) = 2 and becomes 200 x 100. Other pages are only shrunk into the
// maximum box.
SIZE Image::TargetSize(const IImage::Page& page, const ImageDecodeParams& params) const {
  SIZE own{page.info.width, page.info.height};
  if ((page.flags & PAGE_SCALABLE) && params.targetArea > 0 && own.cx > 0 && own.cy > 0) {
    double factor = std::sqrt(double(params.targetArea) / (double(own.cx) * own.cy));
    return SIZE{LONG(own.cx * factor), LONG(own.cy * factor)};
  }
  return FitSizeInBox(own, SIZE{params.maxWidth, params.maxHeight});
}

// Decodes the current page, or with allPages that page and the ones after it, before returning. It
// refuses to run while a session exists. m_currentPage is not moved; the loop counts in its own
// variable.
bool Image::DecodePage(const ImageDecodeParams& params) {
  if (m_session) return false;
  if (params.allPages)
    for (size_t i = 0; i < m_pages.size(); ++i) ReleasePageData(int(i));
  else
    ReleasePageData(m_currentPage);
  m_time = 0;
  DWORD start = GetTickCount();
  m_result = Open();
  if (m_result != 0) {
    Close();
    return false;
  }
  // From here on each way out passes through Close, which destroys the session before the handle
  // it was built on.
  m_session = std::make_unique<DecodeSession>(m_decoder, m_handle);
  m_decodeMode = params.mode;
  int page = m_currentPage;
  int32_t described = EnsurePageInfo(page);
  if (described < 0) {
    m_result = params.allPages ? kNoMorePages : described;
    Close();
    if (params.allPages) m_result = 0;
    return m_result == 0;
  }
  const bool raw = IsRawPlugIn();
  for (;;) {
    IImage::Page& record = *m_pages[size_t(page)];
    ImageDecodeRequest request;
    BuildRequest(request, page, params, raw);
    m_session->Stop();
    m_result = m_session->DecodeWhole(request, SIZE{params.maxWidth, params.maxHeight});
    uint32_t outputFlags = m_session->GetOutputFlags();
    record.flags |= PAGE_DECODED;
    // The session's bits 0x2, 0x4 and 0x8 become the page's 0x40, 0x80 and 0x100. BeginDecode sets
    // the same page bits from a different group of start flags.
    if (outputFlags & 0x2) record.flags |= 0x40;
    if (outputFlags & 0x4) record.flags |= 0x80;
    if (outputFlags & 0x8) record.flags |= 0x100;
    KeepRawInfo(params);
    record.autoRotated = m_session->IsAutoRotated();
    const CDIBHandle& stored = m_session->IsDeep() ? m_session->GetDeepDIB() : m_session->GetDIB();
    if (m_session->IsDeep())
      record.deepDib = stored;
    else
      record.dib = stored;
    // The record takes over the palette, and the flag tells ReleasePageData to delete it.
    if (HPALETTE palette = m_session->TakePalette(true)) {
      record.palette = palette;
      record.flags |= PAGE_PALETTE;
    }
    // Without a bitmap the requested size and 24 bits are recorded, so the fields do not keep
    // values from an earlier decode.
    if (!stored.IsNull()) {
      record.size = stored->GetSize();
      record.bitCount = stored->GetBitCount();
    } else {
      record.size = request.target;
      record.bitCount = 24;
    }
    if (m_result < 0 || !params.allPages || !(m_imageInfo.flags & 0x3)) break;
    if (page + 1 >= int32_t(m_imageInfo.pageCount)) break;
    if (EnsurePageInfo(page + 1) < 0) {
      m_result = kNoMorePages;
      break;
    }
    ++page;
  }
  Close();
  // The loop ends with this code when the page count promised more pages than could be described.
  // The pages before are complete, so it counts as success.
  if (m_result == kNoMorePages && params.allPages) m_result = 0;
  // Stored after Close, which clears it. The unsigned subtraction stays right when the tick
  // counter wraps.
  m_time = int32_t(GetTickCount() - start);
  return m_result == 0;
}

// Turns the caller's parameters into a request for one page. The page must already be described,
// because TargetSize reads its record.
void Image::BuildRequest(ImageDecodeRequest& request, int page, const ImageDecodeParams& params, bool raw) const {
  request.page = page;
  request.target = TargetSize(*m_pages[size_t(page)], params);
  request.bitCount = params.bitCount;
  request.paletteMode = params.paletteMode;
  request.gamma = params.gamma;
  request.flags = 0;
  if (params.topDown) request.flags |= DECODEREQ_TOP_DOWN;
  // Forced conversion is passed on only together with 8-bit output.
  if (params.forceConversion && params.bitCount == 8) request.flags |= DECODEREQ_FORCE_CONVERSION;
  if (params.renderMetafiles) request.flags |= DECODEREQ_RENDER_METAFILES;
  if (params.nearest) request.flags |= DECODEREQ_NEAREST;
  if (params.metafilesX4) request.flags |= DECODEREQ_METAFILE_X4;
  if (params.keepAlpha) request.flags |= DECODEREQ_KEEP_ALPHA;
  request.mode = params.mode;
  request.doNotFit = params.doNotFit;
  request.passThrough[0] = params.passThrough[0];
  request.passThrough[1] = params.passThrough[1];
  request.nativeOutput = params.nativeOutput;
  request.keepRawInfo = params.keepRawInfo;
  request.rawPlugIn = raw;
  request.plugInFlag8 = params.plugInFlag8;
  request.takeDevelopSize = params.takeDevelopSize;
  request.developText = m_developText;
}

// Copies what the session reports about a raw image. In mode 5 the camera fields are taken even
// when keepRawInfo is off; with it on, the whole input is replaced at the end.
void Image::KeepRawInfo(const ImageDecodeParams& params) {
  const DecodeRawInfo& reported = m_session->GetRawInfo();
  RAWRenderInput& input = m_rawInfo.input;
  if (params.mode == 5 && (reported.flags & RAWINFO_CAMERA)) {
    std::copy_n(reported.input.CameraMaker, RAWRenderInput::CameraTextLength, input.CameraMaker);
    std::copy_n(reported.input.CameraModel, RAWRenderInput::CameraTextLength, input.CameraModel);
    std::copy_n(reported.input.LensModel, RAWRenderInput::CameraTextLength, input.LensModel);
    input.IsoSpeed = reported.input.IsoSpeed;
    input.ShutterMicroseconds = reported.input.ShutterMicroseconds;
    input.ApertureHundredths = reported.input.ApertureHundredths;
    input.FocalLengthTenths = reported.input.FocalLengthTenths;
    std::copy_n(reported.input.CameraValues, 2, input.CameraValues);
  }
  if (!params.keepRawInfo) {
    m_rawInfo.kept = false;
    return;
  }
  m_rawInfo.kept = true;
  m_rawInfo.flags = reported.flags;
  m_rawInfo.developText = reported.developText;
  std::copy_n(reported.developValues, 4, m_rawInfo.developValues);
  input = reported.input;
}

// Must run while the session still exists. Without a bitmap the size and bit count set by
// BeginDecode remain.
void Image::StoreSessionPictures(IImage::Page& page) {
  const CDIBHandle& dib = m_session->GetDIB();
  page.dib = dib;
  if (!dib.IsNull()) {
    page.size = dib->GetSize();
    page.bitCount = dib->GetBitCount();
  }
  page.autoRotated = m_session->IsAutoRotated();
}

int32_t Image::GetDecodeProgress() const { return m_session ? m_session->GetProgress(false) : 0; }

// Returns 1 only when a new stepwise decode has started; otherwise 0, with the reason of a failed
// start in m_result. If a session is already running, only the stored parameters and the mode
// change, and later pages of that decode use them.
int32_t Image::BeginDecode(const ImageDecodeParams& params) {
  m_progressiveParams = std::make_unique<ImageDecodeParams>(params);
  m_decodeMode = params.mode;
  if (m_session) return 0;
  if (params.allPages)
    for (size_t i = 0; i < m_pages.size(); ++i) ReleasePageData(int(i));
  else
    ReleasePageData(m_currentPage);
  m_result = 0;
  m_startTick = GetTickCount();
  int32_t opened = Open();
  if (opened != 0) {
    m_result = opened;
    Close();
    m_time = 0;
    return 0;
  }
  m_progressiveParams = std::make_unique<ImageDecodeParams>(params);
  m_session = std::make_unique<DecodeSession>(m_decoder, m_handle);
  int32_t described = EnsurePageInfo(m_currentPage);
  if (described < 0) {
    // EndDecode leaves m_result alone, so the reason can be set before the clean-up.
    m_result = described;
    EndDecode(true);
    return 0;
  }
  ImageDecodeRequest request;
  BuildRequest(request, m_currentPage, params, IsRawPlugIn());
  int32_t started = m_session->Start(request);
  if (started != 0) {
    m_result = started;
    EndDecode(true);
    return 0;
  }
  // A plug-in that decodes row by row reports nothing at the start; one read whole has already.
  KeepRawInfo(params);
  IImage::Page& page = *m_pages[size_t(m_currentPage)];
  page.flags &= ~uint32_t(PAGE_DECODED | PAGE_METAFILE | PAGE_PALETTE);
  uint32_t startFlags = m_session->GetStartFlags();
  if (startFlags & 0x200) page.flags |= 0x40;
  if (startFlags & 0x400) page.flags |= 0x80;
  if (startFlags & 0x800) page.flags |= 0x100;
  // Storing the bitmap at the start lets GetPageDIB return it between steps. PAGE_DECODED stays
  // off until the page is finished.
  page.dib = m_session->GetDIB();
  if (!page.dib.IsNull()) {
    page.size = page.dib->GetSize();
    page.bitCount = page.dib->GetBitCount();
  } else {
    page.size = request.target;
    page.bitCount = 24;
  }
  return 1;
}

// Advances the running page and hands back the changed rectangles. A progress of 10000 means the
// page is finished. With allPages the same session is then started on the next page; when none is
// left, the session stays until the caller ends it with EndDecode.
bool Image::DecodeStep(int rows, int* rectCount, RECT* rects) {
  if (!m_session) {
    m_result = -2;
    return false;
  }
  m_result = m_session->Step(rows, rectCount, rects);
  if (m_session->GetProgress(false) < 10000) return m_result == 0;
  IImage::Page& page = *m_pages[size_t(m_currentPage)];
  StoreSessionPictures(page);
  page.flags |= PAGE_DECODED;
  if (m_progressiveParams && m_progressiveParams->allPages && m_currentPage + 1 < int32_t(m_imageInfo.pageCount)) {
    int next = m_currentPage + 1;
    ImageDecodeRequest request;
    if (EnsurePageInfo(next) == 0) {
      BuildRequest(request, next, *m_progressiveParams, IsRawPlugIn());
      if (m_session->Start(request) == 0) {
        // Moved only after a successful start, so on failure m_currentPage still names the last
        // finished page and EndDecode stores into the right record.
        m_currentPage = next;
        return true;
      }
    }
    // The next page cannot be started: the decode ends with the pages done so far.
    m_imageInfo.pageCount = uint32_t(m_pages.size() > size_t(next) ? next : m_pages.size());
    if (int(m_pages.size()) > next) m_pages.resize(size_t(next));
    EndDecode(false);
    m_result = 0;
  }
  return true;
}

// Saves the pictures, then tears the session down; without a session it returns -2. An incomplete
// page is marked decoded only if its progress had reached the end anyway.
int32_t Image::EndDecode(bool incomplete) {
  if (!m_session) return -2;
  if (m_currentPage >= 0 && m_currentPage < int(m_pages.size())) {
    IImage::Page& page = *m_pages[size_t(m_currentPage)];
    StoreSessionPictures(page);
    if (!incomplete || m_session->GetProgress(false) >= 10000) page.flags |= PAGE_DECODED;
  }
  // Measured before the clean-up and stored after it, since Close sets m_time to zero.
  int32_t elapsed = int32_t(GetTickCount() - m_startTick);
  {
    std::lock_guard<std::recursive_mutex> guard(m_guard);
    m_session.reset();
  }
  Close();
  m_time = elapsed;
  return 1;
}
