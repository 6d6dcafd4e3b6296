// The media bin model: ids, import, validation by the queue, removal and ownership, sorting,
// the "mediabin" array and missing files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "AppServices.h"
#include "GenericOptions.h"
#include "DpiScale.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "MediaItemLook.h"
#include "MediaTestFiles.h"
#include "SkinImage.h"
#include "support/TestAppContext.h"

using namespace mediatest;

namespace {

// An item whose sort values the test sets.
class BinSortItem : public CMediaInfo {
 public:
  BinSortItem(const char16_t* name, int type, uint64_t size, int64_t time) : CMediaInfo(CString(u"/bin/") + name) {
    m_nMediaType = type;
    m_nFileSize = size;
    m_nModificationTime = time;
    m_nChecked = 1;  // never queued
  }
  void RenderDragImage(HDC, int, int) override {}
  HBITMAP GetThumbnail() override { return nullptr; }
  CString GetInfoText() override { return CString(); }
  void DrawThumbnailItem(HDC, int) override { ++drawn; }
  void DrawListItem(HDC, int) override { ++drawn; }
  int drawn = 0;
};

// A document whose clips use the paths it is told.
class BinDocument : public IMediaBinDocument {
 public:
  explicit BinDocument(CMediaInfoManager& bin) : m_bin(bin) {}
  void AddMediaInfo(const CMediaInfoVector& items) override {
    undo.push_back(items);
    m_bin.AddItems(items);
  }
  void RemoveMediaInfo(const CMediaInfoVector& items) override {
    undo.push_back(items);
    m_bin.RemoveItems(items);
  }
  bool IsMediaPathUsed(const CString& path) override { return used.count(std::u16string(path.GetString())) != 0; }
  std::set<std::u16string> used;
  std::vector<CMediaInfoVector> undo;

 private:
  CMediaInfoManager& m_bin;
};

std::vector<std::u16string> BinNames(CMediaInfoManager& bin) {
  std::vector<std::u16string> names;
  for (int i = 0; i < bin.GetCount(0); ++i)
    names.push_back(bin.GetItemAt(i)->GetFileName().GetString());
  return names;
}

bool BinAllChecked(CMediaInfoManager& bin) {
  for (int i = 0; i < bin.GetCount(0); ++i)
    if (!bin.GetItemAt(i)->GetCheckedFlag())
      return false;
  return true;
}

class MediaBinTest : public testing::Test {
 protected:
  void SetUp() override {
    m_bin.SetBinWindow(m_window.GetHandle());
    m_bin.SetSortKey(CMediaInfoManager::SortByName, 0, 1);
  }
  void TearDown() override { m_bin.StopWorkers(); }
  CBinWindow m_window;
  CMediaInfoManager m_bin;
};

}  // namespace

TEST_F(MediaBinTest, ImportProbesNumbersAndValidatesThroughTheQueue) {
  std::vector<CString> paths = {Wide(VideoWithAudio()), Wide(ToneWav()), Wide(Folder() + "/notes.txt"),
                                Wide(Folder() + "/gone.mp4"), Wide(TruncatedVideo()), Wide(VideoOnly())};
  std::vector<CString> failed;
  m_bin.ImportFiles(paths, failed, 0);
  // Unsupported types are skipped silently; files that cannot be probed come back.
  EXPECT_EQ(failed, (std::vector<CString>{Wide(Folder() + "/gone.mp4"), Wide(TruncatedVideo())}));
  ASSERT_EQ(m_bin.GetCount(0), 3);
  EXPECT_EQ(BinNames(m_bin), (std::vector<std::u16string>{u"tone.wav", u"video-audio.mp4", u"video.mp4"}));
  // Ids in import order; the first video's probe gave its sound track the id before its own.
  auto* video = static_cast<CVideoInfo*>(m_bin.FindByPath(Wide(VideoWithAudio())));
  EXPECT_EQ(video->GetMediaId(), 1);
  EXPECT_EQ(video->GetAudioInfo()->GetMediaId(), 0);
  EXPECT_EQ(m_bin.FindByPath(Wide(ToneWav()))->GetMediaId(), 2);
  EXPECT_EQ(m_bin.FindByPath(Wide(VideoOnly()))->GetMediaId(), 3);
  CString upper = Wide(ToneWav());
  EXPECT_TRUE(m_bin.ContainsPath(upper.MakeUpper()));  // paths compare without case
  EXPECT_FALSE(m_bin.ContainsPath(u"/nowhere.wav"));

  ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.decodedIds.size() >= 3 && BinAllChecked(m_bin); }));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m_bin.GetItemAt(i)->GetState(), CMediaInfo::StateReady) << i;
  EXPECT_EQ(std::set<int>(m_window.decodedIds.begin(), m_window.decodedIds.end()), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(m_window.changes, (std::vector<UINT>{WM_MX_MEDIABIN_SORTED, WM_MX_MEDIABIN_IMPORTING,
                                                 WM_MX_MEDIABIN_CHANGED}));
  EXPECT_EQ(video->GetAudioInfo()->GetState(), CMediaInfo::StateReady);

  // Ids only grow: after removing one, the next import gets a new id.
  m_bin.RemoveItems({m_bin.FindById(3)});
  std::vector<CString> again = {Wide(VideoOnly())};
  m_bin.ImportFiles(again, failed, 0);
  EXPECT_EQ(m_bin.FindByPath(Wide(VideoOnly()))->GetMediaId(), 4);
}

TEST_F(MediaBinTest, HighPriorityItemIsValidatedFirst) {
  CMediaInfoVector items;
  for (const char* name : {"a1.wav", "a2.wav", "a3.wav", "a4.wav"}) {
    CRefHandle<CMediaInfo> item = m_bin.CreateItem(Wide(CopyFile(ToneWav(), name)));
    ASSERT_TRUE(item->Probe());
    item->SetMediaId(int(items.size()));
    items.push_back(item);
  }
  items[2]->SetPriorityFlag(1);
  m_bin.AddItems(items);
  ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.decodedIds.size() >= 4; }));
  EXPECT_EQ(m_window.decodedIds, (std::vector<int>{2, 0, 1, 3}));
}

TEST_F(MediaBinTest, FailingItemsDoNotStopTheQueue) {
  // Files that probe and then change under the bin: one vanishes, one is emptied.
  std::string vanishing = CopyFile(ToneWav(), "queue-gone.wav"), emptied = CopyFile(VideoOnly(), "queue-empty.mp4");
  std::vector<CString> failed;
  m_bin.LockList();  // the worker cannot look items up until both files have changed
  std::thread import([&] {
    std::vector<CString> paths = {Wide(vanishing), Wide(emptied), Wide(ToneWav())};
    m_bin.ImportFiles(paths, failed, 0);
  });
  // The import waits for the list lock after probing; let the files go meanwhile.
  ASSERT_TRUE(m_window.PumpUntil([&] { return m_window.changes.size() >= 2; }));
  unlink(vanishing.c_str());
  WriteFile("queue-empty.mp4", "");
  m_bin.UnlockList();
  // An item's state is set before its decoded message arrives: wait for both.
  ASSERT_TRUE(m_window.PumpUntil(
      [&] { return m_bin.GetCount(0) == 3 && BinAllChecked(m_bin) && m_window.decodedIds.size() >= 3; }));
  import.join();
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(m_bin.FindByPath(Wide(vanishing))->GetState(), CMediaInfo::StateMissing);
  EXPECT_EQ(m_bin.FindByPath(Wide(emptied))->GetState(), CMediaInfo::StateUnsupported);
  EXPECT_EQ(m_bin.FindByPath(Wide(ToneWav()))->GetState(), CMediaInfo::StateReady);
  EXPECT_EQ(m_window.decodedIds.size(), 3u);
}

TEST_F(MediaBinTest, ItemsUsedByClipsOutliveTheirRemoval) {
  BinDocument document(m_bin);
  m_bin.SetDocument(&document);
  std::vector<CString> paths = {Wide(ToneWav()), Wide(VideoOnly())};
  std::vector<CString> failed;
  m_bin.ImportFiles(paths, failed, 0);
  ASSERT_EQ(document.undo.size(), 1u);
  ASSERT_TRUE(m_window.PumpUntil([&] { return BinAllChecked(m_bin); }));

  // A clip holds the audio item and another shows the video file.
  CRefHandle<CMediaInfo> clipItem = m_bin.FindById(0);
  ASSERT_TRUE(clipItem);
  document.used.insert(std::u16string(Wide(VideoOnly()).GetString()));
  for (int i = 0; i < m_bin.GetCount(0); ++i)
    m_bin.GetItemAt(i)->SetSelected(1);
  int32_t inUse = -1;
  m_bin.RemoveSelected(1, &inUse);
  EXPECT_EQ(inUse, 1);  // the video stays: a clip shows it
  EXPECT_EQ(BinNames(m_bin), (std::vector<std::u16string>{u"video.mp4"}));
  // The removed item lives on for the clip (and the undo entry), its file closed.
  EXPECT_EQ(clipItem->GetFileName(), CString(u"tone.wav"));
  EXPECT_FALSE(clipItem->IsFileOpen());
  EXPECT_GE(clipItem.GetCount(), 2);
  // Undo of the import while the clip holds the item: the same object comes back on redo.
  CMediaInfoVector removed = document.undo.back();
  document.undo.clear();
  m_bin.AddItems(removed);
  EXPECT_EQ(m_bin.FindById(0).Get(), clipItem.Get());
  m_bin.RemoveUnused();
  EXPECT_EQ(m_bin.GetCount(0), 1);
  int32_t untouched = -1;
  CMediaInfoManager empty;
  empty.RemoveSelected(0, &untouched);
  EXPECT_EQ(untouched, -1);
  empty.StopWorkers();
  m_bin.SetDocument(nullptr);
}

TEST_F(MediaBinTest, SortOrders) {
  const uint64_t GB = 1024ull * 1024 * 1024;
  CMediaInfoVector items = {
      CRefHandle<CMediaInfo>(new BinSortItem(u"clip10.mp4", CMediaInfo::TypeVideo, 5 * GB, 300)),
      CRefHandle<CMediaInfo>(new BinSortItem(u"clip2.mp4", CMediaInfo::TypeVideo, 1 * GB, 100)),
      CRefHandle<CMediaInfo>(new BinSortItem(u"Beep.wav", CMediaInfo::TypeAudio, 10, 200)),
      CRefHandle<CMediaInfo>(new BinSortItem(u"photo.png", CMediaInfo::TypeImage, 20, 400)),
      CRefHandle<CMediaInfo>(new BinSortItem(u"other.xyz", CMediaInfo::TypeNone, 30, 50)),
  };
  m_bin.AddItems(items);
  struct SortCase {
    int key;
    int descending;
    std::vector<std::u16string> names;
  } cases[] = {
      {CMediaInfoManager::SortByName, 0, {u"Beep.wav", u"clip2.mp4", u"clip10.mp4", u"other.xyz", u"photo.png"}},
      {CMediaInfoManager::SortByName, 1, {u"photo.png", u"other.xyz", u"clip10.mp4", u"clip2.mp4", u"Beep.wav"}},
      {CMediaInfoManager::SortByType, 0, {u"clip2.mp4", u"clip10.mp4", u"photo.png", u"Beep.wav", u"other.xyz"}},
      {CMediaInfoManager::SortBySize, 0, {u"Beep.wav", u"photo.png", u"other.xyz", u"clip2.mp4", u"clip10.mp4"}},
      {CMediaInfoManager::SortBySize, 1, {u"clip10.mp4", u"clip2.mp4", u"other.xyz", u"photo.png", u"Beep.wav"}},
      {CMediaInfoManager::SortByTime, 0, {u"other.xyz", u"clip2.mp4", u"Beep.wav", u"clip10.mp4", u"photo.png"}},
      {7, 0, {u"Beep.wav", u"clip2.mp4", u"clip10.mp4", u"other.xyz", u"photo.png"}},
  };
  for (const SortCase& c : cases) {
    m_bin.SetSortKey(c.key, c.descending, 0);
    EXPECT_EQ(BinNames(m_bin), c.names) << c.key << " " << c.descending;
    EXPECT_EQ(CMediaInfoManager::GetSortKey(), c.key);
  }
  // The same key and direction without force: nothing to do.
  m_bin.LockList();
  EXPECT_FALSE(m_bin.Sort(7, 0, 0));
  EXPECT_TRUE(m_bin.Sort(7, 0, 1));
  m_bin.UnlockList();
}

TEST_F(MediaBinTest, MediaBinRoundTripWithMissingFiles) {
  std::string kept = CopyFile(VideoWithAudio(), "kept.mp4"), lost = CopyFile(ToneWav(), "lost.wav");
  std::vector<CString> paths = {Wide(kept), Wide(lost), Wide(ToneWav())};
  std::vector<CString> failed;
  m_bin.ImportFiles(paths, failed, 0);
  ASSERT_TRUE(m_window.PumpUntil([&] { return BinAllChecked(m_bin); }));
  Json::Value root(Json::objectValue), exported(Json::objectValue);
  m_bin.SaveMediaBin(root, 0);
  m_bin.SaveMediaBin(exported, 1);
  const Json::Value& array = root["mediabin"];
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(array[0]["src"].asString(), kept);
  EXPECT_EQ(array[0]["type"].asInt(), 1);
  EXPECT_EQ(array[0]["width"].asInt(), kVideoWidth);
  EXPECT_NEAR(array[0]["duration"].asInt(), 30, 1);
  EXPECT_EQ(exported["mediabin"][0]["src"].asString(), "kept.mp4");

  // Through text, as the project file holds it; one file has gone meanwhile.
  std::string text = Json::writeString(Json::StreamWriterBuilder(), root);
  Json::Value read;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &read, &errors));
  unlink(lost.c_str());
  struct Progress {
    std::vector<int> positions;
  } progress;
  CMediaInfoManager loaded;
  loaded.LoadMediaBin(
      read["mediabin"],
      [](void* context, LPCWSTR, int position) { static_cast<Progress*>(context)->positions.push_back(position); },
      &progress, Wide(Folder() + "/project.mtxp"));
  EXPECT_EQ(progress.positions, (std::vector<int>{5, 35, 65}));
  ASSERT_EQ(loaded.GetCount(0), 3);
  EXPECT_EQ(loaded.FindByPath(Wide(kept))->GetState(), CMediaInfo::StateReady);
  EXPECT_EQ(loaded.FindByPath(Wide(lost))->GetState(), CMediaInfo::StateMissing);
  EXPECT_TRUE(loaded.HasMissingItems());
  EXPECT_EQ(loaded.FindByPath(Wide(ToneWav()))->GetState(), CMediaInfo::StateReady);

  // A project whose array is longer than any bin brings in the first entries only.
  Json::Value huge(Json::arrayValue);
  for (uint32_t i = 0; i <= CMediaInfoManager::kMaxLoadedMediaItems; ++i) {
    Json::Value entry(Json::objectValue);
    entry["src"] = "/nowhere/" + std::to_string(i) + ".wav";
    huge.append(entry);
  }
  CMediaInfoManager bounded;
  bounded.LoadMediaBin(huge, nullptr, nullptr, Wide(Folder() + "/project.mtxp"));
  EXPECT_EQ(bounded.GetCount(0), int32_t(CMediaInfoManager::kMaxLoadedMediaItems));
  EXPECT_FALSE(bounded.ContainsPath(u"/nowhere/10000.wav"));

  // An exported project names its media beside the project file.
  CMediaInfoManager beside;
  beside.LoadMediaBin(exported["mediabin"], nullptr, nullptr, Wide(Folder() + "/project.mtxp"));
  EXPECT_TRUE(beside.ContainsPath(Wide(Folder() + "/kept.mp4")));
  EXPECT_TRUE(beside.ContainsPath(Wide(Folder() + "/tone.wav")));

  // A lost file comes back with its drive: validated again by the queue.
  CopyFile(ToneWav(), "lost.wav");
  CBinWindow window;
  loaded.SetBinWindow(window.GetHandle());
  EXPECT_FALSE(loaded.UpdateMissingFiles(1));
  EXPECT_TRUE(loaded.UpdateMissingFiles(0));
  ASSERT_TRUE(window.PumpUntil([&] { return loaded.FindByPath(Wide(lost))->IsReady() && !window.decodedIds.empty(); }));
  EXPECT_EQ(window.decodedIds.size(), 1u);
  // A removed drive marks only checked items missing.
  CRefHandle<CMediaInfo> unchecked = loaded.CreateItem(Wide(Folder() + "/never.wav"));
  loaded.StopWorkers();  // nothing validates it now
  loaded.AddItems({unchecked});
  unlink(lost.c_str());
  EXPECT_TRUE(loaded.UpdateMissingFiles(1));
  EXPECT_EQ(loaded.FindByPath(Wide(lost))->GetState(), CMediaInfo::StateMissing);
  EXPECT_EQ(unchecked->GetState(), CMediaInfo::StateNew);
  beside.StopWorkers();
}

TEST_F(MediaBinTest, ProgressPositionsOfAHundredItems) {
  Json::Value array(Json::arrayValue);
  for (int i = 0; i < 100; ++i) {
    Json::Value item(Json::objectValue);
    item["src"] = Folder() + "/absent" + std::to_string(i) + ".wav";
    array.append(item);
  }
  std::vector<int> positions;
  CMediaInfoManager loaded;
  loaded.LoadMediaBin(
      array, [](void* context, LPCWSTR, int position) { static_cast<std::vector<int>*>(context)->push_back(position); },
      &positions, Wide(Folder() + "/p.mtxp"));
  ASSERT_EQ(positions.size(), 100u);
  EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 5), (std::vector<int>{5, 5, 6, 7, 8}));
  EXPECT_EQ(positions.back(), 94);
  Json::Value bad(Json::arrayValue);
  bad.append(Json::Value("not an object"));
  EXPECT_THROW(loaded.LoadMediaBin(bad, nullptr, nullptr, CString()), Json::Exception);
  Json::Value none(Json::objectValue);
  loaded.SaveMediaBin(none, 0);
  loaded.StopWorkers();
  EXPECT_EQ(none["mediabin"].size(), 100u);
}

namespace {

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (EqualRect(&got, &want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom
                                       << "} instead of {" << want.left << ", " << want.top << ", " << want.right
                                       << ", " << want.bottom << "}";
}

}  // namespace

TEST_F(MediaBinTest, GridAndListGeometry) {
  CDpiScale::OverrideDpi(96, 96);
  EXPECT_EQ(m_bin.GetContentHeight(0, 400), 0);
  EXPECT_EQ(m_bin.GetColumns(), 0) << "no items: the grid stays as it was";
  CMediaInfoVector items;
  for (int i = 0; i < 7; ++i) {
    const std::u16string name = u"item" + std::u16string(1, char16_t(u'0' + i));
    items.emplace_back(new BinSortItem(name.c_str(), CMediaInfo::TypeAudio, 1, 1));
  }
  m_bin.AddItems(items);
  struct Case {
    int width, columns, rows;
  } cases[] = {{396, 3, 3}, {395, 2, 4}, {50, 1, 7}};  // narrower than a cell: still one column
  for (const Case& c : cases) {
    EXPECT_EQ(m_bin.GetContentHeight(0, c.width), 126 * c.rows + 12) << c.width;
    EXPECT_EQ(m_bin.GetColumns(), c.columns);
    EXPECT_EQ(m_bin.GetRows(), c.rows);
  }
  EXPECT_EQ(m_bin.GetContentHeight(1, 300), 7 * 30 + 40);

  // The kind icons are as large as the look's video icon.
  SKINIMAGE icon;
  icon.width = 16;
  icon.height = 16;
  CTestAppContext context;
  CMediaItemLook look;
  look.videoIcon = &icon;
  context.SetValue(AppMediaItemLook, look);
  m_bin.GetContentHeight(0, 396);
  m_bin.LayoutItems(0, RECT{0, 0, 420, 500}, 5);  // 3 columns centred: 12 pixels each side
  CMediaInfo* fifth = m_bin.GetItemAt(4).Get();  // row 1, column 1
  EXPECT_TRUE(SameRect(fifth->GetThumbnailCell(), RECT{144, 132, 276, 258}));
  EXPECT_TRUE(SameRect(fifth->GetThumbnailItemRect(), RECT{150, 138, 270, 252}));
  EXPECT_TRUE(SameRect(fifth->GetScrolledItemFrame(), RECT{149, 132, 271, 248}));
  EXPECT_TRUE(SameRect(fifth->GetPictureArea(), RECT{150, 138, 270, 228}));
  EXPECT_TRUE(SameRect(fifth->GetThumbnailIconRect(), RECT{154, 232, 170, 248}));
  EXPECT_TRUE(SameRect(fifth->GetThumbnailNameRect(), RECT{174, 228, 270, 252}));
  m_bin.LayoutItems(1, RECT{0, 0, 300, 500}, 10);
  CMediaInfo* third = m_bin.GetItemAt(2).Get();
  EXPECT_TRUE(SameRect(third->GetListRow(), RECT{0, 60, 300, 90}));
  EXPECT_TRUE(SameRect(third->GetScrolledListRow(), RECT{0, 50, 300, 80}));
  EXPECT_TRUE(SameRect(third->GetListIconRect(), RECT{12, 67, 28, 83}));
  EXPECT_TRUE(SameRect(third->GetListNameRect(), RECT{36, 60, 300, 90}));
}

TEST_F(MediaBinTest, OnlyItemsReachingThePaintedAreaDraw) {
  CDpiScale::OverrideDpi(96, 96);
  CMediaInfoVector items;
  for (int i = 0; i < 12; ++i) items.emplace_back(new BinSortItem(u"item", CMediaInfo::TypeVideo, 1, 1));
  m_bin.AddItems(items);
  auto drawn = [&] {
    std::vector<int> list;
    for (int i = 0; i < 12; ++i) {
      auto* item = static_cast<BinSortItem*>(m_bin.GetItemAt(i).Get());
      if (item->drawn) list.push_back(i);
      item->drawn = 0;
    }
    return list;
  };
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 420, 250);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Grid of 3 columns (cells 132 x 126 from 12, 6), scrolled down by 130: row 1 is at the top.
  m_bin.GetContentHeight(0, 396);
  m_bin.LayoutItems(0, RECT{0, 0, 420, 500}, 130);
  m_bin.DrawItems(0, dc, 130);
  EXPECT_EQ(drawn(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));  // rows 0 to 2 reach the 250 pixels
  IntersectClipRect(dc, 150, 10, 160, 20);  // inside the scrolled cell of item 4 only
  m_bin.DrawItems(0, dc, 130);
  EXPECT_EQ(drawn(), std::vector<int>{4});
  // The list's rows of 30 pixels.
  m_bin.LayoutItems(1, RECT{0, 0, 300, 500}, 0);
  m_bin.DrawItems(1, dc, 0);
  EXPECT_EQ(drawn(), std::vector<int>{0});  // the same clip, in row 0
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, 0, 65, 300, 95);
  m_bin.DrawItems(1, dc, 0);
  EXPECT_EQ(drawn(), (std::vector<int>{2, 3}));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(MediaBinTest, ALoadedBinLaysItsGridOutForThePane) {
  CDpiScale::OverrideDpi(96, 96);
  // A 600 x 400 pane: less the scroll bar and the margins, 559 pixels wide, four columns.
  HWND pane = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(pane, nullptr);
  CTestAppContext context;
  context.SetValue(AppMediaBinWindow, pane);
  Json::Value array(Json::arrayValue);
  for (int i = 0; i < 5; ++i) {
    Json::Value item(Json::objectValue);
    item["src"] = Folder() + "/laid-out" + std::to_string(i) + ".wav";
    array.append(item);
  }
  CMediaInfoManager loaded;
  loaded.LoadMediaBin(array, nullptr, nullptr, Wide(Folder() + "/p.mtxp"));
  EXPECT_EQ(loaded.GetColumns(), 4);
  EXPECT_EQ(loaded.GetRows(), 2);
  // The grid of 4 x 132 centred in {12, 6, 571, 394}: 15 pixels each side, then the inset.
  EXPECT_TRUE(SameRect(loaded.GetItemAt(4)->GetThumbnailItemRect(), RECT{33, 144, 153, 258}));
  loaded.StopWorkers();
  DestroyWindow(pane);
}

TEST(MediaBinFrameWorkerTest, RequestsGoToTheDocumentsWorkerWhichStopsFirst) {
  struct Worker : IFrameRequestWorker {
    explicit Worker(std::vector<std::string>& log) : events(log) {}
    void AddRequest(int32_t mediaId, const CTimeStamp& time, SIZE size, int32_t elementId, int32_t priority) override {
      events.push_back("request " + std::to_string(mediaId) + " " + std::to_string(time.seconds) + ":" +
                       std::to_string(time.frame) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy) +
                       " " + std::to_string(elementId) + " " + std::to_string(priority));
    }
    void Stop() override { events.push_back(std::string("stop ") + (bin->GetDecodeQueue()->IsRunning() ? "first" : "late")); }
    std::vector<std::string>& events;
    CMediaInfoManager* bin = nullptr;
  };
  CDpiScale::OverrideDpi(96, 96);
  std::vector<std::string> events;
  {
    CMediaInfoManager bin;
    bin.RequestThumbnailFrame(1, CTimeStamp(2, 3, 30), 9);  // no worker yet: nothing
    auto worker = std::make_unique<Worker>(events);
    worker->bin = &bin;
    bin.SetFrameRequestWorker(std::move(worker));
    bin.RequestThumbnailFrame(4, CTimeStamp(2, 3, 30), 17);
  }  // the destructor stops the workers, the frame worker first
  EXPECT_EQ(events, (std::vector<std::string>{"request 4 2:3 120x90 17 0", "stop first"}));
}

TEST_F(MediaBinTest, CapacityAndTypes) {
  EXPECT_FALSE(m_bin.WouldExceedCapacity(1000));
  EXPECT_TRUE(m_bin.WouldExceedCapacity(1001));
  EXPECT_FALSE(m_bin.CreateItem(u"/x/readme.txt"));
  EXPECT_FALSE(m_bin.GetItemAt(-1));
  EXPECT_FALSE(m_bin.GetItemAt(0));
  CRefHandle<CAudioInfo> hidden = m_bin.CreateAudioInfo(u"/x/a.mp4");
  EXPECT_EQ(hidden->GetMediaId(), 0);
  EXPECT_EQ(m_bin.GetCount(0), 0);  // not listed
}

namespace {

// A frame request worker that notes when it is stopped and when it is freed.
class BinProbeWorker : public IFrameRequestWorker {
 public:
  explicit BinProbeWorker(std::vector<std::string>* log) : m_log(log) {}
  ~BinProbeWorker() override { m_log->push_back("freed"); }
  void AddRequest(int32_t, const CTimeStamp&, SIZE, int32_t, int32_t) override {}
  void Stop() override { m_log->push_back("stopped"); }

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

TEST(MediaBinLifetimeTest, WorkersStopWhenTheBinOrItsWindowGoes) {
  std::vector<CString> failed;
  std::vector<CString> paths;
  for (int i = 0; i < 6; ++i)
    paths.push_back(Wide(CopyFile(ToneWav(), "life" + std::to_string(i) + ".wav")));
  CBinWindow pump;  // pumps this thread's messages once the bin's window is gone
  std::vector<std::string> log;
  {
    // Its window goes first: the workers carry on without it. Then the bin itself goes without
    // StopWorkers: the workers are stopped before anything of the bin is freed.
    auto window = std::make_unique<CBinWindow>();
    CMediaInfoManager bin;
    bin.SetBinWindow(window->GetHandle());
    bin.SetFrameRequestWorker(std::make_unique<BinProbeWorker>(&log));
    bin.ImportFiles(paths, failed, 0);
    EXPECT_TRUE(bin.GetDecodeQueue()->IsRunning());
    EXPECT_TRUE(bin.GetAudioDecodeService()->IsRunning());
    window.reset();
    EXPECT_TRUE(pump.PumpUntil([&] { return BinAllChecked(bin); }));
    EXPECT_TRUE(log.empty());
  }
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"stopped", "freed"}));

  // StopWorkers ends every worker's thread and forgets the window, so nothing more is posted.
  log.clear();
  CBinWindow window;
  CMediaInfoManager bin;
  bin.SetBinWindow(window.GetHandle());
  bin.SetFrameRequestWorker(std::make_unique<BinProbeWorker>(&log));
  bin.ImportFiles(paths, failed, 0);
  bin.StopWorkers();
  EXPECT_FALSE(bin.GetDecodeQueue()->IsRunning());
  EXPECT_FALSE(bin.GetAudioDecodeService()->IsRunning());
  EXPECT_EQ(bin.GetBinWindow(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"stopped"}));
}

TEST(MediaBinOptionsTest, SortCapacityAndExportFollowTheOptions) {
  setenv("ORVANE_REGISTRY", (Folder() + "/registry.sqlite").c_str(), 1);
  CTestAppContext context;
  COptions& options = context.UseOptions(CString(u"Software\\OrvaneTest\\MediaBin"));
  {
    CLockedOptionsRef ref = options.GetGenericOptions();
    COptionsLock lock(ref);
    auto* generic = static_cast<CGenericOptions*>(lock.Get());
    generic->SetMediaBinCapacity(2);
    generic->SetExportIncludeMediaBin(0);
    generic->SetMediaSortType(1);
    generic->SetMediaSortDirection(0);  // descending
  }
  {
    CMediaInfoManager bin;
    BinDocument document(bin);
    bin.SetDocument(&document);
    EXPECT_EQ(CMediaInfoManager::GetSortKey(), CMediaInfoManager::SortBySize);
    EXPECT_EQ(CMediaInfoManager::GetSortDescending(), 1);
    std::vector<CString> paths = {Wide(ToneWav()), Wide(VideoOnly())}, failed;
    bin.ImportFiles(paths, failed, 0);
    EXPECT_FALSE(bin.WouldExceedCapacity(0));
    EXPECT_TRUE(bin.WouldExceedCapacity(1));
    // Descending by size: the tone (88 kB) before the small video.
    EXPECT_EQ(BinNames(bin), (std::vector<std::u16string>{u"tone.wav", u"video.mp4"}));

    // An export without the unused media: only what a clip shows.
    Json::Value none(Json::objectValue), used(Json::objectValue), all(Json::objectValue);
    bin.SaveMediaBin(none, 1);
    EXPECT_TRUE(none["mediabin"].isArray());
    EXPECT_EQ(none["mediabin"].size(), 0u);
    document.used.insert(std::u16string(Wide(VideoOnly()).GetString()));
    bin.SaveMediaBin(used, 1);
    ASSERT_EQ(used["mediabin"].size(), 1u);
    EXPECT_EQ(used["mediabin"][0]["src"].asString(), "video.mp4");
    bin.SaveMediaBin(all, 0);
    EXPECT_EQ(all["mediabin"].size(), 2u);

    bin.SetSortKey(CMediaInfoManager::SortByTime, 0, 0);
    CLockedOptionsRef ref = options.GetGenericOptions();
    COptionsLock lock(ref);
    auto* generic = static_cast<CGenericOptions*>(lock.Get());
    EXPECT_EQ(generic->GetMediaSortType(), 3u);
    EXPECT_EQ(generic->GetMediaSortDirection(), 1u);  // ascending
    bin.SetDocument(nullptr);
  }
}
