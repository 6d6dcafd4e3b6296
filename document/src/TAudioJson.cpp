// An audio clip's entry of the project file: the media keys, then "seperatedFlag" and its volume
// points (null when there are none).
#include <json/json.h>

#include "TAudio.h"

void CTAudio::SaveJson(Json::Value& object, int32_t isZip) const {
  CTAudioStream::SaveJson(object, isZip);
  WriteAudioJson(object);
  Json::Value& points = object["attributesAudioControlPoints"];
  if (points.isArray() && points.empty()) points = Json::Value(Json::nullValue);
}

void CTAudio::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  CTAudioStream::LoadJson(object, progress, path);
  if (!object.isObject()) return;
  ReadAudioJson(object);
}
