// "attributesMediaFile" of a media clip: the file's path (the bare name in a zipped export), its
// size and modification time.
#include <json/json.h>
#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "TMedia.h"
#include "TextHelpers.h"
#include "Utf.h"

namespace {

Json::Value MediaJsonFileObject(const CMediaInfo& item, int32_t isZip) {
  const CString path = item.GetFilePath();
  Json::Value file(Json::objectValue);
  file["filename"] = Utf16ToUtf8(static_cast<LPCWSTR>(isZip ? GetFileNameOfPath(path) : path));
  std::u16string native(static_cast<LPCWSTR>(path));
  for (char16_t& c : native)
    if (c == u'\\') c = u'/';
  struct stat info {};
  Json::UInt64 size = 0;
  std::string modified;
  if (::stat(Utf16ToUtf8(native).c_str(), &info) == 0) {
    size = static_cast<Json::UInt64>(info.st_size);
    std::tm local{};
    const time_t when = info.st_mtime;
    char text[32] = {};
    if (localtime_r(&when, &local) && std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local)) modified = text;
  }
  file["size"] = size;
  file["lastmodification"] = modified;
  return file;
}

}  // namespace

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
    object["attributesMediaFile"] = MediaJsonFileObject(*m_media, isZip);
  }
}

void CTMedia::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  CTElement::LoadJson(object, progress, path);
  const Json::Value& file = object["attributesMediaFile"];
  // Kept only for a clip without its media, to be written back as it was.
  if (file.isObject() && m_bUnavailable) m_storedMediaFile = std::make_shared<const Json::Value>(file);
}
