// The program's still image: a file opened through a decoder plug-in, described page by page and
// decoded into DIBs. The file is open only during a probe or a decode.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DibHandle.h"
#include "PlugInRecords.h"
#include "RAWRenderInput.h"

class DecodeSession;
struct ImageDecodeRequest;
class ImageSource;
class QDE_PlugIn;
class CPlugInManager;

#define PAGE_DECODED 0x1
#define PAGE_METAFILE 0x2
#define PAGE_PALETTE 0x4
#define PAGE_SCALABLE 0x10
#define PAGE_GREY 0x20

struct ImageDecodeParams {
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  int32_t bitCount = 24;
  int32_t paletteMode = 0;
  double gamma = 1.0;
  int32_t topDown = 0;
  int32_t nearest = 0;
  int32_t forceConversion = 0;
  int32_t allPages = 0;
  int32_t renderMetafiles = 0;
  int32_t keepAlpha = 0;
  int32_t targetArea = 0;
  int32_t metafilesX4 = 0;
  int32_t mode = 0;
  int32_t doNotFit = 0;
  int64_t passThrough[2] = {0, 0};
  int32_t nativeOutput = 0;
  int32_t keepRawInfo = 0;
  int32_t plugInFlag8 = 0;
  int32_t takeDevelopSize = 0;
};

namespace IImage {
struct Page {
  SIZE size{0, 0};
  int32_t bitCount = 24;
  HPALETTE palette = nullptr;
  HENHMETAFILE metafile = nullptr;
  uint32_t flags = 0;
  int32_t autoRotated = 0;
  PageInfoRecord info{};
  CDIBHandle deepDib;
  CDIBHandle dib;
};
}  // namespace IImage

// What a RAW plug-in reported with the last decoded page, kept when the decode asked for it (the
// keep-RAW-information flag of the parameters); the camera texts and values also with mode 5.
struct ImageRawInfo {
  bool kept = false;   // the last decode kept what is below
  uint32_t flags = 0;  // the RAWINFO_ bits of what the plug-in reported
  std::u16string developText;
  float developValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  RAWRenderInput input;
};

// Fits `size` into `box` (a zero side is the size's own), only ever downwards; sides at least 1.
SIZE FitSizeInBox(SIZE size, SIZE box);

class Image {
 public:
  explicit Image(LPCWSTR path, CPlugInManager* manager = nullptr);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int32_t Open();
  void Close();
  bool Probe();
  int32_t GetWidth(int page = -1);
  int32_t GetHeight(int page = -1);
  int32_t GetBitDepth(int page = -1);
  uint32_t GetFormatCode();
  int32_t GetPageCount() const { return int32_t(m_imageInfo.pageCount); }
  int32_t GetDescribedPageCount() const { return int32_t(m_pages.size()); }
  bool HasPageData(int page);
  CDIBHandle GetPageDIB(int page = -1);
  const IImage::Page* GetPage(int page) const;
  void SetCurrentPage(int page) { m_currentPage = page; }

  bool DecodePage(const ImageDecodeParams& params);
  // Band-by-band decoding of the current page.
  int32_t BeginDecode(const ImageDecodeParams& params);
  bool DecodeStep(int rows, int* rectCount = nullptr, RECT* rects = nullptr);
  int32_t EndDecode(bool incomplete);
  int32_t GetDecodeProgress() const;
  void ReleasePageData(int page);
  void ReleaseDecoder(bool all);
  bool IsRawPlugIn();
  // Develop settings (typed settings XML) for the pictures of decoders that are not RAW
  // plug-ins; empty unless a caller sets them.
  void SetDevelopText(LPCWSTR text) { m_developText = text ? text : u""; }
  const std::u16string& GetDevelopText() const { return m_developText; }
  const ImageRawInfo& GetRawInfo() const { return m_rawInfo; }

  int32_t GetResult() const { return m_result; }
  QDE_PlugIn* GetDecoder() const { return m_decoder; }

 private:
  int32_t EnsurePageInfo(int page);
  void LazyProbe();
  int PageIndex(int page) const { return page < 0 ? m_currentPage : page; }
  SIZE TargetSize(const IImage::Page& page, const ImageDecodeParams& params) const;
  void BuildRequest(ImageDecodeRequest& request, int page, const ImageDecodeParams& params, bool raw) const;
  void StoreSessionPictures(IImage::Page& page);
  // Takes what the session's plug-in reported of its page, as the parameters ask.
  void KeepRawInfo(const ImageDecodeParams& params);

  int32_t m_byteOrder = 1;
  std::shared_ptr<ImageSource> m_source;
  bool m_sourceOpen = false;
  QDE_PlugIn* m_decoder = nullptr;
  uint64_t m_handle = 0;
  ImageInfoRecord m_imageInfo{};
  bool m_probed = false;
  ImageOpenRecord m_openRecord{};
  std::unique_ptr<DecodeSession> m_session;
  std::unique_ptr<ImageDecodeParams> m_progressiveParams;
  DWORD m_startTick = 0;
  int32_t m_time = 0;
  int32_t m_result = 0;
  int32_t m_currentPage = 0;
  std::vector<std::unique_ptr<IImage::Page>> m_pages;
  std::u16string m_developText;
  ImageRawInfo m_rawInfo;
  int32_t m_decodeMode = -1;
  std::recursive_mutex m_guard;
  CPlugInManager* m_manager;
};
