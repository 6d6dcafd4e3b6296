// The binary records that cross the boundary between the plug-in host and image plug-ins. Both
// sides include this header; the sizes and offsets are fixed (little-endian, 64-bit pointers).
#pragma once

#include <windows.h>

#include "WinGdi.h"

#include <cstddef>
#include <cstdint>

#define PLUGIN_KIND_ARCHIVE 0x01
#define PLUGIN_KIND_CAMERA 0x02
#define PLUGIN_KIND_DECODER 0x04
#define PLUGIN_KIND_ENCODER 0x08
#define PLUGIN_KIND_COMMAND 0x10
#define PLUGIN_KIND_PANE 0x20

// The host information block handed to every plug-in's _Init.
struct PlugInHostBlock {
  int32_t hostFlag;
  char companyName[40];
  char productName[40];
  uint8_t handleExceptions;
  uint8_t ignoreFileExtension;
  uint8_t quiet;
  uint8_t zero;
  int32_t noPrompt;
};
static_assert(sizeof(PlugInHostBlock) == 92);
static_assert(offsetof(PlugInHostBlock, handleExceptions) == 84);
static_assert(offsetof(PlugInHostBlock, noPrompt) == 88);

// The read callback of the open record: true when at least `count` bytes are readable.
typedef int32_t (*ImageReadCallback)(void* context, uint32_t count, int32_t* available, int32_t reserved);

// The open record of QDE_OpenImageW (path UTF-16) and QDE_OpenImage (path in the ANSI code page).
struct ImageOpenRecord {
  uint32_t flags;
  uint32_t padding0;
  const void* path;
  const uint8_t* data;
  uint32_t byteCount;
  uint32_t padding1;
  ImageReadCallback read;
  void* readContext;
};
static_assert(sizeof(ImageOpenRecord) == 48);
static_assert(offsetof(ImageOpenRecord, read) == 32);

// Image information (QDE_GetImageInfo).
#define IMAGEINFO_HOST_OWNS_BLOCK 0x40
struct ImageInfoRecord {
  uint32_t flags;  // bits 0, 1: further pages
  uint32_t formatCode;
  uint8_t reserved0[16];
  uint32_t pageCount;
  uint32_t reserved1;
  HGLOBAL block;
};
static_assert(sizeof(ImageInfoRecord) == 40);
static_assert(offsetof(ImageInfoRecord, pageCount) == 24);

// Page information (QDE_GetPageInfo).
#define PAGEINFO_GREY 0x2
#define PAGEINFO_SCALABLE 0x10
#define PAGEINFO_HOST_OWNS_BLOCK 0x800
struct PageInfoRecord {
  uint32_t flags;
  int32_t width;
  int32_t height;
  int32_t bitsPerSample;
  int32_t samplesPerPixel;  // with bitsPerSample: the page's bit depth
  uint8_t reserved[52];
  HGLOBAL block;
};
static_assert(sizeof(PageInfoRecord) == 80);
static_assert(offsetof(PageInfoRecord, block) == 72);

// Decode parameters (QDE_PageDecode, QDE_PageDecodeStart).
#define DECODEPARAM_NATIVE 0x2
#define DECODEPARAM_KEEP_ALPHA 0x4
#define DECODEPARAM_FLAG8 0x8
struct PageDecodeParams {
  uint32_t flags;
  int32_t page;
  uint8_t reserved0[16];
  int32_t width;
  int32_t height;
  int32_t mode;
  uint32_t reserved1;
  int64_t passThrough[2];
  uint8_t reserved2[8];
};
static_assert(sizeof(PageDecodeParams) == 64);
static_assert(offsetof(PageDecodeParams, width) == 24);
static_assert(offsetof(PageDecodeParams, passThrough) == 40);

// Output of a whole-page decode: a packed DIB in global memory (or a metafile).
#define DECODEOUT_EXTRA_RECORD 0x1
#define DECODEOUT_PREMULTIPLIED 0x10
struct PageDecodeOutput {
  uint32_t flags;
  uint32_t reserved0;
  HGLOBAL dib;
  HENHMETAFILE metafile;
  int64_t values[2];
  void* rawInfo;
};
static_assert(sizeof(PageDecodeOutput) == 48);
static_assert(offsetof(PageDecodeOutput, rawInfo) == 40);

// What a RAW plug-in reports of a decoded page (PageDecodeOutput::rawInfo, with DECODEOUT_EXTRA_RECORD):
// groups of values, each valid when its flag bit is set. The plug-in keeps the record, its texts
// and the render parameters until the image is closed.
#define RAWINFO_DEVELOP_TEXT 0x01     // the camera's default tone curves (typed settings XML)
#define RAWINFO_DEVELOP_VALUES 0x02   // the as-shot white-balance multipliers
#define RAWINFO_RENDER_VALUES 0x04    // the mosaic description (the start of RAWRenderInput)
#define RAWINFO_CAMERA 0x08           // camera texts and shooting values
#define RAWINFO_ORIENTATION 0x10      // orientation in degrees and the vertical flip
#define RAWINFO_REDUCTION 0x20        // reduction power and the sensor picture's size
#define RAWINFO_RENDER_PARAMS 0x40    // a CRAWRenderParams
#define RAWINFO_DEMOSAIC_GAINS 0x80   // with RAWINFO_RENDER_VALUES: the demosaic's four gains
struct RawInfoRecord {
  uint8_t flags;
  uint8_t reserved0[7];
  const char16_t* developText;
  float developValues[4];
  uint8_t reserved1[192];
  int32_t renderValues[8];  // level multiplier, black, planes, white, pattern, row and column factors, colours
  int32_t cameraValues[5];  // ISO, shutter in microseconds, aperture x 100, focal length x 10, reserved
  char16_t cameraTexts[3][255];  // maker, model, lens
  uint8_t reserved2[34];
  int32_t cameraValue6;
  int32_t reserved3;
  int32_t orientation[2];   // degrees clockwise, vertical flip
  int32_t reduction[4];     // reduction power, sensor width, sensor height, reserved
  uint8_t reserved4[48];
  const void* renderParams;  // const CRAWRenderParams*
  double demosaicGains[4];
};
static_assert(sizeof(RawInfoRecord) == 1960);
static_assert(offsetof(RawInfoRecord, developValues) == 16);
static_assert(offsetof(RawInfoRecord, renderValues) == 224);
static_assert(offsetof(RawInfoRecord, cameraValues) == 256);
static_assert(offsetof(RawInfoRecord, cameraTexts) == 276);
static_assert(offsetof(RawInfoRecord, cameraValue6) == 1840);
static_assert(offsetof(RawInfoRecord, orientation) == 1848);
static_assert(offsetof(RawInfoRecord, reduction) == 1856);
static_assert(offsetof(RawInfoRecord, renderParams) == 1920);
static_assert(offsetof(RawInfoRecord, demosaicGains) == 1928);

// Output of QDE_PageDecodeStart.
#define DECODESTART_ROWS_FROM_TOP 0x1
#define DECODESTART_ROWS_FROM_BOTTOM 0x2
#define DECODESTART_COLUMNS_FROM_LEFT 0x4
#define DECODESTART_COLUMNS_FROM_RIGHT 0x8
#define DECODESTART_ROWS_AT_POSITIONS 0x10
struct PageDecodeStartOutput {
  uint32_t flags;
  uint8_t reserved[16];
  int32_t width;
  int32_t height;
  int32_t bitCount;
  int32_t colorCount;
  RGBQUAD colors[256];
};
static_assert(offsetof(PageDecodeStartOutput, width) == 20);
static_assert(offsetof(PageDecodeStartOutput, colors) == 36);

// One delivery of rows (QDE_PageDecodeStep).
struct PageDecodeProgress {
  uint32_t reserved0;
  RECT rect;
  uint32_t reserved1;
  const uint8_t* row;
  int32_t rowsDone;
  int32_t rowsTotal;
  int32_t numerator;
  int32_t denominator;
};
static_assert(sizeof(PageDecodeProgress) == 48);
static_assert(offsetof(PageDecodeProgress, row) == 24);

// The information record of the kinds archive, command, camera, decoder and encoder as the plug-in
// hands it over.
struct PlugInInfoRecord {
  uint32_t word0;
  uint32_t word1;
  char name[40];
  int32_t iconIndex;
  int32_t itemCount;
  const void* items;
};
static_assert(sizeof(PlugInInfoRecord) == 64);
static_assert(offsetof(PlugInInfoRecord, items) == 56);

// The pane kind's information record.
struct PaneInfoRecord {
  uint32_t recordSize;
  uint32_t word0;
  uint32_t word1;
  char name[40];
  int32_t iconIndex;
  int32_t itemCount;
  uint32_t padding;
  const void* const* items;  // each item starts with its u32 total size
};
static_assert(sizeof(PaneInfoRecord) == 72);
static_assert(offsetof(PaneInfoRecord, items) == 64);

// The "<kind>_GetPlugInInfo" entries; the host calls each through its own type.
typedef int32_t (*PlugInGetInfoFn)(const PlugInInfoRecord** info);
typedef int32_t (*PaneGetInfoFn)(const PaneInfoRecord** info);

// A decoder's (and an archive's) format record as the plug-in hands it over.
#define FORMAT_FLAG_NOT_STILL_A 0x4
#define FORMAT_FLAG_NOT_STILL_B 0x8
struct PlugInFormatRecord {
  uint32_t flags;
  uint32_t formatCode;
  char text[40];
  char shortName[8];
  const char* extensions;  // NUL-terminated texts ended by an empty text
  char secondShortName[8];
  uint32_t value0;
  uint32_t value1;
  const char* trailing;
};
static_assert(sizeof(PlugInFormatRecord) == 88);
static_assert(offsetof(PlugInFormatRecord, extensions) == 56);
static_assert(offsetof(PlugInFormatRecord, trailing) == 80);

// Four ANSI characters, the first in the lowest byte.
constexpr uint32_t MakeFormatCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
#define FORMAT_CODE_CR2 0x00325243u

// Codes the host produces for the decoder kind.
#define QDE_E_NO_ENTRY (-4)
#define QDE_E_QUARANTINED (-7)
#define QDE_E_OPEN_FAULT (-12)
#define QDE_E_UNAVAILABLE (-14)
