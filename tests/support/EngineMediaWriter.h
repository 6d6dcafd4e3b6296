// Small media files written with the video engine, for tests and benchmarks that need real video
// and sound: H.264 video in MP4, a sine tone as WAV, and the two muxed with AAC sound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace testmedia {

// Fills one B, G, R, A frame of the given index (rows top-down, no padding).
using FramePainter = std::function<void(int frame, uint8_t* bgra, int width, int height)>;

// Left half at one grey level, right half at another, in every frame.
FramePainter HalvesPainter(uint8_t left, uint8_t right);

// H.264 in MP4 at fps frames a second through the engine's encoder.
bool WriteVideo(const std::string& path, int width, int height, int frames, const FramePainter& paint, int fps = 30);

// 16-bit mono PCM WAV at 44.1 kHz holding a sine of the frequency and amplitude (0..1).
bool WriteToneWav(const std::string& path, double seconds, double frequency, double amplitude);

// The WAV encoded to AAC (into scratchAac) and muxed with the video into an MP4 file.
bool MuxVideoWithTone(const std::string& video, const std::string& wav, const std::string& scratchAac,
                      const std::string& path);

}  // namespace testmedia
