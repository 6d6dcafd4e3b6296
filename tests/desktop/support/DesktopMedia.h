// Media for the desktop tests, made by the test in its own folder: clips whose every picture
// carries its number in a band of cells that survives coding and scaling, a project of clips one
// after the other, and reading the number of such a picture off the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Desktop.h"

namespace desktop {

// The coded picture: the background colour, and across the middle quarter of its height eight
// cells, cell i (from the left) white when bit i of the number is set and black otherwise; the
// last cell is always white (the mark of a whole picture). Numbers 0 to 127.
constexpr int kCodeBits = 7;

// An H.264 MP4 of `frames` pictures at 30 a second numbered from `first`; false when not written.
bool WriteCodedClip(const std::string& path, int first, int frames, uint32_t background, int width = 1920,
                    int height = 1080);

// A project of the clips (of so many pictures at 30 a second) one after the other on the first
// track, on a canvas of the given size; false when a clip cannot be read or the file not written.
struct CClip {
  std::string path;
  int frames;
};
bool WriteProject(const std::string& path, const std::vector<CClip>& clips, int width = 1920, int height = 1080);

// Where a coded picture shows within `area` of the screen: the bounding box of the pixels near
// one of the backgrounds; an empty rectangle when none shows.
CRect FindCodedPicture(const CRect& area, const std::vector<uint32_t>& backgrounds);

// The number the coded picture at `picture` shows, read from one row of the screen (one request,
// so never half of one picture and half of the next), or -1 when no whole coded picture shows.
int ReadCodedNumber(const CRect& picture);

}  // namespace desktop
