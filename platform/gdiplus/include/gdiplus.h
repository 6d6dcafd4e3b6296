// Vector and image drawing classes (namespace Gdiplus), drawn with Cairo.
// Colours are non-premultiplied ARGB in the interface; surfaces are premultiplied inside.
#pragma once

#include "WinGdi.h"
#include <windows.h>

#include <cstdint>
#include <vector>

namespace Gdiplus {

// Declares the drawing interface: value types for geometry and colour, images, brushes, pens,
// paths and regions, and the Graphics class that takes them as arguments to draw. Many of these
// keep public fields ending in an underscore, which the drawing code reads directly, so changing
// such a field changes drawing. Failures come back as Status values, and several classes also
// remember the latest one. GdiplusText.h is included in the middle on purpose: it uses Status,
// REAL and Unit from above it, while Graphics below needs its complete TextRenderingHint.
struct GpSurface;  // private pixel store behind an Image
class Graphics;
class FontFamily;
class Font;
class StringFormat;

typedef float REAL;
typedef DWORD ARGB;
// BitmapData has a member with this same name, which is why that member spells its type with the
// namespace.
typedef INT PixelFormat;
typedef UINT GraphicsState;

// Ok is zero, so a Status tests as true when something failed. Several classes below store a
// non-Ok value in a SetStatus helper and pass the status through to the caller.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };

// Supplies the values -1 to 2 that the smoothing, compositing quality, interpolation and pixel
// offset enums share. Their own modes start at 3, so the shared values must not move.
enum QualityMode { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };

enum SmoothingMode {
  SmoothingModeInvalid = QualityModeInvalid,
  SmoothingModeDefault = QualityModeDefault,
  SmoothingModeHighSpeed = QualityModeLow,
  SmoothingModeHighQuality = QualityModeHigh,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  // Same value as SmoothingModeAntiAlias, so a switch cannot have a case for both.
  SmoothingModeAntiAlias8x4 = SmoothingModeAntiAlias,
  SmoothingModeAntiAlias8x8 = 5,
};

enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
  CompositingQualityInvalid = QualityModeInvalid,
  CompositingQualityDefault = QualityModeDefault,
  CompositingQualityHighSpeed = QualityModeLow,
  CompositingQualityHighQuality = QualityModeHigh,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};

enum InterpolationMode {
  InterpolationModeInvalid = QualityModeInvalid,
  InterpolationModeDefault = QualityModeDefault,
  InterpolationModeLowQuality = QualityModeLow,
  InterpolationModeHighQuality = QualityModeHigh,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
  PixelOffsetModeInvalid = QualityModeInvalid,
  // Default, HighSpeed and HighQuality are distinct from None and Half, so code choosing by offset
  // must name each value that it means; Graphics::TexelShift tests both Half and HighQuality.
  PixelOffsetModeDefault = QualityModeDefault,
  PixelOffsetModeHighSpeed = QualityModeLow,
  PixelOffsetModeHighQuality = QualityModeHigh,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4,
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

// The first four values work as two bits, 1 for a flip in X and 2 for a flip in Y, and 3 is both.
// Clamp is a separate value, not a further flag.
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };

enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

// With row vectors, a prepended step acts on a point before the existing transform and an appended
// one after it. After Translate(10, 0), adding Scale(2, 2) takes x = 1 to 1 * 2 + 10 = 12 when
// prepended and to (1 + 10) * 2 = 22 when appended.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  // Exclude and Complement are mirror images. For a region spanning 0 to 10 and a shape spanning 5
  // to 15, Exclude leaves 0 to 5 and Complement leaves 10 to 15.
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

enum BrushType { BrushTypeSolidColor = 0, BrushTypeHatchFill = 1, BrushTypeTextureFill = 2, BrushTypePathGradient = 3, BrushTypeLinearGradient = 4 };

enum DashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3, DashStyleDashDotDot = 4, DashStyleCustom = 5 };

enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  // The anchor caps have bit 0x10 set, which tells them apart from the plain caps 0 to 3.
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
};

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// The values are single bits and may be joined, so reading and writing is 1 | 2 = 3. LockBits
// therefore takes a UINT and not this enum.
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
typedef void(WINAPI* DebugEventProc)(DebugEventLevel level, CHAR* message);

// Pixel formats: index | bits per pixel << 8 | flags, as programs compare them.
#define PixelFormatIndexed 0x00010000
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatExtended 0x00100000
#define PixelFormatCanonical 0x00200000
// Undefined and DontCare are both 0, so a stored format of 0 cannot tell the two apart.
#define PixelFormatUndefined 0
#define PixelFormatDontCare 0
// Works out as 1 | 0x100 | 0x10000 | 0x20000 = 0x00030101. The low byte is just a running index;
// the bit count must be read from the second byte.
#define PixelFormat1bppIndexed (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat4bppIndexed (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
// The size field counts storage bits, so this format says 16 although its channels use 15.
#define PixelFormat16bppRGB555 (5 | (16 << 8) | PixelFormatGDI)
#define PixelFormat16bppRGB565 (6 | (16 << 8) | PixelFormatGDI)
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
// Comes to 0x0026200A. The premultiplied format below is 0x000E200B, so the two differ in index
// and flags but share the 32 in the second byte.
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
#define PixelFormat32bppPARGB (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI)

// Reads the second byte: 0x0026200A >> 8 is 0x2620, and the mask leaves 0x20 = 32. A format of 0
// gives 0, so a caller dividing by the result must rule that out.
inline UINT GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xff; }
// True for both straight and premultiplied alpha, since the PARGB format carries PixelFormatAlpha
// as well as PixelFormatPAlpha. PixelFormat32bppRGB has neither and gives FALSE.
inline BOOL IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

struct GdiplusStartupInput {
  // The constructor sets this to 1, so a plain `GdiplusStartupInput input;` is ready to pass.
  UINT32 GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
  GdiplusStartupInput(DebugEventProc callback = nullptr, BOOL suppressBackgroundThread = FALSE,
                      BOOL suppressExternalCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(callback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
};

typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

// Has no constructor, so a local variable of this type holds indeterminate pointers until
// something fills it.
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// The token goes out through a pointer here and comes back by value in GdiplusShutdown, so the
// caller has to keep it for as long as the library is in use.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void WINAPI GdiplusShutdown(ULONG_PTR token);

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

class SizeF {
 public:
  SizeF() : Width(0), Height(0) {}
  SizeF(REAL width, REAL height) : Width(width), Height(height) {}
  // True only when both sides are zero: SizeF(0, 5) is not empty here although it covers no area.
  // RectF::IsEmptyArea uses the wider test.
  BOOL Empty() const { return Width == 0 && Height == 0; }
  // Compares floats exactly, so sizes that reached the same value by different arithmetic may
  // differ, and a NaN equals nothing, itself included.
  BOOL Equals(const SizeF& s) const { return Width == s.Width && Height == s.Height; }
  REAL Width, Height;
};

class Size {
 public:
  Size() : Width(0), Height(0) {}
  Size(INT width, INT height) : Width(width), Height(height) {}
  BOOL Empty() const { return Width == 0 && Height == 0; }
  BOOL Equals(const Size& s) const { return Width == s.Width && Height == s.Height; }
  INT Width, Height;
};

class PointF {
 public:
  PointF() : X(0), Y(0) {}
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  PointF operator+(const PointF& p) const { return PointF(X + p.X, Y + p.Y); }
  PointF operator-(const PointF& p) const { return PointF(X - p.X, Y - p.Y); }
  BOOL Equals(const PointF& p) const { return X == p.X && Y == p.Y; }
  REAL X, Y;
};

class Point {
 public:
  Point() : X(0), Y(0) {}
  Point(INT x, INT y) : X(x), Y(y) {}
  // Plain INT arithmetic without a range check; the sums must stay within INT.
  Point operator+(const Point& p) const { return Point(X + p.X, Y + p.Y); }
  Point operator-(const Point& p) const { return Point(X - p.X, Y - p.Y); }
  BOOL Equals(const Point& p) const { return X == p.X && Y == p.Y; }
  INT X, Y;
};

class RectF {
 public:
  RectF() : X(0), Y(0), Width(0), Height(0) {}
  RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  // The right and bottom edges lie just outside the rectangle, matching the strict upper bounds in
  // Contains.
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  // A zero or negative side is enough, so a rectangle turned inside out by Inflate also counts as
  // empty.
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  // Left and top edges belong to the rectangle, right and bottom do not: (0, 0, 10, 10) contains x
  // = 0 but not x = 10. Rectangles laid side by side thus never both claim a point on their common
  // edge, and a negative size contains nothing.
  BOOL Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  // Grows on both sides, hence the doubled amount: X = 10, Width = 20 inflated by 5 gives X = 5,
  // Width = 30. Negative amounts shrink without a limit, so Width = 4 with -3 ends at -2.
  void Inflate(REAL dx, REAL dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
  void Offset(REAL dx, REAL dy) { X += dx; Y += dy; }
  // Compares the four fields, not the covered area, so two empty rectangles at different places
  // are unequal.
  BOOL Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  REAL X, Y, Width, Height;
};

class Rect {
 public:
  Rect() : X(0), Y(0), Width(0), Height(0) {}
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  BOOL Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  // Same rule as in RectF, with INT arithmetic: the centre stays put and the size changes by twice
  // the amount.
  void Inflate(INT dx, INT dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
  void Offset(INT dx, INT dy) { X += dx; Y += dy; }
  BOOL Equals(const Rect& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  INT X, Y, Width, Height;
};

// ---------------------------------------------------------------------------------------------
// Colour
// ---------------------------------------------------------------------------------------------

class Color {
 public:
  // The fixed base type makes these plain 32-bit values that convert to Color through its ARGB
  // constructor.
  enum : ARGB {
    Black = 0xFF000000,
    White = 0xFFFFFFFF,
    Red = 0xFFFF0000,
    // Green is the half-bright 0x80 shade; full green is Lime.
    Green = 0xFF008000,
    Lime = 0xFF00FF00,
    Blue = 0xFF0000FF,
    Yellow = 0xFFFFFF00,
    Gray = 0xFF808080,
    // White with alpha 0, so it is not equal to an all-zero ARGB value although both are fully
    // transparent.
    Transparent = 0x00FFFFFF,
  };
  enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };
  // A default colour is opaque black, not transparent. Defaults written as Color(), such as in
  // ImageAttributes::SetWrapMode, mean that.
  Color() : Argb(Black) {}
  // Takes the value as it is, alpha included. Color(0xFF0000) therefore has alpha 0 and is
  // invisible; opaque red is 0xFFFF0000.
  Color(ARGB argb) : Argb(argb) {}
  Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  // With four arguments alpha comes first, with three it is 255: Color(128, 255, 0, 0) is
  // 0x80FF0000 and Color(255, 0, 0) is 0xFFFF0000.
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  BYTE GetA() const { return (BYTE)(Argb >> AlphaShift); }
  BYTE GetAlpha() const { return GetA(); }
  // The cast to BYTE does the masking: 0x80FF4000 >> 16 is 0x80FF, of which 0xFF remains.
  BYTE GetR() const { return (BYTE)(Argb >> RedShift); }
  BYTE GetRed() const { return GetR(); }
  BYTE GetG() const { return (BYTE)(Argb >> GreenShift); }
  BYTE GetGreen() const { return GetG(); }
  BYTE GetB() const { return (BYTE)(Argb >> BlueShift); }
  BYTE GetBlue() const { return GetB(); }
  ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }
  // A COLORREF keeps red in its low byte and ARGB keeps it in bits 16 to 23, so the channels are
  // taken apart and rebuilt: 0x000000FF becomes 0xFFFF0000.
  void SetFromCOLORREF(COLORREF rgb) { Argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
  // Alpha is lost here, so a trip through COLORREF and back always returns an opaque colour.
  COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    // The casts to ARGB come before the shifts because a BYTE would be promoted to signed int,
    // where an alpha of 0x80 or more shifted by 24 no longer fits.
    return ((ARGB)a << AlphaShift) | ((ARGB)r << RedShift) | ((ARGB)g << GreenShift) | ((ARGB)b << BlueShift);
  }

 protected:
  ARGB Argb;
};

// ---------------------------------------------------------------------------------------------
// Matrix: the 2x3 affine transform [m11 m12; m21 m22; dx dy] (row vectors, as GDI+ uses)
// ---------------------------------------------------------------------------------------------

class Matrix {
 public:
  Matrix();
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  Matrix(const RectF& rect, const PointF* dstplg);
  Matrix(const Rect& rect, const Point* dstplg);
  Matrix* Clone() const;
  Status GetElements(REAL* m) const;
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  // Elements 4 and 5 hold the translation. The store is double, so the value returned here is
  // rounded to float; Elements() gives it in full.
  REAL OffsetX() const { return m_[4]; }
  REAL OffsetY() const { return m_[5]; }
  Status Reset();
  // The default is to prepend, as for the other composing methods below, so the call made last
  // acts on points first.
  Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();
  // The default count of 1 lets the address of a single point be passed; for an array the count
  // must be given, or just its first point changes.
  Status TransformPoints(PointF* pts, INT count = 1) const;
  Status TransformPoints(Point* pts, INT count = 1) const;
  Status TransformVectors(PointF* pts, INT count = 1) const;
  Status TransformVectors(Point* pts, INT count = 1) const;
  BOOL IsInvertible() const;
  BOOL IsIdentity() const;
  BOOL Equals(const Matrix* matrix) const;
  Status GetLastStatus() const;

  // The six elements in double precision (m11 m12 m21 m22 dx dy).
  const double* Elements() const { return m_; }

 private:
  void Combine(const double* other, MatrixOrder order);
  // Kept in double so that long chains of steps lose less than with REAL. There is no default
  // value, so each constructor has to fill the six elements.
  double m_[6];
  // Mutable so that const methods can record a failure as well.
  mutable Status lastStatus_ = Ok;
};

// ---------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------

class BitmapData {
 public:
  // A plain record without a constructor: a local one holds indeterminate values until LockBits or
  // the caller fills it.
  UINT Width;
  UINT Height;
  // Signed, because by GDI+ convention a negative stride describes rows stored bottom-up, with
  // Scan0 at the top row. Step between rows with this value and not with Width times the pixel
  // size.
  INT Stride;
  // The namespace is needed: the member hides the type of the same name inside this class, and a
  // bare `PixelFormat PixelFormat` is ill-formed.
  Gdiplus::PixelFormat PixelFormat;
  void* Scan0;
  UINT_PTR Reserved;
};

class ColorMatrix {
 public:
  // No constructor sets this, so a local ColorMatrix has to be filled completely before it is
  // handed to SetColorMatrix.
  REAL m[5][5];
};

class ImageAttributes {
 public:
  ImageAttributes();
  ImageAttributes* Clone() const;
  Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE);
  Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);
  // Reports Ok in every case; a failure of one of the setters can be seen only in its own return
  // value.
  Status GetLastStatus() const { return Ok; }

  // Read by the drawing code.
  bool hasMatrix = false;
  // Starts as all zeros, which is not the identity, so it may be applied only while hasMatrix is
  // true.
  ColorMatrix matrix{};
  bool hasKey = false;
  ARGB keyLow = 0, keyHigh = 0;
  // Images start with clamping, while the texture and gradient brushes start with tiling.
  WrapMode wrap = WrapModeClamp;
  ARGB wrapColor = 0;
};

class Image {
 public:
  Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  virtual ~Image();
  // The class holds its pixels by raw pointer, so a member-wise copy would leave two objects with
  // one surface. Clone is the way to duplicate an image.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  Image* Clone();
  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  ImageType GetType() const;
  Status GetBounds(RectF* srcRect, Unit* srcUnit);
  REAL GetHorizontalResolution();
  REAL GetVerticalResolution();
  UINT GetFlags();
  Status GetLastStatus() const;

  // Internal: the premultiplied pixels (null when the image failed).
  GpSurface* Surface() const { return surface_; }

 protected:
  // Leaves the surface null and the status Ok, so a derived constructor using this has to set one
  // or the other before the image can be relied on.
  Image() = default;
  Status SetStatus(Status status) const {
    // Ok is not stored, so a later success does not erase an earlier failure.
    if (status != Ok) lastResult_ = status;
    return status;
  }
  GpSurface* surface_ = nullptr;
  mutable Status lastResult_ = Ok;
  friend class Graphics;
};

class Bitmap : public Image {
 public:
  Bitmap(const WCHAR* filename, BOOL useIcm = FALSE);
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Draws into and reads from the caller's memory; 32bppARGB memory is mirrored after every draw.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  Bitmap(INT width, INT height, Graphics* target);
  Bitmap(const BITMAPINFO* gdiBitmapInfo, VOID* gdiBitmapData);
  Bitmap(HBITMAP hbm, HPALETTE hpal);
  static Bitmap* FromFile(const WCHAR* filename, BOOL useIcm = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
  static Bitmap* FromBITMAPINFO(const BITMAPINFO* gdiBitmapInfo, VOID* gdiBitmapData);
  // The two Clone overloads here hide the one without arguments in Image, so `bitmap->Clone()`
  // does not compile; call it through an Image pointer or as Image::Clone.
  Bitmap* Clone(const Rect& rect, PixelFormat format);
  Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format);
  // `flags` takes ImageLockMode bits joined together. The rectangle, flags and format have fields
  // below that carry them from here to UnlockBits.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  Status SetResolution(REAL xdpi, REAL ydpi);
  Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);

 private:
  // Private, so just members and static factories can make a bitmap without pixels; they must then
  // give it a surface or a failure status.
  Bitmap() = default;
  // The members from here to locked_ describe a single lock, so a bitmap has no place to keep a
  // second one at the same time.
  std::vector<BYTE> lockBuffer_;
  Rect lockRect_;
  UINT lockFlags_ = 0;
  PixelFormat lockFormat_ = 0;
  bool locked_ = false;
};

// ---------------------------------------------------------------------------------------------
// Brushes and pens
// ---------------------------------------------------------------------------------------------

class Brush {
 public:
  virtual ~Brush() = default;
  // Brushes are used through base pointers, where copying would cut off the derived part. Clone is
  // virtual and keeps the real type.
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  virtual Brush* Clone() const = 0;
  BrushType GetType() const { return type_; }
  // Reading clears the stored failure: after one bad call the first read returns the error and the
  // second returns Ok. Keep the value if it is needed twice.
  Status GetLastStatus() const {
    Status s = lastResult_;
    lastResult_ = Ok;
    return s;
  }

 protected:
  // Each derived class passes its own type here; GetType relies on that and not on a virtual call.
  explicit Brush(BrushType type) : type_(type) {}
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult_ = status;
    return status;
  }
  BrushType type_;
  mutable Status lastResult_ = Ok;
};

class SolidBrush : public Brush {
 public:
  SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), color_(color) {}
  // Builds a new object from the colour alone, so the clone starts with status Ok whatever the
  // original had recorded. The caller owns it.
  Brush* Clone() const override { return new SolidBrush(color_); }
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);

 private:
  Color color_;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
  LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1, const Color& color2);
  // An enumerator selects this overload, a number the angle one below: LinearGradientModeVertical
  // means the mode, while a plain 1 converts to REAL and is an angle of one degree.
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
  LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                      BOOL isAngleScalable = FALSE);
  LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                      BOOL isAngleScalable = FALSE);
  Brush* Clone() const override;
  Status SetLinearColors(const Color& color1, const Color& color2);
  Status GetLinearColors(Color* colors) const;
  Status GetRectangle(RectF* rect) const;
  // Both arrays must hold `count` entries, since this is the one length given for the pair; the
  // same goes for SetBlend.
  Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
  Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetGammaCorrection(BOOL useGammaCorrection);
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Read by the drawing code: gradient axis start/end in brush space, stops (position, ARGB).
  PointF start_, end_;
  // Pairs of position and colour along the axis from start_ to end_.
  std::vector<std::pair<REAL, ARGB>> stops_;
  Matrix transform_;
  WrapMode wrap_ = WrapModeTile;

 private:
  LinearGradientBrush() : Brush(BrushTypeLinearGradient) {}
  // Takes REAL geometry and an angle; the constructors that receive an INT rectangle or a mode
  // have to convert before calling it.
  void InitRect(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL scalable);
  RectF rect_;
  Color colors_[2];
};

class TextureBrush : public Brush {
 public:
  TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
  TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect);
  // The four numbers are the part of the image to use, in image coordinates by GDI+ convention,
  // not a place on the target.
  TextureBrush(Image* image, WrapMode wrapMode, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight);
  TextureBrush(Image* image, const RectF& dstRect, const ImageAttributes* imageAttributes = nullptr);
  TextureBrush(Image* image, const Rect& dstRect, const ImageAttributes* imageAttributes = nullptr);
  // The brush holds its own copy of the texture, so destruction has to release it; deleting
  // through a Brush pointer works because the base destructor is virtual.
  ~TextureBrush() override;
  Brush* Clone() const override;
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Image* GetImage() const;

  // Read by the drawing code: the texture (own copy of the image's pixels).
  Image* image_ = nullptr;
  Matrix transform_;
  WrapMode wrap_ = WrapModeTile;

 private:
  TextureBrush() : Brush(BrushTypeTextureFill) {}
  void Init(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h);
};

class Pen {
 public:
  // Not explicit, so a Color can stand where a const Pen reference is expected.
  Pen(const Color& color, REAL width = 1.0f);
  Pen(const Brush* brush, REAL width = 1.0f);
  ~Pen();
  // Copying is off because brush_ is a raw pointer and two pens would share one brush.
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  Pen* Clone() const;
  Status SetWidth(REAL width);
  REAL GetWidth() const { return width_; }
  Status SetColor(const Color& color);
  Status GetColor(Color* color) const;
  Status SetBrush(const Brush* brush);
  // Returns the pen's own brush and not a clone. The caller must not delete it, and should not
  // keep it across SetBrush or SetColor, which may replace it.
  Brush* GetBrush() const { return brush_; }
  // dashCap is a plain INT, since this header declares no enum for dash caps.
  Status SetLineCap(LineCap startCap, LineCap endCap, INT dashCap);
  Status SetStartCap(LineCap startCap);
  Status SetEndCap(LineCap endCap);
  Status SetLineJoin(LineJoin lineJoin);
  LineJoin GetLineJoin() const { return join_; }
  Status SetMiterLimit(REAL miterLimit);
  Status SetDashStyle(DashStyle dashStyle);
  DashStyle GetDashStyle() const { return dash_; }
  Status SetDashPattern(const REAL* dashArray, INT count);
  Status SetDashOffset(REAL dashOffset);
  Status SetAlignment(PenAlignment penAlignment);
  PenAlignment GetAlignment() const { return alignment_; }
  // As with Brush, reading the status also resets it to Ok.
  Status GetLastStatus() const {
    Status s = lastResult_;
    lastResult_ = Ok;
    return s;
  }

  // Read by the drawing code.
  REAL width_;
  Brush* brush_ = nullptr;
  LineCap startCap_ = LineCapFlat, endCap_ = LineCapFlat;
  LineJoin join_ = LineJoinMiter;
  REAL miterLimit_ = 10.0f;
  DashStyle dash_ = DashStyleSolid;
  // Holds the custom pattern given as an array; it is empty in a new pen, whose dash style is
  // solid.
  std::vector<REAL> dashPattern_;
  REAL dashOffset_ = 0;
  PenAlignment alignment_ = PenAlignmentCenter;

 private:
  mutable Status lastResult_ = Ok;
};

// ---------------------------------------------------------------------------------------------
// Paths and regions
// ---------------------------------------------------------------------------------------------

enum PathPointType {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  // The low three bits give the kind and 0x80 marks the end of a closed figure, so mask before
  // comparing: 0x81 & 0x07 = 1 is a line that closes its figure, and 0x83 is a closing Bezier
  // point.
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeCloseSubpath = 0x80,
};

// Stores an outline as two parallel lists, a point and its type byte at the same index. Both must
// grow and shrink together, because GetPointCount looks at the points alone. Unlike pens and
// regions, a path holds no raw pointers and can be copied.
class GraphicsPath {
 public:
  GraphicsPath(FillMode fillMode = FillModeAlternate);
  GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
  GraphicsPath* Clone() const;
  Status Reset();
  FillMode GetFillMode() const { return fillMode_; }
  Status SetFillMode(FillMode fillMode);
  Status StartFigure();
  Status CloseFigure();
  Status CloseAllFigures();
  Status AddLine(const PointF& pt1, const PointF& pt2);
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const Point& pt1, const Point& pt2);
  // The arguments must agree in type with one of the overloads. AddLine(1, 2, 3, 4.5f) is
  // ambiguous, and so are four double values, because double converts equally well to REAL and
  // INT.
  Status AddLine(INT x1, INT y1, INT x2, INT y2);
  Status AddLines(const PointF* points, INT count);
  Status AddLines(const Point* points, INT count);
  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
  Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
  Status AddBezier(const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
  Status AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4);
  Status AddRectangle(const RectF& rect);
  Status AddRectangle(const Rect& rect);
  Status AddRectangles(const RectF* rects, INT count);
  Status AddRectangles(const Rect* rects, INT count);
  Status AddEllipse(const RectF& rect);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
  Status AddEllipse(const Rect& rect);
  Status AddEllipse(INT x, INT y, INT width, INT height);
  Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status AddPolygon(const PointF* points, INT count);
  Status AddPolygon(const Point* points, INT count);
  Status AddPath(const GraphicsPath* addingPath, BOOL connect);
  // The glyph outlines of a string (emSize in world units) as closed figures.
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const PointF& origin, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layoutRect, const StringFormat* format);
  Status Transform(const Matrix* matrix);
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  INT GetPointCount() const { return (INT)points_.size(); }
  Status GetPathTypes(BYTE* types, INT count) const;
  // The caller supplies the array and its size; GetPointCount tells how many entries the path has.
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetLastPoint(PointF* lastPoint) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  // Forwards to the REAL overload, so derived behaviour and limits are the same; INT values beyond
  // 2^24 may be rounded on the way.
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const { return IsVisible((REAL)x, (REAL)y, g); }
  Status GetLastStatus() const {
    Status s = lastResult_;
    lastResult_ = Ok;
    return s;
  }

  // Read by the drawing code.
  std::vector<PointF> points_;
  // One byte per entry of points_, built from PathPointType values.
  std::vector<BYTE> types_;

 private:
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult_ = status;
    return status;
  }
  void AddPoint(REAL x, REAL y, BYTE type);
  void AppendArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle, bool connect);
  FillMode fillMode_;
  // True at first, so the first point added opens a figure instead of joining on to an earlier
  // one.
  bool newFigure_ = true;
  mutable Status lastResult_ = Ok;
};

class Region {
 public:
  Region();
  Region(const RectF& rect);
  Region(const Rect& rect);
  Region(const GraphicsPath* path);
  Region(HRGN hRgn);
  ~Region();
  // The path lists below hold raw pointers, so a member-wise copy would share them; use Clone.
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  static Region* FromHRGN(HRGN hRgn);
  Region* Clone() const;
  Status MakeInfinite();
  Status MakeEmpty();
  Status Intersect(const RectF& rect);
  Status Intersect(const Rect& rect);
  Status Intersect(const GraphicsPath* path);
  // Intersect is the one operation here that accepts another Region. Union, Exclude, Xor and
  // Complement take rectangles and paths.
  Status Intersect(const Region* region);
  Status Union(const RectF& rect);
  Status Union(const Rect& rect);
  Status Union(const GraphicsPath* path);
  Status Exclude(const RectF& rect);
  Status Exclude(const Rect& rect);
  Status Exclude(const GraphicsPath* path);
  Status Xor(const RectF& rect);
  Status Xor(const Rect& rect);
  Status Xor(const GraphicsPath* path);
  // Keeps what lies in the argument but not in the region, the reverse of Exclude, so the two are
  // not interchangeable.
  Status Complement(const RectF& rect);
  Status Complement(const Rect& rect);
  Status Complement(const GraphicsPath* path);
  Status Combine(const GraphicsPath* path, CombineMode mode);
  Status Translate(REAL dx, REAL dy);
  Status Translate(INT dx, INT dy) { return Translate((REAL)dx, (REAL)dy); }
  // Exact for regions of rectangles joined by union or intersection, an enclosing box otherwise.
  Status GetBounds(RectF* rect, const Graphics* g) const;
  BOOL IsInfinite(const Graphics* g) const;
  BOOL IsEmpty(const Graphics* g) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const { return IsVisible((REAL)x, (REAL)y, g); }
  // Returns the stored failure without clearing it, unlike the versions in Brush, Pen,
  // GraphicsPath and Graphics.
  Status GetLastStatus() const { return lastResult_; }

  // An intersection of paths (none: infinite); empty_ makes it empty. Other combinations follow
  // in order in combined_ (pixel-exact, drawn as a mask).
  std::vector<GraphicsPath*> paths_;
  // The order matters: adding A and then excluding B is not the same as excluding B and then
  // adding A. Entries must be kept and applied in sequence.
  std::vector<std::pair<CombineMode, GraphicsPath*>> combined_;
  // Needed as a separate flag because an empty path list already means the opposite, an infinite
  // region.
  bool empty_ = false;

 private:
  mutable Status lastResult_ = Ok;
};

// ---------------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------------

struct GpTarget;  // private: where a Graphics draws

}  // namespace Gdiplus

#include "GdiplusText.h"

namespace Gdiplus {

// Draws on a target under state that it keeps itself: quality modes, page unit and scale,
// transform and clip. Set the state before a draw call, since it is read from these members. Save
// and Restore bracket temporary changes, and a failed call leaves its status for GetLastStatus.
class Graphics {
 public:
  Graphics(HDC hdc);
  Graphics(HDC hdc, HANDLE hdevice);
  Graphics(Image* image);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  static Graphics* FromHDC(HDC hdc);
  static Graphics* FromImage(Image* image);

  void Flush(INT intention = 0);
  // Pair each call with ReleaseHDC on the same handle before drawing through this object again, as
  // GDI+ requires.
  HDC GetHDC();
  void ReleaseHDC(HDC hdc);
  // Clears the failure as it returns it, so a check after a series of calls covers the whole
  // series and a second check reads Ok.
  Status GetLastStatus() const {
    Status s = lastResult_;
    lastResult_ = Ok;
    return s;
  }

  // State
  Status SetSmoothingMode(SmoothingMode smoothingMode);
  SmoothingMode GetSmoothingMode() const { return smoothing_; }
  Status SetCompositingMode(CompositingMode compositingMode);
  CompositingMode GetCompositingMode() const { return compositing_; }
  Status SetCompositingQuality(CompositingQuality compositingQuality);
  CompositingQuality GetCompositingQuality() const { return compositingQuality_; }
  Status SetInterpolationMode(InterpolationMode interpolationMode);
  InterpolationMode GetInterpolationMode() const { return interpolation_; }
  Status SetPixelOffsetMode(PixelOffsetMode pixelOffsetMode);
  PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
  Status SetPageUnit(Unit unit);
  Unit GetPageUnit() const { return pageUnit_; }
  Status SetPageScale(REAL scale);
  REAL GetPageScale() const { return pageScale_; }
  Status SetRenderingOrigin(INT x, INT y);
  REAL GetDpiX() const;
  REAL GetDpiY() const;
  // Returns a token for Restore; numbering starts at 1, which leaves 0 free as a value that names
  // no saved state in a new object.
  GraphicsState Save();
  Status Restore(GraphicsState gstate);

  // Transform
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  // Prepends by default, so later calls act in the coordinates set up by earlier ones:
  // TranslateTransform(10, 0) followed by ScaleTransform(2, 2) takes x = 1 to 12.
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Clip
  Status SetClip(const Graphics* g, CombineMode combineMode = CombineModeReplace);
  // Replaces the old clip unless told otherwise; to narrow it, pass CombineModeIntersect or call
  // IntersectClip.
  Status SetClip(const RectF& rect, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const Rect& rect, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode combineMode = CombineModeReplace);
  Status SetClip(HRGN hRgn, CombineMode combineMode = CombineModeReplace);
  Status IntersectClip(const RectF& rect);
  Status IntersectClip(const Rect& rect);
  Status IntersectClip(const Region* region);
  Status ResetClip();
  Status TranslateClip(REAL dx, REAL dy);
  // Converts and forwards, so that whole-number arguments do not need a cast.
  Status TranslateClip(INT dx, INT dy) { return TranslateClip((REAL)dx, (REAL)dy); }
  Status GetClipBounds(RectF* rect) const;
  Status GetClipBounds(Rect* rect) const;
  BOOL IsClipEmpty() const;

  // Filling
  Status Clear(const Color& color);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillRectangle(const Brush* brush, const Rect& rect);
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
  Status FillRectangles(const Brush* brush, const Rect* rects, INT count);
  Status FillPolygon(const Brush* brush, const PointF* points, INT count);
  // Takes the fill mode by argument, as a bare list of points has no place for it; FillPath gets
  // it from the path.
  Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode);
  Status FillPolygon(const Brush* brush, const Point* points, INT count);
  Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode);
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillEllipse(const Brush* brush, const Rect& rect);
  Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
  Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status FillRegion(const Brush* brush, const Region* region);

  // Lines
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawLine(const Pen* pen, const Point& pt1, const Point& pt2);
  Status DrawLines(const Pen* pen, const PointF* points, INT count);
  Status DrawLines(const Pen* pen, const Point* points, INT count);
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status DrawRectangle(const Pen* pen, const Rect& rect);
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
  Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
  Status DrawPolygon(const Pen* pen, const Point* points, INT count);
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status DrawEllipse(const Pen* pen, const Rect& rect);
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
  Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);

  // Images
  Status DrawImage(Image* image, const PointF& point);
  Status DrawImage(Image* image, REAL x, REAL y);
  Status DrawImage(Image* image, const Point& point);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, const RectF& rect);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
  Status DrawImage(Image* image, const Rect& rect);
  // The last two numbers are the size on the target, so the image is scaled to fit.
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  // The four numbers after the position select a part of the image and no target size is given, in
  // contrast to the overloads with a destination rectangle.
  Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);
  Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit);
  // The callback parameters are untyped here and default to null, so existing calls that pass them
  // still compile.
  Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit, const ImageAttributes* imageAttributes = nullptr, void* callback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                   const ImageAttributes* imageAttributes = nullptr, void* callback = nullptr,
                   void* callbackData = nullptr);
  Status DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                   const ImageAttributes* imageAttributes = nullptr);

  // Text
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const { return textHint_; }
  // codepointsFitted and linesFilled are optional results and default to null. By GDI+ convention
  // a length of -1 means that the string ends at its terminator.
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       const StringFormat* format, RectF* boundingBox, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                       const StringFormat* format, SizeF* size, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  // `regions` must point to regionCount regions made by the caller; the ranges to measure come
  // from the format's SetMeasurableCharacterRanges.
  Status MeasureCharacterRanges(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                                const StringFormat* format, INT regionCount, Region* regions) const;
  Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);

 private:
  // Declared but not defined in this header, which is enough for saved_ because it stores
  // pointers.
  struct SavedState;
  // Const, with a mutable field behind it, so that measuring and other const methods can report
  // failures too.
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult_ = status;
    return status;
  }
  Status Unsupported(const char* what, int value) const;
  // Expects a region already in device pixels, the space in which clip_ is kept.
  Status CombineClip(const Region& device, CombineMode mode);
  Status FillShape(const Brush* brush, const GraphicsPath& path);
  Status StrokeShape(const Pen* pen, const GraphicsPath& path);
  Status DrawImageImpl(Image* image, const RectF& dst, const RectF& src, const ImageAttributes* attributes);
  // The context is passed as void* so that users of this header need no Cairo headers. A null
  // result must be tested before drawing; a context obtained here is handed to End afterwards.
  void* Begin(double* offset) const;  // a cairo context set to the state, or null
  void End(void* cr);
  void ApplyClip(void* cr) const;
  double TexelShift() const {
    // The two modes that move pixel centres by half a pixel need no further shift; the remaining
    // modes, Default and None among them, get 0.5.
    return pixelOffset_ == PixelOffsetModeHalf || pixelOffset_ == PixelOffsetModeHighQuality ? 0.0 : 0.5;
  }

  GpTarget* target_ = nullptr;
  SmoothingMode smoothing_ = SmoothingModeNone;
  CompositingMode compositing_ = CompositingModeSourceOver;
  CompositingQuality compositingQuality_ = CompositingQualityDefault;
  InterpolationMode interpolation_ = InterpolationModeBilinear;
  PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
  TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
  // A new object starts with display units at scale 1; SetPageUnit and SetPageScale change the
  // pair independently.
  Unit pageUnit_ = UnitDisplay;
  REAL pageScale_ = 1.0f;
  Matrix transform_;
  Region clip_;  // in device pixels
  // Raw pointers, so entries still here when the object goes have to be deleted by its destructor.
  std::vector<SavedState*> saved_;
  GraphicsState nextState_ = 1;
  mutable Status lastResult_ = Ok;
  // Lets path code use the private drawing state of the Graphics that its methods accept as an
  // optional argument.
  friend class GraphicsPath;
};

}  // namespace Gdiplus
