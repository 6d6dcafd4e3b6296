// What the produce tests share: the transcoder callback that keeps the job's status, the
// parameters of an H.264 produce to MP4, and a frame of the produced file read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "ProduceParameters.h"
#include "QelVideoEngine.h"

class CProduceTestCallback : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int s) override { status = s; }
  bool ShouldContinue() override { return true; }
  int status = -1;
};

// A test path (ASCII) as the model's text.
inline CString ProduceU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

inline ProduceParameters Mp4ProduceParameters(int width, int height, int kilobits, const std::string& path) {
  ProduceParameters params;
  params.containerName = u"MP4";
  params.videoCodecName = u"H264";
  params.audioCodecName = u"AAC";
  params.frameRate = u"30";
  params.width = width;
  params.height = height;
  params.videoBitRate = kilobits;
  params.outputPath = ProduceU16(path);
  return params;
}

// The produced file's frame at the time as B, G, R, A rows top-down; empty when it cannot be
// decoded at that size.
inline std::vector<uint8_t> ProducedFrameAt(const CString& path, const CTimeStamp& time, int width, int height) {
  std::vector<uint8_t> out;
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  int format = QELVE::PixelFormatBGRA;
  QELVE::QELVESize size{0, 0};
  QELVE::QELVEMediaSample* sample = nullptr;
  if (!engine->GetVideoFrame(path.GetString(), &time, &format, &size, &sample) || !sample) return out;
  int length = 0;
  const uint8_t* bits = sample->GetData(&length);
  const int w = sample->GetWidth(), h = sample->GetHeight(), stride = sample->GetStride();
  if (bits && sample->GetBitsPerPixel() == 32 && w == width && h == height &&
      static_cast<int64_t>(stride) * (h - 1) + w * 4 <= length) {
    out.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)  // engine pictures are bottom-up
      std::memcpy(&out[static_cast<size_t>(y) * w * 4], bits + static_cast<size_t>(h - 1 - y) * stride,
                  static_cast<size_t>(w) * 4);
  }
  sample->Release();
  return out;
}
