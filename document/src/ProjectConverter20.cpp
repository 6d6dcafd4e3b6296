/*
 * Reads a version 2.0 project archive into media items, tracks and timeline elements, then writes
 * them out as a JSON project in a temporary folder. Load takes the bytes from disk, LoadBytes
 * checks the version, and ReadBody walks the archive strictly in stored order. Loading fills
 * m_mediaItems, m_tracks and m_unconverted, and the writing half works from the first two, so a
 * load has to come before Convert. Elements that cannot be placed are noted in m_unconverted and
 * do not fail the load.
 */
#include "ProjectConverter20.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <utility>

#include "AdvancedOptions.h"
#include "AppServices.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "ProjectFile.h"
#include "Utf.h"

namespace {

// Looked up by the index stored in the archive, so the order matters: index 0 is 8 and index 5 is
// 14, the same as the default size.
const int32_t kConverter20FontSizes[16] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// An older file is read whole; nothing real comes near this size.
constexpr std::streamoff kConverter20MaxFile = 256 * 1024 * 1024;

std::string Converter20NativePath(const CString& path) {
  std::u16string text(static_cast<LPCWSTR>(path));
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  return Utf16ToUtf8(text);
}

// Creates the missing parents first, then the folder itself. An empty path runs no mkdir and fails
// at the final stat.
bool Converter20MakeFolder(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (::mkdir(path.substr(0, i).c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Reading appends to these lists, so a converter that is used for a second project needs this call
// first.
void CProjectConverter20::Reset() {
  m_nFontSize = 14;
  m_strFontName = u"Arial";
  m_mediaItems.clear();
  m_tracks.clear();
  m_unconverted.clear();
}

CString CProjectConverter20::VersionKey(const CString& version) {
  const int dot = version.Find(u'.');
  if (dot < 0) return CString();
  // Keeps as many characters after the first dot as there are before it: "2.0.1" has its dot at 1
  // and gives Left(3), "2.0"; "10.25.3" gives Left(5), "10.25". A text without a dot gives an
  // empty key, which LoadBytes reports as an unknown version.
  return version.Left(2 * dot + 1);
}

int32_t CProjectConverter20::Load(const CString& path) {
  std::ifstream in(Converter20NativePath(path), std::ios::binary);
  if (!in) return ResultFailed;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the seek failed. Both limits are checked before the buffer of that size is
  // allocated.
  if (size < 0 || size > kConverter20MaxFile) return ResultFailed;
  in.seekg(0, std::ios::beg);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return ResultFailed;
  return LoadBytes(std::move(bytes));
}

int32_t CProjectConverter20::LoadBytes(std::string bytes) {
  CArchiveReader20 archive(std::move(bytes));
  try {
    const CString key = VersionKey(archive.ReadString());
    if (key == u"1.0") return ResultNotReadable;
    if (key != u"2.0") return ResultUnknownVersion;
    // A std::exception thrown at any depth of the reading ends as ResultFailed. What was read
    // before it stays in the lists, so the result has to be checked before converting.
    ReadBody(archive);
  } catch (const std::exception&) {
    return ResultFailed;
  }
  return ResultRead;
}

void CProjectConverter20::ReadBody(CArchiveReader20& archive) {
  // Strings and numbers whose values are not kept are still read, because only reading them moves
  // the archive on to the next field.
  for (int i = 0; i < 4; ++i) archive.ReadString();
  const bool rejected = ReadMediaBin(archive);
  ReadCaptionDefaults(archive);
  archive.ReadString();
  archive.ReadString();
  ReadTracks(archive);
  ReadElements(archive);
  // Linking waits until all elements are read, since the clip that follows a transition may be
  // stored later than the clip that owns it.
  for (const auto& track : m_tracks) track->LinkTransitions();
  archive.ReadString();
  // The message is sent once, after the whole body was read, however many media files were
  // rejected.
  if (rejected && m_sink) {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    const LPCWSTR text = u"Cannot load one or more media files because of unsupported file type or missing codec.";
    m_sink(language ? language->GetString(u"MediaBinMenu", u"IDS_MEDIA_BIN_UNSUPPORTED", text) : CString(text));
  }
}

bool CProjectConverter20::ReadMediaBin(CArchiveReader20& archive) {
  const int32_t count = archive.ReadInt32();
  // The smallest record: fixed fields and two empty strings.
  archive.RequireItems(count, 4 + 28 + 8 + 8 + 80 + 1 + 1 + 16 + 8);
  bool rejected = false;
  for (int32_t i = 0; i < count; ++i) {
    CRefHandle<CMediaItem20> item(new CMediaItem20());
    // Read consumes the whole record even when it returns false, so the next item still starts at
    // the right byte.
    if (item->Read(archive))
      m_mediaItems.push_back(item);
    else
      rejected = true;
  }
  return rejected;
}

void CProjectConverter20::ReadCaptionDefaults(CArchiveReader20& archive) {
  const int32_t index = archive.ReadInt32();
  archive.ReadInt32();
  archive.ReadInt32();
  // An index outside the list keeps the default size.
  m_nFontSize = index >= 0 && index < 16 ? kConverter20FontSizes[index] : 14;
  m_strFontName = u"Arial";
}

void CProjectConverter20::ReadTracks(CArchiveReader20& archive) {
  // The virtual track takes index 0 and the four stored tracks follow as 1 to 4. FindTrackByKind
  // and the track's WriteJson rely on these positions.
  m_tracks.push_back(CRefHandle<CSimpleTrack20>(new CSimpleTrack20()));
  archive.ReadInt32();
  for (int i = 0; i < 4; ++i) {
    CRefHandle<CSimpleTrack20> track(new CSimpleTrack20());
    track->Read(archive);
    m_tracks.push_back(track);
  }
}

// Returns the first stored track of the kind, or nullptr, which makes ReadElements note the
// element as unconverted.
CSimpleTrack20* CProjectConverter20::FindTrackByKind(int32_t kind) const {
  // The virtual track (kind 0) never holds clips.
  for (size_t i = 1; i < m_tracks.size(); ++i)
    if (m_tracks[i]->m_nKind == kind) return m_tracks[i].Get();
  return nullptr;
}

// Kinds 2 and 3 share one record layout and so one class; they differ only in the track they go
// to. An unknown kind gives an empty handle.
CRefHandle<CSimpleElement20> CProjectConverter20::CreateElement(int32_t kind) {
  switch (kind) {
    case 1:
      return CRefHandle<CSimpleElement20>(new CSimpleVideoElement20());
    case 2:
    case 3:
      return CRefHandle<CSimpleElement20>(new CSimpleAudioElement20());
    case 4:
      return CRefHandle<CSimpleElement20>(new CSimpleCaptionElement20());
    default:
      return {};
  }
}

void CProjectConverter20::NoteUnconverted(const CSimpleElement20& element, LPCWSTR reason) {
  const auto* media = dynamic_cast<const CSimpleMediaElement20*>(&element);
  // Media elements are named by their path, the others by their text.
  CString line;
  line.Format(u"%s %s at %.2f s: %s", static_cast<LPCWSTR>(element.m_strType),
              static_cast<LPCWSTR>(media ? media->m_strMediaPath : element.m_strText), static_cast<double>(element.m_fBegin),
              reason);
  m_unconverted.push_back(line);
}

void CProjectConverter20::ReadElements(CArchiveReader20& archive) {
  const int32_t count = archive.ReadInt32();
  // The smallest entry: two kinds and a caption record without characters.
  archive.RequireItems(count, 8 + 4 + 16 + 1 + 8 + 8 + 4 + 4);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = archive.ReadInt32();
    const int32_t split = archive.ReadInt32();
    // A nonzero split overrides the stored kind: kind 2 with split 1 is read as an audio record
    // and placed on the track of kind 3.
    const int32_t effective = split != 0 ? 3 : kind;
    CRefHandle<CSimpleElement20> element = CreateElement(effective);
    // A kind without a known record cannot be stepped over: the file is damaged.
    if (!element) throw CArchiveReadError20("an element of unknown kind");
    // The record has to be read before the checks below, because its length is known only by
    // reading it. Dropping an element earlier would leave the archive in the middle of its record.
    element->Serialize(archive);
    CSimpleTrack20* track = FindTrackByKind(effective);
    const auto* media = dynamic_cast<const CSimpleMediaElement20*>(element.Get());
    if (!track) {
      NoteUnconverted(*element, u"no track of its kind");
    } else if (media && !FileExists20(media->m_strMediaPath)) {
      NoteUnconverted(*element, u"the media file is missing");
    } else {
      track->m_elements.push_back(element);
    }
  }
}

// --- writing -----------------------------------------------------------------------------------

void CProjectConverter20::BuildJson(Json::Value& root) const {
  // Canvas settings are fixed here and do not come from the archive; the caption font and size are
  // the ones ReadCaptionDefaults set.
  root = Json::Value(Json::objectValue);
  Json::Value app(Json::objectValue);
  app["name"] = kProjectAppName;
  app["platform"] = kProjectAppPlatform;
  app["version"] = kProjectAppVersion;
  root["appclient"] = std::move(app);
  Json::Value setting(Json::objectValue);
  setting["iszip"] = 0;
  setting["isautosave"] = 0;
  root["projectsetting"] = std::move(setting);
  auto colour = [](int r, int g, int b) {
    Json::Value c(Json::objectValue);
    c["r"] = r;
    c["g"] = g;
    c["b"] = b;
    return c;
  };
  Json::Value canvas(Json::objectValue);
  canvas["dimensionpreset"] = 1;
  canvas["width"] = 1920;
  canvas["height"] = 1080;
  // Has to agree with SecondsToFrames20, which counts 30 frames to the second for the times
  // written below.
  canvas["editrate"] = 30;
  canvas["lockratio"] = 1;
  canvas["backgroundcolor"] = colour(0, 0, 0);
  Json::Value scale(Json::objectValue);
  scale["scalefitchecked"] = 1;
  scale["scaletype"] = 8;
  scale["scalevalue"] = 100;
  scale["scaletext"] = "%100";
  canvas["scale"] = std::move(scale);
  root["canvassetting"] = std::move(canvas);
  Json::Value caption(Json::objectValue);
  caption["fontname"] = Utf16ToUtf8(static_cast<LPCWSTR>(m_strFontName));
  caption["fontsize"] = m_nFontSize;
  caption["alignment"] = 2;
  caption["opacity"] = 100;
  caption["position"] = 0;
  caption["backgroundcolor"] = colour(0, 0, 0);
  caption["foregroundcolor"] = colour(255, 255, 255);
  root["globalcaptionattributes"] = std::move(caption);
  WriteMediaBin(root);
  WriteTimeline(root);
}

void CProjectConverter20::WriteMediaBin(Json::Value& root) const {
  Json::Value bin(Json::arrayValue);
  for (const auto& item : m_mediaItems) {
    Json::Value entry(Json::objectValue);
    item->WriteJson(entry);
    bin.append(std::move(entry));
  }
  root["mediabin"] = std::move(bin);
}

void CProjectConverter20::WriteTimeline(Json::Value& root) const {
  Json::Value timeline(Json::objectValue);
  timeline["duration"] = 0;
  timeline["leftselection"] = 0;
  timeline["rightselection"] = 0;
  timeline["playhead"] = 0;
  timeline["trackcount"] = static_cast<int>(m_tracks.size());
  Json::Value tracks(Json::arrayValue);
  for (size_t i = 0; i < m_tracks.size(); ++i) {
    Json::Value entry(Json::objectValue);
    // The position in the list is passed on because it decides the track's label and whether it is
    // written as virtual.
    m_tracks[i]->WriteJson(entry, static_cast<int32_t>(i));
    tracks.append(std::move(entry));
  }
  timeline["tracks"] = std::move(tracks);
  root["timeline"] = std::move(timeline);
}

// Prefers the temporary folder of the advanced options, then TMPDIR, then /tmp; an empty TMPDIR
// counts as unset. The options lock is released before any folder or file is created.
bool CProjectConverter20::Convert(CString& outPath) {
  CString folder;
  if (m_pOptions) {
    CLockedOptionsRef ref = m_pOptions->GetAdvancedOptions();
    COptionsLock lock(ref);
    if (auto* advanced = dynamic_cast<CAdvancedOptions*>(lock.Get())) folder = advanced->GetTempFolder();
  }
  if (folder.IsEmpty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = CString(Utf8ToUtf16(tmp && *tmp ? tmp : "/tmp").c_str());
  }
  return ConvertInFolder(folder + u"/20ToHigher", outPath);
}

// The path is filled in before the write, so success is told by the return value and not by a
// nonempty outPath.
bool CProjectConverter20::ConvertInFolder(const CString& folder, CString& outPath) {
  const std::string native = Converter20NativePath(folder);
  outPath.Empty();
  if (!Converter20MakeFolder(native)) return false;
  for (int n = 1; n < 1000000; ++n) {
    const std::string candidate = native + "/temp" + std::to_string(n) + ".mtxpx";
    struct stat info {};
    // Takes the first free number: with temp1 and temp2 present, the project becomes temp3.mtxpx.
    // Earlier conversions are left in place.
    if (::stat(candidate.c_str(), &info) == 0) continue;
    outPath = CString(Utf8ToUtf16(candidate).c_str());
    Json::Value root;
    BuildJson(root);
    return WriteFileAtomically(outPath, FormatProjectJson(root));
  }
  return false;
}
