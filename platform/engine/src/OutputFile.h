// One output file being written: a muxer with an optional video and audio encoder. The file is
// written under a temporary name beside the target and renamed into place by Finish.
#pragma once

#include "Scaler.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct AVAudioFifo;
}

namespace QELVE {

struct CVideoOutParams {
    int codec = 0;  // engine codec id
    int width = 0, height = 0;
    double fps = 30;
    int64_t bitRate = 0;
};

struct CAudioOutParams {
    int codec = 0;
    int sampleRate = 44100, channels = 2;
    int64_t bitRate = 128000;
};

class COutputFile {
public:
    ~COutputFile();
    // A fragmented file (MP4 only) is written in self-contained pieces, each on disk once made,
    // so that what it holds stays playable if the writer dies; Finish makes it a whole file at the
    // path, and after a failed write puts what was written there.
    bool Open(const std::string& path, int container, const CVideoOutParams* video, const CAudioOutParams* audio,
              bool fragmented = false);
    // B, G, R, A rows of the output size; a negative stride reads the rows bottom-up.
    bool WriteVideo(const uint8_t* bgra, int stride, int64_t frameIndex);
    // The last picture given to WriteVideo again in each frame slot after it up to (not
    // including) frameIndex.
    bool RepeatVideo(int64_t frameIndex);
    // The same write in two steps, so that the conversion runs on another thread than the
    // encoder: NewVideoFrame makes a picture of the encoder's size and format (null on failure),
    // ConvertVideo fills it from B, G, R, A rows as WriteVideo reads them (one thread at a time;
    // it changes nothing the encoder reads), WriteVideoFrame encodes it for frameIndex. A frame
    // may be filled again once WriteVideoFrame returned: where the encoder still holds its
    // picture, ConvertVideo gives the frame a buffer of its own first.
    AVFrame* NewVideoFrame() const;
    bool ConvertVideo(const uint8_t* bgra, int stride, AVFrame* frame);
    // A frame for WriteVideoFrame over a decoded picture already in the encoder's size and
    // format (a reference to its planes, none of its other properties); null when it is not.
    AVFrame* FrameOverPicture(const AVFrame* picture) const;
    bool WriteVideoFrame(AVFrame* frame, int64_t frameIndex);
    // Interleaved 16-bit PCM at the audio parameters' rate and channels.
    bool WriteAudio(const int16_t* pcm, int frames);
    bool Finish();
    void Abort();
    const std::string& Error() const { return m_error; }
    bool HasVideo() const { return m_venc != nullptr; }
    bool HasAudio() const { return m_aenc != nullptr; }

private:
    bool AddVideo(const CVideoOutParams& p);
    bool AddAudio(const CAudioOutParams& p);
    bool Drain(AVCodecContext* enc, AVStream* st, AVFrame* frame);
    bool EncodeAudioFifo(bool flush);
    bool Fail(const std::string& why);
    bool FinishFragmented();
    void Release();

    std::string m_path, m_temp, m_error;
    AVFormatContext* m_out = nullptr;
    AVCodecContext* m_venc = nullptr;
    AVCodecContext* m_aenc = nullptr;
    AVStream* m_vst = nullptr;
    AVStream* m_ast = nullptr;
    AVFrame* m_vframe = nullptr;
    AVFrame* m_aframe = nullptr;
    AVPacket* m_pkt = nullptr;
    CScaler m_sws;
    SwrContext* m_swr = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    int64_t m_audioPts = 0, m_lastVideoPts = -1;
    bool m_headerWritten = false, m_failed = false, m_finished = false, m_fragmented = false;
};

// Engine codec id to an FFmpeg encoder name; null when unknown.
const char* EncoderNameForCodec(int codec);
// Chooses the muxer for a container id and output path; null when none fits.
const char* MuxerForContainer(int container, const std::string& path);
std::string TempPathFor(const std::string& path);
// Copies every stream of `from` into a new whole file `to` written by `muxer`; false when
// `from` holds no packet or the copy fails (nothing is left at `to` then).
bool RemuxFile(const std::string& from, const std::string& to, const char* muxer);
// Whether path is absent or a regular file that may be replaced.
bool IsWritableTarget(const std::string& path);

}  // namespace QELVE
