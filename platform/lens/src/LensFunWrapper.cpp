// LensFunWrapper.so on lensfun: the lens of a record is looked up in lensfun's database by its
// maker and model texts (the camera, when found, gives the crop factor); a record whose lens is
// not in the database but carries its own model codes and terms gets a lens made from them.
#include "LensFunWrapper.h"

#include <lensfun.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using LensFunWrapper::AutoLensCorrectionParams;
using LensFunWrapper::LensText;

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(LensText text) {
  std::string out;
  const int32_t n = LensFunWrapper::TextLength(text);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t c = text->units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text->units[i + 1] >= 0xDC00 && text->units[i + 1] < 0xE000) {
      // A high and a low surrogate each carry ten bits of the code point above 0x10000. D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step of i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text->units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9. The longer branches spread 16 and 21
      // bits over three and four bytes in the same way.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool SameText(LensText a, LensText b) {
  const int32_t n = LensFunWrapper::TextLength(a);
  if (n != LensFunWrapper::TextLength(b)) return false;
  // Two empty texts are equal. The length test comes first because an empty text may be null and
  // has no units to read.
  return n == 0 || std::memcmp(a->units, b->units, size_t(n) * sizeof(char16_t)) == 0;
}

// The numbers are compared by their bits, so 0.0 and -0.0 count as different. The padding bytes
// are left out, so their content cannot make two equal records differ. The first memcmp covers the
// 32 bytes from offset 32 to 64, the four shooting values.
bool SameRecord(const AutoLensCorrectionParams& a, const AutoLensCorrectionParams& b) {
  return SameText(a.strCameraMaker, b.strCameraMaker) && SameText(a.m_strCameraModel, b.m_strCameraModel) &&
         SameText(a.m_strLensMaker, b.m_strLensMaker) && SameText(a.m_strLensModel, b.m_strLensModel) &&
         std::memcmp(&a.m_dFocalLength, &b.m_dFocalLength, offsetof(AutoLensCorrectionParams, m_bMapToCorrected) -
                                                              offsetof(AutoLensCorrectionParams, m_dFocalLength)) ==
             0 &&
         a.m_bMapToCorrected == b.m_bMapToCorrected && a.m_bReserved == b.m_bReserved &&
         a.m_eDistModel == b.m_eDistModel &&
         std::memcmp(a.m_dDistortionTerms, b.m_dDistortionTerms, sizeof(a.m_dDistortionTerms)) == 0 &&
         a.m_bDoTCA == b.m_bDoTCA && a.m_eTCAModel == b.m_eTCAModel &&
         std::memcmp(a.m_dTCATerms, b.m_dTCATerms, sizeof(a.m_dTCATerms)) == 0;
}

// lensfun's database, loaded once per process from the system's and the user's lensfun folders.
const lfDatabase* Database() {
  static std::once_flag once;
  // Released at exit, after the last modifier.
  static std::unique_ptr<lfDatabase> database;
  // Threads that arrive during the first load wait here until it has finished. If the lambda
  // throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    // A folder that fails to load leaves the others' lenses in place.
    database = std::make_unique<lfDatabase>();
    database->Load();
  });
  return database.get();
}

// The lens is chosen once, in the constructor, while the lfModifier is rebuilt by Initialize and
// by the two switches. MapPositions only reads these members, which is what lets several threads
// run it together as long as nobody re-prepares the modifier meanwhile.
class CModifier final : public CLensFunModWrapper {
 public:
  explicit CModifier(const AutoLensCorrectionParams& record) : m_record(record) {
    // Copying the record copies bare pointers, so the member needs references of its own. The
    // destructor gives them back.
    LensFunWrapper::AddRefRecord(m_record);
    FindLens();
  }
  ~CModifier() override { LensFunWrapper::ReleaseRecord(m_record); }

  bool HasLens() const { return m_lens != nullptr; }

  bool Initialize(int32_t height, int32_t width) override {
    // The old state goes first, so a false return leaves no modifier for an earlier size. The new
    // size is kept even then, for IsSameSetup and Reinitialize.
    m_modifier.reset();
    m_flags = 0;
    m_height = height;
    m_width = width;
    if (!m_lens || width <= 0 || height <= 0) return false;
    // Values of zero or less count as not given: the lens's shortest focal length, aperture 8 and
    // distance 1000 take their place.
    const float focal = m_record.m_dFocalLength > 0 ? float(m_record.m_dFocalLength) : m_lens->MinFocal;
    const float aperture = m_record.m_dAperture > 0 ? float(m_record.m_dAperture) : 8.0f;
    const float distance = m_record.m_dFocalDistance > 0 ? float(m_record.m_dFocalDistance) : 1000.0f;
    int wanted = 0;
    if (m_geometry) wanted |= LF_MODIFY_DISTORTION;
    if (m_channels && m_record.m_bDoTCA) wanted |= LF_MODIFY_TCA;
    // Only exactly 1.0 means no scaling. DefaultRecord leaves 0, which lensfun takes as a request
    // for automatic scaling.
    if (m_record.m_dScale != 1.0) wanted |= LF_MODIFY_SCALE;
    m_modifier = std::make_unique<lfModifier>(m_lens, m_crop, width, height);
    // The result holds the corrections lensfun really set up, which can be fewer than wanted when
    // the lens has no calibration for one. Later decisions use m_flags for that reason.
    m_flags = m_modifier->Initialize(m_lens, LF_PF_F32, focal, aperture, distance, float(m_record.m_dScale),
                                     m_lens->Type, wanted, m_record.m_bMapToCorrected);
    // Scaling alone does not count as something to map: without distortion or TCA the modifier is
    // dropped and MapPositions yields unchanged positions.
    if ((m_flags & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA)) == 0) {
      m_modifier.reset();
      m_flags = 0;
      return false;
    }
    return true;
  }

  void MapPositions(float x, float y, int32_t columns, int32_t rows, float* out) override {
    if (!out || columns <= 0 || rows <= 0) return;
    const bool perChannel = IsChannelCorrectionOn();
    const int per = perChannel ? 6 : 2;
    // A block of 4 x 3 pixels takes 24 floats with one position per pixel and 72 with three, and
    // out must have room for that many.
    const size_t count = size_t(columns) * size_t(rows) * size_t(per);
    // lensfun writes whole vectors, past the last position of an odd count, into 16-byte aligned
    // memory: it writes into room of its own, of which the caller gets its positions.
    std::vector<float> aligned(count + 16);
    // Rounds up to the next multiple of 16: an address ending in 4 moves on by 12 bytes. The 16
    // spare floats cover this shift and the overrun at the end.
    float* target = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(aligned.data()) + 15) & ~uintptr_t(15));
    bool mapped = false;
    if (m_modifier) {
      // Each combination of active corrections has its own lensfun call. mapped stays false when
      // none applies or when lensfun reports that it did nothing.
      const bool distortion = (m_flags & LF_MODIFY_DISTORTION) != 0;
      if (perChannel && distortion)
        mapped = m_modifier->ApplySubpixelGeometryDistortion(x, y, columns, rows, target);
      else if (perChannel)
        mapped = m_modifier->ApplySubpixelDistortion(x, y, columns, rows, target);
      else if (distortion)
        mapped = m_modifier->ApplyGeometryDistortion(x, y, columns, rows, target);
    }
    if (!mapped) {
      // Each pixel maps to itself: with x = 10 and y = 5, column 2 of row 1 gives (12, 6). With
      // channel correction on, the pair is written three times.
      float* p = target;
      for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
          for (int k = 0; k < per; k += 2) {
            *p++ = x + float(c);
            *p++ = y + float(r);
          }
    }
    std::memcpy(out, target, count * sizeof(float));
  }

  bool IsSameSetup(const AutoLensCorrectionParams& params, int32_t height, int32_t width) override {
    // Before the first Initialize the stored size is 0 x 0, so no real image size matches. The
    // state of the two switches is not compared.
    return height == m_height && width == m_width && SameRecord(params, m_record);
  }

  // The switch alone is not enough, since lensfun must also have enabled TCA. The answer sets the
  // floats per pixel in MapPositions, so a buffer has to be sized after the last switch or
  // Initialize.
  bool IsChannelCorrectionOn() override { return m_channels && (m_flags & LF_MODIFY_TCA) != 0; }

  void SetChannelCorrection(bool on) override {
    if (on == m_channels) return;
    m_channels = on;
    Reinitialize();
  }

  void SetGeometryCorrection(bool on) override {
    if (on == m_geometry) return;
    m_geometry = on;
    Reinitialize();
  }

 private:
  // A switch after Initialize prepares again with the new set of corrections.
  void Reinitialize() {
    // Before Initialize the width is 0 and a switch is merely remembered. Afterwards, switching
    // off the last correction drops the modifier, and switching it on again rebuilds it from the
    // stored size.
    if (m_width > 0) Initialize(m_height, m_width);
  }

  void FindLens() {
    const lfDatabase* db = Database();
    const std::string cameraMaker = ToUtf8(m_record.strCameraMaker), cameraModel = ToUtf8(m_record.m_strCameraModel);
    const std::string lensMaker = ToUtf8(m_record.m_strLensMaker), lensModel = ToUtf8(m_record.m_strLensModel);
    const lfCamera* camera = nullptr;
    if (db && !cameraModel.empty()) {
      // An empty maker is passed as null, which leaves the search open to every maker.
      const lfCamera** cameras = db->FindCameras(cameraMaker.empty() ? nullptr : cameraMaker.c_str(), cameraModel.c_str());
      if (cameras) camera = cameras[0];
      // Only the returned list is freed; the cameras and lenses in it belong to the database and
      // stay valid.
      lf_free(cameras);
    }
    if (db && !lensModel.empty()) {
      const lfLens** lenses =
          db->FindLenses(camera, lensMaker.empty() ? nullptr : lensMaker.c_str(), lensModel.c_str());
      // A known camera narrows the search to lenses that fit it. If that finds none, the lens is
      // sought by its texts alone.
      if (!lenses && camera)
        lenses = db->FindLenses(nullptr, lensMaker.empty() ? nullptr : lensMaker.c_str(), lensModel.c_str());
      if (lenses) m_lens = lenses[0];
      lf_free(lenses);
    }
    if (!m_lens) MakeLensFromTerms();
    if (m_lens) m_crop = camera ? camera->CropFactor : m_lens->CropFactor;
    // Written as a negation so that a NaN also falls back to 1, as zero and negative values do.
    if (!(m_crop > 0)) m_crop = 1.0f;
  }

  // The record's own profile: a distortion model of lensfun's codes (1 poly3, 2 poly5, 3 PTLens)
  // and, with TCA, a lateral chromatic aberration model (1 linear, 2 poly3), at the focal length.
  void MakeLensFromTerms() {
    // With TCA off the model becomes 0, which lies below the first valid code and so disables the
    // TCA parts below.
    const int dist = m_record.m_eDistModel, tca = m_record.m_bDoTCA ? m_record.m_eTCAModel : 0;
    // One valid model is enough to make a lens. With neither, m_lens stays null and the export
    // returns null.
    if ((dist < LF_DIST_MODEL_POLY3 || dist > LF_DIST_MODEL_PTLENS) && (tca < LF_TCA_MODEL_LINEAR || tca > LF_TCA_MODEL_POLY3))
      return;
    m_ownLens = std::make_unique<lfLens>();
    const float focal = m_record.m_dFocalLength > 0 ? float(m_record.m_dFocalLength) : 50.0f;
    // Initialize falls back to MinFocal when the record has no focal length, so it then uses the
    // same 50 at which the terms are entered here.
    m_ownLens->MinFocal = m_ownLens->MaxFocal = focal;
    m_ownLens->CropFactor = 1.0f;
    m_ownLens->AspectRatio = 1.5f;
    m_ownLens->Type = LF_RECTILINEAR;
    if (dist >= LF_DIST_MODEL_POLY3 && dist <= LF_DIST_MODEL_PTLENS) {
      lfLensCalibDistortion d{};
      d.Model = lfDistortionModel(dist);
      d.Focal = focal;
      for (int i = 0; i < 3; ++i) d.Terms[i] = float(m_record.m_dDistortionTerms[i]);
      m_ownLens->AddCalibDistortion(&d);
    }
    if (tca >= LF_TCA_MODEL_LINEAR && tca <= LF_TCA_MODEL_POLY3) {
      lfLensCalibTCA t{};
      t.Model = lfTCAModel(tca);
      t.Focal = focal;
      for (int i = 0; i < 6; ++i) t.Terms[i] = float(m_record.m_dTCATerms[i]);
      m_ownLens->AddCalibTCA(&t);
    }
    m_lens = m_ownLens.get();
  }

  AutoLensCorrectionParams m_record;
  std::unique_ptr<lfLens> m_ownLens;
  // Points into the database or at m_ownLens, and is not owned through this pointer.
  const lfLens* m_lens = nullptr;
  float m_crop = 1.0f;
  std::unique_ptr<lfModifier> m_modifier;
  // Zero whenever m_modifier is null.
  int m_flags = 0;
  int32_t m_height = 0;
  int32_t m_width = 0;
  bool m_geometry = true;
  bool m_channels = true;
};

}  // namespace

// The record arrives as the caller's copy; its text references end here.
extern "C" __attribute__((visibility("default"))) CLensFunModWrapper* CreateLensFunModWrapper(
    AutoLensCorrectionParams params) {
  CLensFunModWrapper* result = nullptr;
  try {
    auto modifier = std::make_unique<CModifier>(params);
    if (modifier->HasLens()) result = modifier.release();
  } catch (...) {
    // No exception may leave through the C interface; a failure looks to the caller like a lens
    // that was not found.
    result = nullptr;
  }
  // Reached on success and on failure alike. A modifier that was made holds its own references, so
  // dropping the caller's does not free its texts.
  LensFunWrapper::ReleaseRecord(params);
  return result;
}
