// Probe results of one media file.
#pragma once

#include "EngineObjects.h"

#include <memory>
#include <string>
#include <vector>

// Holds the results of a probe as plain fields behind the engine's interfaces. CMediaInfo owns the
// video and audio parts, and the video part owns its thumbnail, which is decoded on the first
// request. Pointers from the getters are borrowed: they end with the object that owns them.
struct AVFormatContext;

namespace QELVE {

// A 32-bit picture whose rows follow one another without padding, so bits holds width * 4 * height
// bytes once it is filled.
class CPicture : public QELVEPicture {
public:
    const uint8_t* GetBits() override { return bits.data(); }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetStride() override { return width * 4; }
    int GetBitsPerPixel() override { return 32; }
    virtual ~CPicture() = default;

    std::vector<uint8_t> bits;
    int width = 0, height = 0;
};

class CVideoInfo : public QELVEVideoInfo {
public:
    virtual ~CVideoInfo();
    double GetDuration() override { return duration; }
    int64_t GetBitRate() override { return bitRate; }
    const char16_t* GetCodecName() override { return codecName.c_str(); }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    double GetFrameRate() override { return frameRate; }
    int GetAspectX() override { return aspectX; }
    int GetAspectY() override { return aspectY; }
    int GetRotation() override { return rotation; }
    int64_t GetFrameCount() override { return frameCount; }
    QELVEPicture* GetThumbnail() override;

    std::string path;
    double duration = 0, frameRate = 0;
    // bitRate is the whole file's when the stream states none; frameCount comes from the container
    // and is 0 when it gives no count.
    int64_t bitRate = 0, frameCount = 0;
    std::u16string codecName;
    // The aspect is that of the displayed picture, with the pixel shape counted in, so it can
    // differ from width : height. Rotation is in degrees from 0 to 359, and width and height are
    // those before turning.
    int width = 0, height = 0, aspectX = 0, aspectY = 0, rotation = 0;
    bool thumbTried = false;
    std::unique_ptr<CPicture> thumbnail;
    // The file as the probe left it (opened, streams read), kept for the thumbnail's decoder so
    // that the file is not opened and its streams read again; closed with the thumbnail or info.
    AVFormatContext* probed = nullptr;
};

class CAudioInfo : public QELVEAudioInfo {
public:
    virtual ~CAudioInfo() = default;
    double GetDuration() override { return duration; }
    int64_t GetBitRate() override { return bitRate; }
    const char16_t* GetCodecName() override { return codecName.c_str(); }
    int GetChannels() override { return channels; }
    int GetSampleRate() override { return sampleRate; }

    double duration = 0;
    int64_t bitRate = 0;
    std::u16string codecName;
    int channels = 0, sampleRate = 0;
};

// A missing video or audio part is null, and its getter then returns null; streams still counts
// the file's streams of other kinds.
class CMediaInfo : public CRefCounted<QELVEMediaInfo> {
public:
    static CMediaInfo* Open(const std::string& path);
    QELVEVideoInfo* GetVideoInfo() override { return video.get(); }
    QELVEAudioInfo* GetAudioInfo() override { return audio.get(); }
    double GetDuration() override { return duration; }
    int GetStreamCount() override { return streams; }

    std::unique_ptr<CVideoInfo> video;
    std::unique_ptr<CAudioInfo> audio;
    double duration = 0;
    int streams = 0;
};

}  // namespace QELVE
