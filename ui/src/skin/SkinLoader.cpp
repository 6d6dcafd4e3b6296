/*
 * Fills the skin tables with colours and images and creates the shared fonts. SetSkinRootFolder
 * has to run before InitSkin, because the image paths are built from that folder and the current
 * DPI step. InitSkin does its work once; ResetSkin empties everything so that it can run again.
 * Each picture passes through one loader image, is widened and premultiplied there, and is then
 * handed over to its table slot.
 */
#include "SkinLoader.h"

#include "DpiScale.h"

CFont* SkinFontTahoma13 = nullptr;
CFont* SkinFontTahoma14 = nullptr;
CFont* SkinFontTahoma14Italic = nullptr;
CFont* SkinFontTahoma15 = nullptr;
CFont* SkinFontTahoma16 = nullptr;
CFont* SkinFontArial13 = nullptr;
CFont* SkinFontArial14 = nullptr;
CFont* SkinFontArial15 = nullptr;
CFont* SkinFontArial16 = nullptr;

namespace {

CString g_strSkinRootFolder;
int g_bSkinInitialised = 0;
// One decoder object serves every file; it is empty between two files.
CImage g_SkinLoaderImage;

// Ties a global font pointer to its description, so that creating and deleting walk the same
// table.
struct FontSpec {
  CFont** font;
  const WCHAR* face;
  int height;
  BYTE italic;
};

// Creation order: Tahoma 13 to 16, Tahoma 14 italic, then Arial 13 to 16.
const FontSpec kSkinFonts[] = {
    {&SkinFontTahoma13, u"Tahoma", 13, 0}, {&SkinFontTahoma14, u"Tahoma", 14, 0},
    {&SkinFontTahoma15, u"Tahoma", 15, 0}, {&SkinFontTahoma16, u"Tahoma", 16, 0},
    {&SkinFontTahoma14Italic, u"Tahoma", 14, 1}, {&SkinFontArial13, u"Arial", 13, 0},
    {&SkinFontArial14, u"Arial", 14, 0},   {&SkinFontArial15, u"Arial", 15, 0},
    {&SkinFontArial16, u"Arial", 16, 0},
};

// A skin file without alpha becomes an opaque 32-bit picture, so it blends like the others.
void WidenTo32Bits(CImage& image) {
  // Only 24-bit pictures are converted; other depths pass through unchanged.
  if (image.IsNull() || image.GetBPP() == 32 || image.GetBPP() != 24) return;
  CImage wide;
  if (!wide.Create(image.GetWidth(), image.GetHeight(), 32, CImage::createAlphaChannel)) {
    image.Destroy();
    return;
  }
  for (int y = 0; y < image.GetHeight(); ++y) {
    // Rows are addressed one by one because a bitmap's rows can be padded or stored bottom-up.
    const BYTE* src = (const BYTE*)image.GetPixelAddress(0, y);
    BYTE* dst = (BYTE*)wide.GetPixelAddress(0, y);
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Pixel 2, for example, is read from bytes 6 to 8 and written to bytes 8 to 11.
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
      dst[4 * x + 3] = 255;
    }
  }
  image.Attach(wide.Detach());
  image.SetHasAlphaChannel(true);
}

}  // namespace

void SetSkinRootFolder(const CString& folder) { g_strSkinRootFolder = folder; }

void InitSkin(int themeNumber) {
  (void)themeNumber;  // only the dark theme exists
  // The theme indexes are set first, because the loaders below write into the set they select.
  g_nSkinImageTheme = 0;
  g_nSkinColorTheme = 0;
  if (g_bSkinInitialised) return;
  InitSkinColors();
  LoadSkinImages();
  CreateSkinFonts();
  g_bSkinInitialised = 1;
}

void ReleaseSkin() {
  FreeAlphaBlendFunction();
  DeleteSkinFonts();
}

void InitSkinColors() {
  int count = 0;
  const SKINCOLORVALUE* values = GetDarkSkinColorValues(&count);
  SKINCOLORS& colors = g_SkinColors[g_nSkinColorTheme];
  // Slots without an entry in the value table are left as they are.
  for (int i = 0; i < count; ++i) colors[values[i].slot] = values[i].value;
}

// Rounds down to the nearest folder: a step of 168 uses 150, anything below 120 uses 100.
int GetSkinScaleFolder() {
  int step = CDpiScale::GetDpiStep();
  if (step >= 192) return 200;
  if (step >= 144) return 150;
  if (step >= 120) return 125;
  return 100;
}

CString GetSkinThemeFolder() {
  CString folder = g_strSkinRootFolder + u"/Dark/";
  folder.AppendFormat(u"%d/", GetSkinScaleFolder());
  return folder;
}

void LoadSkinImages() {
  CString folder = GetSkinThemeFolder();
  SKINIMAGESET& set = g_SkinImageSets[g_nSkinImageTheme];
  for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
    SKINIMAGE& member = set[k];
    const SKINIMAGEFILE* file = GetSkinImageFile(k);
    member.Clear();
    CString path = folder + file->fileName;
    g_SkinLoaderImage.Load(path);  // a failure leaves the loader image empty
    WidenTo32Bits(g_SkinLoaderImage);
    PremultiplyAlpha(g_SkinLoaderImage);
    member.SetSize(g_SkinLoaderImage.GetWidth(), g_SkinLoaderImage.GetHeight());
    member.stateCount = file->stateCount;
    member.SetHorizontal(file->horizontal);
    // Detach gives the bitmap to the table slot and leaves the loader empty for the next file.
    member.bitmap = g_SkinLoaderImage.Detach();
  }
}

// AlphaBlend expects colours already multiplied by their alpha: 200 at alpha 128 becomes 100. Run
// it once per picture, since a second pass would darken it again.
void PremultiplyAlpha(CImage& image) {
  int w = image.GetWidth();
  if (w <= 0 || image.GetBPP() != 32 || !image.GetBits()) return;
  int h = image.GetHeight();
  for (int y = 0; y < h; ++y) {
    BYTE* p = (BYTE*)image.GetPixelAddress(0, y);
    for (int x = 0; x < w; ++x, p += 4) {
      unsigned a = p[3];
      p[0] = (BYTE)(p[0] * a / 255);
      p[1] = (BYTE)(p[1] * a / 255);
      p[2] = (BYTE)(p[2] * a / 255);
    }
  }
}

void CreateSkinFonts() {
  for (const FontSpec& spec : kSkinFonts) {
    // Existing fonts are kept, so repeated calls do not leak or replace them.
    if (*spec.font) continue;
    LOGFONTW lf = {};
    lf.lfHeight = CDpiScale::ScaleXStep(spec.height);
    lf.lfWeight = 400;
    lf.lfItalic = spec.italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 0;
    lstrcpynW(lf.lfFaceName, spec.face, LF_FACESIZE);
    CFont* font = new CFont;
    font->Attach(::CreateFontIndirectW(&lf));
    *spec.font = font;
  }
}

void DeleteSkinFonts() {
  for (const FontSpec& spec : kSkinFonts) {
    if (!*spec.font) continue;
    if (AfxSafeHandle((*spec.font))) (*spec.font)->DeleteObject();
    delete *spec.font;
    *spec.font = nullptr;
  }
}

// The root folder survives, so InitSkin can follow directly. Pointers to the fonts or the blend
// function taken earlier are invalid afterwards.
void ResetSkin() {
  DeleteSkinFonts();
  FreeAlphaBlendFunction();
  for (SKINIMAGESET& set : g_SkinImageSets)
    for (SKINIMAGE& img : set.images) img.Clear();
  for (SKINCOLORS& colors : g_SkinColors) colors = SKINCOLORS();
  g_SkinLoaderImage.Destroy();
  g_bSkinInitialised = 0;
}
