// CPropertyAdjustmentLayerSettings: the machinery every adjustment-layer panel shares. A panel is a
// table of sliders (label, range, default, control id, and the settings value each writes, by its
// name in the kind's field table); the panel shows the first property of its layer and writes
// every change into all the layer's properties (scope 1) or the selected ones (scope 0):
// - a live change (WM_MX_FANCYSLIDER_CHANGED) gives all of them one new settings object made from
//   the sliders and repaints the canvas, without a command;
// - a release (WM_MX_FANCYSLIDER_LBUTTONUP) records one command from the sliders' committed
//   values (their user data: what the properties held before the gesture) to their current ones,
//   then commits the current values. A release without a move records equal values.
// Values the program sets while loading echo as changes and are ignored.
//
// CPropertyAdjustmentLayerSettingsOf<S> reads and writes the settings kind S through its field
// table; the ten panels (PropertyAdjustmentLayerPanels.h) only add their table and extras.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "AdjustmentLayerKindSettings.h"
#include "FancySlider.h"
#include "PropertySubWnd.h"
#include "RefHandle.h"

class CAdjustmentLayerSettings;
class CLayerProperty;

#define IDC_PROPERTY_PANEL_SLIDER 7777

// One slider of a panel. field: the settings value's element name; a float value holds the
// slider's value divided by scale.
struct AdjustmentSliderSpec {
  LPCWSTR key;
  LPCWSTR english;
  int min, max, def;
  UINT id;
  LPCWSTR field;
  int scale;
};

class CPropertyAdjustmentLayerSettings : public CPropertySubWnd {
  DECLARE_DYNAMIC(CPropertyAdjustmentLayerSettings)
 public:
  explicit CPropertyAdjustmentLayerSettings(int kind);
  ~CPropertyAdjustmentLayerSettings() override;

  void SetTarget(CPropertyLayer* layer, int scope) override;
  void UpdateControls() override {}
  // Loads the controls from a settings object of the panel's kind; another kind changes nothing.
  virtual void ApplySettings(std::shared_ptr<CAdjustmentLayerSettings> settings);
  virtual int GetPanelHeight() = 0;
  virtual void CreateControls();

  // The properties a change goes to, taken anew from the layer and the scope.
  void GetTargetProperties(std::vector<CRefHandle<CLayerProperty>>& out) const;
  int GetSliderCount() const { return static_cast<int>(m_sliders.size()); }
  // The sliders in screen order (null past the end).
  CFancySlider* GetSlider(int index) const;

 protected:
  virtual const std::vector<AdjustmentSliderSpec>& Sliders() const = 0;
  // A new settings object from the sliders' current (or committed) values and the panel's extras.
  virtual std::shared_ptr<CAdjustmentLayerSettings> MakeSettings(bool committed) const = 0;
  virtual bool LoadSettings(const CAdjustmentLayerSettings& settings) = 0;
  virtual int FirstSliderTop() const;
  virtual void OnLiveChanged() {}
  virtual void OnLoaded() {}
  // BN_CLICKED and CBN_SELCHANGE of the panel's own controls; true when handled.
  virtual bool OnControlCommand(UINT, UINT) { return false; }

  void AddSlider(const AdjustmentSliderSpec& spec, int& top);
  void CommitSliders();
  void ApplyLiveSettings(const std::shared_ptr<CAdjustmentLayerSettings>& settings);
  // One command from old to new for the current property list (nothing when it is empty).
  void RecordSettings(std::shared_ptr<CAdjustmentLayerSettings> before, std::shared_ptr<CAdjustmentLayerSettings> after);
  bool IsOwnSlider(HWND hwnd) const;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnSliderChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  std::vector<std::shared_ptr<CFancySlider>> m_sliders;
  int m_bLoading;
};

// Rounds half away from zero (a stored 0.125 shows as 13, -0.125 as -13).
inline int AdjustmentSliderValue(double stored, int scale) {
  double v = stored * scale;
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

template <class S>
class CPropertyAdjustmentLayerSettingsOf : public CPropertyAdjustmentLayerSettings {
 public:
  explicit CPropertyAdjustmentLayerSettingsOf(int kind) : CPropertyAdjustmentLayerSettings(kind) {}

 protected:
  // What the panel writes besides its sliders, and loads before them.
  virtual void WriteExtras(S&, bool) const {}
  virtual void LoadExtras(const S&) {}

  std::shared_ptr<CAdjustmentLayerSettings> MakeSettings(bool committed) const override {
    auto settings = std::make_shared<S>();
    const std::vector<AdjustmentSliderSpec>& specs = Sliders();
    for (size_t i = 0; i < specs.size() && i < m_sliders.size(); ++i) {
      const AdjustmentLayerField<S>* field = Field(specs[i].field);
      if (field == nullptr) continue;
      CFancySlider& slider = *m_sliders[i];
      int value = committed ? slider.GetUserData() : slider.GetValue();
      if (field->intValue)
        (*settings).*(field->intValue) = value;
      else
        (*settings).*(field->floatValue) = static_cast<float>(value) / static_cast<float>(specs[i].scale);
    }
    WriteExtras(*settings, committed);
    return settings;
  }
  bool LoadSettings(const CAdjustmentLayerSettings& base) override {
    const S* settings = dynamic_cast<const S*>(&base);
    if (settings == nullptr) return false;
    LoadExtras(*settings);
    const std::vector<AdjustmentSliderSpec>& specs = Sliders();
    for (size_t i = 0; i < specs.size() && i < m_sliders.size(); ++i) {
      const AdjustmentLayerField<S>* field = Field(specs[i].field);
      if (field == nullptr) continue;
      int value = field->intValue ? settings->*(field->intValue)
                                  : AdjustmentSliderValue(settings->*(field->floatValue), specs[i].scale);
      m_sliders[i]->SetValue(static_cast<float>(value));
      m_sliders[i]->SetUserData(value);
    }
    return true;
  }

 private:
  static const AdjustmentLayerField<S>* Field(LPCWSTR element) {
    for (const AdjustmentLayerField<S>& f : S::Fields())
      if (f.element != nullptr && element != nullptr && CString(f.element) == element) return &f;
    return nullptr;
  }
};
