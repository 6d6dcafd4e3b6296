#include "EngineObjects.h"
#include "EngineTestMedia.h"
#include "MediaSource.h"
#include "OutputFile.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace QELVE;
using namespace enginetest;

namespace {

struct Recorder : QELVETranscoderCallback {
    double lastDone = -1, lastTotal = 0;
    int progressCalls = 0, finished = -1, continueCalls = 0, stopAt = -1;
    void OnProgress(double done, double total) override
    {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        ++progressCalls;
    }
    void OnFinished(int status) override { finished = status; }
    bool ShouldContinue() override { return stopAt < 0 || ++continueCalls <= stopAt; }
};

// Composes the picture from the two layers: the top half of the picture from layer 1, the bottom
// half from layer 0 (frames are bottom-up, so stored row 0 is the bottom row).
struct ComposeState {
    std::atomic<int> calls{0}, released{0}, framesWithBoth{0};
};

int ComposeHalves(QELVEMediaSample** out, const QELVELayerFrames* frames, int width, int height, void* user)
{
    auto* state = static_cast<ComposeState*>(user);
    if (!out || !frames || frames->items.empty() || !state) return -1;
    ++state->calls;
    QELVEMediaSample* s = CreateVideoSample(width, height, 32, 0);
    uint8_t* dst = s->GetBuffer();
    std::memset(dst, 0, size_t(width) * height * 4);
    bool both = frames->items.size() == 2 && frames->items[0] && frames->items[1];
    if (both) ++state->framesWithBoth;
    for (int y = 0; y < height; ++y) {
        QELVEMediaSample* from = y < height / 2 ? frames->items[0] : (frames->items.size() > 1 ? frames->items[1] : nullptr);
        if (!from) continue;
        int fy = std::min(from->GetHeight() - 1, y * from->GetHeight() / height);
        for (int x = 0; x < width; ++x) {
            int fx = std::min(from->GetWidth() - 1, x * from->GetWidth() / width);
            std::memcpy(dst + (size_t(y) * width + x) * 4, from->GetBuffer() + size_t(fy) * from->GetStride() + fx * 4, 4);
        }
    }
    *out = s;
    return 0;
}

// Composes over memory of its own with rows twice the picture's width apart: the top half blue,
// the bottom half red, the padding white. A sample's memory goes when the engine drops the sample.
struct PaddedComposeState {
    std::atomic<int> calls{0}, released{0};
    std::atomic<int> mostHeld{0};  // composed frames the engine still held when the next was asked
};

void ReleasePaddedFrame(void* user)
{
    auto* memory = static_cast<std::pair<PaddedComposeState*, std::vector<uint8_t>>*>(user);
    ++memory->first->released;
    delete memory;
}

int ComposePadded(QELVEMediaSample** out, const QELVELayerFrames* frames, int width, int height, void* user)
{
    auto* state = static_cast<PaddedComposeState*>(user);
    if (!out || !frames || !state) return -1;
    state->mostHeld = std::max(state->mostHeld.load(), state->calls.load() - state->released.load());
    ++state->calls;
    const int stride = width * 8;
    auto* memory = new std::pair<PaddedComposeState*, std::vector<uint8_t>>(state, std::vector<uint8_t>());
    memory->second.assign(size_t(stride) * height, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = memory->second.data() + size_t(y) * stride + x * 4;
            bool top = y >= height / 2;  // rows are bottom-up
            p[0] = top ? 220 : 20, p[1] = 20, p[2] = top ? 20 : 220, p[3] = 255;
        }
    *out = CreateVideoSampleOver(width, height, 32, stride, memory->second.data(), &ReleasePaddedFrame, memory);
    if (!*out) {
        delete memory;
        return -1;
    }
    return 0;
}

void ReleaseCompose(void* user)
{
    ++static_cast<ComposeState*>(user)->released;
}

std::atomic<int> g_volumeCalls{0};
float HalfVolume(const CTimeStamp* time, void* data)
{
    EXPECT_NE(nullptr, time);
    EXPECT_EQ(&g_volumeCalls, data);
    ++g_volumeCalls;
    return 0.5f;
}

QELVECell* MakeCell(int id, int type, const std::string& path, CTimeStamp start, CTimeStamp duration,
                    CTimeStamp sourceStart)
{
    QELVECell* cell = CreateCell();
    QELVECellMedia* media = CreateCellMedia();
    cell->SetCellMedia(media);
    media->SetMediaType(type);
    std::u16string p = U16(path);
    media->SetFilePath(p.c_str());
    media->SetSourceStart(&sourceStart);
    media->SetSourceDuration(&duration);
    media->Release();
    cell->SetId(id);
    cell->SetStart(&start);
    cell->SetDuration(&duration);
    return cell;
}

class EngineProduce : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_av = TempDir() + "/produce-av.mp4";
        s_image = TempDir() + "/produce-blue.bmp";
        ASSERT_TRUE(WriteTestVideoWithAudio(s_av));
        ASSERT_TRUE(WriteBmp(s_image, 40, 30, 200, 30, 10));
    }

    // A two-layer project: the video with audio on layer 0 from 0 s, the image on layer 1 from
    // 0.5 s to 1.5 s; the video cell starts 10 frames into its file.
    QELVELayerMergeOption* MakeProject(const std::string& out, ComposeState* state, int container = ContainerMP4,
                                       int videoCodec = CodecH264, int audioCodec = CodecAAC, bool video = true)
    {
        QELVELayerMergeOption* o = CreateLayerMergeOption();
        o->SetKind(KindMerge);
        std::u16string p = U16(out);
        o->SetOutputPath(p.c_str());
        QELVEVideoStreamInfo* vi = CreateVideoStreamInfo();
        QELVEAudioStreamInfo* ai = CreateAudioStreamInfo();
        if (video) o->SetVideoStreamInfo(vi);
        o->SetAudioStreamInfo(ai);
        vi->SetBitRate(1000000);
        vi->SetFrameRate(30);
        vi->SetCodec(videoCodec);
        vi->SetWidth(48);
        vi->SetHeight(36);
        vi->SetFrameWidth(48);
        vi->SetFrameHeight(36);
        vi->SetPixelFormat(PixelFormatBGRA);
        ai->SetCodec(audioCodec);
        ai->SetSampleRate(44100);
        ai->SetBitRate(96000);
        ai->SetChannels(2);
        o->SetContainer(container);
        CTimeStamp start{0, 0, 30}, end{1, 15, 30}, length{1, 15, 30};
        o->SetTimeRange(&start, &end);
        o->SetDuration(&length);
        o->SetWidth(64);
        o->SetHeight(48);
        QELVELayer* l0 = CreateLayer();
        QELVELayer* l1 = CreateLayer();
        l0->SetIndex(1);
        l1->SetIndex(2);
        l0->SetDuration(&end);
        l1->SetDuration(&end);
        QELVECell* c0 = MakeCell(10, MediaVideoAudio, s_av, {0, 0, 30}, {1, 15, 30}, {0, 10, 30});
        c0->SetVolumeCallback(&HalfVolume);
        c0->SetVolumeCallbackData(&g_volumeCalls);
        QELVECell* c1 = MakeCell(11, MediaImage, s_image, {0, 15, 30}, {1, 0, 30}, {0, 0, 30});
        l0->SetCells({c0});
        l1->SetCells({c1});
        c0->Release();
        c1->Release();
        o->SetLayers({l0, l1});
        l0->Release();
        l1->Release();
        if (state) {
            QELVEComposeCallback cb{&ComposeHalves, state, true, &ReleaseCompose};
            o->SetComposeCallback(&cb);
        }
        vi->Release();
        ai->Release();
        return o;
    }

    static std::string s_av, s_image;
};
std::string EngineProduce::s_av, EngineProduce::s_image;

TEST_F(EngineProduce, TwoLayerProjectPlaysBackWithItsDurationSizeAndContent)
{
    std::string out = TempDir() + "/two-layers.mp4";
    ComposeState state;
    Recorder cb;
    g_volumeCalls = 0;
    QELVELayerMergeOption* o = MakeProject(out, &state);
    QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
    tr->SetCallback(&cb);
    EXPECT_TRUE(tr->Run(o));
    EXPECT_EQ(StatusSuccess, cb.finished);
    EXPECT_EQ(45, state.calls.load());
    EXPECT_EQ(30, state.framesWithBoth.load());  // the image covers 0.5 s to 1.5 s
    EXPECT_EQ(45.0, cb.lastDone);
    EXPECT_EQ(45.0, cb.lastTotal);
    EXPECT_GT(g_volumeCalls.load(), 0);
    EXPECT_EQ(0, state.released.load());
    o->Release();
    EXPECT_EQ(1, state.released.load());  // released with the option that owned it

    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
    std::u16string p = U16(out);
    QELVEMediaInfo* info = engine->OpenMediaInfo(p.c_str(), 1);
    ASSERT_NE(nullptr, info);
    ASSERT_NE(nullptr, info->GetVideoInfo());
    EXPECT_EQ(48, info->GetVideoInfo()->GetWidth());
    EXPECT_EQ(36, info->GetVideoInfo()->GetHeight());
    EXPECT_NEAR(1.5, info->GetVideoInfo()->GetDuration(), 0.05);
    ASSERT_NE(nullptr, info->GetAudioInfo());
    EXPECT_NEAR(1.5, info->GetAudioInfo()->GetDuration(), 0.1);
    info->Release();

    // Output frame 20 (0.667 s): the bottom half shows source frame 30 of the video, the top half the image.
    CTimeStamp t{0, 20, 30};
    QELVEMediaSample* frame = nullptr;
    QELVESize size;
    int format = PixelFormatBGRA;
    ASSERT_TRUE(engine->GetVideoFrame(p.c_str(), &t, &format, &size, &frame));
    const uint8_t* bottom = frame->GetBuffer() + size_t(9) * frame->GetStride() + 8 * 4;
    EXPECT_NEAR(LevelOf(30), bottom[1], 8);
    const uint8_t* top = frame->GetBuffer() + size_t(27) * frame->GetStride() + 24 * 4;
    EXPECT_NEAR(200, top[0], 12);
    EXPECT_NEAR(10, top[2], 12);
    frame->Release();
    // Output frame 5: no image yet, the top half is black.
    t = {0, 5, 30};
    ASSERT_TRUE(engine->GetVideoFrame(p.c_str(), &t, &format, &size, &frame));
    top = frame->GetBuffer() + size_t(27) * frame->GetStride() + 24 * 4;
    EXPECT_LT(top[0], 24);
    frame->Release();

    // The mixed audio plays at the cell's half volume: about 0.25 of full scale.
    std::vector<int16_t> pcm;
    ASSERT_TRUE(engine->DecodeAudio(p.c_str(), 0.5, 0.5, 44100, 1, &pcm));
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(0.25 * 32767, peak, 2500);
}

TEST_F(EngineProduce, ComposedFramesAreReadAtTheirOwnStride)
{
    // Composed at the stream size, the frame goes to the encoder as it is; at another size it is
    // scaled first. Both read the rows at the sample's stride, not at the picture's width.
    const struct {
        const char* file;
        int composeW, composeH;
    } cases[] = {{"padded-direct.mp4", 48, 36}, {"padded-scaled.mp4", 64, 48}};
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
    for (const auto& c : cases) {
        std::string out = TempDir() + "/" + c.file;
        PaddedComposeState state;
        QELVELayerMergeOption* o = MakeProject(out, nullptr);
        o->SetWidth(c.composeW);
        o->SetHeight(c.composeH);
        QELVEComposeCallback cb{&ComposePadded, &state, false, nullptr};
        o->SetComposeCallback(&cb);
        Recorder rec;
        engine->GetTranscoder()->SetCallback(&rec);
        EXPECT_TRUE(engine->GetTranscoder()->Run(o)) << c.file;
        o->Release();
        EXPECT_EQ(45, state.calls.load()) << c.file;
        EXPECT_EQ(state.calls.load(), state.released.load()) << c.file << ": every composed frame was released";
        // Frames wait for the encoder converted: the compositor has each picture back before it
        // composes the next one.
        EXPECT_EQ(0, state.mostHeld.load()) << c.file;

        std::u16string p = U16(out);
        CTimeStamp t{0, 10, 30};
        QELVEMediaSample* frame = nullptr;
        QELVESize size;
        int format = PixelFormatBGRA;
        ASSERT_TRUE(engine->GetVideoFrame(p.c_str(), &t, &format, &size, &frame)) << c.file;
        ASSERT_EQ(48, frame->GetWidth());
        ASSERT_EQ(36, frame->GetHeight());
        // Stored rows are bottom-up: row 4 is near the bottom (red), row 31 near the top (blue).
        for (int x : {4, 24, 43}) {
            const uint8_t* bottom = frame->GetBuffer() + size_t(4) * frame->GetStride() + x * 4;
            const uint8_t* top = frame->GetBuffer() + size_t(31) * frame->GetStride() + x * 4;
            EXPECT_GT(bottom[2], 180) << c.file << " x " << x;
            EXPECT_LT(bottom[0], 60) << c.file << " x " << x;
            EXPECT_GT(top[0], 180) << c.file << " x " << x;
            EXPECT_LT(top[2], 60) << c.file << " x " << x;
        }
        frame->Release();
    }
}

TEST_F(EngineProduce, CancelAndFailureLeaveNothingAtTheTarget)
{
    std::string dir = TempDir() + "/cancel";
    mkdir(dir.c_str(), 0700);
    std::string out = dir + "/cancelled.mp4";
    Recorder cb;
    cb.stopAt = 5;
    QELVELayerMergeOption* o = MakeProject(out, nullptr);
    QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
    tr->SetCallback(&cb);
    EXPECT_FALSE(tr->Run(o));
    EXPECT_EQ(StatusCancelled, cb.finished);
    EXPECT_EQ(0, CountFiles(dir));
    o->Release();

    // WEBM cannot hold H.264; a folder that does not exist cannot be written.
    for (auto [path, container] : {std::pair<std::string, int>{dir + "/wrong.webm", ContainerWEBM},
                                   {TempDir() + "/no/such/folder/out.mp4", ContainerMP4}}) {
        Recorder fail;
        o = MakeProject(path, nullptr, container);
        tr->SetCallback(&fail);
        EXPECT_FALSE(tr->Run(o)) << path;
        EXPECT_EQ(StatusFailed, fail.finished);
        EXPECT_FALSE(FileExists(path));
        o->Release();
    }
    // Absurd sizes and an empty range fail before anything is written.
    for (int kind = 0; kind < 3; ++kind) {
        std::string path = dir + "/absurd.mp4";
        o = MakeProject(path, nullptr);
        CTimeStamp zero{0, 0, 30};
        if (kind == 0) o->SetWidth(100000);
        if (kind == 1) o->SetHeight(-5);
        if (kind == 2) o->SetDuration(&zero), o->SetTimeRange(&zero, &zero);
        Recorder fail;
        tr->SetCallback(&fail);
        EXPECT_FALSE(tr->Run(o)) << kind;
        EXPECT_EQ(StatusFailed, fail.finished);
        o->Release();
    }
    EXPECT_EQ(0, CountFiles(dir));
    Recorder none;
    tr->SetCallback(&none);
    EXPECT_FALSE(tr->Run(nullptr));
    EXPECT_EQ(StatusFailed, none.finished);
}

TEST_F(EngineProduce, WatermarkIsDrawnAtItsPlaceInTheOutputFrame)
{
    std::string mark = TempDir() + "/mark.bmp", out = TempDir() + "/watermarked.mp4";
    ASSERT_TRUE(WriteBmp(mark, 12, 10, 0, 0, 255));
    QELVELayerMergeOption* o = MakeProject(out, nullptr);
    QELVEWatermarkInfo info{};
    std::u16string m = U16(mark);
    std::memcpy(info.path, m.c_str(), m.size() * 2);
    info.x = 30;
    info.y = 4;
    info.opacity = 100;
    o->SetWatermarkEnabled(true);
    o->SetWatermark(&info);
    Recorder cb;
    QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
    tr->SetCallback(&cb);
    ASSERT_TRUE(tr->Run(o));
    o->Release();
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
    std::u16string p = U16(out);
    CTimeStamp t{0, 3, 30};
    QELVEMediaSample* frame = nullptr;
    QELVESize size;
    int format = PixelFormatBGRA;
    ASSERT_TRUE(engine->GetVideoFrame(p.c_str(), &t, &format, &size, &frame));
    // Picture row 8 from the top, column 36: inside the red mark. Column 10: the video.
    const uint8_t* in = frame->GetBuffer() + size_t(36 - 1 - 8) * frame->GetStride() + 36 * 4;
    EXPECT_GT(in[2], 200);
    EXPECT_LT(in[0], 60);
    const uint8_t* beside = frame->GetBuffer() + size_t(36 - 1 - 8) * frame->GetStride() + 10 * 4;
    EXPECT_NEAR(beside[0], beside[2], 16);  // grey, not red
    frame->Release();
}

struct Format {
    const char* file;
    int container, video, audio;
    const char16_t *videoName, *audioName;
};

TEST_F(EngineProduce, ProfileContainersAndCodecs)
{
    const Format formats[] = {
        {"out-vp8.webm", ContainerWEBM, CodecVP8, CodecVorbis, u"vp8", u"vorbis"},
        {"out-mpeg4.mp4", ContainerMP4, CodecMPEG4, CodecAC3, u"mpeg4", u"ac3"},
        {"out-audio.mp3", CodecMP3, 0, CodecMP3, nullptr, u"mp3"},
    };
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
    for (const Format& f : formats) {
        std::string out = TempDir() + "/" + f.file;
        QELVELayerMergeOption* o = MakeProject(out, nullptr, f.container, f.video, f.audio, f.video != 0);
        Recorder cb;
        engine->GetTranscoder()->SetCallback(&cb);
        EXPECT_TRUE(engine->GetTranscoder()->Run(o)) << f.file;
        o->Release();
        std::u16string p = U16(out);
        QELVEMediaInfo* info = engine->OpenMediaInfo(p.c_str(), 0);
        ASSERT_NE(nullptr, info) << f.file;
        if (f.videoName) {
            ASSERT_NE(nullptr, info->GetVideoInfo());
            EXPECT_EQ(std::u16string(f.videoName), info->GetVideoInfo()->GetCodecName());
        } else {
            EXPECT_EQ(nullptr, info->GetVideoInfo());
        }
        ASSERT_NE(nullptr, info->GetAudioInfo()) << f.file;
        EXPECT_EQ(std::u16string(f.audioName), info->GetAudioInfo()->GetCodecName());
        EXPECT_NEAR(1.5, info->GetDuration(), 0.15) << f.file;
        info->Release();
    }
}

// A clip of colour gradients (up from the bottom, right from the left) with a white bar four
// pixels wide that moves on by its width every frame: a picture flipped, shifted or a frame late
// shows at once.
constexpr int kClipW = 64, kClipH = 48, kClipFrames = 60;
bool WriteMovingClip(const std::string& path)
{
    COutputFile out;
    CVideoOutParams vp;
    vp.codec = CodecH264;
    vp.width = kClipW;
    vp.height = kClipH;
    vp.bitRate = 4000000;
    if (!out.Open(path, ContainerMP4, &vp, nullptr)) return false;
    std::vector<uint8_t> px(size_t(kClipW) * kClipH * 4);
    for (int i = 0; i < kClipFrames; ++i) {
        for (int y = 0; y < kClipH; ++y)
            for (int x = 0; x < kClipW; ++x) {
                uint8_t* p = px.data() + (size_t(y) * kClipW + x) * 4;
                const bool bar = x / 4 == i % 16;
                p[0] = uint8_t(bar ? 235 : 40 + 2 * x), p[1] = uint8_t(bar ? 235 : 30 + 3 * y);
                p[2] = uint8_t(bar ? 235 : 120), p[3] = 255;
            }
        if (!out.WriteVideo(px.data(), kClipW * 4, i)) return false;
    }
    return out.Finish();
}

// Hands a layer's sample back as it is on the frames `passes` names, and on the others copies its
// pixels into a new sample, checking them against the clip's own conversion of that frame.
struct PassState {
    bool (*passes)(int frame) = nullptr;
    CVideoSource reference;
    int sourceStart = 0;
    std::atomic<int> calls{0}, passed{0}, copied{0}, wrongPixels{0}, notOpaque{0}, composedOpaque{0};
    std::atomic<int> wrongSize{0}, withRows{0};  // before any read of the layer's pixels
};

int ComposePassOrCopy(QELVEMediaSample** out, const QELVELayerFrames* frames, int width, int height, void* user)
{
    auto* state = static_cast<PassState*>(user);
    QELVEMediaSample* layer = frames->items.empty() ? nullptr : frames->items[0];
    const int n = state->calls++;
    if (!layer) return -1;
    const int bytes = width * height * 4;
    if (layer->GetSize() != bytes || layer->GetDataLength() != bytes) ++state->wrongSize;
    if (!static_cast<CMediaSample*>(layer)->m_buffer.empty()) ++state->withRows;
    if (!SampleIsOpaque(layer)) ++state->notOpaque;
    if (state->passes(n)) {
        ++state->passed;
        layer->AddRef();
        *out = layer;
        return 0;
    }
    ++state->copied;
    std::vector<uint8_t> expected;
    int w = 0, h = 0;
    if (!state->reference.PictureAt(double(state->sourceStart + n) / 30, width, height, 0, true, expected, w, h) ||
        w != width || h != height || std::memcmp(expected.data(), layer->GetBuffer(), expected.size()) != 0)
        ++state->wrongPixels;
    QELVEMediaSample* s = CreateVideoSample(width, height, 32, 0);
    std::memcpy(s->GetBuffer(), layer->GetBuffer(), size_t(width) * height * 4);
    if (SampleIsOpaque(s)) ++state->composedOpaque;
    *out = s;
    return 0;
}

// Mean absolute difference of the three planes of two 4:2:0 pictures of the clip's size.
double PlaneDifference(const AVFrame* a, const AVFrame* b)
{
    double sum = 0;
    int count = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? kClipW / 2 : kClipW, h = plane ? kClipH / 2 : kClipH;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, ++count)
                sum += std::abs(int(a->data[plane][y * a->linesize[plane] + x]) -
                                int(b->data[plane][y * b->linesize[plane] + x]));
    }
    return sum / count;
}

TEST_F(EngineProduce, LayerPicturesHandedBackAsTheyAreGoToTheEncoderAsDecoded)
{
    const std::string clip = TempDir() + "/moving.mp4";
    ASSERT_TRUE(WriteMovingClip(clip));
    // All frames handed back; runs of both kinds, so that pictures held back from conversion are
    // read, and read pictures are followed by ones handed back.
    const struct {
        const char* file;
        bool (*passes)(int frame);
    } cases[] = {
        {"passed-all.mp4", [](int) { return true; }},
        {"passed-runs.mp4", [](int n) { return n < 12 || (n >= 24 && n < 36); }},
        {"passed-every-other.mp4", [](int n) { return n % 2 == 0; }},
    };
    constexpr int kStart = 10, kLength = 40;
    for (const auto& c : cases) {
        const std::string out = TempDir() + "/" + c.file;
        PassState state;
        state.passes = c.passes;
        state.sourceStart = kStart;
        ASSERT_TRUE(state.reference.Open(clip, 1));
        QELVELayerMergeOption* o = CreateLayerMergeOption();
        o->SetKind(KindMerge);
        std::u16string p = U16(out);
        o->SetOutputPath(p.c_str());
        QELVEVideoStreamInfo* vi = CreateVideoStreamInfo();
        vi->SetBitRate(4000000);
        vi->SetFrameRate(30);
        vi->SetCodec(CodecH264);
        vi->SetWidth(kClipW);
        vi->SetHeight(kClipH);
        o->SetVideoStreamInfo(vi);
        vi->Release();
        o->SetContainer(ContainerMP4);
        CTimeStamp zero{0, 0, 30}, length{1, 10, 30};
        o->SetTimeRange(&zero, &length);
        o->SetDuration(&length);
        o->SetWidth(kClipW);
        o->SetHeight(kClipH);
        QELVELayer* layer = CreateLayer();
        layer->SetIndex(1);
        layer->SetDuration(&length);
        QELVECell* cell = MakeCell(1, MediaVideo, clip, zero, length, {0, kStart, 30});
        layer->SetCells({cell});
        cell->Release();
        o->SetLayers({layer});
        layer->Release();
        QELVEComposeCallback cb{&ComposePassOrCopy, &state, false, nullptr};
        o->SetComposeCallback(&cb);
        Recorder rec;
        QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
        tr->SetCallback(&rec);
        ASSERT_TRUE(tr->Run(o)) << c.file;
        o->Release();
        EXPECT_EQ(kLength, state.calls.load()) << c.file;
        EXPECT_EQ(0, state.wrongPixels.load()) << c.file << ": a layer's pixels, converted when read, are its frame's";
        EXPECT_EQ(0, state.notOpaque.load()) << c.file << ": a video without alpha is known to be opaque";
        EXPECT_EQ(0, state.composedOpaque.load()) << c.file << ": nothing is known of a new sample's pixels";
        EXPECT_EQ(0, state.wrongSize.load()) << c.file << ": a picture not yet converted has its size all the same";
        // Only the first pictures, before the layer is known to go on unread, hold 32-bit rows.
        if (state.passed.load() == kLength) {
            EXPECT_LE(state.withRows.load(), 3) << c.file;
        }

        // Each output frame is its source frame: handed back ones as decoded, with the encoder's
        // loss only (a round trip through B, G, R, A alone costs more), copied ones through it.
        CVideoSource source, produced;
        ASSERT_TRUE(source.Open(clip, 1));
        ASSERT_TRUE(produced.Open(out, 1));
        EXPECT_NEAR(kLength / 30.0, produced.Duration(), 0.05) << c.file;
        for (int n = 0; n < kLength; ++n) {
            const AVFrame* want = source.FrameAt(double(kStart + n) / 30);
            const AVFrame* got = produced.FrameAt(double(n) / 30);
            ASSERT_TRUE(want && got) << c.file << " frame " << n;
            ASSERT_EQ(kClipW, got->width);
            ASSERT_EQ(kClipH, got->height);
            const double bound = c.passes(n) ? 0.3 : 1.5;
            EXPECT_LT(PlaneDifference(want, got), bound) << c.file << " frame " << n;
        }
    }
}

// The clip's frame whose bar a decoded picture shows (the columns whose luma is highest), or -1.
int BarOf(const AVFrame* f)
{
    int best = -1, bestLevel = 0;
    for (int column = 0; column < kClipW / 4; ++column) {
        int level = 0;
        for (int x = column * 4; x < column * 4 + 4; ++x) level += f->data[0][(kClipH / 2) * f->linesize[0] + x];
        if (level > bestLevel) bestLevel = level, best = column;
    }
    return best;
}

bool SamePlanes(const AVFrame* a, const AVFrame* b)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? kClipW / 2 : kClipW, h = plane ? kClipH / 2 : kClipH;
        for (int y = 0; y < h; ++y)
            if (std::memcmp(a->data[plane] + y * a->linesize[plane], b->data[plane] + y * b->linesize[plane], w) != 0)
                return false;
    }
    return true;
}

TEST(EngineVideoSource, FramesAfterASeekOrAJumpAreTheFramesOfAPlainDecode)
{
    const std::string clip = TempDir() + "/moving-seek.mp4";
    ASSERT_TRUE(WriteMovingClip(clip));
    // Every frame in order, as the reference.
    CVideoSource plain;
    ASSERT_TRUE(plain.Open(clip, 1));
    std::vector<AVFrame*> frames;
    for (int n = 0; n < kClipFrames; ++n) {
        const AVFrame* f = plain.FrameAt(n / 30.0);
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(n % 16, BarOf(f)) << "frame " << n;
        frames.push_back(av_frame_clone(f));
    }
    // Forward jumps inside one group of pictures (decoded through, not sought), seeks forward
    // and back, each on one source and on a fresh one, with the decoder's threads or without.
    const int asked[] = {40, 41, 45, 30, 59, 0, 12, 13, 27, 58, 1};
    for (int threads : {1, 0})
        for (bool fresh : {false, true}) {
            CVideoSource one;
            ASSERT_TRUE(one.Open(clip, threads));
            for (int n : asked) {
                CVideoSource own;
                if (fresh) {
                    ASSERT_TRUE(own.Open(clip, threads));
                }
                const AVFrame* f = (fresh ? own : one).FrameAt(n / 30.0);
                ASSERT_NE(nullptr, f) << n;
                EXPECT_EQ(n % 16, BarOf(f)) << "frame " << n << " threads " << threads << " fresh " << fresh;
                EXPECT_TRUE(SamePlanes(frames[size_t(n)], f)) << "frame " << n << " threads " << threads
                                                             << " fresh " << fresh;
            }
        }
    for (AVFrame*& f : frames) av_frame_free(&f);
}

}  // namespace

namespace {

// Reads every layer picture and keeps the addresses of their rows; the composed frame is over
// memory of the test's own, so the engine's frame buffers serve layer pictures only.
struct ReadState {
    std::vector<uint8_t> composed;
    std::vector<const uint8_t*> rows;
};

int ComposeReadingLayer(QELVEMediaSample** out, const QELVELayerFrames* frames, int width, int height, void* user)
{
    auto* state = static_cast<ReadState*>(user);
    QELVEMediaSample* layer = frames->items.empty() ? nullptr : frames->items[0];
    if (!layer) return -1;
    const uint8_t* rows = layer->GetBuffer();
    if (std::find(state->rows.begin(), state->rows.end(), rows) == state->rows.end()) state->rows.push_back(rows);
    state->composed.assign(size_t(width) * height * 4, 0);
    std::memcpy(state->composed.data(), rows, state->composed.size());
    *out = CreateVideoSampleOver(width, height, 32, width * 4, state->composed.data(), nullptr, nullptr);
    return *out ? 0 : -1;
}

}  // namespace

// The layer pictures decoded ahead while one is composed: one waiting, none beyond it, so a
// produce holds two pictures of a layer at a time (their buffers, 1 MB each here, take turns).
TEST_F(EngineProduce, OneLayerPictureIsDecodedAheadOfTheComposedOne)
{
    constexpr int kW = 512, kH = 512, kFrames = 16;
    const std::string clip = TempDir() + "/square.mp4", out = TempDir() + "/read-ahead.mp4";
    {
        COutputFile file;
        CVideoOutParams vp;
        vp.codec = CodecH264;
        vp.width = kW;
        vp.height = kH;
        vp.bitRate = 1000000;
        ASSERT_TRUE(file.Open(clip, ContainerMP4, &vp, nullptr));
        std::vector<uint8_t> px(size_t(kW) * kH * 4, 128);
        for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(file.WriteVideo(px.data(), kW * 4, i));
        ASSERT_TRUE(file.Finish());
    }
    ReadState state;
    QELVELayerMergeOption* o = CreateLayerMergeOption();
    o->SetKind(KindMerge);
    std::u16string p = U16(out);
    o->SetOutputPath(p.c_str());
    QELVEVideoStreamInfo* vi = CreateVideoStreamInfo();
    vi->SetBitRate(1000000);
    vi->SetFrameRate(30);
    vi->SetCodec(CodecH264);
    vi->SetWidth(kW);
    vi->SetHeight(kH);
    o->SetVideoStreamInfo(vi);
    vi->Release();
    o->SetContainer(ContainerMP4);
    CTimeStamp zero{0, 0, 30}, length{0, kFrames, 30};
    o->SetTimeRange(&zero, &length);
    o->SetDuration(&length);
    o->SetWidth(kW);
    o->SetHeight(kH);
    QELVELayer* layer = CreateLayer();
    layer->SetIndex(1);
    layer->SetDuration(&length);
    QELVECell* cell = MakeCell(1, MediaVideo, clip, zero, length, zero);
    layer->SetCells({cell});
    cell->Release();
    o->SetLayers({layer});
    layer->Release();
    QELVEComposeCallback cb{&ComposeReadingLayer, &state, false, nullptr};
    o->SetComposeCallback(&cb);
    QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
    ASSERT_TRUE(tr->Run(o));
    o->Release();
    EXPECT_LE(state.rows.size(), 2u);
}
