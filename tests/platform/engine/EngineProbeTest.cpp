/*
 * Checks the engine's reference-counted objects and its reading of media files. The object tests
 * cover who holds a reference, how far a sample's data range may go, when a released frame buffer
 * is used again and when outside memory is handed back. The file tests share two generated videos,
 * one with sound and one without, and go through probing, thumbnails, single frames, audio
 * decoding and peak levels. Damaged or missing files must give a clean refusal, with nothing left
 * for the caller to release. Objects that come from a factory or a successful call are released by
 * the test; those reached through a getter such as GetVideoInfo or GetThumbnail are not.
 */
#include "EngineObjects.h"
#include "EngineTestMedia.h"
#include "KernelExtras.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

using namespace QELVE;
using namespace enginetest;

namespace {

class EngineMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both files are made once for the suite, and the tests that need a damaged file cut a
        // copy instead of changing these.
        s_video = TempDir() + "/probe-video.mp4";
        s_av = TempDir() + "/probe-av.mp4";
        ASSERT_TRUE(WriteTestVideo(s_video));
        ASSERT_TRUE(WriteTestVideoWithAudio(s_av));
    }
    static IQELVideoEngine* Engine() { return GetQELVedioEngine(EngineModel::Editor); }
    static std::string s_video, s_av;
};
std::string EngineMedia::s_video, EngineMedia::s_av;

TEST(EngineObjects, FactoriesReturnOneReferenceAndHoldersKeepTheirOwn)
{
    QELVECell* cell = CreateCell();
    QELVECellMedia* media = CreateCellMedia();
    // AddRef and Release both return the count after the call, which lets the tests follow
    // ownership by number.
    EXPECT_EQ(2, media->AddRef());
    EXPECT_EQ(1, media->Release());
    cell->SetCellMedia(media);
    EXPECT_EQ(1, media->Release());  // the cell keeps its reference
    EXPECT_EQ(media, cell->GetCellMedia());
    // The test's own reference is gone by now; the pointer is good only because the cell still
    // holds the media.
    media->SetMediaType(MediaImage);
    QELVELayer* layer = CreateLayer();
    layer->SetCells({cell});
    // The 1 that is left belongs to the layer, so the cell is borrowed from here on.
    EXPECT_EQ(1, cell->Release());
    EXPECT_EQ(1, layer->GetCellCount());
    EXPECT_EQ(MediaImage, layer->GetCell(0)->GetCellMedia()->GetMediaType());
    EXPECT_EQ(0, layer->Release());
}

TEST(EngineObjects, TimesAreCopiedByLayout)
{
    QELVECell* cell = CreateCell();
    CTimeStamp t{3, 12, 25};
    cell->SetStart(&t);
    t.seconds = 99;  // the engine copied it
    CTimeStamp back;
    cell->GetStart(&back);
    EXPECT_EQ(3, back.seconds);
    EXPECT_EQ(12, back.frame);
    EXPECT_EQ(25, back.rate);
    cell->Release();
    QELVELayerFrames frames;
    frames.SetTime(&back);
    EXPECT_EQ(12, frames.time.frame);
}

TEST(EngineObjects, SampleDataRangeIsBounded)
{
    EXPECT_EQ(nullptr, CreateVideoSample(0, 10, 32, 0));
    // At 4 bytes a pixel this would be 40 billion bytes, far past what an int length can tell.
    EXPECT_EQ(nullptr, CreateVideoSample(100000, 100000, 32, 0));
    EXPECT_EQ(nullptr, CreateVideoSample(10, 10, 24, 0));
    QELVEMediaSample* s = CreateVideoSample(16, 8, 32, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(16 * 4, s->GetStride());
    EXPECT_EQ(16 * 8 * 4, s->GetDataLength());
    // Start and length are in bytes, and their sum must stay within the 512 of the sample: 100 +
    // 28 fits, while 500 + 100 below does not.
    EXPECT_TRUE(s->SetDataRange(100, 28));
    int len = 0;
    // GetData follows the range, but GetBuffer stays at the start of the memory.
    EXPECT_EQ(s->GetBuffer() + 100, s->GetData(&len));
    EXPECT_EQ(28, len);
    EXPECT_FALSE(s->SetDataRange(500, 100));
    EXPECT_FALSE(s->SetDataRange(-1, 4));
    s->Release();
}

TEST(EngineObjects, ReleasedFrameBuffersServeTheNextFramesUntilTheyGoIdle)
{
    constexpr int kW = 512, kH = 512;  // 1 MB, pooled when released
    const size_t bytes = size_t(kW) * kH * 4;
    QELVEMediaSample* s = CreateVideoSample(kW, kH, 32, 0);
    ASSERT_NE(nullptr, s);
    std::memset(s->GetBuffer(), 0xAB, bytes);
    s->Release();
    s = CreateVideoSample(kW, kH, 32, 0);
    ASSERT_NE(nullptr, s);
    // A reused buffer is not cleared, so whoever takes a sample must write all of its pixels and
    // cannot count on black.
    EXPECT_EQ(0xAB, s->GetBuffer()[bytes / 2]) << "the released buffer serves the next frame as it is";
    s->Release();
    // Frames that take no buffer of that size (pictures converted only when read) pass it by.
    for (int i = 0; i < 9; ++i) CMediaSample::NewVideo(kW, kH, false)->Release();
    // Nine samples made and released in between are enough for the buffer to count as idle;
    // nothing here waits for time to pass.
    s = CreateVideoSample(kW, kH, 32, 0);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, s->GetBuffer()[bytes / 2]) << "an idle buffer is let go; a new one starts black";
    s->Release();
}

// The user pointer is the test's counter, so a second release of the same memory would show as 2.
static void CountSampleMemoryRelease(void* user)
{
    ++*static_cast<int*>(user);
}

TEST(EngineObjects, SampleOverOutsideMemoryIsReleasedOnceWithItsLastReference)
{
    // Eight rows of 24 bytes. The vector owns the memory throughout; the callback only tells when
    // the sample is done with it.
    std::vector<uint8_t> memory(24 * 8);
    int released = 0;
    struct Bad {
        int w, h, bpp, stride;
        uint8_t* data;
    };
    // Each entry breaks one rule. Eight pixels need 32 bytes, more than the stride of 24, and
    // 16384 rows of 262144 bytes come to 4294967296, too many for an int. That last size is far
    // larger than the vector, so it has to be refused from the numbers alone.
    const Bad bad[] = {
        {4, 2, 32, 24, nullptr},          // no memory
        {0, 2, 32, 24, memory.data()},    // empty
        {4, -1, 32, 24, memory.data()},
        {4, 2, 24, 24, memory.data()},    // not 32-bit
        {8, 2, 32, 24, memory.data()},    // rows narrower than the picture
        {16384, 16384, 32, 65536 * 4, memory.data()},  // more bytes than a sample can answer
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(nullptr, CreateVideoSampleOver(b.w, b.h, b.bpp, b.stride, b.data, &CountSampleMemoryRelease,
                                                 &released))
            << b.w << "x" << b.h << " stride " << b.stride;
    }
    EXPECT_EQ(0, released) << "a refused sample leaves the memory with its owner";

    // Rows padded beyond the picture: 4 pixels of 6.
    QELVEMediaSample* s = CreateVideoSampleOver(4, 8, 32, 24, memory.data(), &CountSampleMemoryRelease, &released);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(SampleVideo, s->GetMediaType());
    EXPECT_EQ(memory.data(), s->GetBuffer());
    EXPECT_EQ(4, s->GetWidth());
    EXPECT_EQ(8, s->GetHeight());
    EXPECT_EQ(24, s->GetStride());
    EXPECT_EQ(32, s->GetBitsPerPixel());
    EXPECT_EQ(PixelFormatBGRA, s->GetPixelFormat());
    // The size counts the padding: 24 x 8 = 192 bytes, where the pixels alone would take 128.
    EXPECT_EQ(24 * 8, s->GetSize());
    int length = 0;
    EXPECT_EQ(memory.data(), s->GetData(&length));
    EXPECT_EQ(24 * 8, length);
    // Skips the first row and covers the next two. The same start with the full 192 bytes would
    // end at 216 and is refused.
    EXPECT_TRUE(s->SetDataRange(24, 48));
    EXPECT_EQ(memory.data() + 24, s->GetData(&length));
    EXPECT_EQ(48, length);
    EXPECT_FALSE(s->SetDataRange(24, 24 * 8));
    s->SetTime(1.5);
    EXPECT_EQ(1, s->GetTimeCode().seconds);

    // The count goes to 2 here and to 3 with GetAudioData, which returns the same object with a
    // reference added. Three releases then bring it to 0, and only the last may run the callback.
    EXPECT_EQ(2, s->AddRef());
    QELVEMediaSample* again = s->GetAudioData();
    EXPECT_EQ(s, again);
    EXPECT_EQ(2, again->Release());
    EXPECT_EQ(1, s->Release());
    EXPECT_EQ(0, released) << "references are left";
    EXPECT_EQ(0, s->Release());
    EXPECT_EQ(1, released);
}

TEST(EngineObjects, NoHardwareEncodersAndNoCamera)
{
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
    ASSERT_NE(nullptr, engine);
    // Asking again for the same kind gives the same engine, and a value outside the known kinds
    // gives null.
    EXPECT_EQ(engine, GetQELVedioEngine(EngineModel::Recorder));
    EXPECT_EQ(nullptr, GetQELVedioEngine(EngineModel::Enum(7)));
    // The list starts with one entry to show that a failed call empties it.
    std::vector<QELVEHardwareEncoderInfo> list(1);
    EXPECT_FALSE(engine->EnumHardwareEncoders(&list));
    EXPECT_TRUE(list.empty());
    QELVECamera* camera = GetQELVedioEngine(EngineModel::Player)->GetCamera();
    // The camera object is there even with no device open; its reads then return false.
    ASSERT_NE(nullptr, camera);
    EXPECT_FALSE(camera->Open(u"/nonexistent/video9"));
    EXPECT_EQ(nullptr, camera->GetOpenDevice());
    QELVEMediaSample* s = CreateVideoSample(8, 8, 32, 1);
    EXPECT_FALSE(camera->GetCurrentFrame(s));
    EXPECT_FALSE(camera->ReadFrame(s));
    s->Release();
}

TEST_F(EngineMedia, ProbeReportsStreams)
{
    std::u16string p = U16(s_av);
    QELVEMediaInfo* info = Engine()->OpenMediaInfo(p.c_str(), 0);
    ASSERT_NE(nullptr, info);
    QELVEVideoInfo* v = info->GetVideoInfo();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(kWidth, v->GetWidth());
    EXPECT_EQ(kHeight, v->GetHeight());
    // Sound gets a wider tolerance than the picture, as AAC is coded in blocks of 1024 samples,
    // about 21 ms at 48000 Hz.
    EXPECT_NEAR(30.0, v->GetFrameRate(), 0.01);
    EXPECT_NEAR(2.0, v->GetDuration(), 0.05);
    EXPECT_EQ(std::u16string(u"h264"), v->GetCodecName());
    EXPECT_EQ(0, v->GetRotation());
    QELVEAudioInfo* a = info->GetAudioInfo();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(48000, a->GetSampleRate());
    EXPECT_EQ(2, a->GetChannels());
    EXPECT_EQ(std::u16string(u"aac"), a->GetCodecName());
    EXPECT_NEAR(2.0, a->GetDuration(), 0.1);
    info->Release();

    std::u16string pv = U16(s_video);
    info = Engine()->OpenMediaInfo(pv.c_str(), 1);
    ASSERT_NE(nullptr, info);
    EXPECT_NE(nullptr, info->GetVideoInfo());
    // A file without sound gives a null audio info, so callers must check before using it.
    EXPECT_EQ(nullptr, info->GetAudioInfo());
    info->Release();
    char16_t buf[255] = {};
    // A tag the file does not carry is reported as false.
    EXPECT_FALSE(Engine()->GetMetadata(pv.c_str(), u"rotate", buf, 255));
}

TEST_F(EngineMedia, BadFilesGiveNoInformation)
{
    std::string dir = TempDir();
    std::string garbage = dir + "/garbage.mp4", truncated = dir + "/truncated.mp4", empty = dir + "/empty.mp4";
    {
        std::ofstream(garbage) << "this is not a media file at all, only text";
        std::ofstream{empty};
        std::ifstream in(s_video, std::ios::binary);
        // The first 600 bytes at most; gcount keeps the copy to what was really read.
        std::vector<char> head(600);
        in.read(head.data(), head.size());
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    for (const std::string& f : {dir + "/missing.mp4", garbage, empty, truncated}) {
        std::u16string p = U16(f);
        QELVEMediaInfo* info = Engine()->OpenMediaInfo(p.c_str(), 1);
        // Either answer is accepted for the probe: null, or an info without a thumbnail, which
        // must still be released.
        if (info) {
            // A file cut short may still be recognised, but it has no first frame to give.
            QELVEVideoInfo* v = info->GetVideoInfo();
            EXPECT_TRUE(!v || !v->GetThumbnail()) << f;
            info->Release();
        }
        QELVEMediaSample* frame = nullptr;
        QELVESize size;
        CTimeStamp t;
        int format = PixelFormatBGRA;
        EXPECT_FALSE(Engine()->GetVideoFrame(p.c_str(), &t, &format, &size, &frame)) << f;
        // On failure the out pointer stays null, so there is nothing to release.
        EXPECT_EQ(nullptr, frame);
    }
    EXPECT_EQ(nullptr, Engine()->OpenMediaInfo(nullptr, 0));
}

namespace {
// The trace callback has no user pointer, so the lines are gathered in a global; each is copied
// into a string.
std::vector<std::string> g_engineTraceLines;
void EngineTraceLine(const char* line) { g_engineTraceLines.push_back(line); }
}  // namespace

TEST_F(EngineMedia, FFmpegMessagesGoThroughTheTrace)
{
    // A file cut short makes FFmpeg complain; the complaint is a "QELVE: ffmpeg:" trace line.
    const std::string truncated = testing::TempDir() + "/engine-trace-cut.mp4";
    {
        std::ifstream in(s_video, std::ios::binary);
        std::vector<char> head(600);
        in.read(head.data(), head.size());
        std::ofstream(truncated, std::ios::binary).write(head.data(), in.gcount());
    }
    g_engineTraceLines.clear();
    // The override covers just the probe. It is ended before the lines are checked, so later
    // messages do not land in the list.
    KernelTraceOverride(1, &EngineTraceLine);
    std::u16string p = U16(truncated);
    // Whether the cut file opens does not matter here, only that something was said about it.
    if (QELVEMediaInfo* info = Engine()->OpenMediaInfo(p.c_str(), 1)) info->Release();
    KernelTraceOverride(-1, nullptr);
    bool seen = false;
    // A search that may match only at position 0 is a test for the prefix; one such line is
    // enough.
    for (const std::string& line : g_engineTraceLines) seen = seen || line.rfind("QELVE: ffmpeg: ", 0) == 0;
    EXPECT_TRUE(seen) << g_engineTraceLines.size() << " lines";
    std::remove(truncated.c_str());
}

TEST_F(EngineMedia, ThumbnailIsTheFirstFrame)
{
    std::u16string p = U16(s_video);
    QELVEMediaInfo* info = Engine()->OpenMediaInfo(p.c_str(), 1);
    ASSERT_NE(nullptr, info);
    QELVEPicture* pic = info->GetVideoInfo()->GetThumbnail();
    ASSERT_NE(nullptr, pic);
    EXPECT_EQ(kWidth, pic->GetWidth());
    EXPECT_EQ(kHeight, pic->GetHeight());
    EXPECT_EQ(32, pic->GetBitsPerPixel());
    EXPECT_EQ(kWidth * 4, pic->GetStride());
    // The allowance of 6 leaves room for what encoding and colour conversion do to a level.
    EXPECT_NEAR(LevelOf(0), LeftLevel(pic->GetBits(), kWidth, kHeight, pic->GetStride()), 6);
    // Asking again gives the same picture, which belongs to the info and goes with it.
    EXPECT_EQ(pic, info->GetVideoInfo()->GetThumbnail());
    info->Release();
}

namespace {
// The count also takes in the two dot entries and the handle of the directory being read. Those
// are the same each time, so only the difference between two counts means anything.
int OpenFileCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}
}  // namespace

TEST_F(EngineMedia, AnInfoLetsItsFileGoWithOrWithoutItsThumbnail)
{
    // The probe keeps the file open for the thumbnail's decoder; released, with the thumbnail
    // asked for or not, the info holds nothing open any more.
    std::u16string p = U16(s_av);
    const int before = OpenFileCount();
    for (int i = 0; i < 8; ++i) {
        // Even rounds never ask for the thumbnail, so there the release alone has to close the
        // file; odd rounds must have it closed before the release.
        QELVEMediaInfo* info = Engine()->OpenMediaInfo(p.c_str(), i % 2);
        ASSERT_NE(nullptr, info);
        if (i % 2) {
            ASSERT_NE(nullptr, info->GetVideoInfo()->GetThumbnail());
            EXPECT_EQ(before, OpenFileCount());  // closed with the thumbnail's decoder
        }
        info->Release();
    }
    EXPECT_EQ(before, OpenFileCount());
}

TEST_F(EngineMedia, SingleFramesAreFrameExactInAnyOrder)
{
    std::u16string p = U16(s_video);
    // The order goes back, on to the very next frame, to the first and to the last, so a result
    // that depended on the previous call would show.
    for (int frameIndex : {17, 3, 50, 51, 0, 59, 29}) {
        // Frame 50 becomes 1 second and 20 frames.
        CTimeStamp t{frameIndex / 30, frameIndex % 30, 30};
        QELVEMediaSample* frame = nullptr;
        // With no box asked for, the picture keeps its own size, which is written back here.
        QELVESize size;
        int format = PixelFormatBGRA;
        ASSERT_TRUE(Engine()->GetVideoFrame(p.c_str(), &t, &format, &size, &frame)) << frameIndex;
        EXPECT_EQ(SampleVideo, frame->GetMediaType());
        EXPECT_EQ(kWidth, size.width);
        EXPECT_EQ(kHeight, size.height);
        EXPECT_NEAR(LevelOf(frameIndex), LeftLevel(frame->GetBuffer(), kWidth, kHeight, frame->GetStride()), 6)
            << frameIndex;
        frame->Release();
    }
}

TEST_F(EngineMedia, FramesFitIntoTheAskedBoxAndOtherFormatsAreRefused)
{
    std::u16string p = U16(s_video);
    CTimeStamp t{0, 5, 30};
    QELVEMediaSample* frame = nullptr;
    // Goes in as the box and comes back as the fitted size: the shape is kept, so a 4:3 picture
    // fills the width and takes 24 of the 32 rows.
    QELVESize size{32, 32};
    int format = PixelFormatBGRA;
    ASSERT_TRUE(Engine()->GetVideoFrame(p.c_str(), &t, &format, &size, &frame));
    EXPECT_EQ(32, size.width);
    EXPECT_EQ(24, size.height);
    EXPECT_EQ(32, frame->GetWidth());
    frame->Release();
    format = 3;
    EXPECT_FALSE(Engine()->GetVideoFrame(p.c_str(), &t, &format, &size, &frame));
}

TEST_F(EngineMedia, AudioDecodesToTheAskedRateAndChannels)
{
    std::u16string p = U16(s_av);
    std::vector<int16_t> pcm;
    // One second from 0.5 s at 22050 Hz in one channel is exactly 22050 values.
    ASSERT_TRUE(Engine()->DecodeAudio(p.c_str(), 0.5, 1.0, 22050, 1, &pcm));
    EXPECT_EQ(22050u, pcm.size());
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
    // Half of the 16-bit range is about 16384, which lies between the two bounds.
    EXPECT_GT(peak, 12000);  // the 0.5 amplitude tone
    EXPECT_LT(peak, 20000);
    ASSERT_TRUE(Engine()->DecodeAudio(p.c_str(), 0.0, 0.25, 44100, 2, &pcm));
    // A quarter second is 11025 steps of two values. The vector still held the earlier result, so
    // this also shows that it is replaced, not added to.
    EXPECT_EQ(size_t(11025 * 2), pcm.size());
    std::u16string v = U16(s_video);
    EXPECT_FALSE(Engine()->DecodeAudio(v.c_str(), 0.0, 1.0, 44100, 2, &pcm));
}

// Says yes to the first limit calls and no from then on. The default of 1000 is well above the 100
// levels asked for.
struct StopAfter : QELVETranscoderCallback {
    int calls = 0, limit = 1000;
    void OnProgress(double, double) override {}
    void OnFinished(int) override {}
    bool ShouldContinue() override { return ++calls <= limit; }
};

TEST_F(EngineMedia, AudioPeaksAreBoundedAndStopOnRequest)
{
    std::u16string p = U16(s_av);
    std::mutex mutex;
    std::vector<uint32_t> levels;
    StopAfter cb;
    ASSERT_TRUE(Engine()->DecodeAudioPeaks(p.c_str(), 100, &cb, &mutex, &levels));
    ASSERT_EQ(100u, levels.size());
    for (uint32_t l : levels) EXPECT_LE(l, 100u);
    // Levels run from 0 to 100, so the half amplitude tone should lie near 50 in the middle of the
    // file.
    EXPECT_GE(levels[50], 40u);
    EXPECT_LE(levels[50], 60u);
    levels.clear();
    StopAfter early;
    // The eleventh question gets the first no. Being stopped is not a failure: the call still
    // returns true and the ten levels found so far are kept.
    early.limit = 10;
    ASSERT_TRUE(Engine()->DecodeAudioPeaks(p.c_str(), 100, &early, &mutex, &levels));
    EXPECT_EQ(10u, levels.size());
}

}  // namespace
