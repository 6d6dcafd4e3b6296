// A video clip's entry of the project file: the media keys, then "audioEnable" and its volume
// points.
#include <json/json.h>

#include "TVideo.h"

void CTVideo::SaveJson(Json::Value& object, int32_t isZip) const {
  CTAudioStream::SaveJson(object, isZip);
  WriteAudioJson(object);
}

void CTVideo::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  CTAudioStream::LoadJson(object, progress, path);
  if (!object.isObject()) return;
  // A clip without its media has not learnt whether the file has sound; it keeps what the entry
  // says, points included, so that the next save writes them back.
  if (IsMediaUnavailable()) CreateVolumeLine();
  ReadAudioJson(object);
  // A file without sound has nothing to play or edit, whatever the entry says.
  if (!IsMediaUnavailable() && !GetAudioMediaInfo()) {
    SetHasAudio(0);
    ReleaseVolumeLine();
  }
}
