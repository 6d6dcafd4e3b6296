// Loading of the skin: the dark theme's colours, its images from the scale folder that matches
// the screen's DPI step, and the nine theme fonts. InitSkin runs once at start-up before any
// window exists, ReleaseSkin at exit; both on the UI thread. Image files live in
//   <root>/Dark/<100|125|150|200>/<file name of SkinImage.h's table>
// A missing or undecodable file leaves its member without bitmap (0 x 0) and loading goes on.
#pragma once

#include "AfxString.h"
#include "SkinFont.h"
#include "SkinTables.h"
#include "atlimage.h"

// Theme fonts, null until InitSkin and again after ReleaseSkin. Users never delete them.
extern CFont* SkinFontTahoma13;
extern CFont* SkinFontTahoma14;
extern CFont* SkinFontTahoma14Italic;
extern CFont* SkinFontTahoma15;
extern CFont* SkinFontTahoma16;
extern CFont* SkinFontArial13;
extern CFont* SkinFontArial14;
extern CFont* SkinFontArial15;
extern CFont* SkinFontArial16;

// The folder the theme folder is taken from: the program folder followed by "/theme".
void SetSkinRootFolder(const CString& folder);
// Both theme indices become 0 whatever the number (only the dark theme exists); the first call
// fills colours, images and fonts, later calls load nothing.
void InitSkin(int themeNumber);
// Frees the shared blend block and the theme fonts; the images live until the process ends.
void ReleaseSkin();

void InitSkinColors();
void LoadSkinImages();
// Premultiplies blue, green and red by alpha in place ((value x alpha) / 255, truncated).
// Only 32-bit images are touched.
void PremultiplyAlpha(CImage& image);
void CreateSkinFonts();
void DeleteSkinFonts();

// 100, 125, 150 or 200 for the screen's DPI step (CDpiScale::GetDpiStep).
int GetSkinScaleFolder();
// root + "/Dark/" + scale + "/": the folder LoadSkinImages reads.
CString GetSkinThemeFolder();

// Test seam: back to the state before InitSkin (images deleted, colours 0, fonts deleted).
void ResetSkin();
