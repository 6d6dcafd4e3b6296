// A caption's entry of the project file: the element keys, then its text and style runs.
#include <json/json.h>

#include "TCaption.h"

void CTCaption::SaveJson(Json::Value& object, int32_t isZip) const {
  CTElement::SaveJson(object, isZip);
  WriteCaptionJson(object);
}

void CTCaption::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  CTElement::LoadJson(object, progress, path);
  if (!object.isObject()) return;
  ReadCaptionJson(object);
}
