// Transition types: the preview frames at known progress values on two solid pictures, the
// progress rule, names and the pane grid.
#include <gtest/gtest.h>

#include "Dib.h"
#include "DibFactory.h"
#include "DpiScale.h"
#include "TransitionItemList.h"

namespace {

constexpr int kTransW = 70, kTransH = 60;
const RGBQUAD kFromColor{10, 20, 30, 255};   // blue, green, red
const RGBQUAD kToColor{200, 100, 50, 255};
const RGBQUAD kBlack{0, 0, 0, 255};

CDIBHandle TransitionSolid(RGBQUAD color) {
  CDIBHandle dib;
  CDIBFactory::GetInstance()->GetDIB(dib, kTransW, kTransH, 32);
  for (int r = 0; r < kTransH; ++r)
    for (int x = 0; x < kTransW; ++x) {
      BYTE* p = dib->GetScanLine(r) + x * 4;
      p[0] = color.rgbBlue;
      p[1] = color.rgbGreen;
      p[2] = color.rgbRed;
      p[3] = 255;
    }
  return dib;
}

// Pixel at column x and row r counted from the bottom, as the rules count them.
RGBQUAD TransitionAt(const CDIBHandle& dib, int x, int r) {
  const BYTE* p = dib->GetScanLine(r) + x * 4;
  return RGBQUAD{p[0], p[1], p[2], p[3]};
}

bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

class TransitionItemTest : public testing::Test {
 protected:
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    m_from = TransitionSolid(kFromColor);
    m_to = TransitionSolid(kToColor);
    m_still = TransitionSolid(RGBQUAD{1, 2, 3, 255});
    CTransitionItemList::GetInstance()->Fill(m_from, m_to, std::vector<CDIBHandle>(13, m_still));
  }
  void TearDown() override { CTransitionItemList::DestroyInstance(); }
  CDIBHandle m_from, m_to, m_still;
};

struct TransitionPixelCase {
  int type;
  double t;
  int x;
  int r;
  char expect;  // 'F' from, 'T' to
};

}  // namespace

TEST_F(TransitionItemTest, PreviewPixelsAtKnownProgress) {
  const TransitionPixelCase cases[] = {
      // Slide Left at the middle: F moved 35 columns to the left.
      {0, 750, 10, 5, 'F'}, {0, 750, 34, 5, 'F'}, {0, 750, 35, 5, 'T'}, {0, 750, 69, 59, 'T'},
      // Slide Right: unmoved at 1 ms, half out at the middle.
      {1, 1, 0, 0, 'F'}, {1, 1, 69, 59, 'F'}, {1, 750, 34, 30, 'T'}, {1, 750, 35, 30, 'F'},
      // Barn: columns 17..52 open.
      {2, 750, 16, 0, 'F'}, {2, 750, 17, 0, 'T'}, {2, 750, 52, 59, 'T'}, {2, 750, 53, 30, 'F'},
      // Insert: a 35 x 30 corner at the top left.
      {3, 750, 10, 50, 'T'}, {3, 750, 34, 31, 'T'}, {3, 750, 10, 30, 'F'}, {3, 750, 50, 50, 'F'},
      // Deposit Up: the first slab falling (rows 38..43 at 100 ms), then all of T at the end.
      {4, 100, 5, 40, 'T'}, {4, 100, 5, 37, 'F'}, {4, 100, 5, 44, 'F'}, {4, 1450, 0, 0, 'T'}, {4, 1450, 69, 59, 'T'},
      // Blinds: each slat uncovered for its upper half.
      {5, 750, 0, 4, 'T'}, {5, 750, 0, 2, 'F'}, {5, 750, 30, 58, 'T'}, {5, 750, 30, 56, 'F'},
      // Checkerboard: every cell half open; odd bands shifted by half a cell.
      {6, 750, 2, 5, 'T'}, {6, 750, 7, 5, 'F'}, {6, 750, 2, 15, 'F'}, {6, 750, 7, 15, 'T'},
      {6, 750, 66, 15, 'T'}, {6, 750, 69, 15, 'F'}, {6, 750, 57, 55, 'T'}, {6, 750, 62, 55, 'F'},
      // Skew: two triangles from the bottom-left and top-right corners.
      {7, 750, 0, 10, 'T'}, {7, 750, 0, 40, 'F'}, {7, 750, 30, 2, 'T'}, {7, 750, 30, 10, 'F'},
      {7, 750, 69, 50, 'T'}, {7, 750, 69, 20, 'F'}, {7, 750, 50, 30, 'F'},
      // Fold: F's right half folds away, then T's left half unfolds.
      {8, 375, 10, 30, 'F'}, {8, 375, 40, 30, 'F'}, {8, 375, 65, 30, 'T'},
      {8, 1125, 5, 30, 'F'}, {8, 1125, 20, 30, 'T'}, {8, 1125, 60, 30, 'T'},
      // Round Zoom: an ellipse from the middle; the corners still F.
      {9, 750, 35, 30, 'T'}, {9, 750, 35, 49, 'T'}, {9, 750, 35, 50, 'F'}, {9, 750, 0, 0, 'F'},
      // Zig Zag: one band done, the second half uncovered from the right.
      {11, 450, 10, 50, 'T'}, {11, 450, 50, 40, 'T'}, {11, 450, 10, 40, 'F'}, {11, 450, 50, 20, 'F'},
      // Pixelate: blocks of F before the middle, of T after it.
      {12, 300, 0, 0, 'F'}, {12, 300, 69, 59, 'F'}, {12, 1000, 0, 0, 'T'}, {12, 1000, 69, 59, 'T'},
  };
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  for (const TransitionPixelCase& c : cases) {
    CTransitionItem* item = list->GetItem(c.type);
    ASSERT_NE(item, nullptr);
    CDIBHandle frame = item->RenderPreview(c.t);
    ASSERT_FALSE(frame.IsNull()) << c.type;
    ASSERT_EQ(frame->GetWidth(), kTransW);
    EXPECT_TRUE(TransitionAt(frame, c.x, c.r) == (c.expect == 'F' ? kFromColor : kToColor))
        << "type " << c.type << " t " << c.t << " at " << c.x << "," << c.r;
  }
}

TEST_F(TransitionItemTest, FadeMixesEveryChannel) {
  CDIBHandle frame = CTransitionItemList::GetInstance()->GetItem(CTransitionItem::TypeFade)->RenderPreview(750);
  // trunc(0.5 T + 0.5 F) per channel: (200 + 10) / 2, (100 + 20) / 2, (50 + 30) / 2.
  const RGBQUAD mixed{105, 60, 40, 255};
  EXPECT_TRUE(TransitionAt(frame, 0, 0) == mixed);
  EXPECT_TRUE(TransitionAt(frame, 69, 59) == mixed);
  frame = CTransitionItemList::GetInstance()->GetItem(CTransitionItem::TypeFade)->RenderPreview(375);
  EXPECT_EQ(TransitionAt(frame, 30, 30).rgbBlue, BYTE(200 * 0.25 + 10 * 0.75));
}

TEST_F(TransitionItemTest, FoldReadsOutsideThePictureAsBlack) {
  // Just past the middle T's column at the fold comes from far outside the picture.
  CDIBHandle frame = CTransitionItemList::GetInstance()->GetItem(CTransitionItem::TypeFold)->RenderPreview(750.01);
  EXPECT_TRUE(TransitionAt(frame, 34, 30) == kBlack);
  EXPECT_TRUE(TransitionAt(frame, 10, 30) == kFromColor);
  EXPECT_TRUE(TransitionAt(frame, 50, 30) == kToColor);
}

TEST_F(TransitionItemTest, ProgressShowsStillRenderedOrTo) {
  CTransitionItem* item = CTransitionItemList::GetInstance()->GetItem(CTransitionItem::TypeBarn);
  EXPECT_TRUE(item->GetCurrentFrame() == m_still);
  item->SetProgress(0);
  EXPECT_TRUE(TransitionAt(item->GetCurrentFrame(), 35, 30) == (RGBQUAD{1, 2, 3, 255}));
  EXPECT_FALSE(item->GetCurrentFrame() == m_still);  // a copy
  item->SetProgress(750);
  EXPECT_TRUE(TransitionAt(item->GetCurrentFrame(), 35, 30) == kToColor);
  EXPECT_TRUE(TransitionAt(item->GetCurrentFrame(), 0, 30) == kFromColor);
  for (double t : {1500.0, 2500.0}) {
    item->SetProgress(t);
    EXPECT_TRUE(TransitionAt(item->GetCurrentFrame(), 0, 30) == kToColor) << t;
  }
  // Without pictures a preview is empty, never a crash.
  CTransitionFade bare;
  EXPECT_TRUE(bare.RenderPreview(750).IsNull());
  bare.SetProgress(750);
  EXPECT_TRUE(bare.GetCurrentFrame().IsNull());
}

TEST_F(TransitionItemTest, NamesTypesAndGrid) {
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  ASSERT_EQ(list->GetCount(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(list->GetItem(i)->GetType(), i);
    EXPECT_EQ(list->GetItemDuration(i), 1500.0);
  }
  EXPECT_EQ(list->GetNameByType(10), CString(u"Fade"));
  EXPECT_EQ(list->GetNameByType(0), CString(u"Slide Left"));
  EXPECT_EQ(list->GetNameByType(11), CString(u"Zig Zag"));
  EXPECT_TRUE(list->GetNameByType(13).IsEmpty());
  EXPECT_TRUE(list->GetNameByType(-1).IsEmpty());
  EXPECT_EQ(list->GetItem(13), nullptr);
  EXPECT_EQ(list->GetItem(-1), nullptr);

  EXPECT_EQ(list->CalcLayout(RECT{0, 0, 300, 400}), 7 * 126 + 12);
  EXPECT_EQ(list->GetColumns(), 2);
  EXPECT_EQ(list->GetRows(), 7);
  EXPECT_EQ(list->CalcLayout(RECT{0, 0, 100, 400}), 13 * 126 + 12);  // narrower than one cell
  EXPECT_EQ(list->GetColumns(), 1);
  list->CalcLayout(RECT{0, 0, 300, 400});
  list->LayoutItems(RECT{0, 0, 283, 894}, 20);
  RECT third = list->GetItemRect(3);  // row 1, column 1
  EXPECT_EQ(third.left, 132 + 6 - 1);
  EXPECT_EQ(third.top, 126 + 6 - 20 - 1);
  EXPECT_EQ(third.right, 264 - 6 + 1);
  EXPECT_EQ(list->GetItem(3)->GetThumbnailRect().bottom, 126 + 6 - 20 + 90);
  EXPECT_EQ(list->GetItem(3)->GetTextRect().top, 126 + 6 - 20 + 90);

  int32_t index = -1;
  EXPECT_TRUE(list->HitTest(POINT{200, 150}, &index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list->GetItem(3)->IsSelected(), 1);
  EXPECT_FALSE(list->HitTest(POINT{-5, -5}, &index));
  EXPECT_EQ(list->GetItem(3)->IsSelected(), 0);
}
