// One decode of one page of an Image through its decoder plug-in, turning what the plug-in
// delivers into the page's DIB (or its 16-bit-per-channel DIB).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DibHandle.h"
#include "PlugInRecords.h"
#include "RAWRenderInput.h"

class CGammaTable;
class QDE_PlugIn;

#define DECODEREQ_TOP_DOWN 0x1
#define DECODEREQ_FORCE_CONVERSION 0x2
#define DECODEREQ_RENDER_METAFILES 0x4
#define DECODEREQ_NEAREST 0x8
#define DECODEREQ_METAFILE_X4 0x10
#define DECODEREQ_KEEP_ALPHA 0x20

struct ImageDecodeRequest {
  int32_t page = 0;
  SIZE target{0, 0};
  SIZE decodeSize{0, 0};
  int32_t bitCount = 24;
  int32_t paletteMode = 0;
  double gamma = 1.0;
  uint32_t flags = 0;
  int32_t mode = 0;
  int32_t doNotFit = 0;
  int64_t passThrough[2] = {0, 0};
  int32_t nativeOutput = 0;
  int32_t keepRawInfo = 0;
  int32_t rawPlugIn = 0;
  int32_t plugInFlag8 = 0;
  int32_t takeDevelopSize = 0;
  std::u16string developText;  // the image's own develop settings (typed settings XML)
};

// What a RAW plug-in reported of the decoded page (RawInfoRecord), copied by the session.
struct DecodeRawInfo {
  uint32_t flags = 0;
  std::u16string developText;
  float developValues[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  RAWRenderInput input;
  // The page is a mosaic for the develop pipeline (its render values name a colour layout).
  bool IsMosaic() const { return (flags & RAWINFO_RENDER_VALUES) && input.MosaicPattern != 0; }
};

class DecodeSession {
 public:
  DecodeSession(QDE_PlugIn* decoder, uint64_t handle);
  ~DecodeSession();
  DecodeSession(const DecodeSession&) = delete;
  DecodeSession& operator=(const DecodeSession&) = delete;

  // 0, or a negative code (-1 no picture; -11 and others as the plug-in returned them).
  int32_t DecodeWhole(const ImageDecodeRequest& request, SIZE maximum);
  // Row-by-row decoding: Start prepares the output, each Step writes up to `rows` delivered rows
  // and reports the updated rectangles.
  int32_t Start(const ImageDecodeRequest& request);
  int32_t Step(int rows, int* rectCount = nullptr, RECT* rects = nullptr);
  void Stop();
  int32_t GetProgress(bool total) const;
  int32_t IsAutoRotated();

  const CDIBHandle& GetDIB() const { return m_dib; }
  const CDIBHandle& GetDeepDIB() const { return m_deepDib; }
  bool IsDeep() const { return m_deep; }
  uint32_t GetOutputFlags() const { return m_decodeOutput.flags; }
  uint32_t GetStartFlags() const { return m_startOutput.flags; }
  bool IsProgressive() const { return m_progressive; }
  HENHMETAFILE TakeMetafile(bool giveUp);
  // The palette of a picture of 8 bits or less; with `giveUp` the caller owns it from then on.
  HPALETTE TakePalette(bool giveUp);
  const DecodeRawInfo& GetRawInfo() const { return m_rawInfo; }

 private:
  void BuildParams(PageDecodeParams& params, bool withFlag8) const;
  int32_t DecodeForRows();
  int32_t NextRow(PageDecodeProgress& progress);
  void TakeRawInfo();
  // Develops `dib` when the decode is due for it (a RAW plug-in's text, or the image's own
  // develop text); false when the develop failed.
  bool DevelopIfDue(CDIBHandle& dib, bool wholeDecode);
  void WriteRow(int sourceRow, const uint8_t* row);
  static void ApplyGamma(const CDIBHandle& dib, double gamma);

  QDE_PlugIn* m_decoder;
  uint64_t m_handle;
  ImageDecodeRequest m_request;
  PageDecodeOutput m_decodeOutput{};
  CDIBHandle m_dib;
  CDIBHandle m_deepDib;
  bool m_deep = false;
  HENHMETAFILE m_metafile = nullptr;
  bool m_ownsMetafile = false;
  int32_t m_progress = 0;
  int32_t m_totalProgress = 0;

  PageDecodeStartOutput m_startOutput{};
  CDIBHandle m_wholeDib;
  bool m_progressive = false;
  int32_t m_rowsHandedOut = 0;
  int32_t m_rowsWritten = 0;
  int32_t m_pageIndex = 0;
  int32_t m_pageCount = 1;
  SIZE m_source{0, 0};
  RECT m_updated{0, 0, 0, 0};
  std::unique_ptr<CGammaTable> m_gamma;
  HPALETTE m_palette = nullptr;
  bool m_ownsPalette = false;
  std::vector<uint8_t> m_rowCopy;
  DecodeRawInfo m_rawInfo;
};
