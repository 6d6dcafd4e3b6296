// The plain objects a project of the older archive format (".mtxp", version 2.0) is read into:
// media bin items, four tracks, their clips (video, audio, caption) and transitions; and the
// archive reader they read themselves from. The reader bounds every length and count by the
// bytes left in the file and throws CArchiveReadError20 on a short or damaged file.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "AfxString.h"
#include "RefHandle.h"

class CArchiveReadError20 : public std::runtime_error {
 public:
  explicit CArchiveReadError20(const char* what) : std::runtime_error(what) {}
};

// Little-endian reads from the whole file held in memory.
class CArchiveReader20 {
 public:
  explicit CArchiveReader20(std::string bytes) : m_bytes(std::move(bytes)) {}

  int32_t ReadInt32();
  int64_t ReadInt64();
  float ReadFloat32();
  double ReadFloat64();
  void Skip(size_t count);
  // The archive's string: a narrow (system code page) or wide (UTF-16LE) text with its length
  // prefix of 1, 3, 7 or 15 bytes.
  CString ReadString();
  size_t Remaining() const { return m_bytes.size() - m_position; }
  // Throws unless count items of itemSize bytes can still follow.
  void RequireItems(int64_t count, size_t itemSize) const;

 private:
  const unsigned char* Take(size_t count);
  uint64_t ReadLength();

  std::string m_bytes;
  size_t m_position = 0;
};

// A time in seconds as a frame count at 30 frames per second: whole seconds and whole frames,
// each truncated toward zero; values beyond the frame range are held at its ends.
int32_t SecondsToFrames20(double seconds);

class CSimpleTransition20 {
 public:
  virtual ~CSimpleTransition20() = default;
  void Read(CArchiveReader20& archive);
  // Older type 1 is the current 0; 2 to 12 keep their number; anything else becomes 0.
  static int32_t MapType(int32_t type);
  // clipFrames: the owner's duration in frames.
  void WriteJson(Json::Value& object, int32_t clipFrames) const;

  CString m_strName;
  int32_t m_nType = 0;
  double m_dDuration = 0;
  int32_t m_nDirection = 1;
  CString m_strConnectionKey;
};

class CSimpleElement20 {
 public:
  virtual ~CSimpleElement20() = default;
  virtual void Serialize(CArchiveReader20& archive);
  virtual void WriteJson(Json::Value& object) const;
  int32_t BeginFrames() const { return SecondsToFrames20(m_fBegin); }
  int32_t EndFrames() const { return SecondsToFrames20(m_fEnd); }

  int32_t m_nKind = 0;
  float m_fBegin = 0;
  float m_fEnd = 0;
  double m_dSourceBegin = 0;
  double m_dSourceEnd = 0;
  CString m_strText;
  int32_t m_bMedia = 0;
  CString m_strType;
};

class CSimpleMediaElement20 : public CSimpleElement20 {
 public:
  void Serialize(CArchiveReader20& archive) override;
  void WriteJson(Json::Value& object) const override;
  CString m_strMediaPath;
};

class CSimpleVideoElement20 : public CSimpleMediaElement20 {
 public:
  void Serialize(CArchiveReader20& archive) override;
  void WriteJson(Json::Value& object) const override;
  // The twin of the previous clip's end transition, at this clip's begin.
  void AddBeginTransition(const CSimpleTransition20& endTransition, const CString& key);

  CRefHandle<CSimpleTransition20> m_beginTransition;
  CRefHandle<CSimpleTransition20> m_endTransition;
};

class CSimpleAudioElement20 : public CSimpleMediaElement20 {
 public:
  struct Point {
    double time;
    int32_t value;
  };
  void Serialize(CArchiveReader20& archive) override;
  void WriteJson(Json::Value& object) const override;
  std::vector<Point> m_points;
};

class CSimpleCaptionElement20 : public CSimpleElement20 {
 public:
  void Serialize(CArchiveReader20& archive) override;
  void WriteJson(Json::Value& object) const override;
  std::vector<int32_t> m_weights, m_italic, m_underline;
};

class CSimpleTrack20 {
 public:
  virtual ~CSimpleTrack20() = default;
  void Read(CArchiveReader20& archive);
  void WriteJson(Json::Value& object, int32_t index) const;
  void LinkTransitions();
  CSimpleElement20* FindElementBeginningAt(const CSimpleElement20* other, int32_t frames) const;

  CString m_strName;
  CString m_strDefaultName;
  int32_t m_bLocked = 0;
  int32_t m_nKind = 0;
  std::vector<CRefHandle<CSimpleElement20>> m_elements;
};

class CMediaItem20 {
 public:
  virtual ~CMediaItem20() = default;
  // False when the file type is not supported (the item is dropped).
  bool Read(CArchiveReader20& archive);
  void WriteJson(Json::Value& object) const;
  static bool IsSupportedFile(const CString& path);

  int32_t m_bVideo = 1;
  int64_t m_nFileSize = 0;
  double m_dDuration = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  CString m_strPath;
  int64_t m_nLastWriteTime = 0;
};

// Shared by the reader and the converter.
bool FileExists20(const CString& path);
CString ExtensionOf20(const CString& path);
