// Produce and decode throughput at 1920 x 1080, 30 fps. The 10 s H.264 source is made once with
// the engine's encoder at $TMPDIR/qelve-bench/source1080.mp4 (see compare.sh for the ffmpeg runs).
#include "QelVideoEngine.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "PictureConvert.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Measures the video engine end to end and its colour conversion alone. Source makes a 10 s test
// clip once and keeps it on disk; the produce benchmark sends it through the transcoder with a
// callback that hands frames on unchanged, and the decode benchmark reads it through a player
// until no frame is left. Both fetch the clip before their timed loop, so encoding it is not
// measured. CTimeStamp carries the times passed by address to the engine's options. The conversion
// benchmark needs neither clip nor engine object.
class CTimeStamp {
public:
    int32_t seconds = 0, frame = 0, rate = 30;
};

using namespace QELVE;

namespace {

constexpr int W = 1920, H = 1080, Fps = 30, Seconds = 10;

// An unset or empty TMPDIR falls back to /tmp. The result of mkdir is ignored because it also
// fails when the directory is already there from an earlier run.
std::string BenchDir()
{
    const char* t = getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/qelve-bench";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Widens byte by byte, which is right for ASCII paths only: a multi-byte UTF-8 character would
// become several units.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The path is cached for the process and the clip across runs: a non-empty file is reused whatever
// settings made it. After changing the size, rate, bit rate or pattern here, delete the file, or
// the old clip is still measured.
const std::string& Source()
{
    static std::string path;
    if (!path.empty()) return path;
    path = BenchDir() + "/source1080.mp4";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    QELVEEncoder* enc = GetQELVedioEngine(EngineModel::Recorder)->GetEncoder();
    QELVEEncoderOption* opt = CreateEncoderOption();
    QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
    QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
    in->SetWidth(W), in->SetHeight(H), in->SetFrameRate(Fps), in->SetCodec(CodecRawVideo);
    out->SetWidth(W), out->SetHeight(H), out->SetFrameRate(Fps), out->SetCodec(CodecH264), out->SetBitRate(8000000);
    opt->SetInputStreamInfo(in);
    opt->SetOutputStreamInfo(out);
    std::u16string p = U16(path);
    opt->SetOutputPath(p.c_str());
    if (!enc->Open(opt)) abort();
    // One sample serves all 300 frames and is repainted after each write, so this relies on
    // WriteSample being done with the pixels when it returns.
    QELVEMediaSample* s = CreateVideoSample(W, H, 32, 0);
    for (int i = 0; i < Fps * Seconds; ++i) {
        uint8_t* px = s->GetBuffer();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* q = px + (size_t(y) * W + x) * 4;
                // The pattern shifts with i, so successive frames differ and the encoder has
                // motion to code. Sums wrap at 256. At x 100, y 50, frame 10 the bytes are 130,
                // 60, 136 and 255.
                q[0] = uint8_t(x + i * 3), q[1] = uint8_t(y + i), q[2] = uint8_t((x ^ y) + i * 5), q[3] = 255;
            }
        // Time is in seconds: frame 45 is stamped 1.5.
        s->SetTime(double(i) / Fps);
        enc->WriteSample(0, s);
    }
    enc->Finish();
    s->Release();
    enc->Release();
    in->Release();
    out->Release();
    opt->Release();
    return path;
}

// Returns 0 with a frame in out that carries its own reference, besides the one the layer list
// holds. Missing input or a frame of another size than asked gives -1 and leaves out untouched,
// since nothing here scales.
int PassThrough(QELVEMediaSample** out, const QELVELayerFrames* frames, int width, int height, void*)
{
    if (!out || !frames || frames->items.empty() || !frames->items[0]) return -1;
    QELVEMediaSample* in = frames->items[0];
    if (in->GetWidth() != width || in->GetHeight() != height) return -1;
    // The layer's frame is handed on as it is: passing a frame through copies nothing.
    in->AddRef();
    *out = in;
    return 0;
}

struct Quiet : QELVETranscoderCallback {
    void OnProgress(double, double) override {}
    void OnFinished(int) override {}
    // Returning false here would ask the transcoder to stop early.
    bool ShouldContinue() override { return true; }
};

void BM_Produce1080p(benchmark::State& state)
{
    const std::string& src = Source();
    std::u16string out = U16(BenchDir() + "/produced1080.mp4");
    Quiet cb;
    for (auto _ : state) {
        QELVELayerMergeOption* o = CreateLayerMergeOption();
        QELVEVideoStreamInfo* vi = CreateVideoStreamInfo();
        vi->SetBitRate(8000000), vi->SetFrameRate(Fps), vi->SetCodec(CodecH264);
        vi->SetWidth(W), vi->SetHeight(H), vi->SetFrameWidth(W), vi->SetFrameHeight(H);
        vi->SetPixelFormat(PixelFormatBGRA);
        o->SetKind(KindMerge);
        o->SetOutputPath(out.c_str());
        o->SetVideoStreamInfo(vi);
        o->SetAudioStreamInfo(nullptr);
        o->SetContainer(ContainerMP4);
        // As the range starts at 0, end serves both as its end point and as the 10 s duration of
        // the output, the source, the cell and the layer.
        CTimeStamp start{0, 0, 30}, end{Seconds, 0, 30};
        o->SetTimeRange(&start, &end);
        o->SetDuration(&end);
        o->SetWidth(W), o->SetHeight(H);
        QELVELayer* layer = CreateLayer();
        QELVECell* cell = CreateCell();
        QELVECellMedia* media = CreateCellMedia();
        cell->SetCellMedia(media);
        media->SetMediaType(MediaVideo);
        std::u16string p = U16(src);
        media->SetFilePath(p.c_str());
        media->SetSourceStart(&start);
        media->SetSourceDuration(&end);
        cell->SetStart(&start);
        cell->SetDuration(&end);
        layer->SetDuration(&end);
        layer->SetCells({cell});
        o->SetLayers({layer});
        // A local whose address goes into the option, so it has to stay alive until Run returns.
        QELVEComposeCallback compose{&PassThrough, nullptr, false, nullptr};
        o->SetComposeCallback(&compose);
        QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Editor)->GetTranscoder();
        tr->SetCallback(&cb);
        // SkipWithError marks the run as failed but does not leave the loop body, so the releases
        // below still happen.
        if (!tr->Run(o)) state.SkipWithError("produce failed");
        media->Release(), cell->Release(), layer->Release(), vi->Release(), o->Release();
    }
    // kIsRate divides by the elapsed time: two iterations make 600 frames, so 10 s in total would
    // show as 60 fps.
    state.counters["fps"] = benchmark::Counter(double(Fps * Seconds) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Produce1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Decode1080p(benchmark::State& state)
{
    std::u16string p = U16(Source());
    int64_t frames = 0;
    for (auto _ : state) {
        // A new player per iteration puts opening the file into the measured time along with the
        // decoding.
        QELVEPlayer* player = GetQELVedioEngine(EngineModel::Editor)->CreatePlayer();
        QELVESinglePlayOption* o = CreateSinglePlayOption();
        o->SetSource(p.c_str());
        o->SetWidth(W), o->SetHeight(H), o->SetFrameRate(Fps), o->SetStreams(1);
        o->SetPixelFormat(PixelFormatBGRA);
        if (!player->Play(o)) state.SkipWithError("play failed");
        QELVEFrameItem item;
        while (player->ReadFrame(&item)) ++frames;
        o->Release();
        player->Release();
    }
    // Uses the frames actually read, summed over the iterations, rather than an assumed 300 each.
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode1080p)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The encoder's colour conversion of one bottom-up 1080p BGRA frame, one thread: the engine's own
// (argument 0) beside the library converter (argument 1).
void BM_BgraToYuv420(benchmark::State& state)
{
    // In 4:2:0 each chroma plane has half the width and half the height: 518,400 bytes beside
    // 2,073,600 for luma.
    std::vector<uint8_t> bgra(size_t(W) * H * 4), y(size_t(W) * H), u(y.size() / 4), v(y.size() / 4);
    for (size_t i = 0; i < bgra.size(); ++i) bgra[i] = uint8_t(i * 7 + (i >> 11));
    uint8_t* planes[4] = {y.data(), u.data(), v.data(), nullptr};
    int strides[4] = {W, W / 2, W / 2, 0};
    // The picture's top row is the last in memory, 8,286,720 bytes in. With a stride of -7680, row
    // 1079 lands exactly on the start of the buffer.
    const uint8_t* top = bgra.data() + size_t(H - 1) * W * 4;
    SwsContext* sws = state.range(0) ? sws_getContext(W, H, AV_PIX_FMT_BGRA, W, H, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                                      nullptr, nullptr, nullptr)
                                     : nullptr;
    const uint8_t* src[4] = {top, nullptr, nullptr, nullptr};
    int srcStride[4] = {-W * 4, 0, 0, 0};
    for (auto _ : state) {
        // A null context selects the engine's converter; both branches get the same rows, strides
        // and planes.
        if (sws) sws_scale(sws, src, srcStride, 0, H, planes, strides);
        else BgraToYuv420(top, -W * 4, W, H, planes, strides);
        benchmark::DoNotOptimize(y.data());
    }
    // Does nothing for argument 0, as sws_freeContext accepts null.
    sws_freeContext(sws);
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}
BENCHMARK(BM_BgraToYuv420)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
