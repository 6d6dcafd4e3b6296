/*
 * Makes the media files the tests read and offers a window that records the bin's messages. Each
 * fixture function passes its own cached path and a maker to one helper, which builds the file in
 * the temporary folder on first use and returns the stored path afterwards; an empty path means
 * that making it failed. The turned videos are written anew and then patched, while the cut one
 * and the one with sound start from the plain video. The caches have no lock. The image factory
 * and skin colours are set up by a test environment before the first test runs.
 */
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
#include "EngineMediaWriter.h"
#include "MediaInfoManager.h"
#include "QelVideoEngine.h"
#include "SkinLoader.h"
#include "TimeStamp.h"

namespace mediatest {
namespace {

// Each byte becomes one UTF-16 unit without any decoding, so paths have to be ASCII.
std::u16string MediaTestU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool MediaTestWriteVideo(const std::string& path) {
  return testmedia::WriteVideo(path, kVideoWidth, kVideoHeight, kVideoFrames,
                               testmedia::HalvesPainter(kDarkLevel, kLightLevel));
}

bool MediaTestMux(const std::string& video, const std::string& wav, const std::string& path) {
  return testmedia::MuxVideoWithTone(video, wav, Folder() + "/mux-tone.aac", path);
}

std::string MediaTestRead(const std::string& path) {
  // A file that cannot be opened reads as an empty string, which the callers' size and search
  // checks turn into a failure.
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
  // The matrix follows fields whose size depends on the version byte at the start of the box:
  // version 1 has 64-bit times and duration (36 bytes), version 0 has 32-bit ones (24 bytes).
  // Another 16 bytes come before the matrix in both.
  size_t matrix = box + (bytes[box] == 1 ? 4 + 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4 + 4) + 8 + 8;
  if (matrix + 36 > bytes.size())
    return false;
  double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
  // Converts to 16.16 fixed point: 1 becomes 65536, and the cosine of 45 degrees becomes 46341.
  // Going through a signed integer gives negative sines their two's complement form. The last
  // matrix entry uses 2.30 instead, where 1 is 0x40000000.
  auto fixed = [](double v) { return uint32_t(int32_t(std::lround(v * 65536))); };
  const uint32_t values[9] = {fixed(c), fixed(s), 0, fixed(-s), fixed(c), 0, 0, 0, 0x40000000};
  // MP4 numbers are big-endian, so the highest byte goes first. The bytes are replaced in place
  // and the file keeps its length, which leaves the offsets stored in it valid.
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b)
      bytes[matrix + size_t(i) * 4 + size_t(b)] = char((values[i] >> (24 - 8 * b)) & 0xFF);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// Returns a reference to the cache itself. After a failure the cache stays empty, so the next call
// tries again. The maker is a plain function pointer, so lambdas passed here cannot capture
// anything.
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
// Registered during static initialisation, before the test run starts. The framework owns the
// object and deletes it.
const testing::Environment* const g_mediaTestEnvironment = testing::AddGlobalTestEnvironment(new MediaTestEnvironment);

std::string g_videoOnly, g_videoAudio, g_tone, g_rotated, g_skewed, g_truncated;
}  // namespace

std::string Folder() {
  static std::string folder;
  if (folder.empty()) {
    const char* base = getenv("TMPDIR");
    // An unset and an empty TMPDIR both lead to /tmp. mkdtemp writes the final name over the X's,
    // hence the writable, zero-terminated copy; if it fails, /tmp itself is used.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/media-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    folder = mkdtemp(buffer.data()) ? buffer.data() : "/tmp";
  }
  return folder;
}

CString Wide(const std::string& path) { return CString(MediaTestU16(path).c_str()); }

bool WriteTone(const std::string& path, double seconds, double frequency, double amplitude) {
  return testmedia::WriteToneWav(path, seconds, frequency, amplitude);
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
    // If the plain video could not be made, this reads nothing and the size check reports the
    // failure.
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
  // A window class can be registered only once per process under one name, while tests create
  // several of these windows.
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &CBinWindow::Proc;
    wc.lpszClassName = u"MediaTestBinWindow";
    RegisterClassW(&wc);
    registered = true;
  }
  m_hWnd = CreateWindowExW(0, u"MediaTestBinWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, this);
  // Set only after creation, so messages sent while the window is being created find no object;
  // Proc checks for that.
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
  // Recorded messages are passed on as well, so default handling stays complete.
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

bool CBinWindow::PumpUntil(const std::function<bool()>& condition, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    MSG msg;
    // Empties the queue before the condition is tested, so the condition sees the effect of every
    // message already waiting. It is tested at least once, even with a time-out of 0.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // Wakes on new input or after 50 ms, so a condition changed by another thread without a
    // message is still noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

}  // namespace mediatest
