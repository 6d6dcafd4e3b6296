// Two-dimensional drawing of the software renderer: factories, devices, device contexts,
// bitmaps, brushes, geometries, stroke styles and effects. The interfaces carry the calls the
// program makes; everything runs on the CPU (see the folder's README for what is exact).
#pragma once

#include <Unknwn.h>

#include "d2dbasetypes.h"
#include "dxgi.h"

// Each code has the top bit set, so the HRESULT is negative and FAILED() reports it. The cast is
// needed because the hex literal alone is a large positive number. Compare results with these
// names, since callers can tell failures apart only by value.
#define D2DERR_RECREATE_TARGET ((HRESULT)0x8899000CL)
#define D2DERR_WRONG_STATE ((HRESULT)0x88990001L)
#define D2DERR_NOT_INITIALIZED ((HRESULT)0x88990002L)
#define D2DERR_UNSUPPORTED_PIXEL_FORMAT ((HRESULT)0x88982F80L)
#define D2DERR_BITMAP_CANNOT_DRAW ((HRESULT)0x88990021L)
#define D2DERR_INVALID_TARGET ((HRESULT)0x88990028L)
// The cast binds before the addition, so this is 0x88990028 + 0x10 = 0x88990038, still negative.
// The offset keeps the code distinct from D2DERR_INVALID_TARGET, which uses the base number
// unchanged.
#define D2DERR_EFFECT_IS_NOT_REGISTERED ((HRESULT)0x88990028L + 0x10)
#define D2DERR_INVALID_PROPERTY ((HRESULT)0x88990029L)
#define D2DERR_CYCLIC_GRAPH ((HRESULT)0x88990020L)
#define D2DERR_MAX_TEXTURE_SIZE_EXCEEDED ((HRESULT)0x8899000FL)

typedef UINT64 D2D1_TAG;
typedef D2D1_POINT_2F D2D_POINT_2F;

// Tells how colour channels relate to alpha. Premultiplied channels are already scaled: full red
// at alpha 0.5 is stored as red 0.5, while straight alpha stores red 1.0. A zeroed structure holds
// UNKNOWN, so the mode has to be set explicitly where it matters.
typedef enum D2D1_ALPHA_MODE {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3
} D2D1_ALPHA_MODE;

typedef struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
} D2D1_PIXEL_FORMAT;

// Bit flags: each nonzero value is one bit, so options can be combined and tested separately. A
// new option needs the next free bit, 16.
typedef enum D2D1_BITMAP_OPTIONS {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 4,
  D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 8
} D2D1_BITMAP_OPTIONS;
// In C++ the built-in | on two unscoped enumerators yields an int, which does not convert back to
// the enum. This overload restores the type, so a combination can go straight into bitmapOptions:
// TARGET | CANNOT_DRAW is 1 | 2 = 3, a valid value without a name of its own.
inline D2D1_BITMAP_OPTIONS operator|(D2D1_BITMAP_OPTIONS a, D2D1_BITMAP_OPTIONS b) {
  return static_cast<D2D1_BITMAP_OPTIONS>(static_cast<int>(a) | static_cast<int>(b));
}

// Also bit flags, but this header declares no operator| for them. READ | WRITE therefore gives the
// int 3, which needs a static_cast before it can be passed to ID2D1Bitmap1::Map.
typedef enum D2D1_MAP_OPTIONS {
  D2D1_MAP_OPTIONS_NONE = 0,
  D2D1_MAP_OPTIONS_READ = 1,
  D2D1_MAP_OPTIONS_WRITE = 2,
  D2D1_MAP_OPTIONS_DISCARD = 4
} D2D1_MAP_OPTIONS;

// Rows are `pitch` bytes apart, which can be more than the pixels need. With 3 pixels of 4 bytes
// and a pitch of 16, row 2 starts at bits + 32, not bits + 24. Step by pitch, never by width times
// pixel size. The pointer is meant for use between Map and Unmap.
typedef struct D2D1_MAPPED_RECT {
  UINT32 pitch;
  BYTE* bits;
} D2D1_MAPPED_RECT;

// Values 0 and 1 must keep the same meaning as in D2D1_BITMAP_INTERPOLATION_MODE, because a
// DrawBitmap overload converts from that enum by a plain cast.
typedef enum D2D1_INTERPOLATION_MODE {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5
} D2D1_INTERPOLATION_MODE;

typedef enum D2D1_BITMAP_INTERPOLATION_MODE {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1
} D2D1_BITMAP_INTERPOLATION_MODE;

// How drawn pixels combine with those already on the target. With premultiplied colour,
// SOURCE_OVER gives source + destination * (1 - source alpha): a source of 0.5 at alpha 0.5 over
// 1.0 gives 0.5 + 0.5 = 1.0. It is 0 and also the default argument of DrawImage.
typedef enum D2D1_COMPOSITE_MODE {
  D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
  D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
  D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
  D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
  D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
  D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
  D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
  D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
  D2D1_COMPOSITE_MODE_XOR = 8,
  D2D1_COMPOSITE_MODE_PLUS = 9,
  D2D1_COMPOSITE_MODE_SOURCE_COPY = 10,
  D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY = 11,
  D2D1_COMPOSITE_MODE_MASK_INVERT = 12
} D2D1_COMPOSITE_MODE;

// Chooses the pixel used outside the source area. For a row of 4 pixels, position 5 reads pixel 3
// with CLAMP, pixel 1 with WRAP and pixel 2 with MIRROR, whose order runs 0 1 2 3 3 2 1 0.
typedef enum D2D1_EXTEND_MODE { D2D1_EXTEND_MODE_CLAMP = 0, D2D1_EXTEND_MODE_WRAP = 1, D2D1_EXTEND_MODE_MIRROR = 2 } D2D1_EXTEND_MODE;
typedef enum D2D1_ANTIALIAS_MODE { D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0, D2D1_ANTIALIAS_MODE_ALIASED = 1 } D2D1_ANTIALIAS_MODE;
// A DIP is 1/96 inch, so in DIPS mode the context's DPI scales coordinates: 10 units at 144 DPI
// cover 10 * 144 / 96 = 15 pixels. In PIXELS mode the same 10 units cover 10 pixels.
typedef enum D2D1_UNIT_MODE { D2D1_UNIT_MODE_DIPS = 0, D2D1_UNIT_MODE_PIXELS = 1 } D2D1_UNIT_MODE;
// BPC means bits per channel, so a four-channel pixel at 16BPC takes 8 bytes. Ask
// IsBufferPrecisionSupported before relying on a precision.
typedef enum D2D1_BUFFER_PRECISION {
  D2D1_BUFFER_PRECISION_UNKNOWN = 0,
  D2D1_BUFFER_PRECISION_8BPC_UNORM = 1,
  D2D1_BUFFER_PRECISION_8BPC_UNORM_SRGB = 2,
  D2D1_BUFFER_PRECISION_16BPC_UNORM = 3,
  D2D1_BUFFER_PRECISION_16BPC_FLOAT = 4,
  D2D1_BUFFER_PRECISION_32BPC_FLOAT = 5
} D2D1_BUFFER_PRECISION;
typedef enum D2D1_FACTORY_TYPE { D2D1_FACTORY_TYPE_SINGLE_THREADED = 0, D2D1_FACTORY_TYPE_MULTI_THREADED = 1 } D2D1_FACTORY_TYPE;
typedef enum D2D1_DEBUG_LEVEL {
  D2D1_DEBUG_LEVEL_NONE = 0,
  D2D1_DEBUG_LEVEL_ERROR = 1,
  D2D1_DEBUG_LEVEL_WARNING = 2,
  D2D1_DEBUG_LEVEL_INFORMATION = 3
} D2D1_DEBUG_LEVEL;
typedef struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
} D2D1_FACTORY_OPTIONS;
typedef enum D2D1_DEVICE_CONTEXT_OPTIONS {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1
} D2D1_DEVICE_CONTEXT_OPTIONS;

// FLAT stops at the end point; the other caps reach half the stroke width beyond it. A line from 0
// to 10 with width 4 covers 0 to 10 when flat and -2 to 12 with square caps, which matters when
// computing the area to redraw.
typedef enum D2D1_CAP_STYLE { D2D1_CAP_STYLE_FLAT = 0, D2D1_CAP_STYLE_SQUARE = 1, D2D1_CAP_STYLE_ROUND = 2, D2D1_CAP_STYLE_TRIANGLE = 3 } D2D1_CAP_STYLE;
// MITER and MITER_OR_BEVEL differ only at corners sharper than miterLimit allows: Direct2D cuts
// the first off at the limit and turns the second into a bevel.
typedef enum D2D1_LINE_JOIN { D2D1_LINE_JOIN_MITER = 0, D2D1_LINE_JOIN_BEVEL = 1, D2D1_LINE_JOIN_ROUND = 2, D2D1_LINE_JOIN_MITER_OR_BEVEL = 3 } D2D1_LINE_JOIN;
// CUSTOM is the style that goes with a caller's own dash array in the CreateStrokeStyle calls; the
// other styles name a fixed pattern.
typedef enum D2D1_DASH_STYLE {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  D2D1_DASH_STYLE_CUSTOM = 5
} D2D1_DASH_STYLE;
// Decides whether the world transform affects stroke thickness. Under a scale of 3, a stroke of
// width 2 is 6 wide with NORMAL and stays 2 wide with FIXED; HAIRLINE is a one-pixel line whatever
// the width.
typedef enum D2D1_STROKE_TRANSFORM_TYPE {
  D2D1_STROKE_TRANSFORM_TYPE_NORMAL = 0,
  D2D1_STROKE_TRANSFORM_TYPE_FIXED = 1,
  D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE = 2
} D2D1_STROKE_TRANSFORM_TYPE;

// In Direct2D, dashOffset and the dash lengths count in stroke widths, not in drawing units.
// Dashes of {2, 1} on a stroke 3 wide draw 6 units and skip 3, so changing the width also changes
// the pattern's length.
typedef struct D2D1_STROKE_STYLE_PROPERTIES {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  FLOAT miterLimit;
  D2D1_DASH_STYLE dashStyle;
  FLOAT dashOffset;
} D2D1_STROKE_STYLE_PROPERTIES;

// Repeats the fields of D2D1_STROKE_STYLE_PROPERTIES in the same order and adds transformType. The
// two are unrelated types, not base and derived, and this difference lets the CreateStrokeStyle
// overloads on ID2D1Factory1 choose the kind of style to create.
typedef struct D2D1_STROKE_STYLE_PROPERTIES1 {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  FLOAT miterLimit;
  D2D1_DASH_STYLE dashStyle;
  FLOAT dashOffset;
  D2D1_STROKE_TRANSFORM_TYPE transformType;
} D2D1_STROKE_STYLE_PROPERTIES1;

typedef struct D2D1_ROUNDED_RECT {
  D2D1_RECT_F rect;
  FLOAT radiusX;
  FLOAT radiusY;
} D2D1_ROUNDED_RECT;

// The radii are half-axes, not diameters: centre x 10 with radiusX 5 spans 5 to 15.
typedef struct D2D1_ELLIPSE {
  D2D1_POINT_2F point;
  FLOAT radiusX;
  FLOAT radiusY;
} D2D1_ELLIPSE;

// A zero-filled structure is not neutral: it means opacity 0 and a matrix that collapses
// everything to a point. Set opacity to 1 and the transform to identity, or use a creation form
// that passes null instead.
typedef struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
} D2D1_BRUSH_PROPERTIES;

// sourceRectangle selects the part of the image that serves as the tile, and the two extend modes
// then say, for each axis separately, what is painted beyond it.
typedef struct D2D1_IMAGE_BRUSH_PROPERTIES {
  D2D1_RECT_F sourceRectangle;
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_INTERPOLATION_MODE interpolationMode;
} D2D1_IMAGE_BRUSH_PROPERTIES;

struct ID2D1ColorContext;
// The DPI values set the bitmap's size in DIPs without changing its pixels: 300 pixels at 144 DPI
// measure 300 * 96 / 144 = 200 DIPs. colorContext is a raw pointer, so copying the structure takes
// no reference and the caller must keep the object alive while the structure is in use.
typedef struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;
} D2D1_BITMAP_PROPERTIES1;

typedef struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
} D2D1_BITMAP_PROPERTIES;

// A tag that travels beside raw bytes in ID2D1Properties. The byte count should agree with it:
// VECTOR3 is three floats, 12 bytes, and MATRIX_5X4 is twenty floats, 80 bytes. The typed helpers
// there pass UNKNOWN and leave the size as the only description of the value.
typedef enum D2D1_PROPERTY_TYPE {
  D2D1_PROPERTY_TYPE_UNKNOWN = 0,
  D2D1_PROPERTY_TYPE_STRING = 1,
  D2D1_PROPERTY_TYPE_BOOL = 2,
  D2D1_PROPERTY_TYPE_UINT32 = 3,
  D2D1_PROPERTY_TYPE_INT32 = 4,
  D2D1_PROPERTY_TYPE_FLOAT = 5,
  D2D1_PROPERTY_TYPE_VECTOR2 = 6,
  D2D1_PROPERTY_TYPE_VECTOR3 = 7,
  D2D1_PROPERTY_TYPE_VECTOR4 = 8,
  D2D1_PROPERTY_TYPE_BLOB = 9,
  D2D1_PROPERTY_TYPE_IUNKNOWN = 10,
  D2D1_PROPERTY_TYPE_ENUM = 11,
  D2D1_PROPERTY_TYPE_ARRAY = 12,
  D2D1_PROPERTY_TYPE_CLSID = 13,
  D2D1_PROPERTY_TYPE_MATRIX_3X2 = 14,
  D2D1_PROPERTY_TYPE_MATRIX_4X3 = 15,
  D2D1_PROPERTY_TYPE_MATRIX_4X4 = 16,
  D2D1_PROPERTY_TYPE_MATRIX_5X4 = 17,
  D2D1_PROPERTY_TYPE_COLOR_CONTEXT = 18
} D2D1_PROPERTY_TYPE;

// Resources hand out their factory while factories create resources, so the names have to exist
// before either side is defined. IDWriteTextLayout is used just as a pointer, which spares this
// header from including the text library's.
struct ID2D1Factory;
struct ID2D1Factory1;
struct IDWriteTextLayout;

// Bit flags without an operator| here, so combining NO_SNAP and CLIP gives the int 3 and needs a
// cast back to the enum.
typedef enum D2D1_DRAW_TEXT_OPTIONS {
  D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
  D2D1_DRAW_TEXT_OPTIONS_NO_SNAP = 1,
  D2D1_DRAW_TEXT_OPTIONS_CLIP = 2
} D2D1_DRAW_TEXT_OPTIONS;
struct ID2D1Device;
struct ID2D1DeviceContext;
struct ID2D1Effect;

// Root of the drawing objects. Following COM rules, an interface returned through an out parameter
// carries a reference that the caller releases. The order of virtual methods is the vtable layout,
// so inserting or moving one requires every implementer and caller to be rebuilt; the non-virtual
// inline helpers take no slot.
struct ID2D1Resource : IUnknown {
  virtual void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) = 0;
};

// Adds no methods; it is the common type for whatever can be drawn, used as an effect input or put
// in an image brush. Both bitmaps and effect outputs are passed as this type.
struct ID2D1Image : ID2D1Resource {};

struct ID2D1Bitmap : ID2D1Image {
  // Size in DIPs, which depends on the bitmap's DPI, while GetPixelSize does not. Use the pixel
  // size for copies and mapped memory, and this one for layout in DIPS mode.
  virtual D2D1_SIZE_F STDMETHODCALLTYPE GetSize() = 0;
  virtual D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() = 0;
  virtual D2D1_PIXEL_FORMAT STDMETHODCALLTYPE GetPixelFormat() = 0;
  virtual void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  // Positions are whole pixels. Only a destination point is given, not a destination rectangle, so
  // the copied area keeps its size and cannot be scaled.
  virtual HRESULT STDMETHODCALLTYPE CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                                                   const D2D1_RECT_U* srcRect) = 0;
  // pitch is the distance in bytes between rows of srcData, not of the bitmap. For a rectangle 10
  // pixels wide and 3 rows high, with 4-byte pixels and a pitch of 64, srcData must hold at least
  // 2 * 64 + 40 = 168 bytes.
  virtual HRESULT STDMETHODCALLTYPE CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) = 0;
};

struct ID2D1Bitmap1 : ID2D1Bitmap {
  virtual void STDMETHODCALLTYPE GetColorContext(ID2D1ColorContext** colorContext) = 0;
  virtual D2D1_BITMAP_OPTIONS STDMETHODCALLTYPE GetOptions() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSurface(IDXGISurface** dxgiSurface) = 0;
  // Pair each successful Map with an Unmap, and do not keep mappedRect->bits past that point.
  // Check the HRESULT before touching the pointer.
  virtual HRESULT STDMETHODCALLTYPE Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mappedRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unmap() = 0;
};

struct ID2D1Brush : ID2D1Resource {
  virtual void STDMETHODCALLTYPE SetOpacity(FLOAT opacity) = 0;
  virtual void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual FLOAT STDMETHODCALLTYPE GetOpacity() = 0;
  virtual void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  // Taking the address selects the pointer overload, so this reaches the virtual method rather
  // than itself. A derived class that declares its own SetTransform hides both forms for calls
  // made through that class; call through ID2D1Brush or add a using-declaration there.
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  virtual void STDMETHODCALLTYPE SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F STDMETHODCALLTYPE GetColor() = 0;
  void SetColor(const D2D1_COLOR_F& color) { SetColor(&color); }
};

struct ID2D1ImageBrush : ID2D1Brush {
  virtual void STDMETHODCALLTYPE SetImage(ID2D1Image* image) = 0;
  virtual void STDMETHODCALLTYPE SetExtendModeX(D2D1_EXTEND_MODE extendModeX) = 0;
  virtual void STDMETHODCALLTYPE SetExtendModeY(D2D1_EXTEND_MODE extendModeY) = 0;
  virtual void STDMETHODCALLTYPE SetInterpolationMode(D2D1_INTERPOLATION_MODE interpolationMode) = 0;
  // The rectangle is expressed in the image's space, whereas the brush transform inherited from
  // ID2D1Brush moves the resulting tiles on the target.
  virtual void STDMETHODCALLTYPE SetSourceRectangle(const D2D1_RECT_F* sourceRectangle) = 0;
  virtual void STDMETHODCALLTYPE GetImage(ID2D1Image** image) = 0;
  virtual D2D1_EXTEND_MODE STDMETHODCALLTYPE GetExtendModeX() = 0;
  virtual D2D1_EXTEND_MODE STDMETHODCALLTYPE GetExtendModeY() = 0;
  virtual D2D1_INTERPOLATION_MODE STDMETHODCALLTYPE GetInterpolationMode() = 0;
  virtual void STDMETHODCALLTYPE GetSourceRectangle(D2D1_RECT_F* sourceRectangle) = 0;
};

struct ID2D1StrokeStyle : ID2D1Resource {
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetStartCap() = 0;
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetEndCap() = 0;
  virtual D2D1_CAP_STYLE STDMETHODCALLTYPE GetDashCap() = 0;
  virtual FLOAT STDMETHODCALLTYPE GetMiterLimit() = 0;
  virtual D2D1_LINE_JOIN STDMETHODCALLTYPE GetLineJoin() = 0;
  virtual FLOAT STDMETHODCALLTYPE GetDashOffset() = 0;
  virtual D2D1_DASH_STYLE STDMETHODCALLTYPE GetDashStyle() = 0;
  virtual UINT32 STDMETHODCALLTYPE GetDashesCount() = 0;
  // The buffer belongs to the caller and dashesCount states its capacity in floats, not bytes.
  // Call GetDashesCount first to size it.
  virtual void STDMETHODCALLTYPE GetDashes(FLOAT* dashes, UINT32 dashesCount) = 0;
};

struct ID2D1StrokeStyle1 : ID2D1StrokeStyle {
  virtual D2D1_STROKE_TRANSFORM_TYPE STDMETHODCALLTYPE GetStrokeTransformType() = 0;
};

struct ID2D1Geometry : ID2D1Resource {
  virtual HRESULT STDMETHODCALLTYPE GetBounds(const D2D1_MATRIX_3X2_F* worldTransform, D2D1_RECT_F* bounds) = 0;
  // There are two results: the HRESULT says whether the test ran, and *contains holds the answer.
  // Read contains only after success.
  virtual HRESULT STDMETHODCALLTYPE FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* worldTransform,
                                                      FLOAT flatteningTolerance, BOOL* contains) = 0;
  HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F& worldTransform, FLOAT flatteningTolerance,
                            BOOL* contains) {
    return FillContainsPoint(point, &worldTransform, flatteningTolerance, contains);
  }
  // Supplies 0.25, Direct2D's default flattening tolerance: the largest distance allowed between a
  // curve and the line segments standing in for it. The fourth argument is also what directs the
  // call to the virtual method.
  HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* worldTransform, BOOL* contains) {
    return FillContainsPoint(point, worldTransform, 0.25f, contains);
  }
};

struct ID2D1RectangleGeometry : ID2D1Geometry {
  virtual void STDMETHODCALLTYPE GetRect(D2D1_RECT_F* rect) = 0;
};
struct ID2D1RoundedRectangleGeometry : ID2D1Geometry {
  virtual void STDMETHODCALLTYPE GetRoundedRect(D2D1_ROUNDED_RECT* roundedRect) = 0;
};
struct ID2D1EllipseGeometry : ID2D1Geometry {
  virtual void STDMETHODCALLTYPE GetEllipse(D2D1_ELLIPSE* ellipse) = 0;
};

struct ID2D1Properties : IUnknown {
  virtual UINT32 STDMETHODCALLTYPE GetPropertyCount() = 0;
  // Values cross this interface as untyped bytes, so the compiler cannot check that the data suits
  // the property. dataSize is in bytes.
  virtual HRESULT STDMETHODCALLTYPE SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 dataSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 dataSize) = 0;
  virtual UINT32 STDMETHODCALLTYPE GetValueSize(UINT32 index) = 0;

  // Sends the object representation of value, with T deduced from the argument, so the argument's
  // exact type matters: 1.0f sends 4 bytes but 1.0 is a double and sends 8. Use plain data types;
  // a string class would send its internal pointers rather than its text.
  template <class T>
  HRESULT SetValue(UINT32 index, const T& value) {
    return SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(&value), sizeof(T));
  }
  // T cannot be deduced and must be written out, as in GetValue<FLOAT>(0). The value starts zeroed
  // and the HRESULT is dropped, so if the call fails without writing, the caller gets zero. Use
  // the four-argument form when a failure must be told apart from a real zero.
  template <class T>
  T GetValue(UINT32 index) {
    T value{};
    GetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<BYTE*>(&value), sizeof(T));
    return value;
  }
};

// Effects form a graph: the output image of one becomes an input of another. An effect is not
// itself an ID2D1Image, so linking or drawing one goes through GetOutput, which the inline helpers
// do for the caller.
struct ID2D1Effect : ID2D1Properties {
  virtual void STDMETHODCALLTYPE SetInput(UINT32 index, ID2D1Image* input, BOOL invalidate = TRUE) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetInputCount(UINT32 inputCount) = 0;
  virtual void STDMETHODCALLTYPE GetInput(UINT32 index, ID2D1Image** input) = 0;
  virtual UINT32 STDMETHODCALLTYPE GetInputCount() = 0;
  virtual void STDMETHODCALLTYPE GetOutput(ID2D1Image** outputImage) = 0;

  // The output of `inputEffect` (or nothing) as input `index`.
  void SetInputEffect(UINT32 index, ID2D1Effect* inputEffect, BOOL invalidate = TRUE) {
    ID2D1Image* output = nullptr;
    // A null inputEffect skips this step and leaves output null, so the SetInput call below passes
    // a null image for that index.
    if (inputEffect) inputEffect->GetOutput(&output);
    SetInput(index, output, invalidate);
    // Balances the reference received from GetOutput. It must follow SetInput, because the image
    // has to stay alive during that call, and leaving it out would leak one reference each time an
    // input is linked.
    if (output) output->Release();
  }
};

// The middle step of the creation chain: ID2D1Factory1::CreateDevice makes the device, and the
// device makes the contexts that draw.
struct ID2D1Device : ID2D1Resource {
  virtual HRESULT STDMETHODCALLTYPE CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options,
                                                        ID2D1DeviceContext** deviceContext) = 0;
};

// Drawing goes between BeginDraw and EndDraw, onto the image given to SetTarget. Target,
// transform, antialias mode and unit mode are state that later calls use until it is changed. The
// drawing methods return void, so their failures cannot be seen at the call and are reported by
// EndDraw.
struct ID2D1DeviceContext : ID2D1Resource {
  // Resources.
  virtual HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size, const void* sourceData, UINT32 pitch,
                                                 const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                 ID2D1Bitmap1** bitmap) = 0;
  // The bitmap is created over an existing surface, so there is no size or pixel data to pass,
  // unlike CreateBitmap.
  virtual HRESULT STDMETHODCALLTYPE CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                                const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                                ID2D1Bitmap1** bitmap) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                                          const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                          ID2D1SolidColorBrush** solidColorBrush) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateImageBrush(ID2D1Image* image,
                                                     const D2D1_IMAGE_BRUSH_PROPERTIES* imageBrushProperties,
                                                     const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                     ID2D1ImageBrush** imageBrush) = 0;
  virtual BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION bufferPrecision) = 0;
  virtual UINT32 STDMETHODCALLTYPE GetMaximumBitmapSize() = 0;
  virtual void STDMETHODCALLTYPE GetDevice(ID2D1Device** device) = 0;

  // State.
  virtual void STDMETHODCALLTYPE SetTarget(ID2D1Image* image) = 0;
  // Returns a reference the caller must release. Code that redirects drawing for a while can save
  // the target here, set its own, then restore the old one and release it.
  virtual void STDMETHODCALLTYPE GetTarget(ID2D1Image** image) = 0;
  // Replaces the current transform rather than multiplying with it. To nest transforms, read the
  // old one with GetTransform, set the combined matrix and put the old one back afterwards.
  virtual void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE antialiasMode) = 0;
  virtual D2D1_ANTIALIAS_MODE STDMETHODCALLTYPE GetAntialiasMode() = 0;
  virtual void STDMETHODCALLTYPE SetUnitMode(D2D1_UNIT_MODE unitMode) = 0;
  virtual D2D1_UNIT_MODE STDMETHODCALLTYPE GetUnitMode() = 0;
  virtual D2D1_SIZE_F STDMETHODCALLTYPE GetSize() = 0;
  virtual D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() = 0;

  // Drawing frame.
  virtual void STDMETHODCALLTYPE BeginDraw() = 0;
  // Check this result for every frame, since it is the one place where drawing errors surface.
  // D2DERR_RECREATE_TARGET means, in Direct2D, that the target and its device resources must be
  // created again before drawing continues.
  virtual HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) = 0;
  virtual void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* clearColor = nullptr) = 0;

  // Drawing.
  virtual void STDMETHODCALLTYPE DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset = nullptr,
                                           const D2D1_RECT_F* imageRectangle = nullptr,
                                           D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                                           D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) = 0;
  // destinationRectangle is in the context's units, with the current transform applied. Opacity
  // multiplies the bitmap's own alpha: 0.5 on a pixel of alpha 0.5 gives 0.25.
  virtual void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle = nullptr,
                                            FLOAT opacity = 1.0f,
                                            D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                                            const D2D1_RECT_F* sourceRectangle = nullptr,
                                            const D2D1_MATRIX_4X4_F* perspectiveTransform = nullptr) = 0;
  virtual void STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
  virtual void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                                               ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  // The stroke is centred on the line, with half its width on each side. A horizontal line at y =
  // 10 with width 1 covers 9.5 to 10.5 and so touches two pixel rows; at y = 10.5 it fills exactly
  // one, assuming one unit per pixel.
  virtual void STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F point0, D2D1_POINT_2F point1, ID2D1Brush* brush,
                                          FLOAT strokeWidth = 1.0f, ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  virtual void STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush,
                                              ID2D1Brush* opacityBrush = nullptr) = 0;
  virtual void STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                                              ID2D1StrokeStyle* strokeStyle = nullptr) = 0;
  // The mask contributes coverage and the brush contributes colour, so the mask bitmap's own
  // colours do not appear.
  virtual void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* opacityMask, ID2D1Brush* brush,
                                                 const D2D1_RECT_F* destinationRectangle = nullptr,
                                                 const D2D1_RECT_F* sourceRectangle = nullptr) = 0;
  // `origin` is the top-left corner of the layout box.
  virtual void STDMETHODCALLTYPE DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* textLayout,
                                                ID2D1Brush* defaultFillBrush,
                                                D2D1_DRAW_TEXT_OPTIONS options = D2D1_DRAW_TEXT_OPTIONS_NONE) = 0;

  // Convenience forms.
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* sourceData, UINT32 pitch,
                       const D2D1_BITMAP_PROPERTIES1& bitmapProperties, ID2D1Bitmap1** bitmap) {
    return CreateBitmap(size, sourceData, pitch, &bitmapProperties, bitmap);
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) {
    // The null stands for the brush properties, so this form offers no way to set opacity or a
    // transform at creation; use SetOpacity and SetTransform on the brush afterwards.
    return CreateSolidColorBrush(&color, nullptr, brush);
  }
  HRESULT CreateImageBrush(ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES& imageBrushProperties,
                           ID2D1ImageBrush** imageBrush) {
    return CreateImageBrush(image, &imageBrushProperties, nullptr, imageBrush);
  }
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
  // Clear() without an argument still goes to the virtual method with a null colour, which
  // Direct2D treats as transparent black.
  void Clear(const D2D1_COLOR_F& clearColor) { Clear(&clearColor); }
  void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) { FillRectangle(&rect, brush); }
  void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, FLOAT strokeWidth = 1.0f,
                     ID2D1StrokeStyle* strokeStyle = nullptr) {
    DrawRectangle(&rect, brush, strokeWidth, strokeStyle);
  }
  // Needed because an ID2D1Effect does not convert to ID2D1Image. A null effect results in a
  // DrawImage call with a null image. With both overloads present, a literal nullptr as the only
  // argument is ambiguous and has to be cast to one of the pointer types.
  void DrawImage(ID2D1Effect* effect, const D2D1_POINT_2F* targetOffset = nullptr,
                 const D2D1_RECT_F* imageRectangle = nullptr,
                 D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR,
                 D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) {
    ID2D1Image* output = nullptr;
    if (effect) effect->GetOutput(&output);
    DrawImage(output, targetOffset, imageRectangle, interpolationMode, compositeMode);
    // Gives back the reference from GetOutput, and only after the draw call has finished using the
    // image.
    if (output) output->Release();
  }
  // Lets a caller choose the interpolation without spelling out the offset and rectangle. The
  // second parameter's type separates it from the virtual form, which expects a point pointer
  // there.
  void DrawImage(ID2D1Image* image, D2D1_INTERPOLATION_MODE interpolationMode,
                 D2D1_COMPOSITE_MODE compositeMode = D2D1_COMPOSITE_MODE_SOURCE_OVER) {
    DrawImage(image, nullptr, nullptr, interpolationMode, compositeMode);
  }
  // opacity and interpolationMode have no defaults here, so a call passing just a bitmap and a
  // rectangle must pass the rectangle by address. The perspective transform stays at its null
  // default.
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& destinationRectangle, FLOAT opacity,
                  D2D1_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle = nullptr) {
    DrawBitmap(bitmap, &destinationRectangle, opacity, interpolationMode, sourceRectangle);
  }
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, FLOAT opacity,
                  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle = nullptr) {
    // The cast does two jobs. It maps the older enum onto the newer one, which works because 0 and
    // 1 mean the same in both, and it steers the call to the virtual method. Without it, overload
    // resolution would pick this function again and recurse without end.
    DrawBitmap(bitmap, destinationRectangle, opacity, static_cast<D2D1_INTERPOLATION_MODE>(interpolationMode),
               sourceRectangle);
  }
  void FillOpacityMask(ID2D1Bitmap* opacityMask, ID2D1Brush* brush, const D2D1_RECT_F& destinationRectangle,
                       const D2D1_RECT_F& sourceRectangle) {
    FillOpacityMask(opacityMask, brush, &destinationRectangle, &sourceRectangle);
  }
};

// Geometries and stroke styles come from the factory rather than a device context, so they are not
// tied to one context and can be kept when device resources are created again.
struct ID2D1Factory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateRectangleGeometry(const D2D1_RECT_F* rectangle,
                                                            ID2D1RectangleGeometry** rectangleGeometry) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* roundedRectangle,
                                                                   ID2D1RoundedRectangleGeometry** geometry) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse,
                                                          ID2D1EllipseGeometry** ellipseGeometry) = 0;
  // dashes and dashesCount belong together: the count is the number of floats in the array. The
  // array goes with D2D1_DASH_STYLE_CUSTOM.
  virtual HRESULT STDMETHODCALLTYPE CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* strokeStyleProperties,
                                                      const FLOAT* dashes, UINT32 dashesCount,
                                                      ID2D1StrokeStyle** strokeStyle) = 0;
  // 96 corresponds to 100 percent scaling, so 144 means 150 percent.
  virtual void STDMETHODCALLTYPE GetDesktopDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;

  HRESULT CreateRectangleGeometry(const D2D1_RECT_F& rectangle, ID2D1RectangleGeometry** geometry) {
    return CreateRectangleGeometry(&rectangle, geometry);
  }
  HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& roundedRectangle,
                                         ID2D1RoundedRectangleGeometry** geometry) {
    return CreateRoundedRectangleGeometry(&roundedRectangle, geometry);
  }
  HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE& ellipse, ID2D1EllipseGeometry** geometry) {
    return CreateEllipseGeometry(&ellipse, geometry);
  }
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& properties, const FLOAT* dashes, UINT32 dashesCount,
                            ID2D1StrokeStyle** strokeStyle) {
    return CreateStrokeStyle(&properties, dashes, dashesCount, strokeStyle);
  }
};

// Custom effects: the class factory and the property accessors a registration binds by name.
typedef HRESULT(STDMETHODCALLTYPE* PD2D1_EFFECT_FACTORY)(IUnknown** effectImpl);
// Takes the effect as a bare IUnknown and the value as raw bytes, so the function must check
// dataSize before reading data as its own type.
typedef HRESULT(STDMETHODCALLTYPE* PD2D1_PROPERTY_SET_FUNCTION)(IUnknown* effect, const BYTE* data, UINT32 dataSize);
// dataSize is the capacity of the buffer, while actualSize reports the bytes the value needs or
// used. Keeping them apart lets a caller learn the size before it supplies a buffer.
typedef HRESULT(STDMETHODCALLTYPE* PD2D1_PROPERTY_GET_FUNCTION)(const IUnknown* effect, BYTE* data, UINT32 dataSize,
                                                                 UINT32* actualSize);
// One row of the table given to RegisterEffectFromString. propertyName links the row to a property
// in the XML, so the spelling must match. The structure holds plain pointers and owns nothing.
typedef struct D2D1_PROPERTY_BINDING {
  PCWSTR propertyName;
  PD2D1_PROPERTY_SET_FUNCTION setFunction;
  PD2D1_PROPERTY_GET_FUNCTION getFunction;
} D2D1_PROPERTY_BINDING;

struct ID2D1Factory1 : ID2D1Factory {
  // First link from a DXGI device to drawing: the returned device is what creates
  // ID2D1DeviceContext objects.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** d2dDevice) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStrokeStyle1(const D2D1_STROKE_STYLE_PROPERTIES1* strokeStyleProperties,
                                                       const FLOAT* dashes, UINT32 dashesCount,
                                                       ID2D1StrokeStyle1** strokeStyle) = 0;
  // Registers a custom effect class from its XML description; registering a class again only
  // counts the registration.
  virtual HRESULT STDMETHODCALLTYPE RegisterEffectFromString(REFCLSID classId, PCWSTR propertyXml,
                                                             const D2D1_PROPERTY_BINDING* bindings,
                                                             UINT32 bindingsCount,
                                                             PD2D1_EFFECT_FACTORY effectFactory) = 0;
  using ID2D1Factory::CreateStrokeStyle;
  // The using-declaration above is essential: a CreateStrokeStyle declared in this struct would
  // otherwise hide the ones from ID2D1Factory. With both sets visible, the properties type
  // decides: D2D1_STROKE_STYLE_PROPERTIES reaches the base method, and
  // D2D1_STROKE_STYLE_PROPERTIES1 reaches CreateStrokeStyle1 and yields an ID2D1StrokeStyle1.
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& properties, const FLOAT* dashes, UINT32 dashesCount,
                            ID2D1StrokeStyle1** strokeStyle) {
    return CreateStrokeStyle1(&properties, dashes, dashesCount, strokeStyle);
  }
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1* properties, const FLOAT* dashes, UINT32 dashesCount,
                            ID2D1StrokeStyle1** strokeStyle) {
    return CreateStrokeStyle1(properties, dashes, dashesCount, strokeStyle);
  }
};

// Associates each interface with the identifier that __uuidof returns for it, which
// D2D1CreateFactory relies on below. Each identifier must be unique, and after a change everything
// that queries for the interface has to be rebuilt, or the lookup will no longer match.
ORVANE_COM_IID(ID2D1Resource, 0x1c5a5c3f, 0x88d3, 0x8ee0, 0x10, 0x2a, 0xee, 0x6c, 0xb3, 0xab, 0xee, 0x76)
ORVANE_COM_IID(ID2D1Image, 0xf238240d, 0xcc25, 0xf459, 0x4e, 0xe2, 0x71, 0xae, 0x2a, 0xd1, 0xf6, 0xae)
ORVANE_COM_IID(ID2D1Bitmap, 0x721b3a29, 0xc999, 0xaccf, 0xa5, 0xfc, 0x60, 0x2e, 0xe6, 0x64, 0x6b, 0x5c)
ORVANE_COM_IID(ID2D1Bitmap1, 0x04531515, 0x426a, 0xf8b4, 0x1b, 0x93, 0xbe, 0xd6, 0xbd, 0xcb, 0x27, 0x7d)
ORVANE_COM_IID(ID2D1Brush, 0x90c42c63, 0x8b88, 0x2225, 0x7e, 0x89, 0xd4, 0x5c, 0x1c, 0x09, 0x4d, 0xdb)
ORVANE_COM_IID(ID2D1SolidColorBrush, 0xc8f0357d, 0x7ec9, 0x26aa, 0xd3, 0x9d, 0xa8, 0xb5, 0x82, 0x85, 0xa3, 0x55)
ORVANE_COM_IID(ID2D1ImageBrush, 0xfad5350a, 0xdfaa, 0xa25f, 0xc3, 0x08, 0xda, 0xf5, 0x64, 0x23, 0x9b, 0xa7)
ORVANE_COM_IID(ID2D1StrokeStyle, 0xb8e1a2c7, 0x61e1, 0xb454, 0x00, 0xe4, 0x92, 0x7a, 0xd3, 0xe2, 0xfb, 0x90)
ORVANE_COM_IID(ID2D1StrokeStyle1, 0xd3a7cf47, 0xe585, 0xc360, 0xbe, 0xa9, 0x60, 0x7c, 0xe2, 0xce, 0xf9, 0xa2)
ORVANE_COM_IID(ID2D1Geometry, 0x25308c48, 0x4433, 0x8808, 0xe8, 0xbd, 0xa4, 0xd4, 0x88, 0x31, 0xfe, 0xfd)
ORVANE_COM_IID(ID2D1RectangleGeometry, 0x06ae5817, 0x18b6, 0xc48e, 0x2f, 0x11, 0xde, 0xe1, 0x3a, 0xdd, 0xc1, 0x1d)
ORVANE_COM_IID(ID2D1RoundedRectangleGeometry, 0x49d07527, 0xecf1, 0xea44, 0x03, 0xee, 0xd6, 0xa6, 0x79, 0xbb, 0x71, 0x70)
ORVANE_COM_IID(ID2D1EllipseGeometry, 0x87bb8bc7, 0xa220, 0x943f, 0x41, 0xc9, 0xb8, 0x64, 0xcf, 0x96, 0x5b, 0x12)
ORVANE_COM_IID(ID2D1Properties, 0x2db5059e, 0x8c48, 0xac85, 0x55, 0xc9, 0x8a, 0xcc, 0x88, 0xff, 0x79, 0x03)
ORVANE_COM_IID(ID2D1Effect, 0xf544bad5, 0x4c9a, 0x5e14, 0x33, 0x5e, 0x78, 0x83, 0x22, 0x27, 0xba, 0x7e)
ORVANE_COM_IID(ID2D1Device, 0xf9d703b4, 0xa5d3, 0x314d, 0x13, 0x85, 0x25, 0xaf, 0xd5, 0x65, 0xa4, 0x2c)
ORVANE_COM_IID(ID2D1DeviceContext, 0x70808823, 0xb4c1, 0xdd99, 0x45, 0xa5, 0x7b, 0x90, 0x7f, 0xe3, 0xf0, 0x39)
ORVANE_COM_IID(ID2D1Factory, 0xe0eda3ef, 0x4b1f, 0xf8b7, 0x92, 0x14, 0x16, 0x88, 0x3d, 0xbb, 0x8e, 0x8d)
ORVANE_COM_IID(ID2D1Factory1, 0xa2d20bc8, 0x6502, 0x7d23, 0xd4, 0x81, 0x90, 0x36, 0x5b, 0x58, 0x8d, 0x9c)

#define IID_ID2D1Factory1 __uuidof(ID2D1Factory1)

HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid, const D2D1_FACTORY_OPTIONS* pFactoryOptions,
                                 void** ppIFactory);
// Derives the interface identifier from the pointer's type, so the requested interface and the
// pointer that receives it cannot disagree: an ID2D1Factory1** asks for ID2D1Factory1. This is
// what makes the cast to void** sound; the four-argument function leaves that match to the caller.
template <class Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, const D2D1_FACTORY_OPTIONS& options, Factory** factory) {
  return D2D1CreateFactory(factoryType, __uuidof(Factory), &options, reinterpret_cast<void**>(factory));
}
// Same deduction, but passes null options, so no debug level is requested.
template <class Factory>
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, Factory** factory) {
  return D2D1CreateFactory(factoryType, __uuidof(Factory), nullptr, reinterpret_cast<void**>(factory));
}

// Rotation by `angle` degrees (clockwise on a y-down surface) about `center`.
void WINAPI D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
// Skews along both axes about center, the point that the resulting matrix leaves in place.
void WINAPI D2D1MakeSkewMatrix(FLOAT angleX, FLOAT angleY, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
BOOL WINAPI D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* matrix);
// Works in place: the argument is both input and result, so copy the matrix first if the original
// is still needed. Check the returned BOOL, because a matrix with determinant 0 has no inverse; a
// scale of 2 by 0 is one, as 2 * 0 = 0.
BOOL WINAPI D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix);
