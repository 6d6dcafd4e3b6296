// The library's pictures of the skin, made from two sample photos by the program's own effects:
// "Transitions/Trans_From.png" and "Trans_To.png" are the photos, each transition's picture is
// its renderer's frame between them, and each filter's picture is the first photo through the
// filter's adjustment layer. Every picture is drawn once at the 200 % size and scaled down for
// the other scale folders, so all scales show the same picture.
#pragma once

#include <string>

#include "Shot.h"

// Writes the pictures into <theme folder>/Dark/{100,125,150,200}/; the number of failures, each
// reported with its picture's name.
int MakeLibraryTiles(ShotContext& c, const std::string& themeFolder, const std::string& fromPhoto,
                     const std::string& toPhoto);
