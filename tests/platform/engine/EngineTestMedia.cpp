/*
 * Makes the sounds, pictures and videos the engine tests feed on, and offers small helpers to
 * inspect results. WAV and BMP files are written byte by byte with stdio, independently of the
 * engine, while the videos come from the engine's own encoder, mix and mux. Intermediate files go
 * to the folder from TempDir, which is chosen once and shared by the whole process. The writers
 * report failure through their bool result, so a test should assert on it before using the file.
 */
#include "EngineTestMedia.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace enginetest {

// The first call creates the folder and later calls return the same one. An empty TMPDIR counts as
// unset, and if the folder cannot be created, /tmp itself is used.
std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qelve-test-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        dir = mkdtemp(buf.data()) ? buf.data() : "/tmp";
    }
    return dir;
}

// Widens each byte to one UTF-16 unit without decoding UTF-8, so the text must be ASCII.
std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Put16 and Put32 write in the machine's byte order. WAV and BMP fields are little-endian, so
// these rely on a little-endian host.
static void Put16(FILE* f, uint16_t v) { fwrite(&v, 2, 1, f); }
static void Put32(FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); }

bool WriteWav(const std::string& path, double seconds, int rate, int channels, double freq, double amplitude)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // One second at 44100 Hz in mono gives 44100 frames and 88200 bytes.
    uint32_t frames = uint32_t(seconds * rate), bytes = frames * channels * 2;
    fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header minus 8 is 36, plus the
    // samples.
    Put32(f, 36 + bytes);
    fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, uint16_t(channels));
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate * channels * 2));
    Put16(f, uint16_t(channels * 2));
    Put16(f, 16);
    fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        // Amplitude is a share of full scale and must stay within 0 to 1 to fit 16 bits. The phase
        // starts at zero, so files of equal frequency add up when mixed.
        int16_t v = int16_t(amplitude * 32767 * sin(2 * M_PI * freq * i / rate));
        for (int c = 0; c < channels; ++c) fwrite(&v, 2, 1, f);
    }
    // Closing flushes the buffered data, so a full disk may show up only here.
    return fclose(f) == 0;
}

bool WriteBmp(const std::string& path, int w, int h, uint8_t b, uint8_t g, uint8_t r)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 1621 needs 4863 bytes and takes
    // 4864.
    int stride = (w * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset where the
    // pixels start.
    uint32_t size = 54 + stride * h;
    fwrite("BM", 1, 2, f);
    Put32(f, size);
    Put32(f, 0);
    Put32(f, 54);
    Put32(f, 40);
    Put32(f, uint32_t(w));
    Put32(f, uint32_t(h));
    Put16(f, 1);
    Put16(f, 24);
    Put32(f, 0);
    Put32(f, uint32_t(stride * h));
    Put32(f, 2835);
    Put32(f, 2835);
    Put32(f, 0);
    Put32(f, 0);
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
    for (int y = 0; y < h; ++y) fwrite(row.data(), 1, stride, f);
    return fclose(f) == 0;
}

// Encodes kFrames pictures, 2 s in all. The left half has the level of the frame and the right
// half its complement, so frame 0 is 16 beside 239. Levels repeat every 30 frames, so frames 0 and
// 30 look alike.
bool WriteTestVideo(const std::string& path)
{
    using namespace QELVE;
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
    QELVEEncoder* enc = engine->GetEncoder();
    QELVEEncoderOption* opt = CreateEncoderOption();
    QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
    QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
    std::u16string p = U16(path);
    opt->SetInputStreamInfo(in);
    opt->SetOutputStreamInfo(out);
    opt->SetOutputPath(p.c_str());
    in->SetFrameRate(kFps);
    in->SetCodec(CodecRawVideo);
    in->SetWidth(kWidth);
    in->SetHeight(kHeight);
    in->SetPixelFormat(PixelFormatBGRA);
    out->SetBitRate(2000000);
    out->SetFrameRate(kFps);
    out->SetCodec(CodecH264);
    out->SetWidth(kWidth);
    out->SetHeight(kHeight);
    bool ok = enc->Open(opt);
    QELVEMediaSample* s = CreateVideoSample(kWidth, kHeight, 32, 0);
    for (int i = 0; ok && i < kFrames; ++i) {
        uint8_t* px = s->GetBuffer();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t v = uint8_t(x < kWidth / 2 ? LevelOf(i) : 255 - LevelOf(i));
                uint8_t* p4 = px + (y * kWidth + x) * 4;
                p4[0] = p4[1] = p4[2] = v;
                p4[3] = 255;
            }
        // Marks all 12288 bytes of the 64 x 48 picture as filled.
        s->SetDataRange(0, kWidth * kHeight * 4);
        s->SetTime(i / double(kFps));
        ok = enc->WriteSample(0, s);
    }
    // Finish comes first in the expression so that it runs even after a failed write; the other
    // order would skip it.
    ok = enc->Finish() && ok;
    s->Release();
    enc->Release();
    out->Release();
    in->Release();
    opt->Release();
    return ok;
}

bool WriteTestVideoWithAudio(const std::string& path)
{
    using namespace QELVE;
    std::string dir = TempDir();
    std::string video = dir + "/av-video.mp4", wav = dir + "/av-tone.wav", aac = dir + "/av-tone.aac";
    // The tone lasts 2.0 s to match the 60 video frames at 30 a second.
    if (!WriteTestVideo(video) || !WriteWav(wav, 2.0, 44100, 2, 440, 0.5)) return false;
    IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Player);
    QELVEMixAudioOption* mix = CreateMixAudioOption();
    QELVEAudioStreamInfo* ai = CreateAudioStreamInfo();
    mix->SetKind(KindMixAudio);
    mix->SetInputs({U16(wav)});
    mix->SetAudioStreamInfo(ai);
    ai->SetCodec(CodecAAC);
    ai->SetSampleRate(48000);
    ai->SetBitRate(128000);
    mix->SetContainer(CodecMP3);
    std::u16string a16 = U16(aac);
    mix->SetOutputPath(a16.c_str());
    ai->Release();
    // The mix serves as the AAC encoder here: with a single input, it turns the WAV into the file
    // the mux needs.
    bool ok = engine->GetTranscoder()->Run(mix);
    mix->Release();
    if (!ok) return false;
    QELVEMuxVideoAudioOption* mux = CreateMuxVideoAudioOption();
    std::u16string v16 = U16(video), o16 = U16(path);
    mux->SetVideoPath(v16.c_str());
    mux->SetVideoCodec(CodecH264);
    mux->SetAudioPath(a16.c_str());
    mux->SetAudioCodec(CodecAAC);
    mux->SetKind(KindMuxVideoAudio);
    mux->SetContainer(ContainerMP4);
    mux->SetOutputPath(o16.c_str());
    ok = GetQELVedioEngine(EngineModel::Recorder)->GetTranscoder()->Run(mux);
    mux->Release();
    return ok;
}

// Averages blue, green and red of one pixel and skips alpha. At 64 x 48 with a stride of 256 it
// reads row 24, column 16, far from the edge between the halves, where coding blurs the levels.
int LeftLevel(const uint8_t* bits, int w, int h, int stride)
{
    const uint8_t* p = bits + size_t(h / 2) * stride + size_t(w / 4) * 4;
    return (p[0] + p[1] + p[2]) / 3;
}

// True for a folder as well, and false whenever stat fails, whatever the cause.
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Counts every entry but "." and "..", so hidden files and subfolders are included. A folder that
// cannot be opened gives 0, the same as an empty one.
int CountFiles(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace enginetest
