// GDI wrapper classes: CGdiObject and its kinds, CDC and the window DCs.
#pragma once

#include "AfxObject.h"
#include "AfxTypes.h"

// Wraps Win32 GDI handles in C++ objects whose inline methods largely hand the work to the global
// function of the same name. A drawing object is filled by a Create method, which passes the new
// handle to Attach, and its destructor deletes what it still holds. CDC does the same for a device
// context, and selecting an object into it gives back a wrapper for the one displaced. Those
// wrappers come from a per-thread temporary map, so they must not be stored. The usual order is
// create, select, draw, select the old object back, and only then let the new one go.
class CWnd;
class CDC;
class CGdiObject;
// Handles of possibly null wrappers, without calling a member on a null pointer.
inline HGDIOBJ AfxSafeHandle(const CGdiObject* p);
// Declared ahead of CDC because CDC's own inline blits call it; the body has to wait until CDC is
// complete, since it reads m_hDC.
inline HDC AfxSafeHdc(const CDC* p);

// Base of the drawing-object wrappers. It owns the handle on behalf of the derived kinds, which
// add only typed creation and access, so none of them declares a destructor.
class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
public:
  CGdiObject() : m_hObject(nullptr) {}
  // Deletes a handle that is still attached. Detach it first if the handle has to outlive this
  // object.
  ~CGdiObject() override { DeleteObject(); }
  // Copying is barred because two wrappers of one handle would each delete it.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // A temporary object for a handle; it lives until the thread's next idle time.
  static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
  // Callable through a null pointer: AfxIsNullObject hides this from the optimiser, which could
  // otherwise assume it is non-null and drop the test. The conversion operator below has no such
  // test and needs a real object.
  HGDIOBJ GetSafeHandle() const { return AfxIsNullObject(this) ? nullptr : m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // nCount is the size of the buffer in bytes, and the result is the number of bytes stored, 0 on
  // failure. The typed getters of the derived classes pass the sizeof of their structure here.
  int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
  UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
  // Stores the handle directly instead of going through Attach, and reports FALSE if the lookup
  // gave null. Call it on an empty object, since it overwrites whatever handle was held.
  BOOL CreateStockObject(int nIndex) { return (m_hObject = ::GetStockObject(nIndex)) != nullptr; }
  // Compares handles, not contents: two pens created separately with the same style, width and
  // colour are unequal.
  BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
  BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }

  HGDIOBJ m_hObject;
};

// A plain null test is enough here because p is an ordinary argument, unlike the this pointer in
// GetSafeHandle. A null wrapper turns into a null handle, which the CDC methods pass on to GDI.
inline HGDIOBJ AfxSafeHandle(const CGdiObject* p) { return p != nullptr ? p->m_hObject : nullptr; }

// Temporary wrappers of the exact kind asked for, kept per thread.
CGdiObject* AfxGdiTempObject(HGDIOBJ h, CRuntimeClass* pClass, CGdiObject* (*pfnNew)());

// Gives a class its own FromHandle, which hides the base version and returns the exact type. The
// static_cast holds only because the lambda creates that same class and the runtime class asks the
// map for that kind. The lambda captures nothing, so it converts to the plain function pointer the
// map expects. A class using this needs DECLARE_DYNAMIC and a default constructor.
#define AFX_GDI_FROMHANDLE(class_name, handle_type)                                          \
  static class_name* PASCAL FromHandle(handle_type h) {                                      \
    return static_cast<class_name*>(                                                         \
        AfxGdiTempObject(h, RUNTIME_CLASS(class_name), []() -> CGdiObject* { return new class_name; })); \
  }

class CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)
public:
  // Has to be spelled out because the other constructor suppresses the implicit one, and the
  // FromHandle macro needs it for new CPen.
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor);
  AFX_GDI_FROMHANDLE(CPen, HPEN)
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    // The :: prefix picks the Win32 function; without it the name would resolve to this member.
    // The other Create methods follow the same pattern.
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
  }
  BOOL CreatePenIndirect(LPLOGPEN lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
  operator HPEN() const { return (HPEN)m_hObject; }
  int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBitmap;

class CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)
public:
  CBrush() = default;
  // Explicit, so that a bare colour number is not silently turned into a brush when passed to a
  // function taking a CBrush.
  explicit CBrush(COLORREF crColor);
  CBrush(int nIndex, COLORREF crColor);
  AFX_GDI_FROMHANDLE(CBrush, HBRUSH)
  BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
  BOOL CreatePatternBrush(CBitmap* pBitmap);
  // The system owns the brush GetSysColorBrush returns and shares it between callers, unlike the
  // new brushes made by the methods above.
  BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
  operator HBRUSH() const { return (HBRUSH)m_hObject; }
  int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)
public:
  AFX_GDI_FROMHANDLE(CFont, HFONT)
  BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily,
                                lpszFacename));
  }
  // nPointSize is in tenths of a point.
  BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, class CDC* pDC = nullptr);
  BOOL CreatePointFontIndirect(const LOGFONTW* lpLogFont, class CDC* pDC = nullptr);
  operator HFONT() const { return (HFONT)m_hObject; }
  // The size passed is that of the wide LOGFONTW, matching the W function behind GetObject; the
  // caller's structure must be the same one.
  int GetLogFont(LOGFONTW* pLogFont) { return GetObject(sizeof(LOGFONTW), pLogFont); }
};

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)
public:
  AFX_GDI_FROMHANDLE(CBitmap, HBITMAP)
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
  BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  // Reads the optional dimension stored with the bitmap, not its size in pixels, which comes from
  // GetBitmap. It stays 0 by 0 if nobody has set it.
  CSize GetBitmapDimension() const {
    // Zeroed first, so a failing call yields an empty size rather than stack garbage. The point
    // and size getters of CDC rely on the same habit.
    SIZE s{};
    ::GetBitmapDimensionEx((HBITMAP)m_hObject, &s);
    return s;
  }
  operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CPalette : public CGdiObject {
  DECLARE_DYNAMIC(CPalette)
public:
  AFX_GDI_FROMHANDLE(CPalette, HPALETTE)
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
  BOOL CreateHalftonePalette(class CDC* pDC);
  operator HPALETTE() const { return (HPALETTE)m_hObject; }
};

// Regions come in two groups of methods: the Create ones make a new handle, while SetRectRgn,
// CombineRgn, CopyRgn and OffsetRgn change the region already held and so need one to exist.
class CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)
public:
  AFX_GDI_FROMHANDLE(CRgn, HRGN)
  operator HRGN() const { return (HRGN)m_hObject; }
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  BOOL CreateEllipticRgnIndirect(LPCRECT lpRect) { return Attach(::CreateEllipticRgnIndirect(lpRect)); }
  // x3 and y3 are the width and height of the ellipse that rounds the corners, not a third point.
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
  }
  BOOL CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
  }
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
  void SetRectRgn(LPCRECT lpRect) { SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  // This object is the destination and must already hold a region, even an empty one such as
  // CreateRectRgn(0, 0, 0, 0); its old contents are replaced. The result is the region's kind, or
  // ERROR. A null pRgn2 is meaningful with RGN_COPY, which uses only the first source.
  int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn((HRGN)m_hObject, (HRGN)AfxSafeHandle(pRgn1), (HRGN)AfxSafeHandle(pRgn2), nCombineMode);
  }
  // pRgnSrc is dereferenced without a null test, and so is pRgn in EqualRgn, so both need a real
  // object.
  int CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->m_hObject, nullptr, RGN_COPY); }
  BOOL EqualRgn(const CRgn* pRgn) const { return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->m_hObject); }
  int OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
  int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
  int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
  BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
  BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }
};

// Wrapper of a device context. Some methods are virtual so that a derived class can reroute
// output, text attributes or the viewport; the CString and POINT overloads call the basic forms,
// so they pick up such an override by themselves. A derived class that overrides one overload
// hides the others of that name unless it brings them in with using.
class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
public:
  // Starts empty and owning nothing, so drawing calls have no target until a DC is attached or
  // created.
  CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bOwned(FALSE) {}
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  static CDC* PASCAL FromHandle(HDC hDC);
  HDC GetSafeHdc() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();
  CWnd* GetWindow() const;

  // Returns the level to hand to RestoreDC, or 0 on failure. RestoreDC also takes a negative
  // number relative to the current state: after two saves, -1 undoes the second and -2 undoes
  // both.
  virtual int SaveDC() { return ::SaveDC(m_hDC); }
  virtual BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

  // Objects
  CPen* SelectObject(CPen* pPen) { return CPen::FromHandle((HPEN)::SelectObject(m_hDC, AfxSafeHandle(pPen))); }
  CBrush* SelectObject(CBrush* pBrush) {
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, AfxSafeHandle(pBrush)));
  }
  // Virtual, unlike the pen, brush and bitmap overloads, so a derived DC can notice font changes.
  virtual CFont* SelectObject(CFont* pFont) {
    return CFont::FromHandle((HFONT)::SelectObject(m_hDC, AfxSafeHandle(pFont)));
  }
  CBitmap* SelectObject(CBitmap* pBitmap) {
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, AfxSafeHandle(pBitmap)));
  }
  // Selecting a region sets the clipping area, and GDI answers with a region kind such as
  // SIMPLEREGION instead of an old object. The step through INT_PTR lets the pointer-sized result
  // be narrowed to int.
  int SelectObject(CRgn* pRgn) { return (int)(INT_PTR)::SelectObject(m_hDC, AfxSafeHandle(pRgn)); }
  CGdiObject* SelectObject(CGdiObject* pObject) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, AfxSafeHandle(pObject)));
  }
  // Takes and returns raw handles without touching the temporary map. A bare nullptr argument is
  // ambiguous among these overloads and needs a cast.
  HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
  // The kind of the displaced object depends on nIndex, so the result is a plain CGdiObject. For
  // example, selecting NULL_BRUSH returns a wrapper of the old brush.
  virtual CGdiObject* SelectStockObject(int nIndex) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
  }
  // Palettes have a call of their own because Win32 SelectObject does not accept them. Selecting
  // alone does not map the colours; RealizePalette has to follow.
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    return CPalette::FromHandle(::SelectPalette(m_hDC, (HPALETTE)AfxSafeHandle(pPalette), bForceBackground));
  }
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  // The getters for current objects return temporary wrappers of what the DC is using. Use the
  // result at once and do not store it.
  CPen* GetCurrentPen() const { return CPen::FromHandle((HPEN)::GetCurrentObject(m_hDC, OBJ_PEN)); }
  CBrush* GetCurrentBrush() const { return CBrush::FromHandle((HBRUSH)::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
  CFont* GetCurrentFont() const { return CFont::FromHandle((HFONT)::GetCurrentObject(m_hDC, OBJ_FONT)); }
  CBitmap* GetCurrentBitmap() const {
    return CBitmap::FromHandle((HBITMAP)::GetCurrentObject(m_hDC, OBJ_BITMAP));
  }

  // Attributes
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  virtual COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  virtual COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }
  int GetROP2() const { return ::GetROP2(m_hDC); }
  int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
  int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
  COLORREF SetDCBrushColor(COLORREF crColor) { return ::SetDCBrushColor(m_hDC, crColor); }
  COLORREF SetDCPenColor(COLORREF crColor) { return ::SetDCPenColor(m_hDC, crColor); }
  // Returns the previous origin, so the caller can put it back later; the viewport, window and
  // MoveTo setters do the same. If the call fails the result is 0, 0, which looks like a real
  // origin.
  CPoint SetBrushOrg(int x, int y) {
    POINT p{};
    ::SetBrushOrgEx(m_hDC, x, y, &p);
    return p;
  }
  CPoint SetBrushOrg(POINT point) { return SetBrushOrg(point.x, point.y); }

  // Mapping
  int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  CPoint GetViewportOrg() const {
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
  }
  virtual CPoint SetViewportOrg(int x, int y) {
    POINT p{};
    ::SetViewportOrgEx(m_hDC, x, y, &p);
    return p;
  }
  CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
  // The arguments are added to the present origin: from (10, 20), offsets 5 and -5 give (15, 15),
  // and (10, 20) is returned.
  virtual CPoint OffsetViewportOrg(int nWidth, int nHeight) {
    POINT p{};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &p);
    return p;
  }
  CPoint GetWindowOrg() const {
    POINT p{};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
  }
  CPoint SetWindowOrg(int x, int y) {
    POINT p{};
    ::SetWindowOrgEx(m_hDC, x, y, &p);
    return p;
  }
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint OffsetWindowOrg(int nWidth, int nHeight) {
    POINT p{};
    ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &p);
    return p;
  }
  void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
  // A RECT is four LONGs laid out like two POINTs, so its corners are converted as an array of 2.
  // The corners are not reordered: where the mapping flips an axis, top can end up greater than
  // bottom.
  void LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hDC, (LPPOINT)lpRect, 2); }
  void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
  void DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hDC, (LPPOINT)lpRect, 2); }

  // Clipping
  virtual int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
  // A null pRgn removes the clipping region, so drawing is no longer limited by it.
  int SelectClipRgn(CRgn* pRgn) { return ::SelectClipRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
  // Combines pRgn with the present clipping region according to nMode. A null region is accepted
  // only with RGN_COPY, where it resets the clipping.
  int SelectClipRgn(CRgn* pRgn, int nMode) { return ::ExtSelectClipRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), nMode); }
  int ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }
  int ExcludeClipRect(LPCRECT lpRect) {
    return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
  }
  int IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
  int IntersectClipRect(LPCRECT lpRect) {
    return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
  }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

  // Lines and shapes
  CPoint GetCurrentPosition() const {
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
  }
  // Moves without drawing; the new position is where the next LineTo or PolylineTo starts.
  CPoint MoveTo(int x, int y) {
    POINT p{};
    ::MoveToEx(m_hDC, x, y, &p);
    return p;
  }
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  BOOL Polyline(const POINT* lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
  BOOL PolylineTo(const POINT* lpPoints, int nCount) { return ::PolylineTo(m_hDC, lpPoints, nCount); }
  BOOL Polygon(const POINT* lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
  // nCount is the number of polygons, not of points. With lpPolyCounts {3, 4} and nCount 2,
  // lpPoints must hold 7 points: the first 3 for one shape and the next 4 for the other.
  BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) {
    return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
  }
  BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
  BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
  }
  // point is not a position: its x and y are the width and height of the corner ellipse.
  BOOL RoundRect(LPCRECT lpRect, POINT point) {
    return RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
  }
  BOOL Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
  BOOL Ellipse(LPCRECT lpRect) { return Ellipse(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  // The right and bottom edges are left out: a rectangle 0, 0, 10, 10 fills pixels 0 to 9 each
  // way.
  void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)AfxSafeHandle(pBrush)); }
  void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)AfxSafeHandle(pBrush)); }
  void InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }
  // Drawn by XOR, so a second call with the same rectangle removes it. Calls must be paired, with
  // the surface unchanged between them.
  void DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
  void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
  BOOL FillRgn(CRgn* pRgn, CBrush* pBrush) {
    return ::FillRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), (HBRUSH)AfxSafeHandle(pBrush));
  }
  BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    return ::FrameRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn), (HBRUSH)AfxSafeHandle(pBrush), nWidth, nHeight);
  }
  BOOL PaintRgn(CRgn* pRgn) { return ::PaintRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
  BOOL InvertRgn(CRgn* pRgn) { return ::InvertRgn(m_hDC, (HRGN)AfxSafeHandle(pRgn)); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT point) const { return ::GetPixel(m_hDC, point.x, point.y); }
  COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
  COLORREF SetPixel(POINT point, COLORREF crColor) { return ::SetPixel(m_hDC, point.x, point.y, crColor); }
  // Unlike SetPixel, it does not report the colour actually set, only whether the call succeeded.
  BOOL SetPixelV(int x, int y, COLORREF crColor) { return ::SetPixelV(m_hDC, x, y, crColor); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  BOOL DrawIcon(POINT point, HICON hIcon) { return ::DrawIcon(m_hDC, point.x, point.y, hIcon); }

  // Blits
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
  }
  // pSrcDC may be null when dwRop uses no source, as with BLACKNESS or PATCOPY; AfxSafeHdc then
  // passes a null handle.
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, dwRop);
  }
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight,
                        dwRop);
  }
  BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc,
                        nSrcWidth, nSrcHeight, blend);
  }
  // Source pixels equal to clrTransparent are skipped, leaving the destination as it was.
  BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                      int nSrcWidth, int nSrcHeight, UINT clrTransparent) {
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, AfxSafeHdc(pSrcDC), xSrc, ySrc,
                            nSrcWidth, nSrcHeight, clrTransparent);
  }

  // Text
  virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutW(m_hDC, x, y, lpszString, nCount);
  }
  // Passes the stored length, so text is not cut at an embedded null character; u"abc" goes on
  // with nCount 3.
  BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
  // lpDxWidths, if not null, gives the advance of each character cell and needs nCount entries;
  // null means the font's default spacing.
  virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                          LPINT lpDxWidths) {
    return ::ExtTextOutW(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
  }
  BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str, str.GetLength(), lpDxWidths);
  }
  // lpRect is both input and output: with DT_CALCRECT nothing is drawn and the rectangle is
  // resized to fit the text.
  virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
  }
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(str, str.GetLength(), lpRect, nFormat);
  }
  // Measures with the font selected at the moment, so select the font before asking.
  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const {
    SIZE s{};
    ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &s);
    return s;
  }
  CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
  CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
  BOOL GetTextMetrics(LPTEXTMETRICW lpMetrics) const { return ::GetTextMetricsW(m_hDC, lpMetrics); }

  HDC m_hDC;
  // The inline queries above, such as GetDeviceCaps and GetTextMetrics, read m_hDC rather than
  // this handle.
  HDC m_hAttribDC;

protected:
  BOOL m_bOwned;  // a DC this object made, deleted with it
};

inline HDC AfxSafeHdc(const CDC* p) { return p != nullptr ? p->m_hDC : nullptr; }

// A painting session on a window. Win32 pairs BeginPaint with EndPaint, which takes the window
// handle and the same PAINTSTRUCT, so both are kept as members for the object's lifetime.
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

protected:
  HWND m_hWnd;
};

class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

protected:
  // Kept beside the DC because Win32 ReleaseDC needs the window handle as well as the HDC.
  HWND m_hWnd;
};

class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
public:
  explicit CWindowDC(CWnd* pWnd);
  // Runs before ~CDC, so m_hDC and m_hWnd are both still available here.
  ~CWindowDC() override;

protected:
  HWND m_hWnd;
};

// Drops the calling thread's temporary GDI and DC wrappers.
void AfxDeleteTempGdiMap();
