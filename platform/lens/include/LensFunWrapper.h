// The lens-profile library LensFunWrapper.so (loaded by the name "LensFunWrapper.dll"): its one
// export CreateLensFunModWrapper, the 152-byte lens record the export takes by value, and the lens
// modifier it returns. Header only; the programs load the library at run time and never link it.
//
// The record crosses the library boundary as it stands, so its layout is fixed (little-endian,
// 8-byte aligned) and it is trivially copyable: its four texts are one pointer each, to a counted
// block of UTF-16 units. Passing the record "by value" hands the callee the caller's references:
// the caller adds one reference per text for the copy it passes (AddRefRecord), the callee drops
// them when it is done (ReleaseRecord).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace LensFunWrapper {

// A counted UTF-16 text, immutable once made; null is the empty text.
struct LensTextBlock {
  std::atomic<int32_t> references;
  int32_t length;  // UTF-16 units, without the terminator
  char16_t units[1];
};
typedef LensTextBlock* LensText;

// A text of `length` units (terminated), or null for an empty one or when memory runs out.
inline LensText MakeText(const char16_t* units, int32_t length) {
  if (!units || length <= 0) return nullptr;
  void* memory = std::malloc(offsetof(LensTextBlock, units) + (size_t(length) + 1) * sizeof(char16_t));
  if (!memory) return nullptr;
  auto* block = static_cast<LensTextBlock*>(memory);
  new (&block->references) std::atomic<int32_t>(1);
  block->length = length;
  std::memcpy(block->units, units, size_t(length) * sizeof(char16_t));
  block->units[length] = 0;
  return block;
}

inline LensText AddRefText(LensText text) {
  if (text) text->references.fetch_add(1, std::memory_order_relaxed);
  return text;
}

inline void ReleaseText(LensText text) {
  if (text && text->references.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(text);
}

inline int32_t TextLength(LensText text) { return text ? text->length : 0; }

// The lens-parameter record: camera and lens names, the shooting values and the lens profile's
// model codes and terms, whose meaning is the library's (see the library's README).
struct AutoLensCorrectionParams {
  LensText strCameraMaker;
  LensText m_strCameraModel;
  LensText m_strLensMaker;
  LensText m_strLensModel;
  double m_dFocalLength;
  double m_dAperture;
  double m_dFocalDistance;
  double m_dScale;
  bool m_bMapToCorrected;  // false: corrected position -> source position; true: the reverse
  bool m_bReserved;
  uint8_t m_padding1[2];
  int32_t m_eDistModel;
  double m_dDistortionTerms[3];
  bool m_bDoTCA;
  uint8_t m_padding2[3];
  int32_t m_eTCAModel;
  double m_dTCATerms[6];
};

static_assert(sizeof(AutoLensCorrectionParams) == 152);
static_assert(alignof(AutoLensCorrectionParams) == 8);
static_assert(std::is_trivially_copyable_v<AutoLensCorrectionParams>);
static_assert(offsetof(AutoLensCorrectionParams, m_strLensModel) == 24);
static_assert(offsetof(AutoLensCorrectionParams, m_dFocalLength) == 32);
static_assert(offsetof(AutoLensCorrectionParams, m_dScale) == 56);
static_assert(offsetof(AutoLensCorrectionParams, m_bMapToCorrected) == 64);
static_assert(offsetof(AutoLensCorrectionParams, m_bReserved) == 65);
static_assert(offsetof(AutoLensCorrectionParams, m_eDistModel) == 68);
static_assert(offsetof(AutoLensCorrectionParams, m_dDistortionTerms) == 72);
static_assert(offsetof(AutoLensCorrectionParams, m_bDoTCA) == 96);
static_assert(offsetof(AutoLensCorrectionParams, m_eTCAModel) == 100);
static_assert(offsetof(AutoLensCorrectionParams, m_dTCATerms) == 104);

// A record with the defaults: no texts, focus distance 1000, m_bReserved true, the rest 0.
inline AutoLensCorrectionParams DefaultRecord() {
  AutoLensCorrectionParams r;
  std::memset(&r, 0, sizeof(r));
  r.m_dFocalDistance = 1000.0;
  r.m_bReserved = true;
  return r;
}

// One more reference to each text, for a copy of the record that is handed on.
inline void AddRefRecord(const AutoLensCorrectionParams& r) {
  AddRefText(r.strCameraMaker);
  AddRefText(r.m_strCameraModel);
  AddRefText(r.m_strLensMaker);
  AddRefText(r.m_strLensModel);
}

// Drops the record's references to its texts (the end of a copy).
inline void ReleaseRecord(AutoLensCorrectionParams& r) {
  ReleaseText(r.strCameraMaker);
  ReleaseText(r.m_strCameraModel);
  ReleaseText(r.m_strLensMaker);
  ReleaseText(r.m_strLensModel);
  r.strCameraMaker = r.m_strCameraModel = r.m_strLensMaker = r.m_strLensModel = nullptr;
}

}  // namespace LensFunWrapper

// The lens modifier the library makes; its owner deletes it. Positions are pixel coordinates of
// the image whose size Initialize was given. Every operation but MapPositions is called from one
// thread at a time; MapPositions may run on many threads at once on one modifier.
class CLensFunModWrapper {
 public:
  virtual ~CLensFunModWrapper() = default;
  // Prepares for an image of that size (height first); false when there is nothing to map.
  virtual bool Initialize(int32_t height, int32_t width) = 0;
  // The positions of a block of columns x rows pixels from (x, y), left to right and row by row:
  // 2 floats (x, y) per pixel, or 6 (red, green, blue pairs) while IsChannelCorrectionOn.
  virtual void MapPositions(float x, float y, int32_t columns, int32_t rows, float* out) = 0;
  // Whether this modifier serves that record and image size unchanged.
  virtual bool IsSameSetup(const LensFunWrapper::AutoLensCorrectionParams& params, int32_t height,
                           int32_t width) = 0;
  virtual bool IsChannelCorrectionOn() = 0;
  virtual void SetChannelCorrection(bool on) = 0;
  virtual void SetGeometryCorrection(bool on) = 0;
};

// The export, resolved by name. The record is passed by value: the library owns its references.
extern "C" typedef CLensFunModWrapper* (*CreateLensFunModWrapperProc)(LensFunWrapper::AutoLensCorrectionParams params);
constexpr const char* kCreateLensFunModWrapperName = "CreateLensFunModWrapper";
