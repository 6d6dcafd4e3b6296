// The recorder's skin pictures: 27 images of the theme folder (the program folder, "/theme",
// "/Dark/" and the scale folder), each a premultiplied 32-bit DIB section with its frame layout.
// The main panel loads them once for the whole program; the dialogs borrow them through the
// application object and never free them.
#pragma once

#include "AfxString.h"
#include "WinGdi.h"

namespace Capture {

struct CSkinPicture {
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  int columns = 1;  // frames side by side
  int rows = 1;     // frames stacked
  bool Empty() const { return bitmap == nullptr; }
};

// Blends the whole picture (per-pixel alpha, times the constant alpha) into the rectangle.
void DrawSkinPicture(HDC dc, const CSkinPicture& picture, int x, int y, int width, int height, BYTE alpha = 255);

class CRecorderSkin {
 public:
  enum Image {
    Background,
    Lock,
    Save,
    Discard,
    Record,
    Start,
    Pause,
    Extend,
    Shrink,
    VolumeLeft,
    VolumeRight,
    ComboArrow,
    Switch,
    SwitchBackground,
    SwitchSlider,
    CameraView,
    TimeCount,
    DialogClose,
    Warning,
    Error,
    WatermarkPosition,
    WatermarkSliderLeft,
    WatermarkSliderRight,
    WatermarkSliderHead,
    Transparent,
    AboutBanner,
    MenuChecked,
    ImageCount
  };

  CRecorderSkin() = default;
  ~CRecorderSkin() { Clear(); }
  CRecorderSkin(const CRecorderSkin&) = delete;
  CRecorderSkin& operator=(const CRecorderSkin&) = delete;

  // Loads every image from the folder (which ends with a separator); one that does not load
  // stays empty.
  void Load(const CString& themeFolder);
  void Clear();
  const CSkinPicture& Get(Image image) const { return m_pictures[image]; }
  // The file name below the theme folder.
  static LPCWSTR FileName(Image image);

 private:
  CSkinPicture m_pictures[ImageCount];
};

}  // namespace Capture
