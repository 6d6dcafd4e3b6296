/*
 * Exercises recording from end to end: raw frames go through the encoder into an MP4, sound goes
 * through the mix into AAC, and the mux joins the two. Most tests write a file through one engine
 * object and then read it back through the Editor engine, so the checks rest on what a reader
 * sees. Frames are flat greys from LevelOf, which lets a decoded picture be matched to its frame
 * number. An encoder has to be opened, fed samples and then finished, because the file takes its
 * final form in Finish.
 */
#include "EngineTestMedia.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace QELVE;
using namespace enginetest;

namespace {

// Keeps the last progress as a fraction and the final status. Both start at -1, which a test can
// tell apart from a reported value, so -1 means the callback was not reached.
struct Progress : QELVETranscoderCallback {
    double last = -1;
    int finished = -1;
    void OnProgress(double done, double total) override
    {
        EXPECT_GT(total, 0);
        last = done / total;
    }
    void OnFinished(int status) override { finished = status; }
    bool ShouldContinue() override { return true; }
};

TEST(EngineRecorder, EncoderRefusesBadOptionsAndFrames)
{
    // One encoder and one option object serve every attempt here, so the test also shows that a
    // refused Open leaves the encoder usable for the next one.
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
    QELVEEncoder* enc = engine->GetEncoder();
    EXPECT_FALSE(enc->Open(nullptr));
    QELVEEncoderOption* opt = CreateEncoderOption();
    EXPECT_FALSE(enc->Open(opt));  // no output stream
    QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
    out->SetCodec(CodecH264);
    out->SetWidth(100000);
    out->SetHeight(48);
    opt->SetOutputStreamInfo(out);
    std::u16string path = U16(TempDir() + "/rec-bad.mp4");
    opt->SetOutputPath(path.c_str());
    EXPECT_FALSE(enc->Open(opt));  // absurd size
    // The size is now a good 64 x 48, which leaves the codec as the sole reason for refusal. The
    // changes are made on the stream info already handed to the option, and Open has to see them.
    out->SetWidth(64);
    out->SetCodec(0x7777);
    EXPECT_FALSE(enc->Open(opt));  // unknown codec
    out->SetCodec(CodecH264);
    ASSERT_TRUE(enc->Open(opt));
    // A 32 x 32 picture does not match the 64 x 48 stream.
    QELVEMediaSample* wrong = CreateVideoSample(32, 32, 32, 0);
    EXPECT_FALSE(enc->WriteSample(0, wrong));
    QELVEMediaSample* s = CreateVideoSample(64, 48, 32, 0);
    s->SetTime(0);
    // Stream index 1 is refused and the same sample passes on index 0, so the index alone decides.
    EXPECT_FALSE(enc->WriteSample(1, s));
    EXPECT_TRUE(enc->WriteSample(0, s));
    EXPECT_TRUE(enc->Finish());
    EXPECT_FALSE(enc->Finish());
    EXPECT_TRUE(FileExists(TempDir() + "/rec-bad.mp4"));
    wrong->Release();
    s->Release();
    out->Release();
    opt->Release();
    // Zero means that this was the last reference: nothing used above still holds the encoder.
    EXPECT_EQ(0, enc->Release());
}

TEST(EngineRecorder, EncoderKeepsFrameTimesAcrossAPause)
{
    // Ten frames, a pause of 0.667 s, ten more frames: the pause is a held picture, not a jump.
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
    QELVEEncoder* enc = engine->GetEncoder();
    QELVEEncoderOption* opt = CreateEncoderOption();
    QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
    QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
    in->SetWidth(kWidth), in->SetHeight(kHeight), in->SetFrameRate(kFps);
    out->SetWidth(kWidth), out->SetHeight(kHeight), out->SetFrameRate(kFps), out->SetCodec(CodecH264);
    out->SetBitRate(1000000);
    opt->SetInputStreamInfo(in);
    opt->SetOutputStreamInfo(out);
    std::string file = TempDir() + "/rec-pause.mp4";
    std::u16string p = U16(file);
    opt->SetOutputPath(p.c_str());
    ASSERT_TRUE(enc->Open(opt));
    EXPECT_FALSE(FileExists(file));  // the file appears when it is complete
    QELVEMediaSample* s = CreateVideoSample(kWidth, kHeight, 32, 0);
    for (int i = 0; i < 20; ++i) {
        std::memset(s->GetBuffer(), LevelOf(i), size_t(kWidth) * kHeight * 4);
        // Frames 0-9 start at 0 to 0.3 s and frames 10-19 at 1.0 to 1.3 s. Frame 9 would normally
        // end at 0.333 s, which leaves the 0.667 s hole.
        s->SetTime(i < 10 ? i / 30.0 : 1.0 + (i - 10) / 30.0);
        ASSERT_TRUE(enc->WriteSample(0, s));
    }
    ASSERT_TRUE(enc->Finish());
    EXPECT_TRUE(FileExists(file));
    for (auto* o : std::initializer_list<IQELVEObject*>{s, enc, out, in, opt}) o->Release();

    IQELVideoEngine* editor = GetQELVedioEngine(EngineModel::Editor);
    QELVEMediaInfo* info = editor->OpenMediaInfo(p.c_str(), 0);
    ASSERT_NE(nullptr, info);
    // The last frame starts at 1.3 s and lasts 1/30 s, so the video ends at 1.333 s, or 40 slots
    // at 30 frames a second.
    EXPECT_NEAR(1.0 + 10 / 30.0, info->GetVideoInfo()->GetDuration(), 0.05);
    EXPECT_EQ(info->GetVideoInfo()->GetFrameCount(), 40);  // the 20 slots between hold the last picture
    info->Release();
    // Slot 5 lies before the pause. Slot 20 falls in it and must show frame 9, the last one
    // written. Slot 35 is five after frame 10, which sits at slot 30, hence frame 15.
    struct { CTimeStamp t; int frame; } cases[] = {{{0, 5, 30}, 5}, {{0, 20, 30}, 9}, {{1, 5, 30}, 15}};
    for (auto& c : cases) {
        QELVEMediaSample* f = nullptr;
        QELVESize size;
        int format = PixelFormatBGRA;
        ASSERT_TRUE(editor->GetVideoFrame(p.c_str(), &c.t, &format, &size, &f));
        // Neighbouring levels are 7 apart, so a tolerance of 6 absorbs coding loss yet still
        // rejects the exact level of the next frame.
        EXPECT_NEAR(LevelOf(c.frame), LeftLevel(f->GetBuffer(), kWidth, kHeight, f->GetStride()), 6) << c.frame;
        f->Release();
    }
}

// A recording encoder at 30 frames a second on `file`, and a sample to fill.
struct CRecording {
    // Sets everything up but leaves Open to the test, which can then assert on its result.
    explicit CRecording(const std::string& file)
    {
        enc = GetQELVedioEngine(EngineModel::Recorder)->GetEncoder();
        opt = CreateEncoderOption();
        out = CreateVideoStreamInfo();
        out->SetWidth(kWidth), out->SetHeight(kHeight), out->SetFrameRate(kFps), out->SetCodec(CodecH264);
        opt->SetOutputStreamInfo(out);
        path = U16(file);
        opt->SetOutputPath(path.c_str());
        sample = CreateVideoSample(kWidth, kHeight, 32, 0);
    }
    ~CRecording()
    {
        for (auto* o : std::initializer_list<IQELVEObject*>{sample, enc, out, opt}) o->Release();
    }
    // Refills the one shared sample with the grey of frame i and stamps it i/30 s. The result is
    // the encoder's own, so a caller can stop at the first refused frame.
    bool Write(int i)
    {
        std::memset(sample->GetBuffer(), LevelOf(i), size_t(kWidth) * kHeight * 4);
        sample->SetTime(i / double(kFps));
        return enc->WriteSample(0, sample);
    }
    QELVEEncoder* enc;
    QELVEEncoderOption* opt;
    QELVEVideoStreamInfo* out;
    QELVEMediaSample* sample;
    // Kept as a member so that the characters given to SetOutputPath live as long as the option
    // does.
    std::u16string path;
};

// The frames a file's video lasts (a file in pieces carries no frame count).
int VideoFrames(const std::string& file)
{
    QELVEMediaInfo* info = GetQELVedioEngine(EngineModel::Editor)->OpenMediaInfo(U16(file).c_str(), 0);
    // -1 stands for a file that cannot be opened as well as for one without video, so it fails any
    // minimum a test sets.
    if (!info) return -1;
    // Rounding matters: a duration stored as slightly under 3.3333 s must still count as 100
    // frames.
    int frames = info->GetVideoInfo() ? int(std::lround(info->GetVideoInfo()->GetDuration() * kFps)) : -1;
    info->Release();
    return frames;
}

// Looks for the name of the box that starts each fragment of a fragmented MP4. It is a plain byte
// search over the whole file, and a file that cannot be read gives false.
bool HoldsPieces(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find("moof") != std::string::npos;
}

TEST(EngineRecorder, ARecordingPlaysUpToItsLastPieceWhileWrittenAndIsMadeWholeAtTheEnd)
{
    // What a program killed while recording leaves: the pieces written so far, each on disk.
    std::string file = TempDir() + "/rec-pieces.mp4";
    // The unfinished recording sits beside the target under a hidden name that ends in the process
    // id. This must match the name the encoder builds.
    std::string part = TempDir() + "/.rec-pieces.mp4.part" + std::to_string(getpid());
    CRecording r(file);
    ASSERT_TRUE(r.enc->Open(r.opt));
    // A hundred frames run past the second key frame at 60, so the first piece is closed while
    // later frames may still be waiting.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(r.Write(i));
    ASSERT_TRUE(FileExists(part));
    EXPECT_TRUE(HoldsPieces(part));
    // The first piece (frames 0-59, up to the second key frame) plays.
    EXPECT_GE(VideoFrames(part), 60);
    ASSERT_TRUE(r.enc->Finish());
    EXPECT_FALSE(FileExists(part));
    EXPECT_FALSE(HoldsPieces(file));
    // All 100 frames must be there, including the 40 after the first piece. This also proves the
    // file exists, which the check above cannot.
    EXPECT_EQ(VideoFrames(file), 100);
}

TEST(EngineRecorder, AFailedWriteLeavesWhatWasRecordedInPlace)
{
    // The file may grow by some 20 KB only (a full disk, for this process alone).
    std::string file = TempDir() + "/rec-full.mp4";
    CRecording r(file);
    ASSERT_TRUE(r.enc->Open(r.opt));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the encoder can report.
    auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limited.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int written = 0;
    // Stops at the first frame the encoder refuses; 3000 frames, or 100 s, bound the loop if the
    // limit never bites.
    for (; written < 3000 && r.Write(written); ++written) {
    }
    const bool finished = r.enc->Finish();
    // Lifted before the checks, since a failed ASSERT returns at once and would leave later tests
    // under the limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignored);
    EXPECT_LT(written, 3000) << "the limit was never reached";
    EXPECT_FALSE(finished);
    ASSERT_TRUE(FileExists(file));
    // Although Finish failed, the file stands under its final name and still plays at least the
    // first piece, frames 0-59.
    EXPECT_GE(VideoFrames(file), 60);
}

TEST(EngineRecorder, MixTakesTheLongestInputAndSumsThem)
{
    std::string dir = TempDir();
    std::string a = dir + "/mix-a.wav", b = dir + "/mix-b.wav", out = dir + "/mixed.aac";
    // The inputs differ in length, rate and channel count, but both carry a 300 Hz sine that
    // starts at phase zero, so their peaks coincide and add up.
    ASSERT_TRUE(WriteWav(a, 1.0, 44100, 1, 300, 0.3));
    ASSERT_TRUE(WriteWav(b, 1.5, 48000, 2, 300, 0.3));
    QELVEMixAudioOption* mix = CreateMixAudioOption();
    mix->SetKind(KindMixAudio);
    mix->SetInputs({U16(a), U16(b)});
    QELVEAudioStreamInfo* ai = CreateAudioStreamInfo();
    mix->SetAudioStreamInfo(ai);
    ai->SetCodec(CodecAAC);
    ai->SetSampleRate(48000);
    ai->SetBitRate(128000);
    mix->SetContainer(CodecMP3);
    std::u16string o16 = U16(out);
    mix->SetOutputPath(o16.c_str());
    ai->Release();
    Progress cb;
    QELVETranscoder* tr = GetQELVedioEngine(EngineModel::Player)->GetTranscoder();
    tr->SetCallback(&cb);
    ASSERT_TRUE(tr->Run(mix));
    EXPECT_EQ(StatusSuccess, cb.finished);
    EXPECT_NEAR(1.0, cb.last, 1e-9);
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Editor);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(engine->DecodeAudio(o16.c_str(), 0.0, 0.0, 48000, 1, &pcm));
    // 1.5 s at 48000 is 72000 samples. The 4800 allowed either way leave room for AAC coding in
    // whole frames.
    EXPECT_NEAR(1.5 * 48000, double(pcm.size()), 48000 * 0.1);
    // Largest absolute sample between two times in seconds, cut off at the end of the data.
    auto peak = [&](double from, double to) {
        int m = 0;
        for (size_t k = size_t(from * 48000); k < size_t(to * 48000) && k < pcm.size(); ++k)
            m = std::max(m, std::abs(int(pcm[k])));
        return m;
    };
    // The sum peaks near 19660 and the longer input alone near 9830. The windows keep clear of 1.0
    // s, where the shorter one stops.
    EXPECT_NEAR(0.6 * 32767, peak(0.2, 0.8), 3000);  // both inputs sound together
    EXPECT_NEAR(0.3 * 32767, peak(1.1, 1.4), 2000);  // only the longer one
    // An unreadable input fails the mix and writes nothing.
    mix->SetInputs({U16(a), U16(dir + "/missing.wav")});
    std::u16string o2 = U16(dir + "/mixed-bad.aac");
    mix->SetOutputPath(o2.c_str());
    // Reset, so that a leftover success from the first run cannot hide whether the callback was
    // called.
    cb.finished = -1;
    EXPECT_FALSE(tr->Run(mix));
    EXPECT_EQ(-1, cb.finished);  // a callback serves one run
    tr->SetCallback(&cb);
    EXPECT_FALSE(tr->Run(mix));
    EXPECT_EQ(StatusFailed, cb.finished);
    EXPECT_FALSE(FileExists(dir + "/mixed-bad.aac"));
    mix->Release();
}

TEST(EngineRecorder, MuxJoinsRecordedVideoAndAudio)
{
    std::string out = TempDir() + "/recording.mp4";
    // This helper runs the encoder, the mix and the mux in turn, so a failure in any of them shows
    // up here.
    ASSERT_TRUE(WriteTestVideoWithAudio(out));
    std::u16string p = U16(out);
    QELVEMediaInfo* info = GetQELVedioEngine(EngineModel::Editor)->OpenMediaInfo(p.c_str(), 0);
    ASSERT_NE(nullptr, info);
    ASSERT_NE(nullptr, info->GetVideoInfo());
    ASSERT_NE(nullptr, info->GetAudioInfo());
    EXPECT_EQ(std::u16string(u"h264"), info->GetVideoInfo()->GetCodecName());
    EXPECT_EQ(std::u16string(u"aac"), info->GetAudioInfo()->GetCodecName());
    info->Release();
    // A missing video fails without output.
    QELVEMuxVideoAudioOption* mux = CreateMuxVideoAudioOption();
    mux->SetVideoPath(u"/nonexistent/video.mp4");
    std::u16string bad = U16(TempDir() + "/mux-bad.mp4");
    mux->SetOutputPath(bad.c_str());
    EXPECT_FALSE(GetQELVedioEngine(EngineModel::Recorder)->GetTranscoder()->Run(mux));
    // Not even an empty or partial file may stay behind.
    EXPECT_FALSE(FileExists(TempDir() + "/mux-bad.mp4"));
    mux->Release();
}

}  // namespace
