// Small media files made with the engine for the media bin tests, in one temporary folder per
// test program, and a message window that records what the bin tells it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "afx.h"
#include "windows.h"

namespace mediatest {

constexpr int kVideoWidth = 64, kVideoHeight = 48, kVideoFrames = 30;
constexpr int kDarkLevel = 30, kLightLevel = 220;

std::string Folder();
CString Wide(const std::string& path);
// The fixtures, made on first use: video only (left half dark, right half light), video with a
// 440 Hz tone, the tone alone as WAV, a video whose track says it is turned a quarter, and a video
// cut short.
const std::string& VideoOnly();
const std::string& VideoWithAudio();
const std::string& ToneWav();
const std::string& RotatedVideo();
// A video whose track says it is turned by 45 degrees.
const std::string& SkewedVideo();
const std::string& TruncatedVideo();
// A file of the given bytes.
std::string WriteFile(const std::string& name, const std::string& bytes);
std::string CopyFile(const std::string& source, const std::string& name);
// A WAV file with a sine of the frequency and amplitude (0..1).
bool WriteTone(const std::string& path, double seconds, double frequency, double amplitude);

// A message-only window that counts WM_MX_MEDIA_DECODED and the bin's change messages.
class CBinWindow {
 public:
  CBinWindow();
  ~CBinWindow();
  HWND GetHandle() const { return m_hWnd; }
  // Pumps this thread's messages until the condition holds; false after the time-out.
  bool PumpUntil(const std::function<bool()>& condition, int seconds = 60);
  std::vector<int> decodedIds;
  std::vector<UINT> changes;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND m_hWnd = nullptr;
};

}  // namespace mediatest
