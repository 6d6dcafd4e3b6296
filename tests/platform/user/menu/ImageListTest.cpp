// Image lists: masks from colours, bitmaps and icons, 32-bit alpha, drawing styles, and the MFC
// wrapper over a strip bitmap of the resources.
#include "afxcmn.h"
#include "MenuTestUtil.h"

namespace {

// A 32-bit top-down DIB section filled with one colour (0xAARRGGBB values).
HBITMAP Dib(int w, int h, DWORD fill, DWORD** bits) {
  BITMAPINFO bmi{};
  // The negative height makes row 0 the top row, so pixel (x, y) is at index y * w + x.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* p = nullptr;
  // The pixel memory belongs to the bitmap: *bits is valid until the bitmap is deleted, which is
  // left to the caller.
  HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<DWORD*>(p);
  for (int i = 0; i < w * h; ++i) (*bits)[i] = fill;
  return b;
}

// A 32x32 memory surface whose pixels can be read directly after drawing. It owns both its DC and
// its bitmap.
class CCanvas {
 public:
  explicit CCanvas(DWORD fill = 0x00FF0000) {
    m_bmp = Dib(32, 32, fill, &m_bits);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bmp);
  }
  ~CCanvas() {
    // The bitmap has to leave the DC before it is deleted, because GDI does not delete a bitmap
    // that is still selected.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bmp);
  }
  // Drops the top byte so that comparisons cover colour alone. The result is 0xRRGGBB, the reverse
  // of COLORREF: RGB(0, 0, 255) reads back as 0x0000FF.
  DWORD At(int x, int y) const { return m_bits[y * 32 + x] & 0xFFFFFF; }
  HDC m_dc;

 private:
  HBITMAP m_bmp;
  DWORD* m_bits;
  HGDIOBJ m_old;
};

TEST(ImageListTest, MaskColourStripsAndDrawingStyles) {
  // Two 4x4 images side by side: green with a black (masked) left column.
  DWORD* px;
  HBITMAP strip = Dib(8, 4, 0x0000FF00, &px);
  // Column 0 of each image is column 0 or 4 of the 8-pixel strip row.
  for (int y = 0; y < 4; ++y) px[y * 8] = px[y * 8 + 4] = 0;
  HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
  ASSERT_NE(il, nullptr);
  // The strip is cut by the list's image width, 8 / 4 = 2 images, and the return value is the
  // index of the first one.
  EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(0, 0, 0)), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
  EXPECT_EQ(cx, 4);
  EXPECT_EQ(cy, 4);

  struct Case {
    UINT style;
    COLORREF bk, fg;
    DWORD masked, image;  // 0xRRGGBB at the masked column and inside
  } cases[] = {
      {ILD_NORMAL, CLR_NONE, CLR_NONE, 0xFF0000, 0x00FF00},
      {ILD_TRANSPARENT, RGB(0, 0, 255), CLR_NONE, 0xFF0000, 0x00FF00},
      {ILD_NORMAL, RGB(0, 0, 255), CLR_NONE, 0x0000FF, 0x00FF00},  // the background colour fills the mask
      {ILD_BLEND50, CLR_NONE, RGB(0, 0, 255), 0xFF0000, 0x007F7F},
      {ILD_MASK, CLR_NONE, CLR_NONE, 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    CCanvas canvas;
    // Drawing image 1 rather than 0 also checks the cut between the images. A zero width and
    // height mean the full image size.
    ASSERT_TRUE(ImageList_DrawEx(il, 1, canvas.m_dc, 10, 10, 0, 0, c.bk, c.fg, c.style));
    EXPECT_EQ(canvas.At(10, 11), c.masked);
    // Blending may round either way, hence the tolerance of 1. For ILD_BLEND50, green 0x00FF00
    // mixed equally with blue 0x0000FF gives about 0x007F7F.
    EXPECT_NEAR(static_cast<int>(canvas.At(12, 12) >> 8 & 0xFF), static_cast<int>(c.image >> 8 & 0xFF), 1);
    EXPECT_NEAR(static_cast<int>(canvas.At(12, 12) & 0xFF), static_cast<int>(c.image & 0xFF), 1);
    EXPECT_EQ(canvas.At(14, 12), 0xFF0000u) << "nothing outside the image";
  }
  // The temporary canvas lives until the end of the full expression, so its DC is valid during the
  // call. With two images the valid indexes are 0 and 1.
  EXPECT_FALSE(ImageList_Draw(il, 2, CCanvas().m_dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(il, -1, CCanvas().m_dc, 0, 0, ILD_NORMAL));

  EXPECT_TRUE(ImageList_Remove(il, 0));
  EXPECT_EQ(ImageList_GetImageCount(il), 1);
  EXPECT_FALSE(ImageList_Remove(il, 3));
  // A new image size empties the list, since the stored images no longer fit it.
  EXPECT_TRUE(ImageList_SetIconSize(il, 8, 8));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_TRUE(ImageList_Destroy(il));
  EXPECT_FALSE(ImageList_Destroy(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_EQ(ImageList_Create(0, 4, ILC_COLOR32, 1, 1), nullptr);
  DeleteObject(strip);
}

TEST(ImageListTest, AlphaBitmapsAndIconsRoundTrip) {
  DWORD* px;
  HBITMAP half = Dib(4, 4, 0x800000FF, &px);  // blue, half covered (straight alpha)
  px[0] = 0;                                  // one clear pixel
  HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  EXPECT_EQ(ImageList_Add(il, half, nullptr), 0);
  {
    CCanvas canvas(0x00FFFFFF);
    ImageList_Draw(il, 0, canvas.m_dc, 0, 0, ILD_TRANSPARENT);
    // The clear pixel has alpha 0, so the white canvas shows through unchanged.
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
    DWORD c = canvas.At(2, 2);
    // Red is 0 in the source, so what remains is the canvas share: 255 * (255 - 128) / 255 = 127.
    // Blue is 255 on both sides and stays 255.
    EXPECT_NEAR(static_cast<int>(c >> 16), 127, 2);
    EXPECT_EQ(c & 0xFF, 0xFFu);
  }
  // The image as an icon and back into the list.
  HICON icon = ImageList_GetIcon(il, 0, ILD_NORMAL);
  ASSERT_NE(icon, nullptr);
  // Index -1 appends; an index past the end, such as 7 below, is refused with -1.
  EXPECT_EQ(ImageList_ReplaceIcon(il, -1, icon), 1);
  EXPECT_EQ(ImageList_AddIcon(il, icon), 2);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 7, icon), -1);
  {
    CCanvas canvas(0x00FFFFFF);
    // Image 2 was added from the icon, so the same two pixels show that transparency and half
    // coverage survived the conversion.
    ImageList_Draw(il, 2, canvas.m_dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
    EXPECT_NEAR(static_cast<int>(canvas.At(2, 2) >> 16), 127, 2);
  }
  DestroyIcon(icon);
  // An icon of another size is scaled to the list's.
  HICON big = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(341), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(ImageList_AddIcon(il, big), 3);
  {
    CCanvas canvas(0x00FFFFFF);
    ImageList_Draw(il, 3, canvas.m_dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);  // the red quarter of the 16x16 image
    // Column 3 of the 4-pixel image comes from the right side of the icon, outside the red
    // quarter.
    EXPECT_EQ(canvas.At(3, 0), 0xFFFFFFu);
  }
  DestroyIcon(big);
  ImageList_Destroy(il);
  DeleteObject(half);
}

TEST(ImageListTest, MfcWrapperOwnsItsListAndLoadsStrips) {
  HIMAGELIST raw;
  {
    CImageList list;
    ASSERT_TRUE(list.Create(2, 3, ILC_COLOR32 | ILC_MASK, 2, 2));
    // The raw handle is kept to find out, after the scope ends, whether the wrapper's destructor
    // destroyed the list.
    raw = list.GetSafeHandle();
    CBitmap bmp;
    bmp.Attach(LoadBitmapW(nullptr, MAKEINTRESOURCEW(320)));  // 4x3: two images of 2x3
    EXPECT_EQ(list.Add(&bmp, RGB(255, 255, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    // A handle owned by a living wrapper maps back to that same object, not to a temporary one.
    EXPECT_EQ(CImageList::FromHandle(raw), &list);
    HICON icon = list.ExtractIcon(1);
    ASSERT_NE(icon, nullptr);
    DestroyIcon(icon);
    CCanvas canvas(0x00000000);
    CDC* dc = CDC::FromHandle(canvas.m_dc);
    EXPECT_TRUE(list.Draw(dc, 1, CPoint(5, 5), ILD_NORMAL));
    EXPECT_EQ(canvas.At(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.At(6, 5), 0x000000u);  // white was the mask colour
  }
  EXPECT_EQ(ImageList_GetImageCount(raw), 0) << "destroyed with its wrapper";

  CImageList strip;
  // The arguments after the resource id are the image width and the growth step. The height comes
  // from the bitmap, so 4x3 pixels at width 2 give two 2x3 images.
  ASSERT_TRUE(strip.Create(320, 2, 1, RGB(255, 255, 255)));
  EXPECT_EQ(strip.GetImageCount(), 2);
  int cx, cy;
  strip.GetIconSize(&cx, &cy);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 3);
  HIMAGELIST other = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  CImageList::FromHandle(other);
  // Deleting the temporary wrappers detaches their handles first, so the list must still exist for
  // the explicit destroy that follows.
  CImageList::DeleteTempMap();
  EXPECT_TRUE(ImageList_Destroy(other)) << "temporary wrappers leave the list alone";
  HIMAGELIST asked = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
  EXPECT_TRUE(CImageList::FromHandle(asked)->DeleteImageList());
  EXPECT_FALSE(ImageList_Destroy(asked)) << "an explicit delete through a temporary wrapper destroys it";
  CImageList fails;
  // No bitmap can be loaded for this id, so Create reports failure and leaves nothing to destroy.
  EXPECT_FALSE(fails.Create(9999, 2, 1, CLR_NONE));
}

}  // namespace
