// A layer property whose adjustment is one of the ten filter kinds (filter ids 105-116, no 109
// or 111). Its values live in a settings object of the kind's own class, held by shared pointer.
// The renderer shares that object while it draws, so once the property is in a row the object is
// replaced (SetSettings), never changed in place; every property keeps an object of its own.
//
// Filter ids and the filter library keys: index = filter id - 104.
#pragma once

#include <memory>

#include "AdjustmentLayerSettings.h"
#include "LayerProperty.h"
#include "RefHandle.h"

enum FilterId {
  FilterIdBlackWhite = 105,
  FilterIdExposure = 106,
  FilterIdRGB = 107,
  FilterIdPhotoEffect = 108,
  FilterIdBlur = 110,
  FilterIdLCE = 112,
  FilterIdSharpen = 113,
  FilterIdVibrance = 114,
  FilterIdVignette = 115,
  FilterIdWhiteBalance = 116,
};
constexpr int32_t FilterIndexBase = 104;

class CFilterProperty : public CLayerProperty {
public:
  ~CFilterProperty() override;

  // The filter library item's name (section "LibraryFilter"), localised.
  CString GetName() const override;
  void CalcLayout(const RECT& row) override;
  void Draw(CDC* dc, const RECT& paint) override;

  // One more owner of the property's settings object.
  std::shared_ptr<CAdjustmentLayerSettings> GetSettings() const { return m_pSettings; }
  // Takes a copy of settings of the property's own kind, so that no two properties ever share
  // one object; null or another kind is ignored (false).
  bool SetSettings(const std::shared_ptr<CAdjustmentLayerSettings>& settings);

protected:
  CFilterProperty(int32_t filterId, std::shared_ptr<CAdjustmentLayerSettings> settings);

  // Saved-form readers of the kinds' values: a missing key, a value of the wrong type, or one
  // outside [min, max] gives fallback (wrong types also clear ok).
  static int32_t ReadJsonInt(const Json::Value& object, const char* key, int32_t min, int32_t max, int32_t fallback,
                             bool& ok);
  static uint32_t ReadJsonUInt(const Json::Value& object, const char* key, uint32_t max, uint32_t fallback, bool& ok);
  static float ReadJsonFloat(const Json::Value& object, const char* key, float min, float max, float fallback,
                             bool& ok);

  std::shared_ptr<CAdjustmentLayerSettings> m_pSettings;
};

// A new property of the kind whose library index is given (filter id - 104); empty for any
// other index.
CRefHandle<CFilterProperty> CreateFilterProperty(int index);
