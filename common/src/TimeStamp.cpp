#include "TimeStamp.h"

#include <cmath>

namespace {

// The frame of one rate as the nearest frame of another. Rates that are not
// positive carry no meaning to rescale by, so the frame stays as it is.
int32_t RescaleFrame(int32_t frame, int32_t fromRate, int32_t toRate) {
  if (fromRate == toRate || fromRate <= 0 || toRate <= 0)
    return frame;
  return static_cast<int32_t>(std::lround(static_cast<double>(frame) * toRate / fromRate));
}

// A rescaled frame may round up to a whole second.
CTimeStamp Rescaled(const CTimeStamp& time, int32_t toRate) {
  CTimeStamp out(time.seconds, RescaleFrame(time.frame, time.rate, toRate), toRate);
  if (time.rate != toRate && toRate > 0 && out.frame >= toRate) {
    out.seconds += 1;
    out.frame -= toRate;
  }
  return out;
}

}  // namespace

int32_t CTimeStamp::ToFrames() const {
  // 32-bit result as stored; the product is formed wide so that it wraps rather
  // than overflows.
  if (rate == StoredFrameRate || rate <= 0)
    return static_cast<int32_t>(static_cast<int64_t>(rate) * seconds + frame);
  const CTimeStamp base = Rescaled(*this, StoredFrameRate);
  return static_cast<int32_t>(static_cast<int64_t>(StoredFrameRate) * base.seconds + base.frame);
}

void CTimeStamp::FromFrames(CTimeStamp& time, int32_t frames) {
  const int32_t keepRate = time.rate;
  CTimeStamp base(frames / StoredFrameRate, frames % StoredFrameRate, StoredFrameRate);
  if (keepRate == StoredFrameRate || keepRate <= 0) {
    time.seconds = base.seconds;
    time.frame = base.frame;
    return;
  }
  base = Rescaled(base, keepRate);
  time.seconds = base.seconds;
  time.frame = base.frame;
}

CTimeStamp CTimeStamp::FromFrames(int32_t frames) {
  CTimeStamp time;
  FromFrames(time, frames);
  return time;
}

CTimeStamp CTimeStamp::Add(const CTimeStamp& a, const CTimeStamp& b) {
  const int32_t r = b.rate < a.rate ? b.rate : a.rate;
  const CTimeStamp x = Rescaled(a, r);
  const CTimeStamp y = Rescaled(b, r);
  CTimeStamp sum(x.seconds + y.seconds, x.frame + y.frame, r);
  if (sum.frame >= r) {
    sum.seconds += 1;
    sum.frame -= r;
  }
  return sum;
}

CTimeStamp CTimeStamp::Subtract(const CTimeStamp& a, const CTimeStamp& b) {
  const int32_t r = b.rate < a.rate ? b.rate : a.rate;
  const CTimeStamp x = Rescaled(a, r);
  const CTimeStamp y = Rescaled(b, r);
  CTimeStamp diff(x.seconds - y.seconds, x.frame - y.frame, r);
  if (diff.frame < 0) {
    diff.seconds -= 1;
    diff.frame += r;
  }
  return diff;
}

CString CTimeStamp::Format() const {
  CString out;
  out.Format(u"%.1d:%.2d:%.2d;%.2d", seconds / 3600, (seconds % 3600) / 60, seconds % 60, frame);
  return out;
}

CTimeStamp CTimeStamp::ToRate(int32_t newRate) const {
  return Rescaled(*this, newRate);
}

uint64_t MakeFrameCacheKey(int32_t mediaId, const CTimeStamp& time) {
  if (mediaId < 0)
    return ~0ULL;
  const int64_t s = time.seconds;
  const uint64_t hours = static_cast<uint64_t>(s / 3600) & 0x7F;
  const uint64_t minutes = static_cast<uint64_t>((s % 3600) / 60) & 0x3F;
  const uint64_t secondsInMinute = static_cast<uint64_t>(s % 60) & 0x3F;
  const uint64_t frame = static_cast<uint64_t>(static_cast<uint32_t>(time.frame));
  const uint64_t id = static_cast<uint64_t>(mediaId);
  // What does not fit the low fields goes to the spare high bits, so that a large media id or a
  // frame field of a rate above 32 never makes two frames share a key.
  const uint64_t low = ((((hours * 64 + minutes) * 64 + secondsInMinute) * 32 + (frame & 0x1F)) * 65536) + (id & 0xFFFF);
  return low | (((id >> 16) & 0xFFFF) << 40) | (((frame >> 5) & 0xFF) << 56);
}

uint64_t MakeFrameCacheKey(int32_t mediaId, const CTimeStamp* time) {
  return time != nullptr ? MakeFrameCacheKey(mediaId, *time) : ~0ULL;
}

void SplitFrameCacheKey(uint64_t key, int32_t& mediaId, CTimeStamp& time) {
  mediaId = static_cast<int32_t>((key & 0xFFFF) | (((key >> 40) & 0x7FFF) << 16));
  const int32_t frame = static_cast<int32_t>(((key >> 16) & 0x1F) | (((key >> 56) & 0xFF) << 5));
  const int32_t secondsInMinute = static_cast<int32_t>((key >> 21) & 0x3F);
  const int32_t minutes = static_cast<int32_t>((key >> 27) & 0x3F);
  const int32_t hours = static_cast<int32_t>((key >> 33) & 0x7F);
  time = CTimeStamp(hours * 3600 + minutes * 60 + secondsInMinute, frame, 30);
}
