/*
 * Builds a settings page from a table of slider specs and keeps the targeted filter properties in
 * step with the sliders. A drag message makes a new settings object and sets it directly on the
 * properties, while a release message makes a before and an after object and hands both to the
 * command factory. CommitSliders stores the slider values as user data once the controls exist and
 * again after a recorded change. SetTarget runs the other way and loads the settings of the first
 * targeted property into the sliders.
 */
#include "PropertyAdjustmentLayerSettings.h"

#include "AppServices.h"
#include "CommandFactory.h"
#include "DpiScale.h"
#include "FilterProperty.h"
#include "MultiLanguage.h"
#include "PropertyLayer.h"
#include "PropertyWnd.h"

IMPLEMENT_DYNAMIC(CPropertyAdjustmentLayerSettings, CPropertySubWnd)

BEGIN_MESSAGE_MAP(CPropertyAdjustmentLayerSettings, CPropertySubWnd)
ON_MESSAGE(WM_MX_FANCYSLIDER_CHANGED, OnSliderChanged)
ON_MESSAGE(WM_MX_FANCYSLIDER_LBUTTONUP, OnSliderReleased)
END_MESSAGE_MAP()

CPropertyAdjustmentLayerSettings::CPropertyAdjustmentLayerSettings(int kind) : CPropertySubWnd(kind), m_bLoading(0) {}

// Slider windows that still exist are destroyed here, while m_sliders still owns the objects
// behind them.
CPropertyAdjustmentLayerSettings::~CPropertyAdjustmentLayerSettings() {
  for (const std::shared_ptr<CFancySlider>& slider : m_sliders)
    if (slider->m_hWnd != nullptr) slider->DestroyWindow();
}

// An index outside 0 to GetSliderCount() - 1 gives null, so callers must test the result.
CFancySlider* CPropertyAdjustmentLayerSettings::GetSlider(int index) const {
  return index >= 0 && index < GetSliderCount() ? m_sliders[index].get() : nullptr;
}

// Scope 1 targets the layer's whole property list, any other scope just the selected ones. Without
// a layer the list comes back empty.
void CPropertyAdjustmentLayerSettings::GetTargetProperties(std::vector<CRefHandle<CLayerProperty>>& out) const {
  out.clear();
  if (m_pLayer == nullptr) return;
  if (m_nScope == 1)
    m_pLayer->GetProperties(out);
  else
    m_pLayer->GetSelectedProperties(out);
}

// The base call must come first, because GetTargetProperties reads the layer and scope it stores.
// With several targets the sliders show the settings of the first one.
void CPropertyAdjustmentLayerSettings::SetTarget(CPropertyLayer* layer, int scope) {
  CPropertySubWnd::SetTarget(layer, scope);
  if (layer == nullptr) return;
  std::vector<CRefHandle<CLayerProperty>> properties;
  GetTargetProperties(properties);
  if (properties.empty()) return;
  if (auto* filter = dynamic_cast<CFilterProperty*>(properties.front().Get())) ApplySettings(filter->GetSettings());
}

void CPropertyAdjustmentLayerSettings::ApplySettings(std::shared_ptr<CAdjustmentLayerSettings> settings) {
  if (!settings || m_hWnd == nullptr) return;
  // Moving the sliders in LoadSettings can raise change messages. The flag makes OnSliderChanged
  // ignore them, so that loading does not write settings back to the properties.
  m_bLoading = 1;
  bool loaded = LoadSettings(*settings);
  m_bLoading = 0;
  if (loaded) OnLoaded();
}

// Leaves room for the 30 unit header and a gap of 10, so at 100% scale the first slider starts at
// 40.
int CPropertyAdjustmentLayerSettings::FirstSliderTop() const { return CDpiScale::ScaleY(30) + CDpiScale::ScaleY(10); }

void CPropertyAdjustmentLayerSettings::AddSlider(const AdjustmentSliderSpec& spec, int& top) {
  auto slider = std::make_shared<CFancySlider>();
  if (!slider->Create(FANCYSLIDER_CLASSNAME, u"", WS_CHILD | WS_TABSTOP, CRect(0, 0, 0, 0), this, spec.id)) return;
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  CString label = language ? language->GetString(u"PropertyWindow", spec.key, spec.english) : CString(spec.english);
  slider->SetLabelAndRange(label, static_cast<float>(spec.min), static_cast<float>(spec.max),
                           static_cast<float>(spec.def), 0);
  slider->Initialize(36);
  slider->m_bButtonUpNotify = 1;
  slider->SetEditMessageTitle(AfxGetAppName());
  // The window was created with an empty rectangle, so its real size is taken from the slider. At
  // 100% scale a slider 300 wide lands at x = 10, and one 50 high moves top from 40 to 95.
  CSize size = slider->GetFullSize();
  slider->SetWindowPos(nullptr, (CDpiScale::ScaleX(320) - size.cx) / 2, top, size.cx, size.cy,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  top += size.cy + CDpiScale::ScaleY(5);
  m_sliders.push_back(slider);
}

void CPropertyAdjustmentLayerSettings::CreateControls() {
  if (!m_sliders.empty()) return;
  int top = FirstSliderTop();
  for (const AdjustmentSliderSpec& spec : Sliders()) AddSlider(spec, top);
  CommitSliders();
}

void CPropertyAdjustmentLayerSettings::CommitSliders() {
  for (const std::shared_ptr<CFancySlider>& slider : m_sliders) slider->SetUserData(slider->GetValue());
}

bool CPropertyAdjustmentLayerSettings::IsOwnSlider(HWND hwnd) const {
  for (const std::shared_ptr<CFancySlider>& slider : m_sliders)
    if (slider->m_hWnd == hwnd) return true;
  return false;
}

void CPropertyAdjustmentLayerSettings::ApplyLiveSettings(const std::shared_ptr<CAdjustmentLayerSettings>& settings) {
  std::vector<CRefHandle<CLayerProperty>> properties;
  GetTargetProperties(properties);
  // One object for all: a settings object is never changed once properties hold it.
  for (const CRefHandle<CLayerProperty>& property : properties)
    if (auto* filter = dynamic_cast<CFilterProperty*>(property.Get())) filter->SetSettings(settings);
  if (m_pPane != nullptr) m_pPane->RepaintCanvas();
}

// Takes over both objects and passes them on as one command for the current targets.
void CPropertyAdjustmentLayerSettings::RecordSettings(std::shared_ptr<CAdjustmentLayerSettings> before,
                                                      std::shared_ptr<CAdjustmentLayerSettings> after) {
  std::vector<CRefHandle<CLayerProperty>> properties;
  GetTargetProperties(properties);
  if (properties.empty()) return;
  CCommandFactory::GetInstance()->UpdateFilterLayerPropertySetting(properties, std::move(before), std::move(after));
}

LRESULT CPropertyAdjustmentLayerSettings::OnSliderChanged(WPARAM wParam, LPARAM) {
  if (!IsOwnSlider(reinterpret_cast<HWND>(wParam))) return 0;
  if (m_bLoading) return 1;
  ApplyLiveSettings(MakeSettings(false));
  OnLiveChanged();
  return 1;
}

LRESULT CPropertyAdjustmentLayerSettings::OnSliderReleased(WPARAM wParam, LPARAM) {
  if (!IsOwnSlider(reinterpret_cast<HWND>(wParam))) return 0;
  // Both states are built before CommitSliders overwrites the stored slider values.
  std::shared_ptr<CAdjustmentLayerSettings> after = MakeSettings(false), before = MakeSettings(true);
  std::vector<CRefHandle<CLayerProperty>> properties;
  GetTargetProperties(properties);
  if (properties.empty()) return 1;
  RecordSettings(std::move(before), std::move(after));
  CommitSliders();
  return 1;
}

// The page sees a command first; what it does not handle goes on to the base class, which also
// serves the close button.
BOOL CPropertyAdjustmentLayerSettings::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnControlCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
  return CPropertySubWnd::OnCommand(wParam, lParam);
}
