/*
 * Plays either a stack of layers or one media file by pulling: a Play call sets the mode and
 * builds the readers, then each read call returns the next picture or sound buffer and moves its
 * own position on. Pictures and sound advance independently, each under its own mutex, so two
 * threads can read at once, while calls that change shared settings take both mutexes. The layer
 * reads work only after the layer Play and the frame reads only after the single-file one. Times
 * come from counters divided by the rate, so rounding does not build up over a long play.
 */
#include "Player.h"

#include <cmath>
#include <cstring>

namespace QELVE {

namespace {
constexpr int kAudioBufferFrames = 1024;
}

CPlayer::~CPlayer()
{
    Stop();
}

// Callers must hold both mutexes, since this destroys the readers that ReadFrame, ReadAudio and
// the others use under one of them.
void CPlayer::Reset()
{
    m_videoTimeline.reset();
    m_audioTimeline.reset();
    m_video.reset();
    m_audio.reset();
    SafeRelease(m_frame);
    SafeRelease(m_audioBuffer);
    m_mode = 0;
    m_videoIndex = m_audioPos = 0;
}

void CPlayer::Stop()
{
    // Taking both in one scoped_lock avoids deadlock whatever order other threads lock them in,
    // and waits for a read in progress to end.
    std::scoped_lock lock(m_videoMutex, m_audioMutex);
    Reset();
}

bool CPlayer::Play(QELVELayerPlayOption* option)
{
    if (!option) return false;
    auto* o = static_cast<CLayerPlayOption*>(option);
    std::scoped_lock lock(m_videoMutex, m_audioMutex);
    Reset();
    // Rates out of range fall back to a default instead of failing: a frameRate of 0 or 300 gives
    // 30. This also keeps the later divisions by m_fps and m_rate away from zero.
    m_fps = o->frameRate > 0 && o->frameRate <= 240 ? o->frameRate : 30;
    m_rate = o->sampleRate > 0 && o->sampleRate <= 192000 ? o->sampleRate : 44100;
    m_channels = o->channels > 0 && o->channels <= 8 ? o->channels : 2;
    m_boxW = std::max(0, o->width);
    m_boxH = std::max(0, o->height);
    m_length = TimeToSeconds(o->duration);
    // Pictures and sound read on different threads, so each has its own readers.
    m_videoTimeline = std::make_unique<CLayerTimeline>();
    m_videoTimeline->Build(o->layers, m_boxW, m_boxH, m_rate, m_channels);
    m_audioTimeline = std::make_unique<CLayerTimeline>();
    m_audioTimeline->Build(o->layers, m_boxW, m_boxH, m_rate, m_channels);
    m_mode = 1;
    return true;
}

bool CPlayer::Play(QELVESinglePlayOption* option)
{
    if (!option) return false;
    auto* o = static_cast<CSinglePlayOption*>(option);
    std::scoped_lock lock(m_videoMutex, m_audioMutex);
    Reset();
    std::string path = ToUtf8(o->path);
    m_fps = o->frameRate > 0 && o->frameRate <= 240 ? o->frameRate : 30;
    m_rate = o->sampleRate > 0 && o->sampleRate <= 192000 ? o->sampleRate : 44100;
    m_channels = o->channels > 0 && o->channels <= 8 ? o->channels : 2;
    m_boxW = std::max(0, o->width);
    m_boxH = std::max(0, o->height);
    m_rotation = o->rotation;
    m_streams = o->streams;
    m_length = TimeToSeconds(o->duration);
    // Bit 1 of m_streams asks for pictures and bit 2 for sound. A source that does not open is
    // left null, and its read call then returns false.
    if (m_streams & 1) {
        auto v = std::make_unique<CVideoSource>();
        if (v->Open(path)) {
            m_videoDuration = v->Duration();
            m_video = std::move(v);
        }
    }
    if (m_streams & 2) {
        auto a = std::make_unique<CAudioSource>();
        if (a->Open(path, m_rate, m_channels)) {
            m_audioDuration = a->Duration();
            m_audio = std::move(a);
        }
    }
    // One open source is enough. With none, m_mode is still 0 from Reset, so Seek and the reads
    // refuse.
    if (!m_video && !m_audio) return false;
    if (m_length <= 0) m_length = std::max(m_videoDuration, m_audioDuration);
    m_mode = 2;
    return true;
}

bool CPlayer::Seek(const CTimeStamp* time)
{
    if (!time) return false;
    double t = TimeToSeconds(ReadTime(time));
    if (t < 0) return false;
    std::scoped_lock lock(m_videoMutex, m_audioMutex);
    if (m_mode == 0) return false;
    // At 30 frames and 44100 samples a second, 0.5 s becomes picture 15 and sample 22050.
    m_videoIndex = std::llround(t * m_fps);
    m_audioPos = std::llround(t * m_rate);
    // The file's sound is read sequentially, so NextAudioBuffer must reposition the source once
    // before its next read.
    m_audioSeek = true;
    return true;
}

bool CPlayer::SetPlayLength(const CTimeStamp* length)
{
    if (!length) return false;
    std::scoped_lock lock(m_videoMutex, m_audioMutex);
    m_length = TimeToSeconds(ReadTime(length));
    return true;
}

bool CPlayer::ReadLayerFrames(QELVELayerFrames* frames)
{
    if (!frames) return false;
    std::lock_guard<std::mutex> lock(m_videoMutex);
    if (m_mode != 1 || !m_videoTimeline) return false;
    double t = double(m_videoIndex) / m_fps;
    // The small margin absorbs rounding in the division: a length of 1 s at 30 fps gives pictures
    // 0 to 29, and index 30 ends the play.
    if (t >= m_length - 1e-9) return false;
    m_videoTimeline->VideoAt(t, frames->items);
    frames->time = SecondsToTime(t, int(std::lround(m_fps)));
    ++m_videoIndex;
    return true;
}

// Needs m_audioMutex held and the reader for the current mode present. Null means the end was
// reached or no buffer could be made, and the position then stays put.
QELVEMediaSample* CPlayer::NextAudioBuffer(double& time, double length)
{
    time = double(m_audioPos) / m_rate;
    int64_t end = std::llround(length * m_rate);
    if (m_audioPos >= end) return nullptr;
    // The last buffer is shorter: 1 s at 44100 gives 43 buffers of 1024 frames and one of 68.
    int frames = int(std::min<int64_t>(kAudioBufferFrames, end - m_audioPos));
    SafeRelease(m_audioBuffer);
    // Two bytes per 16-bit sample, so 1024 stereo frames take 4096 bytes.
    m_audioBuffer = CMediaSample::NewAudio(frames * m_channels * 2, m_rate, m_channels);
    if (!m_audioBuffer) return nullptr;
    auto* pcm = reinterpret_cast<int16_t*>(m_audioBuffer->m_buffer.data());
    if (m_mode == 1) {
        m_audioTimeline->AudioAt(time, frames, pcm);
    } else {
        if (m_audioSeek) m_audio->Seek(time);
        m_audio->Read(pcm, frames);
    }
    m_audioSeek = false;
    m_audioBuffer->SetTimeCode(SecondsToTime(time, 30));
    m_audioBuffer->SetTime(time);
    m_audioPos += frames;
    return m_audioBuffer;
}

bool CPlayer::ReadAudio(QELVELayerFrames* frames)
{
    if (!frames) return false;
    std::lock_guard<std::mutex> lock(m_audioMutex);
    frames->items.clear();
    if (m_mode != 1 || !m_audioTimeline) return false;
    double t = 0;
    QELVEMediaSample* s = NextAudioBuffer(t, m_length);
    if (!s) return false;
    frames->items.push_back(s);
    frames->time = SecondsToTime(t, 30);
    return true;
}

bool CPlayer::ReadFrame(QELVEFrameItem* item)
{
    if (!item) return false;
    std::lock_guard<std::mutex> lock(m_videoMutex);
    item->sample = nullptr;
    if (m_mode != 2 || !m_video) return false;
    double t = double(m_videoIndex) / m_fps;
    // The shorter of file and play length ends the pictures; a file duration of 0 leaves the play
    // length alone to decide.
    double end = m_videoDuration > 0 ? std::min(m_videoDuration, m_length) : m_length;
    if (t >= end - 1e-9) return false;
    int w = 0, h = 0;
    if (!m_video->PictureAt(t, m_boxW, m_boxH, m_rotation, true, m_pic, w, h)) return false;
    if (m_frame) {
        // A count of 2 is the player's own reference plus this probe. Anything higher means
        // someone still holds the picture, so a new sample is made rather than overwriting theirs.
        bool shared = m_frame->AddRef() > 2;
        m_frame->Release();
        if (shared || m_frame->m_width != w || m_frame->m_height != h) SafeRelease(m_frame);
    }
    if (!m_frame) m_frame = CMediaSample::NewVideo(w, h);
    if (!m_frame) return false;
    std::memcpy(m_frame->m_buffer.data(), m_pic.data(), m_pic.size());
    m_frame->SetDataRange(0, int(m_pic.size()));
    QELVETime code = SecondsToTime(t, int(std::lround(m_fps)));
    m_frame->SetTimeCode(code);
    item->sample = m_frame;
    item->time = code;
    // Reached only on success, so a failed read leaves the next call at the same picture.
    ++m_videoIndex;
    return true;
}

bool CPlayer::ReadAudioFrame(QELVEFrameItem* item)
{
    if (!item) return false;
    std::lock_guard<std::mutex> lock(m_audioMutex);
    item->sample = nullptr;
    if (m_mode != 2 || !m_audio) return false;
    double t = 0;
    QELVEMediaSample* s = NextAudioBuffer(t, m_audioDuration > 0 ? std::min(m_length, m_audioDuration) : m_length);
    if (!s) return false;
    item->sample = s;
    item->time = SecondsToTime(t, 30);
    return true;
}

}  // namespace QELVE
