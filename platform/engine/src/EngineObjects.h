// Concrete value objects of the engine: samples, stream infos, cells, layers and options.
#pragma once

#include "QelVideoEngine.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
// A forward declaration is enough for the pointers below and keeps the FFmpeg headers out of every
// file that includes this one.
struct AVFrame;
}

namespace QELVE {

// CTimeStamp is taken as raw storage with the layout of QELVETime. Copying the bytes avoids
// reading one type through a pointer to the other, and it needs a CTimeStamp of at least
// sizeof(QELVETime) bytes. With null the value stays as default constructed.
inline QELVETime ReadTime(const CTimeStamp* t)
{
    QELVETime v;
    if (t) std::memcpy(static_cast<void*>(&v), static_cast<const void*>(t), sizeof v);
    return v;
}
// The reverse of ReadTime, with the same demand on the layout. A null target is skipped, so the
// getters built on it accept null.
inline void WriteTime(CTimeStamp* t, const QELVETime& v)
{
    if (t) std::memcpy(static_cast<void*>(t), static_cast<const void*>(&v), sizeof v);
}
// 2 seconds and frame 15 at rate 30 give 2.5. Without a positive rate the frame count has no
// length and is left out, which also avoids a division by zero.
inline double TimeToSeconds(const QELVETime& t)
{
    return t.seconds + (t.rate > 0 ? double(t.frame) / t.rate : 0.0);
}
// Rounds to the nearest whole frame and then splits: 2.49 seconds at 30 are 74.7 frames, so 75,
// which is 2 seconds and frame 15. Rounding before the split lets 1.999 become 2 seconds and frame
// 0 instead of a frame 30. A rate of zero or less is taken as 30.
QELVETime SecondsToTime(double seconds, int rate);
// The engine's trace: "QELVE: <text>" on the stand-ins' one trace channel (ORVANE_TRACE).
void EngineTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// FFmpeg's own messages go to the engine's trace (all of them while ORVANE_ENGINE_LOG is set,
// else warnings and errors), never straight to standard error.
void RouteFFmpegLog();

// A surrogate pair is joined into one code point first and comes out as four bytes.
std::string ToUtf8(const std::u16string& s);
// Null gives an empty string, so callers for whom null means failure must test the pointer before
// they convert.
std::string ToUtf8(const char16_t* s);
// A byte that cannot start a character becomes U+FFFD and decoding goes on at the next byte. A
// character cut off by the end of the string becomes one U+FFFD and ends the result. Code points
// from U+10000 up are written as surrogate pairs.
std::u16string ToUtf16(const std::string& s);

// AddRef/Release for one interface; the object deletes itself at zero.
template <class Base>
class CRefCounted : public Base {
public:
    // Only a holder of a reference may call this; once the count has reached zero the object is
    // gone.
    long AddRef() override { return ++m_refs; }
    long Release() override
    {
        // The count is copied to a local because m_refs no longer exists after the delete. The
        // atomic decrement lets exactly one thread see zero, so the object is deleted once.
        long n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    // Virtual so that the delete in Release runs the destructor of the concrete class, which gives
    // back the references and buffers it holds.
    virtual ~CRefCounted() = default;

private:
    // Starts at 1: whoever creates the object already holds a reference and must not add one for
    // itself.
    std::atomic<long> m_refs{1};
};

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
template <class T>
void SafeRelease(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}
// Replaces the reference held in slot. The new value is counted before the old one is released,
// because both may be the same object: with a count of 1 it goes to 2 and back to 1, where the
// opposite order would delete it and then store a dead pointer. A null value just empties the
// slot.
template <class T>
void Assign(T*& slot, T* value)
{
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// A video frame or a block of audio in memory of its own. A video frame may hold its pixels as B,
// G, R, A rows in m_buffer, as a decoded picture in m_picture, or as both. While m_convertLater is
// set only the picture counts, and the first call of GetBuffer or GetData makes the rows from it.
// Size and range questions are answered without a conversion.
class CMediaSample : public CRefCounted<QELVEMediaSample> {
public:
    // Frees the picture reference and, for video only, offers the rows to the buffer pool. Audio
    // buffers are simply freed.
    ~CMediaSample() override;
    // A frame of width x height x 4 bytes for the caller to fill whole: a pooled buffer of that size
    // is handed out as it is (its bytes are not cleared), a new one starts black. Without `rows`
    // the sample has no buffer yet: for a picture set with SetPicture(..., later), whose rows
    // take one at their conversion, so a picture that goes on as decoded holds no 32-bit copy.
    static CMediaSample* NewVideo(int width, int height, bool rows = true);
    // The block starts as silence, all zero bytes, with the data range covering it whole. A
    // negative size or one above 268435456 bytes gives null.
    static CMediaSample* NewAudio(int bytes, int sampleRate, int channels);
    int GetMediaType() override { return m_type; }
    // Asking for the pointer counts as reading the pixels, so it can trigger the conversion and
    // sets the m_read flag. Code that only wants sizes should use the other getters.
    uint8_t* GetBuffer() override
    {
        ReadPixels();
        return m_buffer.data();
    }
    uint8_t* GetData(int* length) override
    {
        ReadPixels();
        if (length) *length = m_length;
        // The data range only moves the start and the reported length; GetBuffer keeps pointing at
        // the first byte of the whole buffer.
        return m_buffer.data() + m_offset;
    }
    int GetDataLength() override { return m_length; }
    int GetDataOffset() override { return m_offset; }
    // Rejects a range that reaches past the bytes of the sample and then keeps the old one. The
    // limit comes from PixelBytes, so the full range of a picture not yet converted can already be
    // set: 8294400 bytes for 1920 x 1080.
    bool SetDataRange(int offset, int length) override;
    int GetSize() override { return int(PixelBytes()); }
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    int GetStride() override { return m_width * 4; }
    // Audio samples answer 0 here and for the pixel format.
    int GetBitsPerPixel() override { return m_type == SampleVideo ? 32 : 0; }
    int GetPixelFormat() override { return m_type == SampleVideo ? PixelFormatBGRA : 0; }
    int GetChannels() override { return m_channels; }
    int GetSampleRate() override { return m_sampleRate; }
    void SetTime(double seconds) override { m_time = seconds; }
    double GetTime() override { return m_time; }
    void GetTimeStamp(CTimeStamp* time) override { WriteTime(time, GetTimeCode()); }
    // A code given by SetTimeCode is returned exactly, with its own rate. Otherwise one is made
    // from m_time at 30 frames per second, so 2.5 seconds give 2 seconds and frame 15.
    QELVETime GetTimeCode() override { return m_code.rate > 0 ? m_code : SecondsToTime(m_time, 30); }
    QELVEMediaSample* GetAudioData() override
    {
        // The sample answers as its own audio data, but with a reference added, so the caller has
        // to Release the result as if it were a separate object.
        AddRef();
        return this;
    }
    // Sets the seconds along with the code, so GetTime and GetTimeCode agree afterwards.
    void SetTimeCode(const QELVETime& t)
    {
        m_code = t;
        m_time = TimeToSeconds(t);
    }
    // The decoded picture the rows come from (one reference of it), or none. A picture in planar
    // 4:2:0 of the sample's own size, upright, can go to an encoder of that format as it is; when
    // `later` is set its B, G, R, A rows (bottom-up) are converted only at the first read of the
    // sample's pixels, so a picture that goes to the encoder that way is never converted.
    // `opaque`: every alpha byte is (or will be) 255. Only the sample's one holder sets it.
    // `read`, when given, is set at the first read of the pixels, and outlives the sample.
    // False when the picture could not be kept (out of memory): the rows are the caller's to fill.
    bool SetPicture(const AVFrame* picture, bool later, bool opaque, std::shared_ptr<std::atomic<bool>> read);
    // Hands the buffer of rows to the pool of released samples' buffers (a picture about to be
    // converted only when read needs none until then).
    void GiveBuffer();
    // A borrowed pointer: the sample keeps the reference, so it is good only while the sample is
    // held and no other picture is set. It stays available after the rows have been converted.
    const AVFrame* Picture() const { return m_picture; }
    bool IsOpaque() const { return m_opaque; }

    // These fields are open to the code that fills a sample. Whoever replaces m_buffer or changes
    // the size has to bring m_width, m_height and the data range into line, because nothing here
    // derives one from another.
    int m_type = SampleVideo;
    int m_width = 0, m_height = 0, m_channels = 0, m_sampleRate = 0;
    int m_offset = 0, m_length = 0;
    double m_time = 0;
    // A rate of 0 marks that no time code has been set.
    QELVETime m_code{0, 0, 0};
    // Can be empty in a valid video sample, namely while its picture still waits for conversion,
    // so its size says nothing about the frame until then.
    std::vector<uint8_t> m_buffer;

private:
    // The bytes of the rows: those still to be converted count as there.
    size_t PixelBytes() const
    {
        // The acquire pairs with the release store that ends ConvertPicture: a thread that sees
        // the flag cleared also sees the finished buffer and its size.
        return m_convertLater.load(std::memory_order_acquire) ? size_t(m_width) * m_height * 4 : m_buffer.size();
    }
    void ReadPixels()
    {
        // Set at every read, even when the rows are already there. Relaxed order is enough because
        // the flag guards no other data.
        if (m_read) m_read->store(true, std::memory_order_relaxed);
        // The test without a lock keeps repeated reads cheap. Two threads may both get past it, so
        // ConvertPicture tests again under m_convertMutex and the second one finds the work done.
        if (m_convertLater.load(std::memory_order_acquire)) ConvertPicture();
    }
    void ConvertPicture();

    // A reference of the sample's own, made with av_frame_clone and given back when it is replaced
    // or the sample is destroyed.
    AVFrame* m_picture = nullptr;
    bool m_opaque = false;
    // Shared with whoever passed it in, who can thus learn that the pixels were read even after
    // the sample is gone.
    std::shared_ptr<std::atomic<bool>> m_read;
    // Set only when a picture was really kept, and cleared as the last step of the conversion,
    // once the rows are complete.
    std::atomic<bool> m_convertLater{false};
    std::mutex m_convertMutex;  // readers on two threads convert once
};

// A video frame in memory its creator owns: the creator's release runs when the last reference goes.
class CMediaSampleOver : public CRefCounted<QELVEMediaSample> {
public:
    // The size is computed in int, so stride times height has to fit one; CreateVideoSampleOver
    // checks this, along with the pointer and the stride, before it gets here. The data range
    // starts out as the whole frame.
    CMediaSampleOver(int width, int height, int stride, uint8_t* data, QELVESampleMemoryRelease release, void* user)
        : m_width(width), m_height(height), m_stride(stride), m_size(stride * height), m_length(m_size),
          m_data(data), m_release(release), m_user(user)
    {
    }
    ~CMediaSampleOver() override
    {
        // Runs on whichever thread drops the last reference. A creator that needs no notice may
        // pass null.
        if (m_release) m_release(m_user);
    }
    int GetMediaType() override { return SampleVideo; }
    uint8_t* GetBuffer() override { return m_data; }
    uint8_t* GetData(int* length) override
    {
        if (length) *length = m_length;
        return m_data + m_offset;
    }
    int GetDataLength() override { return m_length; }
    int GetDataOffset() override { return m_offset; }
    bool SetDataRange(int offset, int length) override
    {
        // The sum is made in 64 bits, since two large int values could overflow and slip under the
        // limit.
        if (offset < 0 || length < 0 || int64_t(offset) + length > m_size) return false;
        m_offset = offset;
        m_length = length;
        return true;
    }
    int GetSize() override { return m_size; }
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    // Can be more than width times 4 when the owner's rows are padded, so a reader must step from
    // row to row by this value.
    int GetStride() override { return m_stride; }
    int GetBitsPerPixel() override { return 32; }
    int GetPixelFormat() override { return PixelFormatBGRA; }
    int GetChannels() override { return 0; }
    int GetSampleRate() override { return 0; }
    void SetTime(double seconds) override { m_time = seconds; }
    double GetTime() override { return m_time; }
    void GetTimeStamp(CTimeStamp* time) override { WriteTime(time, GetTimeCode()); }
    // Only seconds are stored here, so the code is always rounded to a thirtieth of a second.
    QELVETime GetTimeCode() override { return SecondsToTime(m_time, 30); }
    QELVEMediaSample* GetAudioData() override
    {
        AddRef();
        return this;
    }

private:
    // The order matters: members are initialised as declared, and m_length takes its value from
    // m_size.
    int m_width, m_height, m_stride, m_size, m_offset = 0, m_length;
    double m_time = 0;
    // Not owned: the memory has to stay valid and in place until m_release has been called.
    uint8_t* m_data;
    QELVESampleMemoryRelease m_release;
    void* m_user;
};

// A plain record of stream settings. The setters store what they are given without checking it, so
// a width or height never set reads as 0 and has to be handled by the user of the record.
class CVideoStreamInfo : public CRefCounted<QELVEVideoStreamInfo> {
public:
    void SetBitRate(int64_t v) override { bitRate = v; }
    void SetFrameRate(double v) override { frameRate = v; }
    void SetCodec(int v) override { codec = v; }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    void SetFrameWidth(int v) override { frameWidth = v; }
    void SetFrameHeight(int v) override { frameHeight = v; }
    void SetPixelFormat(int v) override { pixelFormat = v; }
    void SetEncodeOption(int v) override { encodeOption = v; }
    int64_t GetBitRate() override { return bitRate; }
    double GetFrameRate() override { return frameRate; }
    int GetCodec() override { return codec; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetFrameWidth() override { return frameWidth; }
    int GetFrameHeight() override { return frameHeight; }
    int GetPixelFormat() override { return pixelFormat; }
    int GetEncodeOption() override { return encodeOption; }

    int64_t bitRate = 0;
    double frameRate = 30;
    int codec = CodecH264, width = 0, height = 0, frameWidth = 0, frameHeight = 0;
    int pixelFormat = PixelFormatBGRA, encodeOption = 0;
};

class CAudioStreamInfo : public CRefCounted<QELVEAudioStreamInfo> {
public:
    void SetCodec(int v) override { codec = v; }
    void SetSampleRate(int v) override { sampleRate = v; }
    void SetBitRate(int64_t v) override { bitRate = v; }
    void SetChannels(int v) override { channels = v; }
    void SetSampleFormat(int v) override { sampleFormat = v; }
    int GetCodec() override { return codec; }
    int GetSampleRate() override { return sampleRate; }
    int64_t GetBitRate() override { return bitRate; }
    int GetChannels() override { return channels; }
    int GetSampleFormat() override { return sampleFormat; }

    // An info left untouched describes AAC stereo at 44100 Hz with 128000 bits per second.
    int codec = CodecAAC, sampleRate = 44100, channels = 2, sampleFormat = 0;
    int64_t bitRate = 128000;
};

// Names a source file and the part of it to use. The path is copied, so the caller's string may go
// after the call, and null is stored as an empty path.
class CCellMedia : public CRefCounted<QELVECellMedia> {
public:
    void SetMediaType(int v) override { type = v; }
    void SetFilePath(const char16_t* p) override { path = p ? p : u""; }
    void SetSourceStart(const CTimeStamp* t) override { sourceStart = ReadTime(t); }
    void SetSourceDuration(const CTimeStamp* t) override { sourceDuration = ReadTime(t); }
    int GetMediaType() override { return type; }
    // Points into the stored string, so the next SetFilePath or the end of this object makes it
    // invalid.
    const char16_t* GetFilePath() override { return path.c_str(); }
    void GetSourceStart(CTimeStamp* t) override { WriteTime(t, sourceStart); }
    void GetSourceDuration(CTimeStamp* t) override { WriteTime(t, sourceDuration); }

    int type = MediaVideo;
    std::u16string path;
    QELVETime sourceStart, sourceDuration;
};

// A piece on a layer's time line. It holds a reference to its media, so one media object can serve
// several cells and lives until the last of them lets go.
class CCell : public CRefCounted<QELVECell> {
public:
    ~CCell() override { SafeRelease(media); }
    void SetId(int v) override { id = v; }
    void SetStart(const CTimeStamp* t) override { start = ReadTime(t); }
    void SetDuration(const CTimeStamp* t) override { duration = ReadTime(t); }
    void SetCellMedia(QELVECellMedia* m) override { Assign(media, m); }
    // Returned without a new reference: the caller must not Release it, and has to AddRef to keep
    // it longer than the cell does.
    QELVECellMedia* GetCellMedia() override { return media; }
    void SetRotation(int v) override { rotation = v; }
    void SetVolumeCallback(QELVEVolumeCallback cb) override { volume = cb; }
    // Only the pointer is kept. The cell never frees it, so the owner has to keep the data alive
    // for as long as the callback may be called.
    void SetVolumeCallbackData(void* d) override { volumeData = d; }
    int GetId() override { return id; }
    void GetStart(CTimeStamp* t) override { WriteTime(t, start); }
    void GetDuration(CTimeStamp* t) override { WriteTime(t, duration); }
    int GetRotation() override { return rotation; }

    // An id of -1 means that none has been set.
    int id = -1, rotation = 0;
    QELVETime start, duration;
    QELVECellMedia* media = nullptr;
    QELVEVolumeCallback volume = nullptr;
    void* volumeData = nullptr;
};

class CLayer : public CRefCounted<QELVELayer> {
public:
    ~CLayer() override;
    void SetIndex(int v) override { index = v; }
    void SetDuration(const CTimeStamp* t) override { duration = ReadTime(t); }
    // Takes a reference to each new cell before it drops the old ones, so a cell in both lists
    // survives. Null entries are left out, so GetCellCount can be smaller than the list passed in.
    void SetCells(const std::vector<QELVECell*>& list) override;
    int GetIndex() override { return index; }
    int GetCellCount() override { return int(cells.size()); }
    // An index out of range gives null. The cell is borrowed, as with GetCellMedia.
    QELVECell* GetCell(int i) override { return i >= 0 && i < int(cells.size()) ? cells[i] : nullptr; }

    int index = 0;
    QELVETime duration;
    // One reference per entry. SetCells lets no null in, which is why the destructor releases
    // without a test.
    std::vector<QELVECell*> cells;
};

// Does for layers what SetCells does for cells, and an empty list just releases what slot holds.
// The list must not be slot itself, since slot is cleared before the list is read for the second
// time.
void AssignLayers(std::vector<QELVELayer*>& slot, const std::vector<QELVELayer*>& list);

// Settings for playing a stack of layers. It shares the layers rather than copying them, so a
// change made to a layer later shows here too.
class CLayerPlayOption : public CRefCounted<QELVELayerPlayOption> {
public:
    ~CLayerPlayOption() override { AssignLayers(layers, {}); }
    // The kind is a fixed number without a setter, 1 here and 2 in CSinglePlayOption, so the two
    // can be told apart through GetKind.
    int GetKind() override { return 1; }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    void SetFrameRate(double v) override { frameRate = v; }
    void SetPixelFormat(int v) override { pixelFormat = v; }
    void SetAspectX(int v) override { aspectX = v; }
    void SetAspectY(int v) override { aspectY = v; }
    void SetBitsPerSample(int v) override { bitsPerSample = v; }
    void SetChannels(int v) override { channels = v; }
    void SetSampleRate(int v) override { sampleRate = v; }
    void SetDuration(const CTimeStamp* t) override { duration = ReadTime(t); }
    void SetLayers(const std::vector<QELVELayer*>& list) override { AssignLayers(layers, list); }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetLayerCount() override { return int(layers.size()); }
    QELVELayer* GetLayer(int i) override { return i >= 0 && i < int(layers.size()) ? layers[i] : nullptr; }

    int width = 1920, height = 1080, pixelFormat = PixelFormatBGRA, aspectX = 16, aspectY = 9;
    int bitsPerSample = 16, channels = 2, sampleRate = 44100;
    double frameRate = 30;
    QELVETime duration;
    std::vector<QELVELayer*> layers;
};

// Settings for playing one file. Unlike the layer option, its size and aspect start at 0 instead
// of 1920 x 1080 and 16 to 9.
class CSinglePlayOption : public CRefCounted<QELVESinglePlayOption> {
public:
    int GetKind() override { return 2; }
    void SetSource(const char16_t* p) override { path = p ? p : u""; }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    void SetAspectX(int v) override { aspectX = v; }
    void SetAspectY(int v) override { aspectY = v; }
    void SetRotation(int v) override { rotation = v; }
    void SetPixelFormat(int v) override { pixelFormat = v; }
    void SetFrameRate(double v) override { frameRate = v; }
    void SetBitsPerSample(int v) override { bitsPerSample = v; }
    void SetChannels(int v) override { channels = v; }
    void SetSampleRate(int v) override { sampleRate = v; }
    void SetDuration(const CTimeStamp* t) override { duration = ReadTime(t); }
    void SetStreams(int v) override { streams = v; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    std::u16string path;
    int width = 0, height = 0, aspectX = 0, aspectY = 0, rotation = 0, pixelFormat = PixelFormatBGRA;
    int bitsPerSample = 16, channels = 2, sampleRate = 44100, streams = 3;
    double frameRate = 30;
    QELVETime duration;
};

// Settings for merging layers into a file. The optional parts carry a flag of their own
// (hasWatermark, hasRange, hasCompose), because their values alone do not tell whether they were
// set.
class CLayerMergeOption : public CRefCounted<QELVELayerMergeOption> {
public:
    // Clears the compose callback first, which gives an owned one its release, and then drops the
    // stream infos and the layers.
    ~CLayerMergeOption() override;
    int GetKind() override { return kind; }
    void SetKind(int v) override { kind = v; }
    void SetOutputPath(const char16_t* p) override { outputPath = p ? p : u""; }
    void SetVideoStreamInfo(QELVEVideoStreamInfo* i) override { Assign(video, i); }
    void SetAudioStreamInfo(QELVEAudioStreamInfo* i) override { Assign(audio, i); }
    void SetUseGPU(bool v) override { useGpu = v; }
    void SetGPUType(int v) override { gpuType = v; }
    void SetWatermarkEnabled(bool v) override { watermarkEnabled = v; }
    void SetWatermark(const QELVEWatermarkInfo* w) override
    {
        // The structure is copied, so later changes to the caller's one have no effect. Null
        // withdraws the watermark but leaves watermarkEnabled alone; the two are set
        // independently.
        if (w) watermark = *w, hasWatermark = true;
        else hasWatermark = false;
    }
    void SetContainer(int v) override { container = v; }
    void SetTimeRange(const QELVETimeRange* r) override
    {
        // A null range is ignored and keeps one set earlier, unlike a null watermark, which
        // clears.
        if (r) rangeStart = r->start, rangeEnd = r->end, hasRange = true;
    }
    void SetTimeRange(const CTimeStamp* s, const CTimeStamp* e) override
    {
        // Always marks the range as set, even when one of the times is null.
        rangeStart = ReadTime(s), rangeEnd = ReadTime(e), hasRange = true;
    }
    void SetDuration(const CTimeStamp* t) override { duration = ReadTime(t); }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    void SetLayers(const std::vector<QELVELayer*>& list) override { AssignLayers(layers, list); }
    // An owned callback that is replaced or cleared is released with its user pointer. If the new
    // one carries the same user pointer the release is skipped, because that object is still in
    // use.
    void SetComposeCallback(const QELVEComposeCallback* cb) override;

    int kind = KindMerge, gpuType = 0, container = ContainerMP4, width = 0, height = 0;
    bool useGpu = false, watermarkEnabled = false, hasWatermark = false, hasRange = false;
    bool hasCompose = false;
    std::u16string outputPath;
    // Counted references that may stay null when no info was given, so a reader has to test them.
    QELVEVideoStreamInfo* video = nullptr;
    QELVEAudioStreamInfo* audio = nullptr;
    QELVEWatermarkInfo watermark{};
    QELVETime rangeStart, rangeEnd, duration;
    std::vector<QELVELayer*> layers;
    QELVEComposeCallback compose{};
};

class CMixAudioOption : public CRefCounted<QELVEMixAudioOption> {
public:
    ~CMixAudioOption() override { SafeRelease(audio); }
    int GetKind() override { return kind; }
    void SetKind(int v) override { kind = v; }
    // Copies the whole list of paths, so the option does not depend on the caller's vector.
    void SetInputs(const std::vector<std::u16string>& p) override { inputs = p; }
    void SetAudioStreamInfo(QELVEAudioStreamInfo* i) override { Assign(audio, i); }
    void SetContainer(int v) override { container = v; }
    void SetOutputPath(const char16_t* p) override { outputPath = p ? p : u""; }

    int kind = KindMixAudio, container = 0;
    std::vector<std::u16string> inputs;
    QELVEAudioStreamInfo* audio = nullptr;
    std::u16string outputPath;
};

// Names one video file and one audio file to be joined into outputPath. The codecs are kept next
// to the stream infos, not taken from them, so setting an info changes neither.
class CMuxVideoAudioOption : public CRefCounted<QELVEMuxVideoAudioOption> {
public:
    ~CMuxVideoAudioOption() override
    {
        SafeRelease(video);
        SafeRelease(audio);
    }
    int GetKind() override { return kind; }
    void SetKind(int v) override { kind = v; }
    void SetVideoPath(const char16_t* p) override { videoPath = p ? p : u""; }
    void SetVideoCodec(int v) override { videoCodec = v; }
    void SetAudioPath(const char16_t* p) override { audioPath = p ? p : u""; }
    void SetAudioCodec(int v) override { audioCodec = v; }
    void SetVideoStreamInfo(QELVEVideoStreamInfo* i) override { Assign(video, i); }
    void SetAudioStreamInfo(QELVEAudioStreamInfo* i) override { Assign(audio, i); }
    void SetContainer(int v) override { container = v; }
    void SetOutputPath(const char16_t* p) override { outputPath = p ? p : u""; }

    int kind = KindMuxVideoAudio, videoCodec = CodecH264, audioCodec = CodecAAC, container = ContainerMP4;
    std::u16string videoPath, audioPath, outputPath;
    QELVEVideoStreamInfo* video = nullptr;
    QELVEAudioStreamInfo* audio = nullptr;
};

// Holds the description of the incoming frames and that of the file to write. The same info object
// may serve as both, since each slot counts its own reference and the destructor releases each
// once.
class CEncoderOption : public CRefCounted<QELVEEncoderOption> {
public:
    ~CEncoderOption() override
    {
        SafeRelease(input);
        SafeRelease(output);
    }
    // Fixed, unlike the merge, mix and mux options, whose kind can be changed with SetKind.
    int GetKind() override { return KindEncoder; }
    void SetInputStreamInfo(QELVEVideoStreamInfo* i) override { Assign(input, i); }
    void SetOutputStreamInfo(QELVEVideoStreamInfo* i) override { Assign(output, i); }
    void SetOutputPath(const char16_t* p) override { outputPath = p ? p : u""; }
    void SetOptionA(int v) override { optionA = v; }
    void SetOptionB(int v) override { optionB = v; }
    void SetUseGPU(bool v) override { useGpu = v; }
    void SetGPUType(int v) override { gpuType = v; }

    QELVEVideoStreamInfo* input = nullptr;
    QELVEVideoStreamInfo* output = nullptr;
    std::u16string outputPath;
    int optionA = 0, optionB = 0, gpuType = 0;
    bool useGpu = false;
};

}  // namespace QELVE
