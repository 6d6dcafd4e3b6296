// Small media made by the engine itself for the engine's tests.
#pragma once

#include "QelVideoEngine.h"

#include <cstdint>
#include <string>

// The program's time code as the engine sees it.
class CTimeStamp {
public:
    int32_t seconds = 0, frame = 0, rate = 30;
};
static_assert(sizeof(CTimeStamp) == 12);

namespace enginetest {

constexpr int kWidth = 64, kHeight = 48, kFps = 30, kFrames = 60;
// Grey level of the left half of video frame i (the right half is its complement).
inline int LevelOf(int i) { return 16 + (i % 30) * 7; }

std::string TempDir();  // a fresh folder per test program
std::u16string U16(const std::string& s);
// A 16-bit PCM WAV file with a sine of the given frequency.
bool WriteWav(const std::string& path, double seconds, int rate, int channels, double freq, double amplitude);
// A 24-bit BMP file of one colour.
bool WriteBmp(const std::string& path, int w, int h, uint8_t b, uint8_t g, uint8_t r);
// Video only (H.264 in MP4) through the engine's encoder.
bool WriteTestVideo(const std::string& path);
// Video with AAC audio: encoder, mix and mux of the engine.
bool WriteTestVideoWithAudio(const std::string& path);
// Centre of the left half of a B, G, R, A picture, rows bottom-up.
int LeftLevel(const uint8_t* bits, int w, int h, int stride);
bool FileExists(const std::string& path);
int CountFiles(const std::string& dir);

}  // namespace enginetest
