// CImageList: creation, images from CBitmap objects and icons, drawing into a CDC.
#include <map>
#include <memory>

#include "afxcmn.h"

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

// The permanent map points at attached objects owned elsewhere; the temporary map owns the
// wrappers FromHandle made.
struct ImageListMaps {
  std::map<HIMAGELIST, CImageList*> permanent;
  std::map<HIMAGELIST, std::unique_ptr<CImageList>> temporary;
  // Handles are cleared first because the CImageList destructor would otherwise destroy lists
  // these wrappers merely refer to.
  ~ImageListMaps() {
    for (auto& t : temporary) t.second->m_hImageList = nullptr;
  }
};

// Since the maps are per thread, an object attached on one thread is not found by FromHandle on
// another.
ImageListMaps& ImageListMapsOf() {
  thread_local ImageListMaps maps;
  return maps;
}

}  // namespace

CImageList::CImageList() : m_hImageList(nullptr) {}

// Destroys the list still held; call Detach first if the handle has to live on.
CImageList::~CImageList() { DeleteImageList(); }

// Looks for an attached object first, then a temporary wrapper, and creates one only if both are
// missing. The caller does not own the result.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h) {
  if (h == nullptr) return nullptr;
  auto& m = ImageListMapsOf();
  auto p = m.permanent.find(h);
  if (p != m.permanent.end()) return p->second;
  auto t = m.temporary.find(h);
  if (t != m.temporary.end()) return t->second.get();
  auto temp = std::make_unique<CImageList>();
  // Set directly, not through Attach, which would enter the wrapper in the permanent map.
  temp->m_hImageList = h;
  CImageList* result = temp.get();
  m.temporary[h] = std::move(temp);
  return result;
}

// Pointers to temporary wrappers are invalid after this; the image lists themselves survive.
void PASCAL CImageList::DeleteTempMap() {
  auto& t = ImageListMapsOf().temporary;
  for (auto& e : t) e.second->m_hImageList = nullptr;
  t.clear();
}

// Refuses to replace a list already held, unlike CGdiObject::Attach, which deletes the old object.
BOOL CImageList::Attach(HIMAGELIST h) {
  if (h == nullptr || m_hImageList != nullptr) return FALSE;
  m_hImageList = h;
  ImageListMapsOf().permanent[h] = this;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  if (h != nullptr) {
    auto& p = ImageListMapsOf().permanent;
    auto it = p.find(h);
    // The entry is removed only if it names this object, so detaching a temporary wrapper cannot
    // unregister the real owner.
    if (it != p.end() && it->second == this) p.erase(it);
  }
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  // Tested before anything is created: Attach would refuse the new list and nobody would be left
  // to free it.
  if (m_hImageList != nullptr) return FALSE;
  return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
  // The same early test as above, made here before the bitmap is loaded.
  if (m_hImageList != nullptr) return FALSE;
  return Attach(::ImageList_LoadImageW(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP,
                                       LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  // Also for a temporary wrapper: the caller asked for the list to go.
  return ::ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Add(m_hImageList, (HBITMAP)AfxSafeHandle(pbmImage), (HBITMAP)AfxSafeHandle(pbmMask));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, (HBITMAP)AfxSafeHandle(pbmImage), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Replace(m_hImageList, nImage, (HBITMAP)AfxSafeHandle(pbmImage), (HBITMAP)AfxSafeHandle(pbmMask));
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return ::ImageList_Draw(m_hImageList, nImage, AfxSafeHdc(pDC), pt.x, pt.y, nStyle);
}

BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg, UINT nStyle) {
  return ::ImageList_DrawEx(m_hImageList, nImage, AfxSafeHdc(pDC), pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg, nStyle);
}
