// The skin pictures that are icons of the icon theme: which icon each one shows, how large, and how
// each of its state pictures looks (the control that draws a picture decides what its states mean).
#pragma once

#include <string>

// One picture made of an icon. `looks` has one letter per state picture, in strip order:
// N normal, H hover, P pressed or checked, D disabled. `iconSize` is at 100 %; `iconTop` < 0
// centres the icon in each state picture, else puts it that many pixels (at 100 %) from the top.
// `plate` set lays the icon on the library item plate (a picture rather than a button).
struct SkinIconPicture {
  const char* file;  // the picture's file name below the scale folder
  const char* icon;  // the icon's name in the theme
  int iconSize;
  const char* looks;
  int iconTop = -1;
  bool plate = false;
};

// The entry for a file name, or null when that picture is not an icon.
const SkinIconPicture* FindSkinIconPicture(const std::u16string& fileName);

// Every entry, for the tests of the table and for checking that every icon exists.
const SkinIconPicture* GetSkinIconPictures(int* count);
