// "attributesMediaFile" of a media clip: the file's path (the bare name in a zipped export), its
// size and modification time, as the media item has them; a clip whose media is missing writes
// back what it read.
#include <json/json.h>

#include <utility>

#include "TMedia.h"
#include "TextHelpers.h"
#include "Utf.h"

void CTMedia::SaveJson(Json::Value& object, int32_t isZip) const {
  CTElement::SaveJson(object, isZip);
  if (m_bUnavailable && m_storedMediaFile) {
    Json::Value file = *m_storedMediaFile;
    if (isZip && file["filename"].isString()) {
      const CString name(Utf8ToUtf16(file["filename"].asString()).c_str());
      file["filename"] = Utf16ToUtf8(static_cast<LPCWSTR>(GetFileNameOfPath(name)));
    }
    object["attributesMediaFile"] = std::move(file);
  } else if (m_media) {
    WriteMediaFileJson(object, isZip);
  }
}

void CTMedia::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  CTElement::LoadJson(object, progress, path);
  const Json::Value& file = object["attributesMediaFile"];
  // Kept only for a clip without its media, to be written back as it was.
  if (file.isObject() && m_bUnavailable) m_storedMediaFile = std::make_shared<const Json::Value>(file);
}
