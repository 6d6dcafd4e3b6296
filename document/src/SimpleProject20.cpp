/*
 * Decodes the records of a 2.0 project archive and writes them as the JSON of the newer project
 * format. CArchiveReader20 holds the bytes and a position that moves forward with each read, so a
 * record has to read or skip all its fields in stored order; running out of data throws. Derived
 * elements call their base class first in Serialize and WriteJson, then handle their own part.
 * Times stay in seconds as read and become frames, 30 to the second, on output. LinkTransitions
 * halves durations, so it runs once, between reading and writing.
 */
#include "SimpleProject20.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <cstring>
#include <ctime>

#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "Utf.h"
#include "WinText.h"

namespace {

// Keeps the frame count inside int32: 71582787 whole seconds give 2147483610 frames, and the
// remaining fraction adds fewer than 30.
constexpr double kSimple20MaxSeconds = 2147483647.0 / 30.0 - 1.0;
constexpr int32_t kSimple20BoldWeight = 700;
constexpr int32_t kSimple20NormalWeight = 400;

std::string Simple20Utf8(const CString& text) { return Utf16ToUtf8(static_cast<LPCWSTR>(text)); }

std::string Simple20NativePath(const CString& path) {
  std::u16string text(static_cast<LPCWSTR>(path));
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  return Utf16ToUtf8(text);
}

bool Simple20ExtensionIn(const CString& path, const char16_t* list) {
  const CString extension = ExtensionOf20(path);
  if (extension.IsEmpty()) return false;
  CString items(list);
  items.MakeUpper();
  CString upper = extension;
  upper.MakeUpper();
  int start = 0;
  while (start <= items.GetLength()) {
    int end = items.Find(u';', start);
    if (end < 0) end = items.GetLength();
    // Compares whole items, so "ts" matches TS but not the end of MTS. The last item has no
    // semicolon and ends at the list's length.
    if (items.Mid(start, end - start) == upper) return true;
    start = end + 1;
  }
  return false;
}

const char16_t kSimple20AudioTypes[] = u"WMA;MP3;WAV;AAC;AC3;OGG;M4A";
const char16_t kSimple20VideoTypes[] = u"AVI;MP4;MPG;MPEG;WMV;FLV;MOV;TS;MTS;M2TS;ASF;M4V";

// Runs of one style over the per-character values: on opens or continues a run, off closes it at
// the previous index, anything else leaves it as it is.
void Simple20StyleRuns(const std::vector<int32_t>& values, int32_t on, int32_t off, uint32_t name, Json::Value& runs) {
  // Ranges are written from 1 with both ends included, while open is an index from 0. For the
  // weights 400, 700, 700, 400 the run opens at 1 and closes at 3, giving rangeStart 2 and
  // rangeEnd 3.
  int64_t open = -1;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == on) {
      if (open < 0) open = static_cast<int64_t>(i);
    } else if (values[i] == off && open >= 0) {
      Json::Value run(Json::objectValue);
      run["name"] = name;
      run["rangeStart"] = static_cast<Json::Int64>(open + 1);
      run["rangeEnd"] = static_cast<Json::Int64>(i);
      runs.append(std::move(run));
      open = -1;
    }
  }
  // Writes a run that reaches the last character. If the last value is neither on nor off, the
  // open run is dropped.
  if (open >= 0 && !values.empty() && values.back() == on) {
    Json::Value run(Json::objectValue);
    run["name"] = name;
    run["rangeStart"] = static_cast<Json::Int64>(open + 1);
    run["rangeEnd"] = static_cast<Json::Int64>(values.size());
    runs.append(std::move(run));
  }
}

// end - begin, held within the range of a frame count.
int32_t Simple20FramesBetween(int32_t begin, int32_t end) {
  // The difference is taken in 64 bits, because two int32 values can lie further apart than an
  // int32 holds.
  const int64_t d = static_cast<int64_t>(end) - begin;
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(d, INT32_MAX)));
}

}  // namespace

// --- archive -----------------------------------------------------------------------------------

const unsigned char* CArchiveReader20::Take(size_t count) {
  // The check comes before the move, so a failed read leaves the position where it was. The
  // returned pointer leads into the reader's own buffer and is usable only while that lives.
  if (count > Remaining()) throw CArchiveReadError20("the file ends inside a field");
  const unsigned char* at = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_position;
  m_position += count;
  return at;
}

int32_t CArchiveReader20::ReadInt32() {
  const unsigned char* b = Take(4);
  // Numbers are stored with the lowest byte first: 1E 00 00 00 is 30. Widening to unsigned before
  // the shifts keeps the top byte out of the sign bit of an int.
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int64_t CArchiveReader20::ReadInt64() {
  const unsigned char* b = Take(8);
  uint64_t v = 0;
  // Goes from the last byte to the first, so the highest byte is shifted furthest up.
  for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
  return static_cast<int64_t>(v);
}

float CArchiveReader20::ReadFloat32() {
  const uint32_t bits = static_cast<uint32_t>(ReadInt32());
  float value;
  // Copying the bits reinterprets them as a float without breaking the aliasing rules.
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

double CArchiveReader20::ReadFloat64() {
  const uint64_t bits = static_cast<uint64_t>(ReadInt64());
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void CArchiveReader20::Skip(size_t count) { Take(count); }

// Stops a damaged count before a loop starts to allocate for it: 10 items of 28 bytes need 280
// bytes left. Dividing what remains avoids an overflow in the product. Zero and negative counts
// pass, and the callers' loops then do nothing.
void CArchiveReader20::RequireItems(int64_t count, size_t itemSize) const {
  if (count > 0 && static_cast<uint64_t>(count) > Remaining() / (itemSize ? itemSize : 1))
    throw CArchiveReadError20("a count is larger than the file");
}

// A length takes one byte, or grows to 2, 4 and then 8 bytes whenever the shorter field is all
// ones: 05 is 5, and FF 2C 01 is 300.
uint64_t CArchiveReader20::ReadLength() {
  const uint8_t small = *Take(1);
  if (small < 0xFF) return small;
  const unsigned char* w = Take(2);
  const uint16_t word = static_cast<uint16_t>(w[0] | w[1] << 8);
  // A second wide mark is not a length.
  if (word == 0xFFFE) throw CArchiveReadError20("a damaged string length");
  if (word < 0xFFFF) return word;
  const uint32_t dword = static_cast<uint32_t>(ReadInt32());
  if (dword < 0xFFFFFFFFu) return dword;
  return static_cast<uint64_t>(ReadInt64());
}

// Reads the same length prefix as ReadLength, with one addition: FF FE FF marks the text as wide,
// and a fresh length follows it. FF FE FF 02 is then two characters in four bytes. Without the
// mark, the text is in the ANSI code page and its length counts bytes.
CString CArchiveReader20::ReadString() {
  bool wide = false;
  uint64_t length;
  const uint8_t first = *Take(1);
  if (first < 0xFF) {
    length = first;
  } else {
    const unsigned char* w = Take(2);
    const uint16_t word = static_cast<uint16_t>(w[0] | w[1] << 8);
    if (word == 0xFFFE) {
      wide = true;
      length = ReadLength();
    } else if (word < 0xFFFF) {
      length = word;
    } else {
      const uint32_t dword = static_cast<uint32_t>(ReadInt32());
      length = dword < 0xFFFFFFFFu ? dword : static_cast<uint64_t>(ReadInt64());
    }
  }
  const uint64_t bytes = wide ? length * 2 : length;
  // The length is tested as well as the byte count, because doubling a huge length can wrap round
  // to a small number.
  if (length > Remaining() || bytes > Remaining()) throw CArchiveReadError20("a string is longer than the file");
  const unsigned char* data = Take(static_cast<size_t>(bytes));
  if (wide) {
    std::u16string text(static_cast<size_t>(length), u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    // Passing only a pointer ends the string at its first zero character, although the reader has
    // moved past all of it.
    return CString(text.c_str());
  }
  if (length == 0) return CString();
  const int count = static_cast<int>(length);
  const LPCSTR narrow = reinterpret_cast<LPCSTR>(data);
  // The first call only measures the converted text and the second fills the buffer. Text that
  // cannot be converted becomes an empty string.
  const int needed = MultiByteToWideChar(CP_ACP, 0, narrow, count, nullptr, 0);
  if (needed <= 0) return CString();
  std::u16string text(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow, count, reinterpret_cast<LPWSTR>(text.data()), needed);
  return CString(text.c_str());
}

// Cuts towards zero, whole seconds and fraction apart: 2.5 gives 2 * 30 + 15 = 75, and -1.5 gives
// -45. Infinite and undefined values give 0, others are held within the limit above.
int32_t SecondsToFrames20(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  const double t = std::max(-kSimple20MaxSeconds, std::min(seconds, kSimple20MaxSeconds));
  const double whole = std::trunc(t);
  const int32_t frame = static_cast<int32_t>(std::trunc((t - whole) * 30.0));
  return static_cast<int32_t>(whole) * 30 + frame;
}

bool FileExists20(const CString& path) {
  struct stat info {};
  // Only a regular file counts; a folder or an empty path gives false.
  return !path.IsEmpty() && ::stat(Simple20NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CString ExtensionOf20(const CString& path) {
  const int dot = path.ReverseFind(u'.');
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  // A dot before the last slash belongs to a folder: "C:\a.b\clip" has no extension.
  if (dot < 0 || dot < slash) return CString();
  return path.Mid(dot + 1);
}

// --- transition --------------------------------------------------------------------------------

void CSimpleTransition20::Read(CArchiveReader20& archive) {
  archive.ReadInt32();
  m_nType = archive.ReadInt32();
  m_strName = archive.ReadString();
  m_dDuration = archive.ReadFloat64();
  // A stored transition sits at the end of its clip; only AddBeginTransition makes one with
  // direction 0.
  m_nDirection = 1;
}

// Types from 2 to 12 keep their number and others become 0.
int32_t CSimpleTransition20::MapType(int32_t type) { return type >= 2 && type <= 12 ? type : 0; }

void CSimpleTransition20::WriteJson(Json::Value& object, int32_t clipFrames) const {
  const int32_t length = SecondsToFrames20(m_dDuration);
  object["type"] = static_cast<Json::UInt>(MapType(m_nType));
  object["direction"] = static_cast<Json::UInt>(m_nDirection ? 1 : 0);
  // Positions count from the start of the clip. For 1 second in a clip of 150 frames, an end
  // transition covers 120 to 150 and a begin transition 0 to 30.
  object["begintimestamp"] = m_nDirection ? Simple20FramesBetween(length, clipFrames) : 0;
  object["endtimestamp"] = m_nDirection ? clipFrames : length;
  if (!m_strConnectionKey.IsEmpty()) object["connectionkey"] = Simple20Utf8(m_strConnectionKey);
}

// --- elements ----------------------------------------------------------------------------------

void CSimpleElement20::Serialize(CArchiveReader20& archive) {
  archive.ReadInt32();
  archive.Skip(16);
  m_strText = archive.ReadString();
  m_fBegin = archive.ReadFloat32();
  m_fEnd = archive.ReadFloat32();
  archive.Skip(8);
  archive.ReadInt32();
}

void CSimpleElement20::WriteJson(Json::Value& object) const {
  object["_type"] = Simple20Utf8(m_strType);
  object["begintimestamp"] = BeginFrames();
  // Both ends are turned into frames before subtracting, so a clip's start plus its duration falls
  // exactly on its end frame, where the next clip may begin.
  object["duration"] = Simple20FramesBetween(BeginFrames(), EndFrames());
  // m_bMedia is set by the media elements' Serialize, so captions write zeros for the source
  // range.
  object["internalbegintimestamp"] = m_bMedia ? SecondsToFrames20(m_dSourceBegin) : 0;
  object["internalduration"] =
      m_bMedia ? Simple20FramesBetween(SecondsToFrames20(m_dSourceBegin), SecondsToFrames20(m_dSourceEnd)) : 0;
}

void CSimpleMediaElement20::Serialize(CArchiveReader20& archive) {
  CSimpleElement20::Serialize(archive);
  m_strMediaPath = archive.ReadString();
  archive.Skip(24);
  m_dSourceBegin = archive.ReadFloat64();
  m_dSourceEnd = archive.ReadFloat64();
  m_bMedia = 1;
}

void CSimpleMediaElement20::WriteJson(Json::Value& object) const {
  CSimpleElement20::WriteJson(object);
  Json::Value file(Json::objectValue);
  file["filename"] = Simple20Utf8(m_strMediaPath);
  file["size"] = 0;
  file["lastmodification"] = "";
  object["attributesMediaFile"] = std::move(file);
}

void CSimpleVideoElement20::Serialize(CArchiveReader20& archive) {
  CSimpleMediaElement20::Serialize(archive);
  m_nKind = 1;
  // A nonzero number announces a transition record; after zero the element ends here.
  if (archive.ReadInt32() != 0) {
    m_endTransition = CRefHandle<CSimpleTransition20>(new CSimpleTransition20());
    m_endTransition->Read(archive);
  }
  m_strType = u"VIDEO";
}

// Copies the transition of the clip before, at half its duration, and places it at the start of
// this one. The key ties the two halves together.
void CSimpleVideoElement20::AddBeginTransition(const CSimpleTransition20& endTransition, const CString& key) {
  m_beginTransition = CRefHandle<CSimpleTransition20>(new CSimpleTransition20());
  m_beginTransition->m_strName = endTransition.m_strName;
  m_beginTransition->m_nType = endTransition.m_nType;
  m_beginTransition->m_dDuration = endTransition.m_dDuration / 2;
  m_beginTransition->m_nDirection = 0;
  m_beginTransition->m_strConnectionKey = key;
}

void CSimpleVideoElement20::WriteJson(Json::Value& object) const {
  CSimpleMediaElement20::WriteJson(object);
  object["audioEnable"] = 0;
  object["attributesAudioControlPoints"] = Json::Value(Json::nullValue);
  if (m_beginTransition || m_endTransition) {
    Json::Value transitions(Json::arrayValue);
    const int32_t frames = Simple20FramesBetween(BeginFrames(), EndFrames());
    // The begin transition is written before the end one, and the list is left out when there is
    // neither.
    for (const auto& t : {m_beginTransition, m_endTransition}) {
      if (!t) continue;
      Json::Value entry(Json::objectValue);
      t->WriteJson(entry, frames);
      transitions.append(std::move(entry));
    }
    object["attributesTransitions"] = std::move(transitions);
  }
}

void CSimpleAudioElement20::Serialize(CArchiveReader20& archive) {
  CSimpleMediaElement20::Serialize(archive);
  // Split sound of kind 3 also gets 2 here; its track is chosen by the kind the converter worked
  // out, not by this field.
  m_nKind = 2;
  const int32_t count = archive.ReadInt32();
  // One point takes 8 + 16 + 4 = 28 bytes.
  archive.RequireItems(count, 28);
  m_points.clear();
  for (int32_t i = 0; i < count; ++i) {
    Point point{};
    point.time = archive.ReadFloat64();
    archive.Skip(16);
    point.value = archive.ReadInt32();
    m_points.push_back(point);
  }
  m_strType = u"AUDIO";
}

void CSimpleAudioElement20::WriteJson(Json::Value& object) const {
  CSimpleMediaElement20::WriteJson(object);
  // Gives 1 for sound whose path does not have an audio extension, such as an .mp4, and 0 for an
  // audio file.
  object["seperatedFlag"] = Simple20ExtensionIn(m_strMediaPath, kSimple20AudioTypes) ? 0 : 1;
  if (m_points.empty()) {
    object["attributesAudioControlPoints"] = Json::Value(Json::nullValue);
    return;
  }
  Json::Value points(Json::arrayValue);
  for (const Point& p : m_points) {
    Json::Value entry(Json::objectValue);
    const int32_t frames = SecondsToFrames20(p.time);
    // The stored value is an offset from 100: 0 becomes 100 and -100 becomes 0. The sum is made in
    // 64 bits so that a large value cannot overflow.
    entry["percent"] = static_cast<Json::Int64>(p.value) + 100;
    entry["timestamp"] = frames;
    // Any point that falls in frame 0 is marked: 0.02 s is cut to frame 0 as well.
    entry["default"] = frames == 0 ? 1 : 0;
    points.append(std::move(entry));
  }
  object["attributesAudioControlPoints"] = std::move(points);
}

void CSimpleCaptionElement20::Serialize(CArchiveReader20& archive) {
  CSimpleElement20::Serialize(archive);
  m_nKind = 4;
  const int32_t count = archive.ReadInt32();
  // Each character has three int32 values, 12 bytes in all.
  archive.RequireItems(count, 12);
  // The lists are stored one after the other, all weights, then all italics, then all underlines,
  // so they cannot be read character by character.
  for (std::vector<int32_t>* list : {&m_weights, &m_italic, &m_underline}) {
    list->clear();
    for (int32_t i = 0; i < count; ++i) list->push_back(archive.ReadInt32());
  }
  m_strType = u"CAPTION";
}

void CSimpleCaptionElement20::WriteJson(Json::Value& object) const {
  CSimpleElement20::WriteJson(object);
  Json::Value attributes(Json::objectValue);
  attributes["text"] = Simple20Utf8(m_strText);
  Json::Value runs(Json::arrayValue);
  // The names 1, 2 and 3 stand for weight, italic and underline. A weight other than 700 or 400
  // neither opens nor closes a run.
  Simple20StyleRuns(m_weights, kSimple20BoldWeight, kSimple20NormalWeight, 1, runs);
  Simple20StyleRuns(m_italic, 1, 0, 2, runs);
  Simple20StyleRuns(m_underline, 1, 0, 3, runs);
  attributes["textAttribute"] = runs.empty() ? Json::Value(Json::nullValue) : runs;
  object["attributes"] = std::move(attributes);
}

// --- track -------------------------------------------------------------------------------------

void CSimpleTrack20::Read(CArchiveReader20& archive) {
  m_strName = archive.ReadString();
  const int32_t number = archive.ReadInt32();
  // Works out 4 - number, so a stored 1 gives "Track 3"; the helper keeps an extreme number from
  // overflowing.
  m_strDefaultName.Format(u"Track %d", Simple20FramesBetween(number, 4));
  m_bLocked = archive.ReadInt32() != 0 ? 1 : 0;
  m_nKind = archive.ReadInt32();
  archive.Skip(16);
  archive.Skip(16);
  archive.Skip(12);
}

// Compares frames, not seconds, so small differences in the stored floats do not keep two clips
// apart. The first match in list order wins.
CSimpleElement20* CSimpleTrack20::FindElementBeginningAt(const CSimpleElement20* other, int32_t frames) const {
  for (const auto& e : m_elements)
    if (e.Get() != other && e->BeginFrames() == frames) return e.Get();
  return nullptr;
}

void CSimpleTrack20::LinkTransitions() {
  if (m_nKind != 1) return;
  for (const auto& element : m_elements) {
    auto* video = dynamic_cast<CSimpleVideoElement20*>(element.Get());
    if (!video || !video->m_endTransition) continue;
    // Without a video clip that starts exactly on the end frame, the transition stays whole on its
    // own clip.
    auto* next = dynamic_cast<CSimpleVideoElement20*>(FindElementBeginningAt(video, video->EndFrames()));
    if (!next) continue;
    CString key;
    // The frame of the join serves as the key on both sides: clips that meet at frame 150 share
    // "150".
    key.Format(u"%d", video->EndFrames());
    // The copy has to come before the halving below, because AddBeginTransition halves the
    // duration itself. A 2 second transition becomes 1 second on each side; in the other order the
    // next clip would get half a second.
    next->AddBeginTransition(*video->m_endTransition, key);
    video->m_endTransition->m_dDuration /= 2;
    video->m_endTransition->m_strConnectionKey = key;
  }
}

void CSimpleTrack20::WriteJson(Json::Value& object, int32_t index) const {
  CString name;
  if (index > 0) {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    const CString label = language ? language->GetString(u"TrackViewer", u"IDS_TRACK_NAME", u"Track") : CString(u"Track");
    // Labels run against the index: index 1 is "Track 4" and index 4 is "Track 1". The virtual
    // track at 0 has an empty name and is never written as locked.
    name.Format(u"%s %d", static_cast<LPCWSTR>(label), 5 - index);
  }
  object["count"] = static_cast<int>(m_elements.size());
  object["index"] = index;
  object["name"] = Simple20Utf8(name);
  object["defaultname"] = Simple20Utf8(name);
  object["islock"] = index > 0 ? m_bLocked : 0;
  object["isdisable"] = 0;
  object["isvirtual"] = index == 0 ? 1 : 0;
  object["height"] = CDpiScale::ScaleXStep(55);
  Json::Value elements(Json::arrayValue);
  for (const auto& e : m_elements) {
    Json::Value entry(Json::objectValue);
    e->WriteJson(entry);
    elements.append(std::move(entry));
  }
  object["telements"] = std::move(elements);
}

// --- media item --------------------------------------------------------------------------------

bool CMediaItem20::IsSupportedFile(const CString& path) {
  return Simple20ExtensionIn(path, kSimple20AudioTypes) || Simple20ExtensionIn(path, kSimple20VideoTypes);
}

bool CMediaItem20::Read(CArchiveReader20& archive) {
  const int32_t kind = archive.ReadInt32();
  m_bVideo = kind == 2 ? 0 : 1;
  archive.Skip(28);
  m_nFileSize = archive.ReadInt64();
  m_dDuration = archive.ReadFloat64();
  archive.Skip(80);
  archive.ReadString();
  m_strPath = archive.ReadString();
  archive.Skip(16);
  m_nWidth = archive.ReadInt32();
  m_nHeight = archive.ReadInt32();
  // Audio items, stored as kind 2, carry no picture size. The two numbers are read anyway to
  // finish the record.
  if (!m_bVideo) m_nWidth = m_nHeight = 0;
  // Rejection comes only after the last field, so the archive already stands at the next item. A
  // supported file that is missing is kept, just without a time from disk.
  if (!IsSupportedFile(m_strPath)) return false;
  struct stat info {};
  if (::stat(Simple20NativePath(m_strPath).c_str(), &info) == 0) m_nLastWriteTime = static_cast<int64_t>(info.st_mtime);
  return true;
}

void CMediaItem20::WriteJson(Json::Value& object) const {
  object["type"] = m_bVideo ? 1 : 2;
  object["src"] = Simple20Utf8(m_strPath);
  object["width"] = m_nWidth;
  object["height"] = m_nHeight;
  object["size"] = static_cast<Json::Int64>(m_nFileSize);
  std::tm local{};
  const time_t when = static_cast<time_t>(m_nLastWriteTime);
  char text[32] = {};
  // Gives the time in the local zone; if it cannot be converted, the text stays empty.
  if (localtime_r(&when, &local)) std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  object["lastmodification"] = text;
  object["duration"] = SecondsToFrames20(m_dDuration);
}
