// The media preview player in its host window on files written with the engine: open, range and
// texture sizes, play to the end, pause, seeks, end messages, shutdown while busy, and the cases
// that must not hang (a failed open, a one-frame file). Video is paced by the test clock; sound
// plays through SDL's dummy driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineMediaWriter.h"
#include "PreviewPlayerWnd.h"
#include "QelVideoEngine.h"
#include "UserTestDriver.h"
#include "support/TestClock.h"
#include "support/TestTempFolder.h"

namespace {

constexpr int kPlayerFrames = 15;
constexpr int kPlayerBottomGrey = 240;
constexpr int kPlayerTolerance = 6;

int PlayerGreyOf(int frame) { return 20 + 10 * frame; }

// Top half grey 20 + 10k in frame k, bottom half light: the top shows whether the frame is
// upright and which frame it is.
testmedia::FramePainter PlayerPainter() {
  return [](int frame, uint8_t* bgra, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = bgra + (static_cast<size_t>(y) * w + x) * 4;
        p[0] = p[1] = p[2] = static_cast<uint8_t>(y < h / 2 ? PlayerGreyOf(frame) : kPlayerBottomGrey);
        p[3] = 255;
      }
  };
}

struct PlayerMedia {
  CTestTempFolder folder{"orvane-preview-player"};
  std::string video, sound, turned, large, single, tone;
  PlayerMedia() {
    video = folder.File("video.mp4");
    turned = folder.File("turned.mp4");
    large = folder.File("large.mp4");
    single = folder.File("single.mp4");
    tone = folder.File("tone.wav");
    sound = folder.File("sound.mp4");
    bool ok = testmedia::WriteVideo(video, 64, 48, kPlayerFrames, PlayerPainter()) &&
              testmedia::WriteVideo(turned, 64, 48, 3, PlayerPainter()) &&
              testmedia::WriteVideo(large, 4000, 3000, 2, testmedia::HalvesPainter(40, 200)) &&
              testmedia::WriteVideo(single, 64, 48, 1, PlayerPainter()) &&
              testmedia::WriteToneWav(tone, 0.5, 440, 0.3) &&
              testmedia::MuxVideoWithTone(video, tone, folder.File("tone.aac"), sound);
    if (!ok) video.clear();
  }
};

const PlayerMedia& Media() {
  static PlayerMedia media;
  return media;
}

CString PlayerU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// What the player tells its owner, from whichever thread.
struct PlayerRecord {
  std::mutex lock;
  std::vector<int> positions;
  std::vector<int> positionFlags;
  std::atomic<int> opened{-1};
  std::atomic<int> rangeLast{-100};
  std::atomic<int> playStarted{0}, paused{0};
  std::atomic<int> timeMessages{0};
  std::atomic<int> lastTimeSeconds{-1};
  int LastPosition() {
    std::lock_guard<std::mutex> g(lock);
    return positions.empty() ? -1 : positions.back();
  }
};

PlayerRecord* g_record = nullptr;

LRESULT CALLBACK PlayerHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MX_PLAYER_TIME && g_record) {
    ++g_record->timeMessages;
    g_record->lastTimeSeconds = static_cast<int>(wParam);
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Pumps until the condition holds; false when it does not within a generous real-time bound.
bool PumpUntil(const std::function<bool()>& done, bool tick = false) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    if (tick) CTestClock::Advance(10);
    CUserTestDriver::PumpUntilIdle(20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SDLPreviewPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Media().video.empty());
    g_record = &m_record;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlayerHostProc;
    wc.lpszClassName = u"OrvanePlayerTestHost";
    RegisterClassW(&wc);
    m_host = CreateWindowExW(0, u"OrvanePlayerTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    delete m_wnd;
    m_wnd = nullptr;
    if (m_host) DestroyWindow(m_host);
    g_record = nullptr;
  }

  CSDLPreviewPlayer* Start(const std::string& path, int startVideoReader = 1, int rotation = 0) {
    m_wnd = new CPreviewPlayerWnd(PlayerU16(path));
    EXPECT_TRUE(m_wnd->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 240), CWnd::FromHandle(m_host), 101));
    CSDLPreviewPlayer* player = m_wnd->GetPlayer();
    SDLPreviewPlayerNotifications table;
    table.OnOpened = [](void* u, bool ok) { static_cast<PlayerRecord*>(u)->opened = ok ? 1 : 0; };
    table.OnPlayStarted = [](void* u) { ++static_cast<PlayerRecord*>(u)->playStarted; };
    table.OnPaused = [](void* u) { ++static_cast<PlayerRecord*>(u)->paused; };
    table.OnRange = [](void* u, int, int last) { static_cast<PlayerRecord*>(u)->rangeLast = last; };
    table.OnPosition = [](void* u, int frame, int flag) {
      auto* r = static_cast<PlayerRecord*>(u);
      std::lock_guard<std::mutex> g(r->lock);
      r->positions.push_back(frame);
      r->positionFlags.push_back(flag);
    };
    player->SetNotifications(table);
    SDLPreviewPlayerNotificationUsers users{&m_record, &m_record, &m_record, &m_record, &m_record, &m_record};
    player->SetNotificationUsers(users);
    m_wnd->Start(startVideoReader, rotation);
    return player;
  }

  // The grey of the picture's top and bottom quarter at the centre column.
  int TopGrey() const { return static_cast<int>(m_wnd->GetPlayer()->ReadPixel(160, 60) & 0xFF); }
  int BottomGrey() const { return static_cast<int>(m_wnd->GetPlayer()->ReadPixel(160, 180) & 0xFF); }

  bool WaitSeeks(CSDLPreviewPlayer* player, int count) {
    return PumpUntil([&] { return player->GetExecutedSeekCount() >= count; }) &&
           PumpUntil([] { return CUserTestDriver::PumpUntilIdle(20) == 0; });
  }

  CTestClock m_clock;
  PlayerRecord m_record;
  HWND m_host = nullptr;
  CPreviewPlayerWnd* m_wnd = nullptr;
};

TEST_F(SDLPreviewPlayerTest, OpensWithRangeTextureSizeAndFrameRate) {
  struct Case {
    const std::string* path;
    int rotation;
    int textureW, textureH, rate;
    RECT destination;
  };
  const PlayerMedia& m = Media();
  const Case cases[] = {
      {&m.video, 0, 64, 48, 30, RECT{0, 0, 320, 240}},
      {&m.turned, 90, 48, 64, 30, RECT{70, 0, 250, 240}},  // 240 * 48 / 64 = 180 wide, centred
      {&m.large, 0, 2880, 2160, 12, RECT{0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path);
    m_record.opened = -1;
    CSDLPreviewPlayer* player = Start(*c.path, 1, c.rotation);
    ASSERT_TRUE(PumpUntil([&] { return m_record.opened != -1; }));
    EXPECT_EQ(m_record.opened, 1);
    int w = 0, h = 0;
    player->GetTextureSize(&w, &h);
    EXPECT_EQ(w, c.textureW);
    EXPECT_EQ(h, c.textureH);
    EXPECT_EQ(player->GetFrameRate(), c.rate);
    const RECT d = player->GetDestinationRect();
    EXPECT_EQ(d.left, c.destination.left);
    EXPECT_EQ(d.right, c.destination.right);
    EXPECT_EQ(d.bottom, c.destination.bottom);
    EXPECT_EQ(m_record.rangeLast, player->GetLastFrameIndex());
    delete m_wnd;
    m_wnd = nullptr;
  }
  // 15 frames at 30 a second: {0, 15, 30}, the last index 14.
  m_record.opened = -1;
  CSDLPreviewPlayer* player = Start(m.video);
  ASSERT_TRUE(PumpUntil([&] { return m_record.opened == 1; }));
  EXPECT_EQ(player->GetDuration().frame, kPlayerFrames);
  EXPECT_EQ(m_record.rangeLast, kPlayerFrames - 1);
}

TEST_F(SDLPreviewPlayerTest, PlaysToTheEndUprightAndKeepsTheLastFrame) {
  CSDLPreviewPlayer* player = Start(Media().video);
  m_wnd->Play();
  EXPECT_EQ(m_record.playStarted, 1);
  EXPECT_FALSE(player->IsStopped());
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }, true));
  EXPECT_TRUE(player->IsStopped());
  EXPECT_EQ(m_record.paused, 1);
  {
    std::lock_guard<std::mutex> g(m_record.lock);
    ASSERT_FALSE(m_record.positions.empty());
    for (size_t i = 1; i < m_record.positions.size(); ++i) EXPECT_GE(m_record.positions[i], m_record.positions[i - 1]);
    EXPECT_EQ(m_record.positions.back(), kPlayerFrames - 1);
  }
  EXPECT_EQ(player->GetVideoQueueSize(), 1u);  // the last frame stays for redraws
  // Every picture was shown once (the last one stays queued); without sound none is dropped.
  EXPECT_EQ(player->GetPlaybackStats().shown, kPlayerFrames - 1);
  EXPECT_EQ(player->GetPlaybackStats().dropped, 0);
  EXPECT_NEAR(TopGrey(), PlayerGreyOf(kPlayerFrames - 1), kPlayerTolerance);
  EXPECT_NEAR(BottomGrey(), kPlayerBottomGrey, kPlayerTolerance);
  // The window shows what was rendered.
  EXPECT_NEAR(static_cast<int>(CUserTestDriver::Pixel(m_wnd->GetSafeHwnd(), 160, 60) & 0xFF),
              PlayerGreyOf(kPlayerFrames - 1), kPlayerTolerance);
}

TEST_F(SDLPreviewPlayerTest, PauseHoldsThePositionAndPlayResumes) {
  CSDLPreviewPlayer* player = Start(Media().video);
  m_wnd->Play();
  ASSERT_TRUE(PumpUntil([&] { return m_record.LastPosition() >= 3; }, true));
  player->Stop();
  EXPECT_EQ(m_record.paused, 1);
  const int held = m_record.LastPosition();
  for (int i = 0; i < 20; ++i) {
    CTestClock::Advance(33);
    CUserTestDriver::PumpUntilIdle(20);
  }
  EXPECT_EQ(m_record.LastPosition(), held);
  EXPECT_LT(held, kPlayerFrames - 1);
  m_wnd->Play();
  ASSERT_TRUE(PumpUntil([&] { return m_record.LastPosition() > held; }, true));
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }, true));
}

TEST_F(SDLPreviewPlayerTest, SeekToTheLastFramePostsTheEndAndAnEarlierSeekClearsIt) {
  CSDLPreviewPlayer* player = Start(Media().video);
  ASSERT_TRUE(PumpUntil([&] { return m_record.opened == 1; }));
  player->Seek(kPlayerFrames - 1);
  ASSERT_TRUE(WaitSeeks(player, 1));
  EXPECT_EQ(m_wnd->IsAtEnd(), 1);
  EXPECT_EQ(m_record.LastPosition(), kPlayerFrames - 1);
  EXPECT_NEAR(TopGrey(), PlayerGreyOf(kPlayerFrames - 1), kPlayerTolerance);
  player->Seek(3);
  ASSERT_TRUE(WaitSeeks(player, 2));
  EXPECT_EQ(m_wnd->IsAtEnd(), 0);
  EXPECT_EQ(m_record.LastPosition(), 3);
  {
    std::lock_guard<std::mutex> g(m_record.lock);
    EXPECT_EQ(m_record.positionFlags.back(), 0);  // a video seek reports with flag 0
  }
  EXPECT_NEAR(TopGrey(), PlayerGreyOf(3), kPlayerTolerance);
  // Play after the end restarts nothing by itself here: it plays on from the sought frame.
  m_wnd->Play();
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }, true));
  EXPECT_EQ(m_record.LastPosition(), kPlayerFrames - 1);
}

TEST_F(SDLPreviewPlayerTest, QueuedSeeksLeaveOnlyTheNewest) {
  CSDLPreviewPlayer* player = Start(Media().video);
  ASSERT_TRUE(PumpUntil([&] { return m_record.opened == 1; }));
  for (int frame : {2, 4, 6, 8, 10, 5}) player->Seek(frame);
  ASSERT_TRUE(PumpUntil([&] { return m_record.LastPosition() == 5; }));
  // The seek thread's redraw follows the position.
  ASSERT_TRUE(PumpUntil([&] { return std::abs(TopGrey() - PlayerGreyOf(5)) <= kPlayerTolerance; }));
  // Whatever the seek thread had in hand, the newest seek is the one that stays.
  EXPECT_LE(player->GetExecutedSeekCount(), 6);
  EXPECT_EQ(m_record.LastPosition(), 5);
  EXPECT_NEAR(TopGrey(), PlayerGreyOf(5), kPlayerTolerance);
}

TEST_F(SDLPreviewPlayerTest, ShutdownWhilePlayingOrSeekingReturns) {
  CSDLPreviewPlayer* player = Start(Media().video);
  m_wnd->Play();
  CTestClock::Advance(33);  // a render request is on its way
  delete m_wnd;
  m_wnd = nullptr;
  CUserTestDriver::PumpUntilIdle(50);  // requests for the window that went are dropped
  player = Start(Media().video);
  player->Seek(7);
  delete m_wnd;
  m_wnd = nullptr;
  SUCCEED();
}

TEST_F(SDLPreviewPlayerTest, FailedOpenAndOneFrameFileDoNotHang) {
  CSDLPreviewPlayer* player = Start(Media().folder.File("missing.mp4"));
  m_wnd->Play();  // returns: nothing can play
  // The open is told after the player's own waiters are released: wait for the word.
  ASSERT_TRUE(PumpUntil([&] { return m_record.opened != -1; }));
  EXPECT_EQ(m_record.opened, 0);
  EXPECT_FALSE(player->HasVideo());
  delete m_wnd;
  m_wnd = nullptr;
  m_record.opened = -1;
  player = Start(Media().single);
  m_wnd->Play();  // one frame never fills the prefill of two
  ASSERT_TRUE(PumpUntil([&] { return m_record.opened != -1; }));
  EXPECT_EQ(m_record.opened, 1);
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }, true));
  EXPECT_NEAR(TopGrey(), PlayerGreyOf(0), kPlayerTolerance);
}

TEST_F(SDLPreviewPlayerTest, VideoWithSoundPlaysToTheEndOnTheAudioClock) {
  CSDLPreviewPlayer* player = Start(Media().sound);
  m_wnd->Play();
  EXPECT_TRUE(player->HasAudio());
  EXPECT_TRUE(player->HasVideo());
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }, true));
  EXPECT_EQ(m_record.LastPosition(), kPlayerFrames - 1);
}

TEST_F(SDLPreviewPlayerTest, SoundFileReportsItsPositionToTheParentAndSeeksInSeconds) {
  CSDLPreviewPlayer* player = Start(Media().tone, 0);
  m_wnd->Play();
  EXPECT_TRUE(player->HasAudio());
  EXPECT_FALSE(player->HasVideo());
  ASSERT_TRUE(PumpUntil([&] { return m_record.timeMessages > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return m_wnd->IsAtEnd() != 0; }));
  EXPECT_EQ(player->GetAudioQueueSize(), 0u);
  // 0.25 s is frame 7 at 30 a second (whole seconds x 30 + fraction x 30).
  player->Seek(7);
  ASSERT_TRUE(WaitSeeks(player, 1));
  {
    std::lock_guard<std::mutex> g(m_record.lock);
    EXPECT_EQ(m_record.positions.back(), 7);
    EXPECT_EQ(m_record.positionFlags.back(), 1);
  }
}

}  // namespace
