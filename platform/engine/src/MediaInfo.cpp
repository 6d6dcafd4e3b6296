/*
 * Probes a media file and keeps what was found for the getters in the header. CMediaInfo::Open
 * takes the first usable video stream and the first usable audio stream, then hands the opened
 * file to the video info, or closes it if there is none. GetThumbnail later passes that same file
 * on to a CVideoSource, so it has exactly one owner at a time.
 */
#include "MediaInfo.h"

#include "MediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <numeric>

namespace QELVE {

static double StreamDuration(AVFormatContext* fmt, AVStream* st)
{
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return st->duration * av_q2d(st->time_base);
    if (fmt->duration > 0) return fmt->duration / double(AV_TIME_BASE);
    return 0;
}

CMediaInfo* CMediaInfo::Open(const std::string& path)
{
    AVFormatContext* fmt = nullptr;
    if (path.empty() || avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return nullptr;
    }
    auto* info = new CMediaInfo;
    info->streams = int(fmt->nb_streams);
    info->duration = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !info->video && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // A stream with an unusable size or no decoder is passed over without ending the
            // search, so a later video stream can still be chosen.
            if (par->width <= 0 || par->height <= 0 || par->width > kMaxPictureSide || par->height > kMaxPictureSide)
                continue;
            if (!avcodec_find_decoder(par->codec_id)) continue;
            auto v = std::make_unique<CVideoInfo>();
            v->path = path;
            v->width = par->width;
            v->height = par->height;
            AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
            v->frameRate = r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
            v->duration = StreamDuration(fmt, st);
            // The fallback is the rate of the whole file, which covers its other streams too.
            v->bitRate = par->bit_rate > 0 ? par->bit_rate : fmt->bit_rate;
            v->codecName = ToUtf16(avcodec_get_name(par->codec_id));
            v->frameCount = st->nb_frames;
            AVRational sar = par->sample_aspect_ratio.num > 0 ? par->sample_aspect_ratio : AVRational{1, 1};
            int64_t ax = int64_t(par->width) * sar.num, ay = int64_t(par->height) * sar.den;
            // Reduces the displayed shape: 720 x 576 with 16:15 pixels gives 11520 : 8640, and
            // dividing by 2880 leaves 4 : 3.
            int64_t g = std::gcd(ax, ay);
            v->aspectX = int(ax / g);
            v->aspectY = int(ay / g);
            v->rotation = StreamRotation(fmt, int(i));
            info->video = std::move(v);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !info->audio) {
            if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0 || !avcodec_find_decoder(par->codec_id))
                continue;
            auto a = std::make_unique<CAudioInfo>();
            a->duration = StreamDuration(fmt, st);
            a->bitRate = par->bit_rate > 0 ? par->bit_rate : fmt->bit_rate;
            a->codecName = ToUtf16(avcodec_get_name(par->codec_id));
            a->channels = par->ch_layout.nb_channels;
            a->sampleRate = par->sample_rate;
            info->audio = std::move(a);
        }
    }
    if (info->video) info->video->probed = fmt;
    else avformat_close_input(&fmt);
    return info;
}

CVideoInfo::~CVideoInfo()
{
    avformat_close_input(&probed);
}

QELVEPicture* CVideoInfo::GetThumbnail()
{
    if (!thumbTried) {
        // Set before the attempt, so a file that gives no picture is not decoded again and later
        // calls return null.
        thumbTried = true;
        CVideoSource src;
        AVFormatContext* file = probed;
        // Cleared before the call because Open takes ownership even when it fails; otherwise the
        // destructor would close the file a second time.
        probed = nullptr;
        if (file ? src.Open(file, 1) : src.Open(path, 1)) {
            auto pic = std::make_unique<CPicture>();
            // The first frame, at most 1920 x 1920, rows bottom-up like the program's bitmaps.
            if (src.PictureAt(0.0, 1920, 1920, 0, true, pic->bits, pic->width, pic->height)) thumbnail = std::move(pic);
        }
    }
    return thumbnail.get();
}

}  // namespace QELVE
