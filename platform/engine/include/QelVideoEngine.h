// QelVideoEngine: probing, decoding, layered playback, produce, mixing, muxing, encoding and camera
// access behind factory functions and reference-counted interfaces in the namespace QELVE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The program's time code {int32 seconds, frame, rate}; the engine reads and writes it by layout only.
class CTimeStamp;

namespace QELVE {

// Same layout as CTimeStamp: seconds, frame, rate.
struct QELVETime {
    int32_t seconds = 0;
    int32_t frame = 0;
    int32_t rate = 30;
};
static_assert(sizeof(QELVETime) == 12, "time code layout");

namespace EngineModel {
enum Enum { Recorder = 0, Player = 1, Editor = 2 };
}

// Media types of a cell media.
enum CellMediaType { MediaVideo = 2, MediaAudio = 3, MediaVideoAudio = 4, MediaImage = 5 };
// Media types of a sample.
enum SampleMediaType { SampleVideo = 1, SampleAudio = 2 };
// Option kinds.
enum OptionKind { KindMerge = 5, KindMixAudio = 6, KindMuxVideoAudio = 7, KindEncoder = 8 };
// Pixel format of delivered and composed frames: 32-bit B, G, R, A bytes, rows bottom-up.
constexpr int PixelFormatBGRA = 21;

// Codec and container identifiers.
enum CodecId {
    CodecRawVideo = 0x2001,
    CodecMPEG4 = 0x2004,
    CodecH264 = 0x2007,
    CodecVP8 = 0x200C,
    CodecAC3 = 0x1005,
    CodecMP3 = 0x1007,
    CodecVorbis = 0x1008,
    CodecAAC = 0x1009,
    ContainerMP4 = 0x3002,
    ContainerWEBM = 0x300A
};
// Transcoder completion status.
enum FinishStatus { StatusSuccess = 0, StatusCancelled = 1, StatusFailed = 2 };

struct QELVESize {
    int32_t width = 0;
    int32_t height = 0;
};

// Every engine object: its first two operations add and release a reference.
class IQELVEObject {
public:
    virtual long AddRef() = 0;
    virtual long Release() = 0;

protected:
    ~IQELVEObject() = default;
};

// A decoded video frame or a buffer of interleaved signed 16-bit PCM.
class QELVEMediaSample : public IQELVEObject {
public:
    virtual int GetMediaType() = 0;                 // 1 video, 2 audio
    virtual uint8_t* GetBuffer() = 0;               // start of the whole buffer
    virtual uint8_t* GetData(int* length) = 0;      // start of the valid range; its length out
    virtual int GetDataLength() = 0;
    virtual int GetDataOffset() = 0;
    virtual bool SetDataRange(int offset, int length) = 0;
    virtual int GetSize() = 0;                      // capacity of the buffer in bytes
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetStride() = 0;
    virtual int GetBitsPerPixel() = 0;
    virtual int GetPixelFormat() = 0;
    virtual int GetChannels() = 0;
    virtual int GetSampleRate() = 0;
    virtual void SetTime(double seconds) = 0;
    virtual double GetTime() = 0;
    virtual void GetTimeStamp(CTimeStamp* time) = 0;
    virtual QELVETime GetTimeCode() = 0;
    // The object that carries the data (the sample itself), with one added reference for the caller.
    virtual QELVEMediaSample* GetAudioData() = 0;
};

// A still picture owned by the object that returned it.
class QELVEPicture {
public:
    virtual const uint8_t* GetBits() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetStride() = 0;
    virtual int GetBitsPerPixel() = 0;

protected:
    ~QELVEPicture() = default;
};

class QELVEStreamDescription {
public:
    virtual double GetDuration() = 0;               // seconds
    virtual int64_t GetBitRate() = 0;               // bits per second
    virtual const char16_t* GetCodecName() = 0;

protected:
    ~QELVEStreamDescription() = default;
};

class QELVEVideoInfo : public QELVEStreamDescription {
public:
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual double GetFrameRate() = 0;
    virtual int GetAspectX() = 0;
    virtual int GetAspectY() = 0;
    virtual int GetRotation() = 0;                  // degrees, clockwise
    virtual int64_t GetFrameCount() = 0;
    // The first frame (32-bit B, G, R, A, rows bottom-up), or null; owned by the media information.
    virtual QELVEPicture* GetThumbnail() = 0;

protected:
    ~QELVEVideoInfo() = default;
};

class QELVEAudioInfo : public QELVEStreamDescription {
public:
    virtual int GetChannels() = 0;
    virtual int GetSampleRate() = 0;

protected:
    ~QELVEAudioInfo() = default;
};

class QELVEMediaInfo : public IQELVEObject {
public:
    virtual QELVEVideoInfo* GetVideoInfo() = 0;     // null without a video stream
    virtual QELVEAudioInfo* GetAudioInfo() = 0;     // null without an audio stream
    virtual double GetDuration() = 0;
    virtual int GetStreamCount() = 0;
};

class QELVEVideoStreamInfo : public IQELVEObject {
public:
    virtual void SetBitRate(int64_t bitsPerSecond) = 0;
    virtual void SetFrameRate(double fps) = 0;
    virtual void SetCodec(int codec) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetFrameWidth(int width) = 0;
    virtual void SetFrameHeight(int height) = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual void SetEncodeOption(int option) = 0;
    virtual int64_t GetBitRate() = 0;
    virtual double GetFrameRate() = 0;
    virtual int GetCodec() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetFrameWidth() = 0;
    virtual int GetFrameHeight() = 0;
    virtual int GetPixelFormat() = 0;
    virtual int GetEncodeOption() = 0;
};

class QELVEAudioStreamInfo : public IQELVEObject {
public:
    virtual void SetCodec(int codec) = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual void SetBitRate(int64_t bitsPerSecond) = 0;
    virtual void SetChannels(int channels) = 0;
    virtual void SetSampleFormat(int format) = 0;
    virtual int GetCodec() = 0;
    virtual int GetSampleRate() = 0;
    virtual int64_t GetBitRate() = 0;
    virtual int GetChannels() = 0;
    virtual int GetSampleFormat() = 0;
};

// Gain of a cell at a time in its media (1.0 = unchanged); called on the engine's threads.
typedef float (*QELVEVolumeCallback)(const CTimeStamp* mediaTime, void* data);

class QELVECellMedia : public IQELVEObject {
public:
    virtual void SetMediaType(int type) = 0;
    virtual void SetFilePath(const char16_t* path) = 0;
    virtual void SetSourceStart(const CTimeStamp* start) = 0;
    virtual void SetSourceDuration(const CTimeStamp* duration) = 0;
    virtual int GetMediaType() = 0;
    virtual const char16_t* GetFilePath() = 0;
    virtual void GetSourceStart(CTimeStamp* start) = 0;
    virtual void GetSourceDuration(CTimeStamp* duration) = 0;
};

class QELVECell : public IQELVEObject {
public:
    virtual void SetId(int id) = 0;
    virtual void SetStart(const CTimeStamp* start) = 0;
    virtual void SetDuration(const CTimeStamp* duration) = 0;
    virtual void SetCellMedia(QELVECellMedia* media) = 0;   // keeps its own reference
    virtual QELVECellMedia* GetCellMedia() = 0;             // no reference added
    virtual void SetRotation(int degrees) = 0;
    virtual void SetVolumeCallback(QELVEVolumeCallback callback) = 0;
    virtual void SetVolumeCallbackData(void* data) = 0;
    virtual int GetId() = 0;
    virtual void GetStart(CTimeStamp* start) = 0;
    virtual void GetDuration(CTimeStamp* duration) = 0;
    virtual int GetRotation() = 0;
};

class QELVELayer : public IQELVEObject {
public:
    virtual void SetIndex(int index) = 0;
    virtual void SetDuration(const CTimeStamp* duration) = 0;
    virtual void SetCells(const std::vector<QELVECell*>& cells) = 0;  // keeps a reference to each
    virtual int GetIndex() = 0;
    virtual int GetCellCount() = 0;
    virtual QELVECell* GetCell(int index) = 0;
};

class QELVEOption : public IQELVEObject {
public:
    virtual int GetKind() = 0;
};

class QELVELayerPlayOption : public QELVEOption {
public:
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetFrameRate(double fps) = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual void SetAspectX(int x) = 0;
    virtual void SetAspectY(int y) = 0;
    virtual void SetBitsPerSample(int bits) = 0;
    virtual void SetChannels(int channels) = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual void SetDuration(const CTimeStamp* duration) = 0;
    virtual void SetLayers(const std::vector<QELVELayer*>& layers) = 0;  // keeps a reference to each
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual int GetLayerCount() = 0;
    virtual QELVELayer* GetLayer(int index) = 0;
};

class QELVESinglePlayOption : public QELVEOption {
public:
    virtual void SetSource(const char16_t* path) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetAspectX(int x) = 0;
    virtual void SetAspectY(int y) = 0;
    virtual void SetRotation(int degrees) = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual void SetFrameRate(double fps) = 0;
    virtual void SetBitsPerSample(int bits) = 0;
    virtual void SetChannels(int channels) = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual void SetDuration(const CTimeStamp* duration) = 0;
    virtual void SetStreams(int streams) = 0;  // 1 video, 2 audio, 3 both
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
};

struct QELVEWatermarkInfo {
    char16_t path[260];
    int32_t x;
    int32_t y;
    int32_t opacity;  // percent
};
static_assert(sizeof(QELVEWatermarkInfo) == 532, "watermark record layout");
static_assert(offsetof(QELVEWatermarkInfo, x) == 520, "watermark record layout");

struct QELVETimeRange {
    QELVETime start;
    int32_t reserved0 = 0;
    QELVETime end;
    int32_t reserved1 = 0;
};
static_assert(offsetof(QELVETimeRange, end) == 16, "time range layout");

// Frames handed to a compose callback or read from a player: one sample per layer (null when
// the layer has no picture at that time) and the time.
struct QELVELayerFrames {
    std::vector<QELVEMediaSample*> items;
    QELVETime time;
    void GetTime(CTimeStamp* out) const;
    void SetTime(const CTimeStamp* in);
};

// One frame or audio buffer of a single-file player.
struct QELVEFrameItem {
    QELVEMediaSample* sample = nullptr;  // owned by the player; AddRef to keep it
    QELVETime time;
};

// 0 with a frame in `out`; any other result has the engine stack the layers itself, except
// QELVEComposeFailed: the frame cannot be made as the project asks, and the produce fails.
typedef int (*QELVEComposeFunction)(QELVEMediaSample** out, const QELVELayerFrames* frames, int width,
                                    int height, void* user);
constexpr int QELVEComposeFailed = -2;
typedef void (*QELVEComposeRelease)(void* user);

struct QELVEComposeCallback {
    QELVEComposeFunction compose;
    void* user;
    bool owned;  // the engine calls release(user) when it no longer needs it
    QELVEComposeRelease release;
};
static_assert(offsetof(QELVEComposeCallback, user) == 8, "compose callback layout");
static_assert(offsetof(QELVEComposeCallback, owned) == 16, "compose callback layout");
static_assert(offsetof(QELVEComposeCallback, release) == 24, "compose callback layout");

class QELVELayerMergeOption : public QELVEOption {
public:
    virtual void SetKind(int kind) = 0;
    virtual void SetOutputPath(const char16_t* path) = 0;
    virtual void SetVideoStreamInfo(QELVEVideoStreamInfo* info) = 0;  // null: no video stream
    virtual void SetAudioStreamInfo(QELVEAudioStreamInfo* info) = 0;  // null: no audio stream
    virtual void SetUseGPU(bool use) = 0;
    virtual void SetGPUType(int type) = 0;
    virtual void SetWatermarkEnabled(bool enabled) = 0;
    virtual void SetWatermark(const QELVEWatermarkInfo* info) = 0;
    virtual void SetContainer(int container) = 0;
    virtual void SetTimeRange(const QELVETimeRange* range) = 0;
    virtual void SetTimeRange(const CTimeStamp* start, const CTimeStamp* end) = 0;
    virtual void SetDuration(const CTimeStamp* duration) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetLayers(const std::vector<QELVELayer*>& layers) = 0;
    virtual void SetComposeCallback(const QELVEComposeCallback* callback) = 0;
};

class QELVEMixAudioOption : public QELVEOption {
public:
    virtual void SetKind(int kind) = 0;
    virtual void SetInputs(const std::vector<std::u16string>& paths) = 0;
    virtual void SetAudioStreamInfo(QELVEAudioStreamInfo* info) = 0;
    virtual void SetContainer(int container) = 0;
    virtual void SetOutputPath(const char16_t* path) = 0;
};

class QELVEMuxVideoAudioOption : public QELVEOption {
public:
    virtual void SetKind(int kind) = 0;
    virtual void SetVideoPath(const char16_t* path) = 0;
    virtual void SetVideoCodec(int codec) = 0;
    virtual void SetAudioPath(const char16_t* path) = 0;
    virtual void SetAudioCodec(int codec) = 0;
    virtual void SetVideoStreamInfo(QELVEVideoStreamInfo* info) = 0;
    virtual void SetAudioStreamInfo(QELVEAudioStreamInfo* info) = 0;
    virtual void SetContainer(int container) = 0;
    virtual void SetOutputPath(const char16_t* path) = 0;
};

class QELVEEncoderOption : public QELVEOption {
public:
    virtual void SetInputStreamInfo(QELVEVideoStreamInfo* info) = 0;
    virtual void SetOutputStreamInfo(QELVEVideoStreamInfo* info) = 0;
    virtual void SetOutputPath(const char16_t* path) = 0;
    virtual void SetOptionA(int value) = 0;
    virtual void SetOptionB(int value) = 0;
    virtual void SetUseGPU(bool use) = 0;
    virtual void SetGPUType(int type) = 0;
};

// Implemented by the program; slot order is fixed.
class QELVETranscoderCallback {
public:
    virtual void OnProgress(double done, double total) = 0;
    virtual void OnFinished(int status) = 0;  // 0 success, 1 cancelled, 2 failed
    virtual bool ShouldContinue() = 0;

protected:
    ~QELVETranscoderCallback() = default;
};

// Owned by its engine; not released by callers.
class QELVETranscoder {
public:
    virtual void SetCallback(QELVETranscoderCallback* callback) = 0;  // per calling thread
    virtual bool Run(QELVEOption* option) = 0;                        // blocks until the job ends

protected:
    ~QELVETranscoder() = default;
};

// Encodes 32-bit top-down frames into a file.
class QELVEEncoder : public IQELVEObject {
public:
    virtual bool Open(QELVEEncoderOption* option) = 0;
    virtual bool WriteSample(int stream, QELVEMediaSample* sample) = 0;
    virtual bool Finish() = 0;
};

struct QELVECameraDevice {
    char16_t name[260];
    char16_t device[260];
};

class QELVECamera {
public:
    virtual bool EnumDevices(std::vector<QELVECameraDevice>* devices) = 0;
    virtual bool Open(const char16_t* device) = 0;
    virtual void Close() = 0;
    virtual const char16_t* GetOpenDevice() = 0;  // null when none is open
    virtual QELVESize GetFrameSize() = 0;
    virtual bool ReadFrame(QELVEMediaSample* sample) = 0;
    virtual bool GetCurrentFrame(QELVEMediaSample* sample) = 0;

protected:
    ~QELVECamera() = default;
};

class QELVEPlayer : public IQELVEObject {
public:
    virtual bool Play(QELVELayerPlayOption* option) = 0;
    virtual bool Play(QELVESinglePlayOption* option) = 0;
    virtual void Stop() = 0;
    virtual bool Seek(const CTimeStamp* time) = 0;
    virtual bool SetPlayLength(const CTimeStamp* length) = 0;
    // Layer play: one sample per layer at the current time, then one frame on.
    virtual bool ReadLayerFrames(QELVELayerFrames* frames) = 0;
    // Layer play: one mixed audio buffer (items[0]).
    virtual bool ReadAudio(QELVELayerFrames* frames) = 0;
    // Single play.
    virtual bool ReadFrame(QELVEFrameItem* item) = 0;
    virtual bool ReadAudioFrame(QELVEFrameItem* item) = 0;
};

struct QELVEHardwareEncoderInfo {
    int32_t kind;
    char16_t name[260];
};
static_assert(sizeof(QELVEHardwareEncoderInfo) == 524, "hardware encoder record layout");

class IQELVideoEngine {
public:
    virtual QELVETranscoder* GetTranscoder() = 0;
    virtual QELVEEncoder* GetEncoder() = 0;  // a new encoder with one reference
    virtual QELVECamera* GetCamera() = 0;
    virtual QELVEPlayer* CreatePlayer() = 0;
    virtual bool EnumHardwareEncoders(std::vector<QELVEHardwareEncoderInfo>* list) = 0;
    virtual QELVEMediaInfo* OpenMediaInfo(const char16_t* path, int flag) = 0;
    virtual bool GetMetadata(const char16_t* path, const char16_t* key, char16_t* buffer, int capacity) = 0;
    virtual bool DecodeAudioPeaks(const char16_t* path, int points, QELVETranscoderCallback* callback,
                                  std::mutex* mutex, std::vector<uint32_t>* levels) = 0;
    // One frame at a time of a file, fitted into *size (0 = native); *size receives the frame size.
    virtual bool GetVideoFrame(const char16_t* path, const CTimeStamp* time, int* pixelFormat, QELVESize* size,
                               QELVEMediaSample** frame) = 0;
    // Audio of a file from a start time as interleaved 16-bit PCM at the rate and channels asked.
    virtual bool DecodeAudio(const char16_t* path, double start, double duration, int sampleRate, int channels,
                             std::vector<int16_t>* pcm) = 0;

protected:
    ~IQELVideoEngine() = default;
};

IQELVideoEngine* GetQELVedioEngine(EngineModel::Enum model);
void ShutdownQELVedioEngine();

QELVELayerPlayOption* CreateLayerPlayOption();
QELVESinglePlayOption* CreateSinglePlayOption();
QELVELayerMergeOption* CreateLayerMergeOption();
QELVEMixAudioOption* CreateMixAudioOption();
QELVEMuxVideoAudioOption* CreateMuxVideoAudioOption();
QELVEEncoderOption* CreateEncoderOption();
QELVELayer* CreateLayer();
QELVECell* CreateCell();
QELVECellMedia* CreateCellMedia();
QELVEVideoStreamInfo* CreateVideoStreamInfo();
QELVEAudioStreamInfo* CreateAudioStreamInfo();
// A 32-bit video sample of width x height (rows width x 4 bytes apart); null for bad sizes.
QELVEMediaSample* CreateVideoSample(int width, int height, int bitsPerPixel, int model);
// Called with its user pointer when the last reference of a sample over outside memory goes, on
// whichever thread drops that reference.
typedef void (*QELVESampleMemoryRelease)(void* user);
// A 32-bit video sample over memory the engine does not own: width x height pixels at `data`, rows
// `stride` bytes apart (at least width x 4), stride x height bytes in all. release(user) runs
// exactly once, when the sample's last reference goes; until then the memory must stay valid.
// Null for bad arguments, and release is not called then: the memory stays the caller's.
QELVEMediaSample* CreateVideoSampleOver(int width, int height, int bitsPerPixel, int stride, uint8_t* data,
                                        QELVESampleMemoryRelease release, void* user);
QELVEMediaSample* CreateAudioSample(int bytes, int sampleRate, int channels);
// True when the engine knows, without reading them, that every alpha byte of a video sample is
// 255: a picture it decoded from a video without alpha. False says nothing either way.
bool SampleIsOpaque(QELVEMediaSample* sample);
// The pieces that the encoder writes while it records, as a program that ended while recording
// left them: copied into one whole MP4 at `whole`, beginning at 0. False when nothing in them
// could be read or the whole file could not be written; the pieces are not touched.
bool MakeRecordingWhole(const char16_t* pieces, const char16_t* whole);

namespace codecs {
using ::QELVE::QELVEMediaSample;
using ::QELVE::QELVEPicture;
}
namespace layer {
using ::QELVE::QELVECell;
using ::QELVE::QELVECellMedia;
using ::QELVE::QELVELayer;
}
namespace options {
using ::QELVE::QELVEEncoderOption;
using ::QELVE::QELVELayerMergeOption;
using ::QELVE::QELVELayerPlayOption;
using ::QELVE::QELVEMixAudioOption;
using ::QELVE::QELVEMuxVideoAudioOption;
using ::QELVE::QELVESinglePlayOption;
}

}  // namespace QELVE
