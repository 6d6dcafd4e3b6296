// Geometry types, GDI wrappers (ownership, temporary objects, selection) and the window DCs.
#include <gtest/gtest.h>

#include "UserTestDriver.h"
#include "afx.h"

namespace {

// Rectangles are half-open: left and top belong to them, right and bottom do not. That is why the
// width is plainly 110 - 10 and the centre (10 + 110) / 2, (20 + 70) / 2.
TEST(GdiWrapTest, RectHelpers) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(110, 20)));  // right edge is outside
  CRect d = r;
  d.DeflateRect(5, 10);
  EXPECT_EQ(d, CRect(15, 30, 105, 60));
  // With four arguments each side moves out by its own amount: 15 - 1, 30 - 2, 105 + 3, 60 + 4.
  d.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(d, CRect(14, 28, 108, 64));
  CRect n(50, 40, 10, 5);
  n.NormalizeRect();
  EXPECT_EQ(n, CRect(10, 5, 50, 40));
  CRect i;
  EXPECT_TRUE(i.IntersectRect(r, CRect(100, 60, 200, 200)));
  EXPECT_EQ(i, CRect(100, 60, 110, 70));
  // A failed intersection also empties the target, which still held the overlap from before.
  EXPECT_FALSE(i.IntersectRect(r, CRect(200, 200, 300, 300)));
  EXPECT_TRUE(i.IsRectEmpty());
  CRect u;
  // The union is the bounding box, so it also covers the gap between the two squares.
  u.UnionRect(CRect(0, 0, 1, 1), CRect(5, 5, 6, 6));
  EXPECT_EQ(u, CRect(0, 0, 6, 6));
  CRect o = r + CPoint(1, 2);
  EXPECT_EQ(o, CRect(11, 22, 111, 72));
  o.OffsetRect(-1, -2);
  EXPECT_EQ(o, r);
  EXPECT_EQ((r & CRect(0, 0, 20, 30)), CRect(10, 20, 20, 30));
  EXPECT_EQ((CRect(0, 0, 1, 1) | CRect(2, 2, 3, 3)), CRect(0, 0, 3, 3));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  // BottomRight refers into r itself, so this assignment changes r from here on.
  r.BottomRight() = CPoint(0, 0);
  EXPECT_EQ(r.right, 0);
  CRect m(0, 0, 10, 10);
  m.MoveToXY(5, 6);
  EXPECT_EQ(m, CRect(5, 6, 15, 16));
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
  // MAKELPARAM packs 16-bit halves, so -2 travels as 0xFFFE and must be sign-extended, or x would
  // be 65534.
  EXPECT_EQ(CPoint(MAKELPARAM(-2, 3)), CPoint(-2, 3));
  EXPECT_EQ(CSize(3, 4) + CSize(1, 1), CSize(4, 5));
}

TEST(GdiWrapTest, ObjectsOwnTheirHandlesAndTemporariesDoNot) {
  // Kept outside the block so that the handle can be examined after its owner is gone.
  HGDIOBJ hOld;
  {
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    ASSERT_NE(pen.m_hObject, nullptr);
    hOld = pen.m_hObject;
    EXPECT_EQ(::GetObjectType(hOld), (DWORD)OBJ_PEN);
    CPen* pTemp = CPen::FromHandle((HPEN)hOld);
    EXPECT_NE(pTemp, &pen);
    EXPECT_EQ(pTemp->m_hObject, hOld);
    EXPECT_EQ(CPen::FromHandle((HPEN)hOld), pTemp);  // one per handle and kind
    // Destroys the temporary wrappers, so pTemp must not be used past this line.
    AfxDeleteTempGdiMap();
    EXPECT_EQ(::GetObjectType(hOld), (DWORD)OBJ_PEN);  // the temporary did not delete it
  }
  EXPECT_EQ(::GetObjectType(hOld), 0u);  // the owner did

  CBrush brush;
  ASSERT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
  LOGBRUSH lb{};
  EXPECT_EQ(brush.GetLogBrush(&lb), (int)sizeof(LOGBRUSH));
  EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
  // Detach gives up ownership, which leaves the DeleteObject to the caller.
  HGDIOBJ h = brush.Detach();
  EXPECT_EQ(brush.m_hObject, nullptr);
  EXPECT_TRUE(::DeleteObject(h));

  CRgn a, b, c;
  ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
  ASSERT_TRUE(b.CreateRectRgn(5, 5, 20, 20));
  // CombineRgn needs an existing region as its target; an empty one will do.
  ASSERT_TRUE(c.CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(c.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  CRect box;
  c.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 20, 20));
  EXPECT_TRUE(c.PtInRegion(15, 15));
  // (15, 2) lies inside the bounding box but in neither square.
  EXPECT_FALSE(c.PtInRegion(15, 2));
}

TEST(GdiWrapTest, MemoryDcSelectsAndDraws) {
  CDC screen;
  // A DC from GetDC goes back through ReleaseDC, so it is detached at the end before the CDC
  // destructor can delete it.
  screen.Attach(::GetDC(nullptr));
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 20, 10));
  // The previous bitmap is selected back at the end, because bmp is destroyed before mem and
  // should not be selected at that point.
  CBitmap* pOld = mem.SelectObject(&bmp);
  ASSERT_NE(pOld, nullptr);
  EXPECT_EQ(mem.GetCurrentBitmap()->m_hObject, bmp.m_hObject);
  mem.FillSolidRect(0, 0, 20, 10, RGB(0, 0, 255));
  mem.FillSolidRect(CRect(2, 2, 4, 4), RGB(255, 0, 0));
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(mem.GetPixel(3, 3), RGB(255, 0, 0));
  int saved = mem.SaveDC();
  mem.SetTextColor(RGB(1, 1, 1));
  mem.RestoreDC(saved);
  EXPECT_NE(mem.GetTextColor(), RGB(1, 1, 1));
  // Only a one-pixel frame is drawn, top and left in the first colour, bottom and right in the
  // second, so (5, 5) stays blue.
  mem.Draw3dRect(0, 0, 20, 10, RGB(255, 255, 255), RGB(0, 0, 0));
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(mem.GetPixel(19, 9), RGB(0, 0, 0));
  EXPECT_EQ(mem.GetPixel(5, 5), RGB(0, 0, 255));
  mem.SelectObject(pOld);
  ::ReleaseDC(nullptr, screen.Detach());
  AfxDeleteTempGdiMap();
}

// Fills its client area green and counts the paints. Returning TRUE from the erase handler reports
// the background as done, so only OnPaint supplies the colour.
class CPaintWnd : public CWnd {
public:
  int m_nPaints = 0;

protected:
  afx_msg void OnPaint() {
    // CPaintDC validates the update region; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(0, 255, 0));
    ++m_nPaints;
  }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(GdiWrapTest, PaintDcPaintsTheWindow) {
  CPaintWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
  wnd.UpdateWindow();
  CUserTestDriver::PumpUntilIdle();
  EXPECT_GE(wnd.m_nPaints, 1);
  EXPECT_EQ(CUserTestDriver::Pixel(wnd.m_hWnd, 10, 10) & 0x00FFFFFFu, 0x0000FF00u);
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
  }
  // Pixel has red in the high colour byte, unlike a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
  // The mask drops the top byte.
  EXPECT_EQ(CUserTestDriver::Pixel(wnd.m_hWnd, 1, 1) & 0x00FFFFFFu, 0x00FF0000u);
  wnd.DestroyWindow();
}

}  // namespace
