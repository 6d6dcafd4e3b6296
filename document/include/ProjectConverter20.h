// CProjectConverter20: reads a project of the older archive format (".mtxp", version 2.0) into
// plain objects and writes them out as a current project file, which is then opened like any
// other. One object, reset before each use.
//
// Clips that cannot be converted (their media file is missing, or their track kind is not in the
// file) are listed by GetUnconvertedClips so that the caller can tell the user; media bin entries
// of unsupported types are dropped and reported once through the message sink.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "SimpleProject20.h"

class COptions;

class CProjectConverter20 {
 public:
  enum Result { ResultFailed = 0, ResultUnknownVersion = 1, ResultRead = 3, ResultNotReadable = 4 };

  explicit CProjectConverter20(COptions* options = nullptr) : m_pOptions(options) { Reset(); }
  virtual ~CProjectConverter20() = default;

  void Reset();
  int32_t Load(const CString& path);
  // Reads the bytes of a file; Load is this on the file's contents.
  int32_t LoadBytes(std::string bytes);

  // Writes the converted project into the temporary folder's "20ToHigher" folder as the first
  // free "temp<n>.mtxpx" and gives its path. False when the file could not be written.
  bool Convert(CString& outPath);
  bool ConvertInFolder(const CString& folder, CString& outPath);
  void BuildJson(Json::Value& root) const;
  void WriteMediaBin(Json::Value& root) const;
  void WriteTimeline(Json::Value& root) const;

  // Shows a text to the user (the shell sets a message box); none by default.
  void SetMessageSink(std::function<void(const CString&)> sink) { m_sink = std::move(sink); }
  // One line per clip that was left out: its kind, its media file or text and its begin.
  const std::vector<CString>& GetUnconvertedClips() const { return m_unconverted; }
  int32_t GetFontSize() const { return m_nFontSize; }
  const CString& GetFontName() const { return m_strFontName; }
  const std::vector<CRefHandle<CMediaItem20>>& GetMediaItems() const { return m_mediaItems; }
  const std::vector<CRefHandle<CSimpleTrack20>>& GetTracks() const { return m_tracks; }
  static CString VersionKey(const CString& version);

 private:
  void ReadBody(CArchiveReader20& archive);
  bool ReadMediaBin(CArchiveReader20& archive);
  void ReadCaptionDefaults(CArchiveReader20& archive);
  void ReadTracks(CArchiveReader20& archive);
  void ReadElements(CArchiveReader20& archive);
  CSimpleTrack20* FindTrackByKind(int32_t kind) const;
  static CRefHandle<CSimpleElement20> CreateElement(int32_t kind);
  void NoteUnconverted(const CSimpleElement20& element, LPCWSTR reason);

  COptions* m_pOptions;
  int32_t m_nFontSize = 14;
  CString m_strFontName;
  std::vector<CRefHandle<CMediaItem20>> m_mediaItems;
  std::vector<CRefHandle<CSimpleTrack20>> m_tracks;
  std::vector<CString> m_unconverted;
  std::function<void(const CString&)> m_sink;
};
