/*
 * Makes small media files for tests: painted frames encoded as H.264, a sine tone written by hand
 * as a WAV, and the two joined into an MP4. WriteVideo and WriteToneWav stand alone; their outputs
 * are what MuxVideoWithTone takes as inputs, so they run first. Encoding and muxing go through the
 * video engine, while the WAV needs no engine. Failure is reported by returning false.
 */
#include "EngineMediaWriter.h"

#include <cmath>
#include <fstream>

#include "QelVideoEngine.h"

namespace testmedia {
namespace {

// Widens byte by byte without decoding UTF-8, so paths must be plain ASCII.
std::u16string WriterU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Appends the low bytes of v, least significant first, as RIFF fields need: 44100 (0xAC44) in 4
// bytes gives 44 AC 00 00.
void WriterPut(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

FramePainter HalvesPainter(uint8_t left, uint8_t right) {
  return [left, right](int, uint8_t* bgra, int width, int height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = bgra + (size_t(y) * size_t(width) + size_t(x)) * 4;
        // With an odd width the extra column goes to the right: width 5 gives 2 left and 3 right
        // columns.
        p[0] = p[1] = p[2] = x < width / 2 ? left : right;
        p[3] = 255;
      }
  };
}

bool WriteVideo(const std::string& path, int width, int height, int frames, const FramePainter& paint, int fps) {
  using namespace QELVE;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
  QELVEEncoder* encoder = engine->GetEncoder();
  QELVEEncoderOption* option = CreateEncoderOption();
  QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
  QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
  std::u16string target = WriterU16(path);
  option->SetInputStreamInfo(in);
  option->SetOutputStreamInfo(out);
  option->SetOutputPath(target.c_str());
  for (QELVEVideoStreamInfo* info : {in, out}) {
    info->SetFrameRate(fps);
    info->SetWidth(width);
    info->SetHeight(height);
  }
  in->SetCodec(CodecRawVideo);
  in->SetPixelFormat(PixelFormatBGRA);
  out->SetCodec(CodecH264);
  out->SetBitRate(1000000);
  bool ok = encoder->Open(option);
  QELVEMediaSample* sample = CreateVideoSample(width, height, 32, 0);
  for (int i = 0; ok && i < frames; ++i) {
    paint(i, sample->GetBuffer(), width, height);
    sample->SetDataRange(0, width * height * 4);
    // Times are in seconds: frame 15 at 30 fps falls at 0.5.
    sample->SetTime(i / double(fps));
    ok = encoder->WriteSample(0, sample);
  }
  // Finish stands first so that it runs even after a failed Open or WriteSample; the other way
  // round, && would skip it.
  ok = encoder->Finish() && ok;
  sample->Release();
  encoder->Release();
  out->Release();
  in->Release();
  option->Release();
  return ok;
}

bool WriteToneWav(const std::string& path, double seconds, double frequency, double amplitude) {
  const int rate = 44100;
  uint32_t frames = uint32_t(seconds * rate), bytes = frames * 2;
  std::string out = "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes minus 8 is 36, plus
  // the samples.
  WriterPut(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  WriterPut(out, 16, 4);
  WriterPut(out, 1, 2);
  WriterPut(out, 1, 2);
  WriterPut(out, rate, 4);
  WriterPut(out, rate * 2, 4);
  WriterPut(out, 2, 2);
  WriterPut(out, 16, 2);
  out += "data";
  WriterPut(out, bytes, 4);
  // Amplitude must stay within 0 to 1, or the value leaves the int16_t range. Negative samples
  // keep their two's complement bits, so -1 is stored as FF FF.
  for (uint32_t i = 0; i < frames; ++i)
    WriterPut(out, uint16_t(int16_t(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate))), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), std::streamsize(out.size()));
  return bool(file);
}

bool MuxVideoWithTone(const std::string& video, const std::string& wav, const std::string& scratchAac,
                      const std::string& path) {
  using namespace QELVE;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Player);
  QELVEMixAudioOption* mix = CreateMixAudioOption();
  QELVEAudioStreamInfo* audio = CreateAudioStreamInfo();
  mix->SetKind(KindMixAudio);
  mix->SetInputs({WriterU16(wav)});
  mix->SetAudioStreamInfo(audio);
  audio->SetCodec(CodecAAC);
  audio->SetSampleRate(48000);
  audio->SetBitRate(128000);
  mix->SetContainer(CodecMP3);
  std::u16string aac16 = WriterU16(scratchAac);
  mix->SetOutputPath(aac16.c_str());
  audio->Release();
  bool ok = engine->GetTranscoder()->Run(mix);
  mix->Release();
  // Without the AAC file there is nothing to mux, and mix is already released, so nothing is left
  // to clean up.
  if (!ok)
    return false;
  QELVEMuxVideoAudioOption* mux = CreateMuxVideoAudioOption();
  std::u16string video16 = WriterU16(video), out16 = WriterU16(path);
  mux->SetVideoPath(video16.c_str());
  mux->SetVideoCodec(CodecH264);
  mux->SetAudioPath(aac16.c_str());
  mux->SetAudioCodec(CodecAAC);
  mux->SetKind(KindMuxVideoAudio);
  mux->SetContainer(ContainerMP4);
  mux->SetOutputPath(out16.c_str());
  ok = engine->GetTranscoder()->Run(mux);
  mux->Release();
  return ok;
}

}  // namespace testmedia
