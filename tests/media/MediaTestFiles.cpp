#include "MediaTestFiles.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "DibFactory.h"
#include "MediaInfoManager.h"
#include "QelVideoEngine.h"
#include "SkinLoader.h"
#include "TimeStamp.h"

namespace mediatest {
namespace {

std::u16string MediaTestU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MediaTestPut(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(char((v >> (8 * i)) & 0xFF));
}

bool MediaTestWriteVideo(const std::string& path) {
  using namespace QELVE;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
  QELVEEncoder* encoder = engine->GetEncoder();
  QELVEEncoderOption* option = CreateEncoderOption();
  QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
  QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
  std::u16string target = MediaTestU16(path);
  option->SetInputStreamInfo(in);
  option->SetOutputStreamInfo(out);
  option->SetOutputPath(target.c_str());
  in->SetFrameRate(30);
  in->SetCodec(CodecRawVideo);
  in->SetWidth(kVideoWidth);
  in->SetHeight(kVideoHeight);
  in->SetPixelFormat(PixelFormatBGRA);
  out->SetBitRate(1000000);
  out->SetFrameRate(30);
  out->SetCodec(CodecH264);
  out->SetWidth(kVideoWidth);
  out->SetHeight(kVideoHeight);
  bool ok = encoder->Open(option);
  QELVEMediaSample* sample = CreateVideoSample(kVideoWidth, kVideoHeight, 32, 0);
  for (int i = 0; ok && i < kVideoFrames; ++i) {
    uint8_t* pixels = sample->GetBuffer();
    for (int y = 0; y < kVideoHeight; ++y)
      for (int x = 0; x < kVideoWidth; ++x) {
        uint8_t* p = pixels + (y * kVideoWidth + x) * 4;
        p[0] = p[1] = p[2] = uint8_t(x < kVideoWidth / 2 ? kDarkLevel : kLightLevel);
        p[3] = 255;
      }
    sample->SetDataRange(0, kVideoWidth * kVideoHeight * 4);
    sample->SetTime(i / 30.0);
    ok = encoder->WriteSample(0, sample);
  }
  ok = encoder->Finish() && ok;
  sample->Release();
  encoder->Release();
  out->Release();
  in->Release();
  option->Release();
  return ok;
}

bool MediaTestMux(const std::string& video, const std::string& wav, const std::string& path) {
  using namespace QELVE;
  std::string aac = Folder() + "/mux-tone.aac";
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Player);
  QELVEMixAudioOption* mix = CreateMixAudioOption();
  QELVEAudioStreamInfo* audio = CreateAudioStreamInfo();
  mix->SetKind(KindMixAudio);
  mix->SetInputs({MediaTestU16(wav)});
  mix->SetAudioStreamInfo(audio);
  audio->SetCodec(CodecAAC);
  audio->SetSampleRate(48000);
  audio->SetBitRate(128000);
  mix->SetContainer(CodecMP3);
  std::u16string aac16 = MediaTestU16(aac);
  mix->SetOutputPath(aac16.c_str());
  audio->Release();
  bool ok = engine->GetTranscoder()->Run(mix);
  mix->Release();
  if (!ok)
    return false;
  QELVEMuxVideoAudioOption* mux = CreateMuxVideoAudioOption();
  std::u16string video16 = MediaTestU16(video), out16 = MediaTestU16(path);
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

std::string MediaTestRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a display matrix turning by the angle into the first track header of an MP4 file.
bool MediaTestRotate(const std::string& path, double degrees) {
  std::string bytes = MediaTestRead(path);
  size_t at = bytes.find("tkhd");
  if (at == std::string::npos)
    return false;
  size_t box = at + 4;
  size_t matrix = box + (bytes[box] == 1 ? 4 + 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4 + 4) + 8 + 8;
  if (matrix + 36 > bytes.size())
    return false;
  double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  auto fixed = [](double v) { return uint32_t(int32_t(std::lround(v * 65536))); };
  const uint32_t values[9] = {fixed(c), fixed(s), 0, fixed(-s), fixed(c), 0, 0, 0, 0x40000000};
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[matrix + size_t(i) * 4 + size_t(b)] = char((values[i] >> (24 - 8 * b)) & 0xFF);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

const std::string& MediaTestMake(std::string& cache, const char* name, bool (*make)(const std::string&)) {
  if (cache.empty()) {
    std::string path = Folder() + "/" + name;
    if (make(path))
      cache = path;
    else
      std::fprintf(stderr, "could not make %s\n", path.c_str());
  }
  return cache;
}

// The image factory and theme colours that the application makes at start-up.
class MediaTestEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    CDIBFactory::CreateInstance();
    InitSkinColors();  // the dark theme's colours
  }
};
const testing::Environment* const g_mediaTestEnvironment = testing::AddGlobalTestEnvironment(new MediaTestEnvironment);

std::string g_videoOnly, g_videoAudio, g_tone, g_rotated, g_skewed, g_truncated;
}  // namespace

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/media-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    folder = mkdtemp(buffer.data()) ? buffer.data() : "/tmp";
  }
  return folder;
}

CString Wide(const std::string& path) { return CString(MediaTestU16(path).c_str()); }

bool WriteTone(const std::string& path, double seconds, double frequency, double amplitude) {
  const int rate = 44100;
  uint32_t frames = uint32_t(seconds * rate), bytes = frames * 2;
  std::string out = "RIFF";
  MediaTestPut(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  MediaTestPut(out, 16, 4);
  MediaTestPut(out, 1, 2);
  MediaTestPut(out, 1, 2);
  MediaTestPut(out, rate, 4);
  MediaTestPut(out, rate * 2, 4);
  MediaTestPut(out, 2, 2);
  MediaTestPut(out, 16, 2);
  out += "data";
  MediaTestPut(out, bytes, 4);
  for (uint32_t i = 0; i < frames; ++i)
    MediaTestPut(out, uint16_t(int16_t(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate))), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), std::streamsize(out.size()));
  return bool(file);
}

const std::string& VideoOnly() { return MediaTestMake(g_videoOnly, "video.mp4", MediaTestWriteVideo); }

const std::string& ToneWav() {
  return MediaTestMake(g_tone, "tone.wav", [](const std::string& p) { return WriteTone(p, 1.0, 440, 0.5); });
}

const std::string& VideoWithAudio() {
  return MediaTestMake(g_videoAudio, "video-audio.mp4", [](const std::string& p) {
    std::string wav = Folder() + "/mux-tone.wav";
    return !VideoOnly().empty() && WriteTone(wav, 1.0, 440, 0.5) && MediaTestMux(VideoOnly(), wav, p);
  });
}

const std::string& RotatedVideo() {
  return MediaTestMake(g_rotated, "rotated.mp4",
                       [](const std::string& p) { return MediaTestWriteVideo(p) && MediaTestRotate(p, 90); });
}

const std::string& SkewedVideo() {
  return MediaTestMake(g_skewed, "skewed.mp4",
                       [](const std::string& p) { return MediaTestWriteVideo(p) && MediaTestRotate(p, 45); });
}

const std::string& TruncatedVideo() {
  return MediaTestMake(g_truncated, "cut.mp4", [](const std::string& p) {
    std::string bytes = MediaTestRead(VideoOnly());
    if (bytes.size() < 400)
      return false;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size() / 3));
    return bool(out);
  });
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = Folder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

std::string CopyFile(const std::string& source, const std::string& name) { return WriteFile(name, MediaTestRead(source)); }

CBinWindow::CBinWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CBinWindow::Proc;
    wc.lpszClassName = u"MediaTestBinWindow";
    RegisterClassW(&wc);
    registered = true;
  }
  m_hWnd = CreateWindowExW(0, u"MediaTestBinWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, this);
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, LONG_PTR(this));
}

CBinWindow::~CBinWindow() {
  if (m_hWnd != nullptr)
    DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CBinWindow::Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CBinWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == WM_MX_MEDIA_DECODED)
      self->decodedIds.push_back(int(wParam));
    else if (message == WM_MX_MEDIABIN_CHANGED || message == WM_MX_MEDIABIN_REMOVED ||
             message == WM_MX_MEDIABIN_SORTED || message == WM_MX_MEDIABIN_IMPORTING)
      self->changes.push_back(message);
  }
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

bool CBinWindow::PumpUntil(const std::function<bool()>& condition, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace mediatest
