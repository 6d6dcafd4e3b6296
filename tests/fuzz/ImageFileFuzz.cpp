// Feeds arbitrary bytes as an image file to every loader of files: LoadImageW as bitmap, icon and
// cursor, GDI+'s Bitmap and CImage. The first byte picks the loader, so that each one is reached.
#include <stdlib.h>

#include <cstdint>

#include "FuzzSupport.h"
#include "Utf.h"
#include "atlimage.h"
#include "gdiplus.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_HEADLESS", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::u16string path = Utf8ToUtf16(FuzzWriteFile("fuzz.img", data + 1, size - 1));
  switch (data[0] % 5) {
    case 0:
      if (HANDLE h = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION))
        DeleteObject(h);
      break;
    case 1:
      if (HANDLE h = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE))
        DestroyIcon(static_cast<HICON>(h));
      break;
    case 2:
      if (HANDLE h = LoadImageW(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE))
        DestroyCursor(static_cast<HCURSOR>(h));
      break;
    case 3: {
      Gdiplus::Bitmap bitmap(path.c_str());
      if (bitmap.GetLastStatus() == Gdiplus::Ok) bitmap.GetWidth();
      break;
    }
    default: {
      CImage image;
      image.Load(path.c_str());
      break;
    }
  }
  return 0;
}
