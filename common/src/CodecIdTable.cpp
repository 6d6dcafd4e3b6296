/*
 * Maps codec, container and output type names to engine ids by a linear search that ignores case.
 */
#include "CodecIdTable.h"

const CodecIdRow CodecIdTable[9] = {
    {u"H264", ENGINE_CODEC_H264},     {u"MPEG4", ENGINE_CODEC_MPEG4},  {u"VP8", ENGINE_CODEC_VP8},
    {u"AAC", ENGINE_CODEC_AAC},       {u"AC3", ENGINE_CODEC_AC3},      {u"Vorbis", ENGINE_CODEC_VORBIS},
    {u"MP4", ENGINE_CONTAINER_MP4},   {u"WEBM", ENGINE_CONTAINER_WEBM}, {u"MP3", ENGINE_CODEC_MP3},
};

const CodecIdRow OutputTypeIdTable[1] = {{u"MP3", ENGINE_OUTPUT_TYPE_MP3}};

// Returns 0 for a null or unknown name, so no row may use 0 as its id. The count must equal the
// table's length.
static int Lookup(const CodecIdRow* rows, int count, LPCWSTR name) {
  if (name == nullptr)
    return 0;
  for (int i = 0; i < count; ++i)
    if (_wcsicmp(rows[i].name, name) == 0)
      return rows[i].id;
  return 0;
}

int LookupEngineCodecId(LPCWSTR name) {
  return Lookup(CodecIdTable, 9, name);
}

int LookupOutputTypeId(LPCWSTR name) {
  return Lookup(OutputTypeIdTable, 1, name);
}
