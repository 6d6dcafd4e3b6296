// The track object of the project file: its flags, names and height, and its clips, each made by
// the document's element factory from the entry's "_type" and the media bin item of its file.
#include <json/json.h>

#include <utility>

#include <algorithm>

#include "MediaInfoManager.h"
#include "TAudio.h"
#include "TDocument.h"
#include "TMedia.h"
#include "TTrack.h"
#include "TextHelpers.h"
#include "VideoInfo.h"
#include "Utf.h"

namespace {

constexpr int32_t kTrackJsonReadyState = 5;

CString TrackJsonText(const Json::Value& value) {
  return value.isNull() ? CString() : CString(Utf8ToUtf16(value.asString()).c_str());
}

// A bare file name (written for a zipped export) lies in the project file's folder.
CString TrackJsonMediaPath(const CString& fileName, const CString& projectPath) {
  if (fileName.Find(u'\\') >= 0 || fileName.Find(u'/') >= 0 || projectPath.IsEmpty()) return fileName;
  const int32_t slash = std::max(projectPath.ReverseFind(u'\\'), projectPath.ReverseFind(u'/'));
  if (slash < 0) return fileName;
  return projectPath.Left(slash + 1) + fileName;
}

// A flag written as 0/1: true for a true boolean or any non-zero number.
bool TrackJsonFlag(const Json::Value& value) {
  if (value.isBool()) return value.asBool();
  return value.isNumeric() && value.asDouble() != 0;
}

// The sound separated from a video is an audio clip of the video's item, as the separate-audio
// edit makes it; an entry naming an audio file keeps its flag on an ordinary audio clip.
void TrackJsonSeparatedAudio(CTElementHandle& clip, CTDocument& document, CTElement* track, CMediaInfo* item) {
  clip.Release();
  CMediaInfoManager* bin = document.GetMediaInfoManager();
  CRefHandle<CMediaInfo> held = bin ? bin->FindById(item->GetMediaId()) : CRefHandle<CMediaInfo>();
  if (dynamic_cast<CVideoInfo*>(held.Get())) {
    clip = CTElementHandle(new CTAudio(track, held));
    clip->SetId(document.NextElementId());
  } else {
    document.CreateElement(clip, track, item->GetMediaId());
  }
  if (auto* audio = dynamic_cast<CTAudio*>(clip.Get())) audio->SetSeparatedFlag(1);
}

}  // namespace

void CTTrack::SaveJson(Json::Value& object, int32_t isZip) const {
  int32_t index = 0;
  if (CTContainer* parent = dynamic_cast<CTContainer*>(m_pParent)) {
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
      if (parent->GetChildren()[static_cast<size_t>(i)].Get() == this) index = i;
  }
  object["count"] = static_cast<int>(m_children.size());
  object["index"] = index;
  object["name"] = Utf16ToUtf8(static_cast<LPCWSTR>(m_strName));
  object["defaultname"] = Utf16ToUtf8(static_cast<LPCWSTR>(m_strDefaultName));
  object["islock"] = m_bLocked ? 1 : 0;
  object["isdisable"] = m_bEnabled == 0;
  object["isvirtual"] = m_bVirtual ? 1 : 0;
  object["height"] = m_nHeight;
  Json::Value clips(Json::arrayValue);
  for (const CTElementHandle& child : m_children) {
    Json::Value entry(Json::objectValue);
    child->SaveJson(entry, isZip);
    clips.append(std::move(entry));
  }
  object["telements"] = std::move(clips);
}

void CTTrack::LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) {
  if (!object.isObject()) return;
  m_bEnabled = object["isdisable"].asBool() ? 0 : 1;
  m_bLocked = object["islock"].asBool() ? 1 : 0;
  const int32_t height = object["height"].asInt();
  if (height > 0) m_nHeight = height;
  m_strName = TrackJsonText(object["name"]);
  m_strDefaultName = TrackJsonText(object["defaultname"]);

  CTDocument* document = GetDocument();
  const Json::Value& clips = object["telements"];
  // "count" says how many entries to read; the entries past the array's end would be null and
  // make nothing, so the array bounds the loop.
  const int64_t stored = object["count"].asInt64();
  const Json::ArrayIndex available = clips.isArray() ? clips.size() : 0;
  const Json::ArrayIndex count =
      stored <= 0 ? 0 : static_cast<Json::ArrayIndex>(std::min<int64_t>(stored, static_cast<int64_t>(available)));
  for (Json::ArrayIndex i = 0; document && i < count; ++i) {
    const Json::Value& entry = clips[i];
    if (!entry.isObject()) continue;
    const std::string type = entry["_type"].isString() ? entry["_type"].asString() : std::string();
    CTElementHandle clip;
    if (type == "CAPTION") {
      document->CreateElement(clip, this, -1);
    } else if (type == "IMAGE" || type == "VIDEO" || type == "AUDIO") {
      const Json::Value& file = entry["attributesMediaFile"];
      if (!file.isObject()) continue;
      CMediaInfoManager* bin = document->GetMediaInfoManager();
      CMediaInfo* item = bin ? bin->FindByPath(TrackJsonMediaPath(TrackJsonText(file["filename"]), path)) : nullptr;
      if (!item) continue;
      if (type == "AUDIO" && TrackJsonFlag(entry["seperatedFlag"]))
        TrackJsonSeparatedAudio(clip, *document, this, item);
      else
        document->CreateElement(clip, this, item->GetMediaId());
      // A clip whose file is missing or not usable stays on the track with the missing-media
      // look, so that the next save keeps it.
      if (auto* media = dynamic_cast<CTMedia*>(clip.Get()))
        media->SetMediaUnavailable(item->GetState() != kTrackJsonReadyState ? 1 : 0);
    }
    if (!clip) continue;
    clip->LoadJson(entry, progress, path);
    AddChild(clip);
  }
  SetLocked(m_bLocked);
  SetEnabled(m_bEnabled);
}
