/*
 * Media entries are added to and removed from the bin through commands, and undo and redo must
 * hand back the very same objects, compared by pointer.
 */
#include "CommandTestSupport.h"

TEST_F(CommandTest, MediaBinAddAndRemoveUndoWithTheSameItems) {
  CMediaInfoManager* bin = doc->GetMediaInfoManager();
  const int32_t before = bin->GetCount(0);
  std::vector<CRefHandle<CMediaInfo>> imported{CRefHandle<CMediaInfo>(new CImageInfo(u"/media/a.png")),
                                               CRefHandle<CMediaInfo>(new CImageInfo(u"/media/b.png"))};
  imported[0]->SetMediaId(11);
  imported[1]->SetMediaId(12);
  Factory()->AddMediaInfo(imported);
  EXPECT_EQ(bin->GetCount(0), before + 2);
  Undo()->Undo();
  EXPECT_EQ(bin->GetCount(0), before);
  Undo()->Redo();
  EXPECT_EQ(bin->FindById(11).Get(), imported[0].Get());

  CRefHandle<CMediaInfo> removed = bin->FindById(kTestImageId);
  // Selecting the entry first shows that the removal clears the flag: after the undo it reads 0,
  // not 1.
  removed->SetSelected(1);
  Factory()->RemoveMediaInfo({removed});
  EXPECT_FALSE(bin->FindById(kTestImageId));
  EXPECT_TRUE(doc->IsModified());
  Undo()->Undo();
  EXPECT_EQ(bin->FindById(kTestImageId).Get(), removed.Get());
  EXPECT_EQ(removed->GetSelected(), 0);
}
