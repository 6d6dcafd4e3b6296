// GDI wrappers: temporary objects per thread, CDC helpers, the window DCs.
#include "afxwin.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace {
// Temporary wrappers belong to one thread. The object key includes the runtime class, so one
// handle can have wrappers of different classes side by side.
struct GdiThreadState {
  std::map<std::pair<HGDIOBJ, CRuntimeClass*>, std::unique_ptr<CGdiObject>> objects;
  std::unordered_map<HDC, std::unique_ptr<CDC>> dcs;
};
GdiThreadState& GdiState() {
  static thread_local GdiThreadState state;
  return state;
}
}  // namespace

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CGdiObject* AfxGdiTempObject(HGDIOBJ h, CRuntimeClass* pClass, CGdiObject* (*pfnNew)()) {
  if (h == nullptr) return nullptr;
  // Indexing creates an empty slot on a miss; pfnNew runs just then, and later calls with the same
  // handle and class return the same wrapper.
  auto& slot = GdiState().objects[{h, pClass}];
  if (!slot) {
    slot.reset(pfnNew());
    slot->m_hObject = h;
  }
  return slot.get();
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
  return AfxGdiTempObject(hObject, RUNTIME_CLASS(CGdiObject), []() { return new CGdiObject; });
}

// Ends the life of the wrappers handed out by the FromHandle functions on this thread, so callers
// must not keep those pointers.
void AfxDeleteTempGdiMap() {
  GdiThreadState& st = GdiState();
  // The map is moved out and emptied first, so a lookup made while wrappers are being destroyed
  // would not meet a half-destroyed map.
  auto objects = std::move(st.objects);
  st.objects.clear();
  for (auto& [k, p] : objects) p->m_hObject = nullptr;  // temporaries never own their handles
  auto dcs = std::move(st.dcs);
  st.dcs.clear();
  for (auto& [k, p] : dcs) p->Detach();
}

// A null handle is refused and leaves the present object alone; a valid one replaces and deletes
// it. This lets the Create functions pass a failed GDI result straight in.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr) return FALSE;
  if (m_hObject != nullptr) DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

// Detach runs before the GDI call, so the wrapper is empty afterwards even if GDI refuses to
// delete the object.
BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  return ::DeleteObject(Detach());
}

// A constructor cannot return FALSE, so failure is reported by an exception.
CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  if (!CreatePen(nPenStyle, nWidth, crColor)) AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) AfxThrowResourceException();
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  return Attach(::CreatePatternBrush((HBITMAP)AfxSafeHandle(pBitmap)));
}

// Here lfHeight is given in tenths of a point and is converted to logical units of the DC; the
// caller's structure is not changed, since a copy is edited.
BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
  HDC hDC = pDC != nullptr ? pDC->m_hDC : ::GetDC(nullptr);
  LOGFONTW lf = *lpLogFont;
  POINT pt{0, 0};
  // 720 is 72 points per inch times ten. At 96 dots per inch a height of 120, or 12 points, gives
  // 96 * 120 / 720 = 16 pixels.
  pt.y = ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720);
  ::DPtoLP(hDC, &pt, 1);
  // Converting the origin too and subtracting it removes any shift of the DC's origin, leaving a
  // pure height.
  POINT ptOrg{0, 0};
  ::DPtoLP(hDC, &ptOrg, 1);
  // A negative height asks for character height rather than cell height; 16 from the example
  // becomes -16 in MM_TEXT.
  lf.lfHeight = -abs(pt.y - ptOrg.y);
  // Only the screen DC borrowed above is given back; the caller's stays with the caller.
  if (pDC == nullptr) ::ReleaseDC(nullptr, hDC);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  // Stops at LF_FACESIZE - 1 characters so the zeroed last element ends the name; a null name
  // leaves it empty.
  for (int i = 0; lpszFaceName != nullptr && lpszFaceName[i] != 0 && i < LF_FACESIZE - 1; ++i)
    lf.lfFaceName[i] = lpszFaceName[i];
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(AfxSafeHdc(pDC), nWidth, nHeight));
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(AfxSafeHdc(pDC))); }

// CDC

CDC::~CDC() {
  // DCs that were merely attached are left alone; m_bOwned is set by CreateCompatibleDC.
  if (m_hDC != nullptr && m_bOwned) ::DeleteDC(Detach());
}

CDC* PASCAL CDC::FromHandle(HDC hDC) {
  if (hDC == nullptr) return nullptr;
  auto& slot = GdiState().dcs[hDC];
  if (!slot) {
    slot = std::make_unique<CDC>();
    slot->m_hDC = slot->m_hAttribDC = hDC;
  }
  return slot.get();
}

// Attaching does not take ownership, so the destructor will not delete this DC.
BOOL CDC::Attach(HDC hDC) {
  if (hDC == nullptr) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  m_bOwned = FALSE;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwned = FALSE;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  HDC h = ::CreateCompatibleDC(AfxSafeHdc(pDC));
  if (h == nullptr) return FALSE;
  Attach(h);
  // Must follow Attach, which resets the flag to FALSE.
  m_bOwned = TRUE;
  return TRUE;
}

// An explicit call deletes the DC whatever m_bOwned says.
BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// An opaque text call with no characters paints just the background rectangle, so no brush is
// needed. The previous background colour is put back.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  COLORREF old = ::SetBkColor(m_hDC, clr);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  RECT rc{x, y, x + cx, y + cy};
  FillSolidRect(&rc, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
             clrBottomRight);
}

// Draws four one-pixel strips inside the rectangle. The first two stop one pixel short, so the
// bottom-right colour owns the top-right and bottom-left corners.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
  FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
  FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
  // The negative width reaches inward: with x = 0 and cx = 10 the strip runs from 10 back to 9 and
  // covers column 9.
  FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
  FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

// Window DCs

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd) {
  if (!Attach(::BeginPaint(m_hWnd, &m_ps))) AfxThrowResourceException();
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  // EndPaint has already given the DC back, so the base destructor must find no handle.
  Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxSafeHwnd(pWnd)) {
  if (!Attach(::GetDC(m_hWnd))) AfxThrowResourceException();
}

// Detach supplies the handle and clears it in one step, leaving nothing for the CDC destructor.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxSafeHwnd(pWnd)) {
  if (!Attach(::GetWindowDC(m_hWnd))) AfxThrowResourceException();
}

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
