/*
 * Keeps the recorder panel's pictures as premultiplied bitmaps, one slot per Image value, and
 * draws them with alpha blending. Load walks a fixed table of file names and puts each bitmap in
 * the slot with the same index, so the table's order must match the enum. Clear frees the bitmaps
 * and runs at the start of each Load.
 */
#include "capture/RecorderSkin.h"

#include "SkinLoader.h"
#include "atlimage.h"

namespace Capture {

namespace {

struct ImageFile {
  const char16_t* name;
  int columns;
  int rows;
};

// In the order the panel loads them.
const ImageFile kFiles[CRecorderSkin::ImageCount] = {
    {u"Screen Capture/Screen_Capture_Background.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Lock.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Save.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Discard.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Record.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Start.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Pause.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Extend.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Shrink.png", 1, 4},
    {u"Screen Capture/Screen_Capture_Volume_Left.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Volume_Right.png", 1, 1},
    {u"ComboBox_Arrow.png", 3, 1},
    {u"Screen Capture/Screen_Capture_SwitchButton.png", 1, 2},
    {u"Screen Capture/Screen_Capture_SwitchButton_Background.png", 1, 1},
    {u"Screen Capture/Screen_Capture_SwitchButton_Slider.png", 1, 2},
    {u"Screen Capture/Screen_Capture_Camera_View.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Time_Count.png", 1, 1},
    {u"Dialog_Close.png", 2, 1},
    {u"Msg_Warning.png", 1, 1},
    {u"Msg_Error.png", 1, 1},
    {u"Watermark_Position.png", 4, 1},
    {u"Screen Capture/Screen_Capture_Watermark_Slider_Left.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Watermark_Slider_Right.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Watermark_Slider_Head.png", 1, 1},
    {u"Screen Capture/Screen_Capture_Transparent.png", 1, 1},
    {u"AboutDlg_Banner.png", 1, 1},
    {u"Menu_Checked.png", 1, 1},
};

}  // namespace

// Scales the whole bitmap to width by height. The alpha argument multiplies the per-pixel alpha,
// so 255 leaves the picture as stored and 0 draws nothing visible.
void DrawSkinPicture(HDC dc, const CSkinPicture& picture, int x, int y, int width, int height, BYTE alpha) {
  if (picture.Empty()) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture.bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width, height, source, 0, 0, picture.size.cx, picture.size.cy, blend);
  // The picture has to leave the DC, since a bitmap can be selected into only one DC at a time.
  SelectObject(source, old);
  DeleteDC(source);
}

// The range check keeps an out-of-range value from indexing past the table.
LPCWSTR CRecorderSkin::FileName(Image image) { return image >= 0 && image < ImageCount ? kFiles[image].name : u""; }

void CRecorderSkin::Load(const CString& themeFolder) {
  Clear();
  for (int i = 0; i < ImageCount; ++i) {
    CImage image;
    // A picture that fails to load leaves its slot as Clear reset it, and loading goes on with the
    // next.
    if (FAILED(image.Load(themeFolder + kFiles[i].name))) continue;
    // The pictures are blended with per-pixel alpha, so they are kept premultiplied.
    PremultiplyAlpha(image);
    CSkinPicture& p = m_pictures[i];
    p.size = SIZE{image.GetWidth(), image.GetHeight()};
    p.columns = kFiles[i].columns;
    p.rows = kFiles[i].rows;
    // Detach passes ownership to the slot; otherwise the CImage destructor would delete the bitmap
    // at the end of this pass. The size is read beforehand because a detached image no longer has
    // one.
    p.bitmap = image.Detach();
  }
}

void CRecorderSkin::Clear() {
  for (CSkinPicture& p : m_pictures) {
    if (p.bitmap) DeleteObject(p.bitmap);
    p = CSkinPicture{};
  }
}

}  // namespace Capture
