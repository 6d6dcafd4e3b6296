/*
 * Runs one transcoding job on the calling thread and returns when its output is finished or
 * abandoned. A merge is a pipeline of three threads: a reader decodes layers and sound, the
 * calling thread composes, scales and converts, and a writer encodes. The short queues between
 * them block whichever side runs ahead, and each picture or frame is owned by one stage at a time.
 * Mixing sums decoded sound in chunks, while muxing copies compressed packets without decoding
 * them. A callback has to be set on the thread that then calls Run, and it is asked before each
 * step whether to go on.
 */
#include "Transcoder.h"

#include "LayerTimeline.h"
#include "MediaSource.h"
#include "OutputFile.h"
#include "Scaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace QELVE {

namespace {

// A watermark image decoded once, B, G, R, A top-down.
struct CWatermark {
    std::vector<uint8_t> bits;
    int width = 0, height = 0, x = 0, y = 0, opacity = 100;
};

// Reads the image through the video source, as its picture at time zero. On false the merge
// carries on without a watermark.
bool LoadWatermark(const QELVEWatermarkInfo& info, CWatermark& wm)
{
    char16_t path[261];
    std::memcpy(path, info.path, sizeof info.path);
    // The forced zero ends the string even when the copied path fills its array without a
    // terminator.
    path[260] = 0;
    CVideoSource src;
    if (!src.Open(ToUtf8(path), 1)) return false;
    if (!src.PictureAt(0.0, 0, 0, 0, false, wm.bits, wm.width, wm.height)) return false;
    wm.x = info.x;
    wm.y = info.y;
    // Keeps the alpha computed in BlendWatermark within 0 to 255, so 255 - a cannot go negative
    // there.
    wm.opacity = std::clamp(int(info.opacity), 0, 100);
    return true;
}

// Draws onto a top-down B, G, R, A frame with tightly packed rows. The image may hang over any
// edge or lie wholly outside, because rows and columns off the frame are skipped one by one.
void BlendWatermark(const CWatermark& wm, uint8_t* frame, int w, int h)
{
    for (int row = 0; row < wm.height; ++row) {
        int fy = wm.y + row;
        if (fy < 0 || fy >= h) continue;
        const uint8_t* s = wm.bits.data() + size_t(row) * wm.width * 4;
        uint8_t* d = frame + size_t(fy) * w * 4;
        for (int col = 0; col < wm.width; ++col) {
            int fx = wm.x + col;
            if (fx < 0 || fx >= w) continue;
            // Opacity scales the pixel's own alpha: 255 at 50 percent gives 127. A source value of
            // 200 over 100 then becomes (200 * 127 + 100 * 128 + 127) / 255 = 150. The added 127
            // rounds to nearest, and the frame's own alpha byte is left alone.
            int a = s[col * 4 + 3] * wm.opacity / 100;
            uint8_t* p = d + fx * 4;
            for (int k = 0; k < 3; ++k) p[k] = uint8_t((s[col * 4 + k] * a + p[k] * (255 - a) + 127) / 255);
        }
    }
}

// Without a compose callback the engine stacks the layers itself, each centred, the last on top.
void ComposeBuiltIn(const std::vector<QELVEMediaSample*>& frames, int w, int h, uint8_t* dst)
{
    std::memset(dst, 0, size_t(w) * h * 4);
    for (QELVEMediaSample* s : frames) {
        if (!s) continue;
        int sw = s->GetWidth(), sh = s->GetHeight();
        // Negative when the layer is larger than the canvas, which crops it evenly on both sides.
        int ox = (w - sw) / 2, oy = (h - sh) / 2;
        for (int y = 0; y < sh; ++y) {
            int dy = oy + y;
            if (dy < 0 || dy >= h) continue;
            // The range of layer columns that land on the canvas. For a layer 140 wide on a canvas
            // of 100, ox is -20, so columns 20 to 119 are copied to canvas column 0 onwards.
            int x0 = std::max(0, -ox), x1 = std::min(sw, w - ox);
            if (x1 <= x0) continue;
            // Pixels are copied over what lies below without blending, so a layer's transparent
            // parts also replace the layers under it.
            std::memcpy(dst + (size_t(dy) * w + ox + x0) * 4, s->GetBuffer() + (size_t(y) * sw + x0) * 4,
                        size_t(x1 - x0) * 4);
        }
    }
}

// Encodes and writes frames on a thread of its own, so decoding and composing the next frame
// overlap with encoding this one. Frames come already converted to the encoder's format, on the
// composing thread: a composed picture goes back to its compositor as soon as it is converted,
// and a queued frame (planar 4:2:0) takes 3/8 of the memory of a B, G, R, A one. A layer's
// decoded picture that is the frame as it is goes in as decoded, holding the decoder's planes.
class CEncodeQueue {
public:
    struct Item {
        AVFrame* frame = nullptr;  // from TakeFrame; null when the item carries sound only
        bool decoded = false;      // the frame is over a decoded picture (FrameOverPicture), not pooled
        int64_t index = 0;
        std::vector<int16_t> pcm;
        int pcmFrames = 0;
    };

    // The writer thread starts here and uses out until Close has joined it, so out must outlive
    // the queue and must not be finished or aborted before then.
    explicit CEncodeQueue(COutputFile& out) : m_out(out), m_thread([this] { Loop(); }) {}
    ~CEncodeQueue()
    {
        // Joining first means nothing else can touch the spare frames while they are freed.
        Close();
        for (AVFrame*& f : m_spare) av_frame_free(&f);
    }

    // Hands an item to the writer, waiting while two are already queued. It takes over the frame
    // in either case: after a false return the frame has been given back and the caller must not
    // use it.
    bool Push(Item&& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_space.wait(lock, [&] { return m_items.size() < kDepth || m_failed; });
        if (m_failed) {
            // GiveBack locks the same mutex, which is not recursive, so calling it with the lock
            // held would deadlock.
            lock.unlock();
            GiveBack(item.frame, item.decoded);
            return false;
        }
        m_items.push_back(std::move(item));
        m_ready.notify_one();
        return true;
    }

    // A frame to convert the next picture into: one whose picture has been encoded when there is
    // one (its buffer is not faulted in afresh every frame), else a new one; null when out of memory.
    AVFrame* TakeFrame()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                AVFrame* frame = m_spare.back();
                m_spare.pop_back();
                return frame;
            }
        }
        // Allocated outside the lock, so the writer is not held up meanwhile.
        return m_out.NewVideoFrame();
    }

    // Ends the use of a frame. A pooled one is kept for TakeFrame up to the limit, while one over
    // a decoded picture is freed at once, since its planes belong to the decoder and must not be
    // converted into.
    void GiveBack(AVFrame* frame, bool decoded = false)
    {
        if (!frame) return;
        if (decoded) {
            av_frame_free(&frame);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.size() >= kSpare) av_frame_free(&frame);
        else m_spare.push_back(frame);
    }

    // Waits until every queued frame is written; false when one failed.
    bool Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_one();
        // Loop leaves only once the queue is empty, so joining also waits for the items still
        // queued. The joinable test lets the destructor call Close again after RunMerge has done
        // so.
        if (m_thread.joinable()) m_thread.join();
        return !m_failed;
    }

private:
    // Converted frames waiting for the encoder, which holds frames of its own for its look-ahead.
    static constexpr size_t kDepth = 2;
    static constexpr size_t kSpare = kDepth + 2;  // the queued frames, the one being written, one more

    // The writer thread: takes items in the order they were pushed and writes each one's picture
    // before its sound. After a failure it stays in the loop, writing nothing more, until Close
    // ends it.
    void Loop()
    {
        for (;;) {
            Item it;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_items.empty() || m_closed; });
                // Waking with an empty queue means it was closed; a closed queue that still has
                // items is drained first.
                if (m_items.empty()) return;
                it = std::move(m_items.front());
                // The slot is freed before the item is encoded, so up to three items exist at
                // once: two waiting and one being written.
                m_items.pop_front();
                m_space.notify_one();
            }
            bool ok = !m_failed;
            if (ok) {
                ok = (!it.frame || m_out.WriteVideoFrame(it.frame, it.index)) &&
                     (it.pcmFrames == 0 || m_out.WriteAudio(it.pcm.data(), it.pcmFrames));
            }
            GiveBack(it.frame, it.decoded);
            if (!ok) {
                // The waiting items are moved out under the lock and given back after it, because
                // GiveBack takes the lock itself. Setting the flag and waking m_space releases a
                // composing thread blocked in Push.
                std::deque<Item> rest;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_failed = true;
                    rest.swap(m_items);
                    m_space.notify_all();
                }
                for (auto& r : rest) GiveBack(r.frame, r.decoded);
            }
        }
    }

    COutputFile& m_out;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<Item> m_items;
    std::vector<AVFrame*> m_spare;
    bool m_closed = false;
    std::atomic<bool> m_failed{false};
    // Declared last so that the mutex, conditions and containers exist before Loop starts to use
    // them.
    std::thread m_thread;
};

// Decodes the layers of the coming frames and their audio on a thread of its own, a few frames
// ahead of the compositor.
class CReadAhead {
public:
    struct Frame {
        std::vector<QELVEMediaSample*> layers;  // one reference each
        std::vector<int16_t> pcm;
        int pcmFrames = 0;
    };

    // Starts decoding at once on the new thread. From here until destruction the timeline belongs
    // to that thread, and it must outlive this object.
    CReadAhead(CLayerTimeline& timeline, double start, double fps, int64_t total, int rate, int channels, bool audio)
        : m_timeline(timeline), m_start(start), m_fps(fps), m_total(total), m_rate(rate), m_channels(channels),
          m_audio(audio), m_thread([this] { Loop(); })
    {
    }
    ~CReadAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        // Wakes a reader waiting for room so it sees m_stop. One in the middle of decoding
        // finishes that frame first, and the join waits for it.
        m_space.notify_all();
        m_thread.join();
        for (auto& f : m_frames) Drop(f);
    }
    // Blocks until the next frame is decoded and passes its layer references to the caller, who
    // must end with Drop. It may be called at most m_total times, since a further call would wait
    // for a frame that is not produced.
    Frame Next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_frames.empty(); });
        Frame f = std::move(m_frames.front());
        m_frames.pop_front();
        m_space.notify_one();
        return f;
    }
    // Releases the layer references; the sound stays, so it may be moved out before or after.
    static void Drop(Frame& f)
    {
        for (auto*& s : f.layers) SafeRelease(s);
    }

private:
    // Frames decoded ahead of the one being composed. Each holds a picture per layer: one is
    // enough to keep decoding and composing side by side. The next frame is decoded once the
    // waiting one has been taken, not before, so no third frame's pictures are held while the
    // compositor works on one and another waits.
    static constexpr size_t kDepth = 1;

    void Loop()
    {
        std::vector<QELVEMediaSample*> layers;
        for (int64_t i = 0; i < m_total; ++i) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_space.wait(lock, [&] { return m_frames.size() < kDepth || m_stop; });
                if (m_stop) return;
            }
            Frame f;
            m_timeline.VideoAt(m_start + double(i) / m_fps, layers);
            // The vector is filled again for the next time, so the frame takes references of its
            // own to keep its pictures. A layer may have no picture, which is a null entry.
            for (auto* s : layers)
                if (s) s->AddRef();
            f.layers = layers;
            if (m_audio) {
                // Both ends are rounded from the frame number, not from a rounded length per
                // frame, so sound does not drift from the pictures. At 44100 Hz and 24 fps a frame
                // is 1837.5 samples: frame 0 covers 0 to 1838, frame 1 covers 1838 to 3675, giving
                // 1838 and then 1837.
                int64_t a0 = std::llround(double(i) * m_rate / m_fps);
                int64_t a1 = std::llround(double(i + 1) * m_rate / m_fps);
                f.pcmFrames = int(a1 - a0);
                f.pcm.resize(size_t(f.pcmFrames) * m_channels);
                m_timeline.AudioAt(m_start + double(a0) / m_rate, f.pcmFrames, f.pcm.data());
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // A stop may have come while decoding ran without the lock; the references just taken
            // are then released here.
            if (m_stop) {
                Drop(f);
                return;
            }
            m_frames.push_back(std::move(f));
            m_ready.notify_one();
        }
    }

    CLayerTimeline& m_timeline;
    double m_start, m_fps;
    int64_t m_total;
    int m_rate, m_channels;
    bool m_audio;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<Frame> m_frames;
    bool m_stop = false;
    std::thread m_thread;
};

// A compositor's frame the engine can read: 32-bit rows at the sample's stride (which may be wider
// than the picture), all of them inside the sample's buffer.
bool ComposedFrameFits(QELVEMediaSample* s)
{
    int w = s->GetWidth(), h = s->GetHeight(), stride = s->GetStride();
    // The last row needs only its pixels, not a full stride: 100 x 50 at stride 512 needs 512 * 49
    // + 400 = 25488 bytes. The sum is done in 64 bits so large sizes cannot overflow it.
    return s->GetMediaType() == SampleVideo && s->GetBuffer() && w > 0 && h > 0 && stride >= w * 4 &&
           int64_t(stride) * (h - 1) + int64_t(w) * 4 <= int64_t(s->GetSize());
}

// The decoded picture under a composed frame that is one of the layers' own samples, handed back
// unchanged; null for any other frame.
const AVFrame* DecodedPictureOf(QELVEMediaSample* result, const std::vector<QELVEMediaSample*>& layers)
{
    // The search is what permits the cast below: a layer's sample comes from the timeline, while a
    // compositor may return a sample of another class.
    if (std::find(layers.begin(), layers.end(), result) == layers.end()) return nullptr;
    return static_cast<CMediaSample*>(result)->Picture();
}

// Lets the jobs run without a callback: a null one means carry on, and progress is dropped.
struct CCallbackScope {
    QELVETranscoderCallback* cb;
    bool Continue() const { return !cb || cb->ShouldContinue(); }
    void Progress(double done, double total) const
    {
        if (cb) cb->OnProgress(done, total);
    }
};

}  // namespace

void CTranscoder::SetCallback(QELVETranscoderCallback* callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces a callback this thread set earlier and has not used yet. Just the pointer is kept,
    // so the object must live until the Run that takes it returns.
    m_callbacks[std::this_thread::get_id()] = callback;
}

QELVETranscoderCallback* CTranscoder::CallbackForThisThread()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A callback serves the next Run of its thread only, so a callback object that has gone since
    // is never called by a later job.
    auto it = m_callbacks.find(std::this_thread::get_id());
    if (it == m_callbacks.end()) return nullptr;
    QELVETranscoderCallback* cb = it->second;
    m_callbacks.erase(it);
    return cb;
}

bool CTranscoder::Run(QELVEOption* option)
{
    // Taken before the option is looked at, so even a null or unknown option uses up the callback
    // and reports OnFinished with a failure.
    QELVETranscoderCallback* cb = CallbackForThisThread();
    int status = StatusFailed;
    if (option) {
        // Holds the option for the whole job, even if a callback releases the caller's reference.
        option->AddRef();
        switch (option->GetKind()) {
        case KindMerge: status = RunMerge(static_cast<CLayerMergeOption*>(option), cb); break;
        case KindMixAudio: status = RunMix(static_cast<CMixAudioOption*>(option), cb); break;
        case KindMuxVideoAudio: status = RunMux(static_cast<CMuxVideoAudioOption*>(option), cb); break;
        default: break;
        }
        option->Release();
    }
    if (cb) cb->OnFinished(status);
    return status == StatusSuccess;
}

// Builds the output from the layers. With a video stream it goes frame by frame through the reader
// and writer threads; with sound alone it loops over chunks on this thread.
int CTranscoder::RunMerge(CLayerMergeOption* o, QELVETranscoderCallback* callback)
{
    CCallbackScope cb{callback};
    auto* vinfo = static_cast<CVideoStreamInfo*>(o->video);
    auto* ainfo = static_cast<CAudioStreamInfo*>(o->audio);
    double start = o->hasRange ? TimeToSeconds(o->rangeStart) : 0.0;
    double duration = TimeToSeconds(o->duration);
    if (duration <= 0 && o->hasRange) duration = TimeToSeconds(o->rangeEnd) - start;
    // Written as a negated comparison so that a NaN duration is refused too.
    if (!(duration > 0) || duration > 24 * 3600.0 || (!vinfo && !ainfo)) return StatusFailed;

    CVideoOutParams vp;
    CAudioOutParams ap;
    int composeW = 0, composeH = 0;
    if (vinfo) {
        vp.codec = vinfo->codec ? vinfo->codec : CodecH264;
        // Clears the lowest bit, since 4:2:0 chroma covers two pixels each way: 1281 becomes 1280.
        vp.width = (vinfo->width > 0 ? vinfo->width : vinfo->frameWidth) & ~1;
        vp.height = (vinfo->height > 0 ? vinfo->height : vinfo->frameHeight) & ~1;
        vp.fps = vinfo->frameRate > 0 ? vinfo->frameRate : 30.0;
        vp.bitRate = vinfo->bitRate;
        if (o->width < 0 || o->height < 0) return StatusFailed;
        // The canvas may differ from the stream size; composed frames are then scaled before
        // encoding.
        composeW = o->width > 0 ? o->width : vp.width;
        composeH = o->height > 0 ? o->height : vp.height;
        if (composeW <= 0 || composeH <= 0 || composeW > 8192 || composeH > 8192) return StatusFailed;
    }
    if (ainfo) {
        ap.codec = ainfo->codec ? ainfo->codec : CodecAAC;
        ap.sampleRate = ainfo->sampleRate > 0 ? ainfo->sampleRate : 44100;
        ap.channels = ainfo->channels > 0 ? ainfo->channels : 2;
        ap.bitRate = ainfo->bitRate;
    }
    CLayerTimeline timeline;
    timeline.Build(o->layers, composeW, composeH, ap.sampleRate, ap.channels);
    // Both branches below ask for times in rising order and do not step back.
    timeline.SetForwardOnly(true);

    COutputFile out;
    if (!out.Open(ToUtf8(o->outputPath), o->container, vinfo ? &vp : nullptr, ainfo ? &ap : nullptr)) {
        EngineTrace("produce failed: %s", out.Error().c_str());
        return StatusFailed;
    }
    CWatermark wm;
    // An image that cannot be loaded leaves this false, and the job goes on without it.
    bool watermark = vinfo && o->watermarkEnabled && o->hasWatermark && LoadWatermark(o->watermark, wm);

    std::vector<QELVEMediaSample*> frames;
    std::vector<uint8_t> composed, scaled;
    std::vector<int16_t> pcm;
    CScaler scaler;
    int status = StatusSuccess;
    if (vinfo) {
        // A very short duration still gives one picture: 0.01 s at 30 fps rounds to 0 and is
        // raised to 1.
        const int64_t total = std::max<int64_t>(1, std::llround(duration * vp.fps));
        // Declared after the timeline and the output, so both threads are joined before the
        // objects they use are destroyed, whichever way the block is left.
        CEncodeQueue queue(out);
        CReadAhead ahead(timeline, start, vp.fps, total, ap.sampleRate, ap.channels, out.HasAudio());
        for (int64_t i = 0; i < total; ++i) {
            if (!cb.Continue()) {
                status = StatusCancelled;
                break;
            }
            double t = start + double(i) / vp.fps;
            CReadAhead::Frame next = ahead.Next();
            // Plain copies of the pointers; next holds the references, so these are valid until it
            // is dropped.
            frames = next.layers;
            QELVEMediaSample* result = nullptr;
            bool ok = false;
            CEncodeQueue::Item item;
            item.index = i;
            if (o->hasCompose && o->compose.compose) {
                QELVELayerFrames lf;
                lf.items = frames;
                lf.time = SecondsToTime(t, int(std::lround(vp.fps)));
                const int composed = o->compose.compose(&result, &lf, composeW, composeH, o->compose.user);
                if (composed == QELVEComposeFailed) {
                    EngineTrace("produce failed: frame %lld could not be composed as the project asks", (long long)i);
                    SafeRelease(result);
                    CReadAhead::Drop(next);
                    status = StatusFailed;
                    break;
                }
                // A return of 0 with a sample is a composed frame. Other results, apart from the
                // failure handled above, fall through to a black frame and do not end the job.
                ok = composed == 0 && result;
                // A layer's picture handed back as it is goes to the encoder as decoded, before
                // anything reads (and so converts) its rows.
                if (ok && !watermark && result->GetWidth() == vp.width && result->GetHeight() == vp.height)
                    if (const AVFrame* picture = DecodedPictureOf(result, frames)) {
                        // Wraps the decoder's planes without converting. When no frame can be made
                        // over them, item.decoded stays false and the usual conversion below takes
                        // over.
                        item.frame = out.FrameOverPicture(picture);
                        item.decoded = item.frame != nullptr;
                    }
                ok = ok && (item.decoded || ComposedFrameFits(result));
            }
            bool converted = item.decoded;
            if (!item.decoded) {
                const uint8_t* src = nullptr;
                int sw = composeW, sh = composeH, srcStride = composeW * 4;
                if (ok) {
                    src = result->GetBuffer();
                    sw = result->GetWidth();
                    sh = result->GetHeight();
                    srcStride = result->GetStride();
                } else {
                    // No compositor, or it gave no frame: the engine's own stacking (black where empty).
                    composed.resize(size_t(composeW) * composeH * 4);
                    // With hasCompose set, a missing or unusable frame comes out black; the layers
                    // are stacked here just for projects without a compositor.
                    if (o->hasCompose) std::memset(composed.data(), 0, composed.size());
                    else ComposeBuiltIn(frames, composeW, composeH, composed.data());
                    src = composed.data();
                }
                // Composed frames are bottom-up; the output is scaled to the stream size top-down.
                const uint8_t* picture = src;
                int pictureStride = -srcStride;
                // A watermark sends even a frame of the right size through the scaler, as it is
                // blended into our own top-down copy and not into the compositor's buffer.
                if (sw != vp.width || sh != vp.height || watermark) {
                    scaled.resize(size_t(vp.width) * vp.height * 4);
                    // Starting at the last stored row with a negative stride walks a bottom-up
                    // frame from its top. With 720 rows of 5120 bytes the start is byte 719 * 5120
                    // = 3681280.
                    if (!scaler.ScaleBgra(src + size_t(sh - 1) * size_t(srcStride), -ptrdiff_t(srcStride), sw, sh,
                                          vp.width, vp.height, scaled.data(), vp.width * 4))
                        std::memset(scaled.data(), 0, scaled.size());  // the buffer holds the last frame
                    if (watermark) BlendWatermark(wm, scaled.data(), vp.width, vp.height);
                    picture = scaled.data();
                    pictureStride = vp.width * 4;
                }
                item.frame = queue.TakeFrame();
                converted = item.frame && out.ConvertVideo(picture, pictureStride, item.frame);
            }
            // The compositor has its picture back before the next frame is composed.
            SafeRelease(result);
            if (!converted) {
                EngineTrace("produce failed: the frame could not be converted for the encoder");
                queue.GiveBack(item.frame, item.decoded);
                CReadAhead::Drop(next);
                status = StatusFailed;
                break;
            }
            item.pcm = std::move(next.pcm);
            item.pcmFrames = next.pcmFrames;
            CReadAhead::Drop(next);
            // On false the writer has failed and the queue has already taken the frame back.
            if (!queue.Push(std::move(item))) {
                status = StatusFailed;
                break;
            }
            // Counts frames handed to the writer, a few of which may still be waiting to be
            // encoded.
            cb.Progress(double(i + 1), double(total));
        }
        // Also reached after a cancel or failure. The writer must have stopped before Finish or
        // Abort touches the output, and a late write error turns the result into a failure.
        if (!queue.Close()) status = StatusFailed;
    } else {
        const int64_t total = std::llround(duration * ap.sampleRate);
        const int chunk = 4096;
        pcm.resize(size_t(chunk) * ap.channels);
        for (int64_t pos = 0; pos < total; pos += chunk) {
            if (!cb.Continue()) {
                status = StatusCancelled;
                break;
            }
            // The last chunk is cut to what remains: 10000 samples are written as 4096, 4096 and
            // 1808.
            int n = int(std::min<int64_t>(chunk, total - pos));
            timeline.AudioAt(start + double(pos) / ap.sampleRate, n, pcm.data());
            if (!out.WriteAudio(pcm.data(), n)) {
                status = StatusFailed;
                break;
            }
            cb.Progress(double(pos + n), double(total));
        }
    }
    if (status == StatusSuccess && !out.Finish()) {
        EngineTrace("produce failed: %s", out.Error().c_str());
        status = StatusFailed;
    }
    // A Finish that fails also ends here, as it has changed the status just above.
    if (status != StatusSuccess) out.Abort();
    return status;
}

int CTranscoder::RunMix(CMixAudioOption* o, QELVETranscoderCallback* callback)
{
    CCallbackScope cb{callback};
    auto* ainfo = static_cast<CAudioStreamInfo*>(o->audio);
    CAudioOutParams ap;
    if (ainfo) {
        ap.codec = ainfo->codec ? ainfo->codec : CodecAAC;
        ap.sampleRate = ainfo->sampleRate > 0 ? ainfo->sampleRate : 48000;
        ap.channels = ainfo->channels > 0 ? ainfo->channels : 2;
        ap.bitRate = ainfo->bitRate;
    } else {
        ap.codec = CodecAAC;
        ap.sampleRate = 48000;
    }
    std::vector<std::unique_ptr<CAudioSource>> inputs;
    double duration = 0;
    for (auto& path : o->inputs) {
        auto src = std::make_unique<CAudioSource>();
        // Every input is opened at the output's rate and channel count, so samples can be added
        // index by index.
        if (!src->Open(ToUtf8(path), ap.sampleRate, ap.channels)) return StatusFailed;  // an input is unreadable
        duration = std::max(duration, src->Duration());
        inputs.push_back(std::move(src));
    }
    if (inputs.empty()) return StatusFailed;
    COutputFile out;
    if (!out.Open(ToUtf8(o->outputPath), o->container, nullptr, &ap)) {
        EngineTrace("mix failed: %s", out.Error().c_str());
        return StatusFailed;
    }
    const int chunk = 4096;
    std::vector<int16_t> tmp(size_t(chunk) * ap.channels), mixed(tmp.size());
    // Sums are kept in 32 bits and clamped once at the end, so loud inputs that cancel out are not
    // clipped on the way. Up to 65536 full-scale inputs fit.
    std::vector<int32_t> acc(tmp.size());
    double done = 0;
    int status = StatusSuccess;
    for (;;) {
        if (!cb.Continue()) {
            status = StatusCancelled;
            break;
        }
        std::fill(acc.begin(), acc.end(), 0);
        int most = 0;
        for (auto& in : inputs) {
            int n = in->Read(tmp.data(), chunk);
            // The longest read sets the length of the chunk. Shorter inputs add nothing beyond
            // their end, which is silence, and the loop stops when no input delivers a sample.
            most = std::max(most, n);
            for (size_t k = 0; k < size_t(n) * ap.channels; ++k) acc[k] += tmp[k];
        }
        if (most == 0) break;
        // Limits the sum instead of letting it wrap: 30000 + 10000 gives 32767.
        for (size_t k = 0; k < size_t(most) * ap.channels; ++k) mixed[k] = int16_t(std::clamp(acc[k], -32768, 32767));
        if (!out.WriteAudio(mixed.data(), most)) {
            status = StatusFailed;
            break;
        }
        done += double(most) / ap.sampleRate;
        // Capped because the samples read may run slightly past the stated duration.
        if (duration > 0) cb.Progress(std::min(done, duration), duration);
    }
    if (status == StatusSuccess && !out.Finish()) status = StatusFailed;
    if (status != StatusSuccess) out.Abort();
    return status;
}

// Copies the best video stream of one file and, if an audio path is given, the best audio stream
// of another into a new container. Packets are not re-encoded, so both codecs must be ones the
// container can hold.
int CTranscoder::RunMux(CMuxVideoAudioOption* o, QELVETranscoderCallback* callback)
{
    CCallbackScope cb{callback};
    std::string videoPath = ToUtf8(o->videoPath), audioPath = ToUtf8(o->audioPath), outPath = ToUtf8(o->outputPath);
    const char* muxer = MuxerForContainer(o->container, outPath);
    if (!muxer || outPath.empty() || videoPath.empty() || !IsWritableTarget(outPath)) return StatusFailed;
    AVFormatContext* inV = nullptr;
    AVFormatContext* inA = nullptr;
    AVFormatContext* out = nullptr;
    AVPacket* pkt = av_packet_alloc();
    // Everything is written under a temporary name and renamed at the end, so an existing output
    // stays as it was if the job fails or is cancelled.
    std::string temp = TempPathFor(outPath);
    int status = StatusFailed;
    int vIn = -1, aIn = -1;
    AVStream* vOut = nullptr;
    AVStream* aOut = nullptr;
    double duration = 0;
    bool headerWritten = false;
    // Runs once; a break from any step goes to the cleanup below with the status still at failed.
    do {
        if (avformat_open_input(&inV, videoPath.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(inV, nullptr) < 0)
            break;
        vIn = av_find_best_stream(inV, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (vIn < 0) break;
        if (!audioPath.empty()) {
            if (avformat_open_input(&inA, audioPath.c_str(), nullptr, nullptr) < 0 ||
                avformat_find_stream_info(inA, nullptr) < 0)
                break;
            aIn = av_find_best_stream(inA, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (aIn < 0) break;
        }
        if (avformat_alloc_output_context2(&out, nullptr, muxer, temp.c_str()) < 0) break;
        AVStream* sv = inV->streams[vIn];
        // Zero means the container cannot hold this codec. A negative answer means the muxer does
        // not know, and that is let through.
        if (avformat_query_codec(out->oformat, sv->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) break;
        vOut = avformat_new_stream(out, nullptr);
        avcodec_parameters_copy(vOut->codecpar, sv->codecpar);
        // The input container's tag may be invalid in this one; zero lets the muxer choose its
        // own.
        vOut->codecpar->codec_tag = 0;
        vOut->time_base = sv->time_base;
        vOut->avg_frame_rate = sv->avg_frame_rate;
        // The stream's length is in its own time base, so 900000 at 1/90000 is 10 s. Without one,
        // the whole file's duration is used, counted in AV_TIME_BASE units.
        duration = sv->duration > 0 ? sv->duration * av_q2d(sv->time_base) : inV->duration / double(AV_TIME_BASE);
        if (aIn >= 0) {
            AVStream* sa = inA->streams[aIn];
            if (avformat_query_codec(out->oformat, sa->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 0) break;
            aOut = avformat_new_stream(out, nullptr);
            avcodec_parameters_copy(aOut->codecpar, sa->codecpar);
            aOut->codecpar->codec_tag = 0;
            aOut->time_base = sa->time_base;
        }
        if (avio_open(&out->pb, temp.c_str(), AVIO_FLAG_WRITE) < 0) break;
        if (avformat_write_header(out, nullptr) < 0) break;
        headerWritten = true;
        // Interleave the two inputs by time.
        bool vDone = false, aDone = aIn < 0;
        AVPacket* pv = av_packet_alloc();
        AVPacket* pa = av_packet_alloc();
        bool haveV = false, haveA = false, failed = false, cancelled = false;
        while (!failed) {
            if (!cb.Continue()) {
                cancelled = true;
                break;
            }
            // Reads on until a packet of the chosen stream is held, dropping those of other
            // streams. One packet per input is kept so the two can be compared.
            while (!haveV && !vDone) {
                if (av_read_frame(inV, pv) < 0) vDone = true;
                else if (pv->stream_index == vIn) haveV = true;
                else av_packet_unref(pv);
            }
            while (!haveA && !aDone) {
                if (av_read_frame(inA, pa) < 0) aDone = true;
                else if (pa->stream_index == aIn) haveA = true;
                else av_packet_unref(pa);
            }
            if (!haveV && !haveA) break;
            bool takeV = haveV;
            if (haveV && haveA) {
                // Decoding time is preferred, since packets are stored in that order and B-frames
                // make the display time jump back and forth.
                int64_t tv = pv->dts != AV_NOPTS_VALUE ? pv->dts : pv->pts;
                int64_t ta = pa->dts != AV_NOPTS_VALUE ? pa->dts : pa->pts;
                // Compares across different time bases: video 3000 at 1/90000 is 33.3 ms and audio
                // 1024 at 1/48000 is 21.3 ms, so the audio goes first. A tie goes to the video.
                takeV = av_compare_ts(tv, inV->streams[vIn]->time_base, ta, inA->streams[aIn]->time_base) <= 0;
            }
            AVPacket* p = takeV ? pv : pa;
            AVStream* is = takeV ? inV->streams[vIn] : inA->streams[aIn];
            AVStream* os = takeV ? vOut : aOut;
            // Must come before the rescaling below, while the packet's time is still in the
            // input's time base.
            if (takeV && duration > 0 && p->pts != AV_NOPTS_VALUE)
                cb.Progress(std::min(duration, p->pts * av_q2d(is->time_base)), duration);
            // The output's time base is read here and not assumed equal to the input's, because
            // writing the header may have changed it.
            av_packet_rescale_ts(p, is->time_base, os->time_base);
            p->stream_index = os->index;
            p->pos = -1;
            // Takes over the packet's data and leaves it blank, even on failure, so pv and pa can
            // be read into again without an unref.
            if (av_interleaved_write_frame(out, p) < 0) failed = true;
            if (takeV) haveV = false;
            else haveA = false;
        }
        av_packet_free(&pv);
        av_packet_free(&pa);
        if (cancelled) {
            status = StatusCancelled;
            break;
        }
        if (failed || av_write_trailer(out) < 0) break;
        // Output is buffered, so a write error may show up here or in the closing flush and not in
        // the calls above. Both are checked before the file gets its final name.
        if (out->pb->error < 0) break;
        if (avio_closep(&out->pb) < 0) break;
        if (rename(temp.c_str(), outPath.c_str()) != 0) break;
        if (duration > 0) cb.Progress(duration, duration);
        status = StatusSuccess;
    } while (false);
    (void)headerWritten;
    // For the early exits: after a normal close the pointer is already null. The file must be
    // closed before the context is freed, which does not close it.
    if (out && out->pb) avio_closep(&out->pb);
    if (status != StatusSuccess) unlink(temp.c_str());
    if (out) avformat_free_context(out);
    avformat_close_input(&inV);
    avformat_close_input(&inA);
    av_packet_free(&pkt);
    return status;
}

}  // namespace QELVE
