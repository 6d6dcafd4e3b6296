// CPropertyImageWnd: the top page of the properties pane for image and video clips: blend mode
// (combo, one command per choice), opacity (slider; live on the clip while dragging, one command
// per release) and rotation (slider; handed to the canvas's move tool, which rotates the clip and
// records the command). Follows rotations made on the canvas (ShowCanvasRotation).
#pragma once

#include "FancySlider.h"
#include "MXComboBox.h"
#include "MXStatic.h"
#include "PropertySubWnd.h"

class CImageProperty;
class CTElement;

#define IDC_PROPERTY_IMAGE_PAGE 362
#define IDC_PROPERTY_IMAGE_BLEND 375
#define IDC_PROPERTY_IMAGE_OPACITY 376
#define IDC_PROPERTY_IMAGE_LABEL 377
#define IDC_PROPERTY_IMAGE_ROTATION 401
#define IDC_PROPERTY_IMAGE_ROTATION_LABEL 402
#define PROPERTY_IMAGE_BLEND_MODE_COUNT 25

class CPropertyImageWnd : public CPropertySubWnd {
  DECLARE_DYNAMIC(CPropertyImageWnd)
 public:
  CPropertyImageWnd();
  ~CPropertyImageWnd() override;

  void SetImageProperty(CImageProperty* property);
  CImageProperty* GetImageProperty() const { return m_pImageProperty; }
  void UpdateControls() override;
  void ShowCanvasRotation(int kind, int value);

  CMXComboBox& GetBlendCombo() { return m_comboBlend; }
  CFancySlider& GetOpacitySlider() { return m_sliderOpacity; }
  CFancySlider& GetRotationSlider() { return m_sliderRotation; }

 protected:
  void UpdateRotationLabel(int angle);
  CTElement* OwnerClip() const;
  void StyleLabel(CMXStatic& label, const CRect& rect, UINT id, LPCWSTR key, LPCWSTR english);
  BOOL CreateSlider(CFancySlider& slider, UINT id, LPCWSTR label, float min, float max, float def);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnSliderChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSliderReleased(WPARAM wParam, LPARAM lParam);
  afx_msg void OnBlendModeChanged();
  DECLARE_MESSAGE_MAP()

 protected:
  CImageProperty* m_pImageProperty;
  CMXComboBox m_comboBlend;
  CFancySlider m_sliderOpacity;
  CFancySlider m_sliderRotation;
  CMXStatic m_labelBlend, m_labelOpacity, m_labelRotation;
};
