// Where a media file's first video and first audio stream begin and how long they last, as the
// container says (libavformat), for tests that check sound and picture are in step.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>

struct CMediaStreamTimes {
  double videoStart = -1, videoLength = -1;  // seconds; -1 without such a stream
  double audioStart = -1, audioLength = -1;

  bool Read(const std::string& path) {
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) != 0) return false;
    const bool found = avformat_find_stream_info(file, nullptr) >= 0;
    for (unsigned i = 0; found && i < file->nb_streams; ++i) {
      const AVStream* st = file->streams[i];
      const AVMediaType type = st->codecpar->codec_type;
      double* start = type == AVMEDIA_TYPE_VIDEO ? &videoStart : type == AVMEDIA_TYPE_AUDIO ? &audioStart : nullptr;
      if (!start || *start >= 0) continue;
      *start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time * av_q2d(st->time_base);
      (type == AVMEDIA_TYPE_VIDEO ? videoLength : audioLength) = st->duration * av_q2d(st->time_base);
    }
    avformat_close_input(&file);
    return found;
  }
  // The end of each stream on the file's time line.
  double VideoEnd() const { return videoStart + videoLength; }
  double AudioEnd() const { return audioStart + audioLength; }
};
