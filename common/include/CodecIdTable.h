// The video engine's codec and container identifiers, looked up by their names
// in the produce profiles. The values are the engine's own.
#pragma once

#include "windows.h"

constexpr int ENGINE_CODEC_H264 = 0x2007;
constexpr int ENGINE_CODEC_MPEG4 = 0x2004;
constexpr int ENGINE_CODEC_VP8 = 0x200C;
constexpr int ENGINE_CODEC_AAC = 0x1009;
constexpr int ENGINE_CODEC_AC3 = 0x1005;
constexpr int ENGINE_CODEC_VORBIS = 0x1008;
constexpr int ENGINE_CODEC_MP3 = 0x1007;
constexpr int ENGINE_CONTAINER_MP4 = 0x3002;
constexpr int ENGINE_CONTAINER_WEBM = 0x300A;
// Set on the audio stream info when the output container is MP3.
constexpr int ENGINE_OUTPUT_TYPE_MP3 = 8;

struct CodecIdRow {
  LPCWSTR name;
  int id;
};

// Nine rows in lookup order, and the one-row output type table.
extern const CodecIdRow CodecIdTable[9];
extern const CodecIdRow OutputTypeIdTable[1];

// The id of the first row whose name equals name without regard to case; 0 when
// none does (callers then pick their default).
int LookupEngineCodecId(LPCWSTR name);
// 8 for "MP3" without regard to case, else 0.
int LookupOutputTypeId(LPCWSTR name);
