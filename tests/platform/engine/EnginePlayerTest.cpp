/*
 * Plays a generated file through the engine's player and checks pictures, sound and times against
 * what the file is known to hold. Two tests play a timeline of layers, reading composed layer
 * frames or mixed audio, and the third plays a single file directly. In each, an option object is
 * filled in, handed to Play and released, and reads then go on until they return false. Seeks and
 * a changed play length are tried between reads.
 */
#include "EngineTestMedia.h"

#include <gtest/gtest.h>

using namespace QELVE;
using namespace enginetest;

namespace {

class EnginePlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Written once for the suite; the tests only read it.
        s_av = TempDir() + "/player-av.mp4";
        ASSERT_TRUE(WriteTestVideoWithAudio(s_av));
    }
    // One layer, one video-with-audio cell of the whole file from timeline time 0.5 s.
    static QELVELayerPlayOption* MakeOption()
    {
        QELVELayerPlayOption* o = CreateLayerPlayOption();
        o->SetWidth(1920);
        o->SetHeight(1920);
        o->SetFrameRate(30);
        o->SetPixelFormat(PixelFormatBGRA);
        o->SetAspectX(16);
        o->SetAspectY(9);
        o->SetBitsPerSample(16);
        o->SetChannels(2);
        o->SetSampleRate(44100);
        // 2;15 at 30 frames a second is 75 frames: 15 before the cell starts and the 60 of the
        // cell.
        CTimeStamp duration{2, 15, 30};
        o->SetDuration(&duration);
        QELVELayer* layer = CreateLayer();
        layer->SetIndex(4);
        layer->SetDuration(&duration);
        QELVECell* cell = CreateCell();
        QELVECellMedia* media = CreateCellMedia();
        cell->SetCellMedia(media);
        // The cell already holds the media here, so these settings reach it through the shared
        // object.
        media->SetMediaType(MediaVideoAudio);
        std::u16string p = U16(s_av);
        media->SetFilePath(p.c_str());
        CTimeStamp zero{0, 0, 30}, start{0, 15, 30}, length{2, 0, 30};
        media->SetSourceStart(&zero);
        media->SetSourceDuration(&length);
        media->Release();
        cell->SetStart(&start);
        cell->SetDuration(&length);
        layer->SetCells({cell});
        cell->Release();
        // A layer without cells still takes its place in the list, so it shows up as a null item
        // in each read.
        QELVELayer* empty = CreateLayer();
        o->SetLayers({layer, empty});
        layer->Release();
        empty->Release();
        // The caller owns the returned reference and must release it.
        return o;
    }
    static std::string s_av;
};
std::string EnginePlayer::s_av;

TEST_F(EnginePlayer, LayerFramesFollowTheTimelineAndSeeks)
{
    QELVEPlayer* player = GetQELVedioEngine(EngineModel::Player)->CreatePlayer();
    QELVELayerPlayOption* o = MakeOption();
    ASSERT_TRUE(player->Play(o));
    o->Release();  // the player keeps what it needs
    QELVELayerFrames frames;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(player->ReadLayerFrames(&frames));
        ASSERT_EQ(2u, frames.items.size());
        EXPECT_EQ(0, frames.time.seconds);
        EXPECT_EQ(i, frames.time.frame);
        EXPECT_EQ(nullptr, frames.items[1]);  // the empty layer
        // Timeline frames 0 to 14 come before the cell. Frame 15 shows source frame 0, and frame
        // 19, the last read here, shows source frame 4.
        if (i < 15) {
            EXPECT_EQ(nullptr, frames.items[0]) << i;
        } else {
            ASSERT_NE(nullptr, frames.items[0]);
            QELVEMediaSample* s = frames.items[0];
            EXPECT_EQ(kWidth, s->GetWidth());
            EXPECT_EQ(PixelFormatBGRA, s->GetPixelFormat());
            EXPECT_NEAR(LevelOf(i - 15), LeftLevel(s->GetBuffer(), kWidth, kHeight, s->GetStride()), 6) << i;
        }
    }
    // 1;20 is timeline frame 50, less the 15 before the cell.
    CTimeStamp t{1, 20, 30};  // source frame 35
    ASSERT_TRUE(player->Seek(&t));
    ASSERT_TRUE(player->ReadLayerFrames(&frames));
    EXPECT_EQ(1, frames.time.seconds);
    EXPECT_EQ(20, frames.time.frame);
    ASSERT_NE(nullptr, frames.items[0]);
    EXPECT_NEAR(LevelOf(35), LeftLevel(frames.items[0]->GetBuffer(), kWidth, kHeight, kWidth * 4), 6);

    // A kept frame is not overwritten by the next read.
    QELVEMediaSample* kept = frames.items[0]->GetAudioData();
    // GetAudioData gave back the same sample with a reference added, which is what keeps it from
    // being reused and why it has its own Release below.
    int keptLevel = LeftLevel(kept->GetBuffer(), kWidth, kHeight, kWidth * 4);
    ASSERT_TRUE(player->ReadLayerFrames(&frames));
    EXPECT_NE(kept, frames.items[0]);
    EXPECT_EQ(keptLevel, LeftLevel(kept->GetBuffer(), kWidth, kHeight, kWidth * 4));
    kept->Release();

    // Playback stops at the play length.
    CTimeStamp length{1, 25, 30};
    // The length is exclusive. 1;20 and 1;21 have been read since the seek, so three frames are
    // left.
    ASSERT_TRUE(player->SetPlayLength(&length));
    int more = 0;
    while (player->ReadLayerFrames(&frames)) ++more;
    EXPECT_EQ(3, more);  // 1;22 .. 1;24
    player->Release();
}

TEST_F(EnginePlayer, AudioBuffersAreMixedPcmUpToThePlayLength)
{
    QELVEPlayer* player = GetQELVedioEngine(EngineModel::Player)->CreatePlayer();
    QELVELayerPlayOption* o = MakeOption();
    ASSERT_TRUE(player->Play(o));
    o->Release();
    QELVELayerFrames frames;
    long long bytes = 0;
    int peakBefore = 0, peakAfter = 0;
    while (player->ReadAudio(&frames)) {
        // Two layers still give one item, because the sound is mixed.
        ASSERT_EQ(1u, frames.items.size());
        QELVEMediaSample* s = frames.items[0];
        EXPECT_EQ(SampleAudio, s->GetMediaType());
        int len = 0;
        auto* pcm = reinterpret_cast<const int16_t*>(s->GetData(&len));
        double t = s->GetTime();
        // The length is in bytes and a value has two, so this walks the values of both channels.
        for (int k = 0; k < len / 2; ++k) {
            int v = std::abs(int(pcm[k]));
            // The time is that of the whole buffer. The gap between 0.45 and 0.6 leaves room for a
            // buffer that straddles the cell's start at 0.5.
            if (t < 0.45) peakBefore = std::max(peakBefore, v);
            if (t > 0.6) peakAfter = std::max(peakAfter, v);
        }
        bytes += len;
    }
    // Two channels of two bytes make 4 bytes a step: 2.5 x 44100 x 4 = 441000, met exactly.
    EXPECT_EQ(2.5 * 44100 * 4, double(bytes));
    EXPECT_EQ(0, peakBefore);  // the cell starts at 0.5 s
    EXPECT_GT(peakAfter, 12000);
    player->Stop();
    EXPECT_FALSE(player->ReadAudio(&frames));
    player->Release();
}

TEST_F(EnginePlayer, SingleFilePlayback)
{
    QELVEPlayer* player = GetQELVedioEngine(EngineModel::Editor)->CreatePlayer();
    QELVESinglePlayOption* o = CreateSinglePlayOption();
    std::u16string p = U16(s_av);
    o->SetSource(p.c_str());
    o->SetWidth(32);
    o->SetHeight(32);
    o->SetRotation(90);
    o->SetPixelFormat(PixelFormatBGRA);
    o->SetFrameRate(30);
    o->SetStreams(3);
    ASSERT_TRUE(player->Play(o));
    o->Release();
    QELVEFrameItem item;
    int frames = 0;
    while (player->ReadFrame(&item)) {
        ASSERT_NE(nullptr, item.sample);
        EXPECT_EQ(24, item.sample->GetWidth());  // rotated a quarter turn, fitted into 32 x 32
        EXPECT_EQ(32, item.sample->GetHeight());
        // Times run on without a gap or a repeat, so each read's time equals the count so far.
        EXPECT_EQ(frames, item.time.seconds * 30 + item.time.frame);
        ++frames;
    }
    EXPECT_EQ(kFrames, frames);
    // A seek also works after the pictures have run out, and it moves the sound too: of two
    // seconds, one is left to read.
    CTimeStamp t{1, 0, 30};
    ASSERT_TRUE(player->Seek(&t));
    ASSERT_TRUE(player->ReadFrame(&item));
    EXPECT_EQ(1, item.time.seconds);
    int audio = 0;
    while (player->ReadAudioFrame(&item)) {
        EXPECT_EQ(SampleAudio, item.sample->GetMediaType());
        audio += item.sample->GetDataLength();
    }
    // The option names no sound format; the count expects 44100 Hz, two channels and 16 bits, so
    // 176400 bytes give or take 8820.
    EXPECT_NEAR(1.0 * 44100 * 4, audio, 0.05 * 44100 * 4);  // AAC pads its last frame
    player->Release();

    QELVEPlayer* bad = GetQELVedioEngine(EngineModel::Editor)->CreatePlayer();
    QELVESinglePlayOption* missing = CreateSinglePlayOption();
    missing->SetSource(u"/nonexistent/file.mp4");
    EXPECT_FALSE(bad->Play(missing));
    // After a failed Play the player can still be asked for frames and answers false; it must be
    // released as usual.
    EXPECT_FALSE(bad->ReadFrame(&item));
    missing->Release();
    bad->Release();
}

}  // namespace
