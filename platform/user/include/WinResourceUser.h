// Bitmaps, icons, cursors and accelerator tables from a module's resources or from files.
// Cursors and icons are GDI icons (WinGdi.h); bitmaps are DIB sections or compatible bitmaps.
#pragma once

#include "WinDef.h"

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define IMAGE_ENHMETAFILE 3

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_COPYFROMRESOURCE 0x00004000
#define LR_SHARED 0x00008000

// A bitmap resource (packed DIB or PNG) as a bitmap of the display's format; NULL when missing.
HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR from resources or (LR_LOADFROMFILE) a .bmp, .png,
// .ico or .cur file. cx, cy 0: the image's own size, or the system size with LR_DEFAULTSIZE
// (icons and cursors). LR_SHARED handles are kept per name and must not be destroyed.
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);
// A cursor or icon from the bytes of an image file (PNG, BMP, ICO/CUR); cx, cy 0 keep its size.
HICON UserCreateIconFromFileData(const BYTE* data, DWORD size, BOOL fIcon, int xHotspot, int yHotspot, int cx,
                                 int cy);

#define LoadBitmap LoadBitmapW
#define LoadImage LoadImageW
#define LoadAccelerators LoadAcceleratorsW
