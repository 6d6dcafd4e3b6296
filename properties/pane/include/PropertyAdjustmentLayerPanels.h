// The ten adjustment-layer panels: each is its kind's slider table on the shared panel machinery
// (PropertyAdjustmentLayerSettings.h). Window id = kind + 258. Besides sliders, the brightness
// panel labels its first slider with the exposure in eV, the blur panel has a Gaussian and a
// directional button (the angle slider only for directional blur; a click is one command, no
// live step), and the photo-effect panel chooses its look in a combo box (one command a choice).
#pragma once

#include <memory>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "MXComboBox.h"
#include "PropertyAdjustmentLayerSettings.h"

class CXTPButton;

#define IDC_PROPERTY_PANEL_SLIDER2 7778
#define IDC_PROPERTY_BLUR_GAUSSIAN 7779
#define IDC_PROPERTY_BLUR_DIRECTIONAL 7780
#define IDC_PROPERTY_PHOTO_EFFECT 7777

// A panel that is only its slider table.
template <class S>
class CPropertySliderPanel : public CPropertyAdjustmentLayerSettingsOf<S> {
 public:
  CPropertySliderPanel(int kind, int height, const std::vector<AdjustmentSliderSpec>& sliders)
      : CPropertyAdjustmentLayerSettingsOf<S>(kind), m_nHeight(height), m_specs(sliders) {}
  int GetPanelHeight() override { return m_nHeight; }

 protected:
  const std::vector<AdjustmentSliderSpec>& Sliders() const override { return m_specs; }
  int m_nHeight;
  const std::vector<AdjustmentSliderSpec>& m_specs;
};

class CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd
    : public CPropertySliderPanel<CAdjustmentLayerBlackAndWhiteSettings> {
 public:
  CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd();
};

class CPropertyAdjustmentLayerRGBSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerRGBSettings> {
 public:
  CPropertyAdjustmentLayerRGBSettingsWnd();
};

class CPropertyAdjustmentLayerLCESettingsWnd : public CPropertySliderPanel<CAdjustmentLayerLCESettings> {
 public:
  CPropertyAdjustmentLayerLCESettingsWnd();
};

class CPropertyAdjustmentLayerSharpenSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerSharpenSettings> {
 public:
  CPropertyAdjustmentLayerSharpenSettingsWnd();
};

class CPropertyAdjustmentLayerVibranceSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerVibranceSettings> {
 public:
  CPropertyAdjustmentLayerVibranceSettingsWnd();
};

class CPropertyAdjustmentLayerVignetteSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerVignetteSettings> {
 public:
  CPropertyAdjustmentLayerVignetteSettingsWnd();
};

class CPropertyAdjustmentLayerWhiteBalanceSettingsWnd
    : public CPropertySliderPanel<CAdjustmentLayerWhiteBalanceSettings> {
 public:
  CPropertyAdjustmentLayerWhiteBalanceSettingsWnd();
};

class CPropertyAdjustmentLayerBrightnessSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerExposureSettings> {
 public:
  CPropertyAdjustmentLayerBrightnessSettingsWnd();
  void CreateControls() override;
  // "Exposure = %+.02f eV" from the first slider's value x 2 / 100.
  void UpdateExposureLabel();

 protected:
  void OnLiveChanged() override { UpdateExposureLabel(); }
  void OnLoaded() override { UpdateExposureLabel(); }
};

class CPropertyAdjustmentLayerBlurSettingsWnd : public CPropertySliderPanel<CAdjustmentLayerBlurSettings> {
 public:
  CPropertyAdjustmentLayerBlurSettingsWnd();
  ~CPropertyAdjustmentLayerBlurSettingsWnd() override;
  void CreateControls() override;
  int GetBlurMode() const { return m_nBlurMode; }
  CXTPButton* GetGaussianButton() const { return m_pGaussian; }
  CXTPButton* GetDirectionalButton() const { return m_pDirectional; }

 protected:
  int FirstSliderTop() const override;
  void WriteExtras(CAdjustmentLayerBlurSettings& settings, bool) const override { settings.m_nBlurType = m_nBlurMode; }
  void LoadExtras(const CAdjustmentLayerBlurSettings& settings) override;
  bool OnControlCommand(UINT id, UINT code) override;
  void OnBlurButton(bool directional);
  void UpdateBlurMode();

  CXTPButton* m_pGaussian;
  CXTPButton* m_pDirectional;
  int m_nBlurMode;
};

class CPropertyAdjustmentLayerPhotoEffectSettingsWnd
    : public CPropertyAdjustmentLayerSettingsOf<CAdjustmentLayerPhotoEffectSettings> {
 public:
  CPropertyAdjustmentLayerPhotoEffectSettingsWnd();
  int GetPanelHeight() override;
  void CreateControls() override;
  CMXComboBox* GetCombo() const { return m_pCombo.get(); }
  int GetRememberedEffect() const { return m_nEffectIndex; }

 protected:
  const std::vector<AdjustmentSliderSpec>& Sliders() const override;
  void WriteExtras(CAdjustmentLayerPhotoEffectSettings& settings, bool committed) const override;
  void LoadExtras(const CAdjustmentLayerPhotoEffectSettings& settings) override;
  bool OnControlCommand(UINT id, UINT code) override;

  std::shared_ptr<CMXComboBox> m_pCombo;
  int m_nEffectIndex;
};

// The panel of a layer type (105-116), made but not created; null for a type without one.
CPropertyAdjustmentLayerSettings* CreateAdjustmentLayerPanel(int kind);
