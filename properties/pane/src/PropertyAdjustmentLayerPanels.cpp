/*
 * Defines the slider tables of the adjustment-layer panels, their extra controls, and the function
 * that makes a panel from its kind number. Seven panels are just a kind, a height and a table;
 * brightness rewrites one label, blur adds two type buttons, and photo effect has a combo in place
 * of sliders. A click or choice reaches OnControlCommand, which builds a before and an after
 * object with MakeSettings and passes both to RecordSettings. Loading runs the other way, through
 * LoadExtras. CreateControls has to run first: until the extra controls exist, the methods that
 * need them return early or use a default.
 */
#include "PropertyAdjustmentLayerPanels.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "PhotoEffectResourceSource.h"
#include "SkinTables.h"
#include "WinResource.h"
#include "XTPButton.h"
#include "XTPButtonTheme.h"

namespace {
// Rows of one table mostly share a control id, so the id cannot tell two sliders apart; code here
// picks a slider by its row with GetSlider.
constexpr UINT kSlider = IDC_PROPERTY_PANEL_SLIDER, kSlider2 = IDC_PROPERTY_PANEL_SLIDER2;

// The field name in each row must match an element in the kind's field table; for an unknown name
// MakeSettings and LoadSettings skip the slider silently. These vectors are filled during static
// initialization, so no panel may be built from another file's static object.
const std::vector<AdjustmentSliderSpec> kBlackAndWhite{
    {u"IDS_PROPERTY_RED", u"Red", 1, 100, 30, kSlider, u"Red", 1},
    {u"IDS_PROPERTY_GREEN", u"Green", 1, 100, 59, kSlider, u"Green", 1},
    {u"IDS_PROPERTY_BLUE", u"Blue", 1, 100, 11, kSlider, u"Blue", 1},
    {u"IDS_PROPERTY_BRIGHTNESS", u"Brightness", -100, 100, 0, kSlider, u"Brightness", 1}};
const std::vector<AdjustmentSliderSpec> kRGB{
    {u"IDS_PROPERTY_RED", u"Red", -100, 100, 0, kSlider, u"Red", 1},
    {u"IDS_PROPERTY_GREEN", u"Green", -100, 100, 0, kSlider, u"Green", 1},
    {u"IDS_PROPERTY_BLUE", u"Blue", -100, 100, 0, kSlider, u"Blue", 1}};
// Row order matters: the blur panel uses row 0 to place its buttons and hides or shows row 1, the
// angle. The slider labelled Strength writes the element Radius.
const std::vector<AdjustmentSliderSpec> kBlur{
    {u"IDS_PROPERTY_STRENGTH", u"Strength", 1, 100, 20, kSlider, u"Radius", 1},
    {u"IDS_PROPERTY_ANGLE", u"Angle", 0, 360, 0, kSlider, u"Angle", 1}};
// Row 0 is the slider whose label UpdateExposureLabel rewrites as an exposure, so it has to stay
// first.
const std::vector<AdjustmentSliderSpec> kBrightness{
    {u"IDS_PROPERTY_BRIGHTNESS", u"Brightness", -100, 100, 0, kSlider, u"Brightness", 1},
    {u"IDS_PROPERTY_CONTRAST", u"Contrast", -100, 100, 0, kSlider, u"Contrast", 1}};
// Scale 100 applies to float fields: a slider at 25 is stored as 0.25 and loads back as 25.
const std::vector<AdjustmentSliderSpec> kLCE{
    {u"IDS_PROPERTY_BRIGHTEN", u"Brighten", 0, 100, 0, kSlider, u"Brightening", 100},
    {u"IDS_PROPERTY_DARKEN", u"Darken", 0, 100, 0, kSlider2, u"Darkening", 100}};
const std::vector<AdjustmentSliderSpec> kSharpen{
    {u"IDS_PROPERTY_STRENGTH", u"Strength", 1, 100, 70, kSlider, u"Strength", 1},
    {u"IDS_PROPERTY_RADIUS", u"Radius", 1, 20, 3, kSlider, u"Radius", 1},
    {u"IDS_PROPERTY_DETAIL", u"Detail", 1, 100, 50, kSlider, u"Detail", 1},
    {u"IDS_PROPERTY_THRESHOLD", u"Threshold", 1, 100, 1, kSlider, u"Threshold", 1}};
const std::vector<AdjustmentSliderSpec> kVibrance{
    {u"IDS_PROPERTY_VIBRANCE", u"Vibrance", -100, 100, 0, kSlider, u"Vibrance", 1},
    {u"IDS_PROPERTY_SATURATION", u"Saturation", -100, 100, 0, kSlider, u"Saturation", 1},
    {u"IDS_PROPERTY_HUE", u"Hue", -100, 100, 0, kSlider, u"Hue", 1},
    {u"IDS_PROPERTY_LIGHTNESS", u"Lightness", -100, 100, 0, kSlider, u"Lightness", 1}};
const std::vector<AdjustmentSliderSpec> kVignette{
    {u"IDS_PROPERTY_STRENGTH", u"Strength", 1, 100, 50, kSlider, u"Strength", 1},
    {u"IDS_PROPERTY_DISTANCE", u"Distance", 1, 100, 50, kSlider, u"Distance", 1},
    {u"IDS_PROPERTY_SHAPE", u"Shape", 1, 100, 50, kSlider, u"Shape", 1}};
// The same scale with a signed range: -35 is stored as -0.35, and the ends -100 and 100 become -1
// and 1.
const std::vector<AdjustmentSliderSpec> kWhiteBalance{
    {u"IDS_PROPERTY_TEMPERATURE", u"Temperature", -100, 100, 0, kSlider, u"TemperatureOffset", 100},
    {u"IDS_PROPERTY_TINT", u"Tint", -100, 100, 0, kSlider2, u"TintOffset", 100}};
const std::vector<AdjustmentSliderSpec> kNoSliders;

// The English text serves both as the default handed to GetString and as the whole answer when
// there is no language object.
CString PanelText(LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"PropertyWindow", key, english) : CString(english);
}
}  // namespace

// The height is a fixed number, not derived from the table: 165 goes with four rows, 140 with
// three and 110 with two. Adding a row to a table means raising the height here too. It is scaled
// once, at construction.
CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd::CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd()
    : CPropertySliderPanel(105, CDpiScale::ScaleY(165), kBlackAndWhite) {}
CPropertyAdjustmentLayerRGBSettingsWnd::CPropertyAdjustmentLayerRGBSettingsWnd()
    : CPropertySliderPanel(107, CDpiScale::ScaleY(140), kRGB) {}
CPropertyAdjustmentLayerLCESettingsWnd::CPropertyAdjustmentLayerLCESettingsWnd()
    : CPropertySliderPanel(112, CDpiScale::ScaleY(110), kLCE) {}
CPropertyAdjustmentLayerSharpenSettingsWnd::CPropertyAdjustmentLayerSharpenSettingsWnd()
    : CPropertySliderPanel(113, CDpiScale::ScaleY(165), kSharpen) {}
CPropertyAdjustmentLayerVibranceSettingsWnd::CPropertyAdjustmentLayerVibranceSettingsWnd()
    : CPropertySliderPanel(114, CDpiScale::ScaleY(165), kVibrance) {}
CPropertyAdjustmentLayerVignetteSettingsWnd::CPropertyAdjustmentLayerVignetteSettingsWnd()
    : CPropertySliderPanel(115, CDpiScale::ScaleY(140), kVignette) {}
CPropertyAdjustmentLayerWhiteBalanceSettingsWnd::CPropertyAdjustmentLayerWhiteBalanceSettingsWnd()
    : CPropertySliderPanel(116, CDpiScale::ScaleY(110), kWhiteBalance) {}

// --- brightness ------------------------------------------------------------------------------

CPropertyAdjustmentLayerBrightnessSettingsWnd::CPropertyAdjustmentLayerBrightnessSettingsWnd()
    : CPropertySliderPanel(106, CDpiScale::ScaleY(110), kBrightness) {}

void CPropertyAdjustmentLayerBrightnessSettingsWnd::CreateControls() {
  CPropertySliderPanel::CreateControls();
  UpdateExposureLabel();
}

// Only the label shows an exposure; the settings keep the plain slider value. The label holds a
// copy of the value, so this must run again whenever the value changes.
void CPropertyAdjustmentLayerBrightnessSettingsWnd::UpdateExposureLabel() {
  CFancySlider* first = GetSlider(0);
  if (first == nullptr) return;
  CString text;
  // Two eV per 100 steps: a slider at 50 reads +1.00 eV, at -25 it reads -0.50 eV, and the ends
  // read -2.00 and +2.00.
  text.Format(u"%s = %+.02f eV", PanelText(u"IDS_PROPERTY_EXPOSURE", u"Exposure").GetString(),
              first->GetValue() * 2 / 100.0);
  first->SetLabel(text);
  // Invalidate needs a real window, hence the handle test.
  if (first->GetTrack().m_hWnd != nullptr) first->GetTrack().Invalidate();
}

// --- blur ------------------------------------------------------------------------------------

CPropertyAdjustmentLayerBlurSettingsWnd::CPropertyAdjustmentLayerBlurSettingsWnd()
    : CPropertySliderPanel(110, CDpiScale::ScaleY(140), kBlur),
      m_pGaussian(nullptr),
      m_pDirectional(nullptr),
      m_nBlurMode(CAdjustmentLayerBlurSettings::BlurTypeGaussian) {}

// The panel owns both buttons through raw pointers. If the parent window has gone first, its
// children went with it and their handles are already null, so only a live window is destroyed
// before the object is deleted.
CPropertyAdjustmentLayerBlurSettingsWnd::~CPropertyAdjustmentLayerBlurSettingsWnd() {
  for (CXTPButton* button : {m_pGaussian, m_pDirectional}) {
    if (button == nullptr) continue;
    if (button->m_hWnd != nullptr) button->DestroyWindow();
    delete button;
  }
}

// Unscaled this is 10 + 2 * 30 = 70. The buttons take up 40 to 56, so the sliders start below
// them; this extra row is also why blur is 140 high with only two sliders.
int CPropertyAdjustmentLayerBlurSettingsWnd::FirstSliderTop() const {
  return CDpiScale::ScaleY(10) + 2 * CDpiScale::ScaleY(30);
}

void CPropertyAdjustmentLayerBlurSettingsWnd::CreateControls() {
  // A second call would overwrite the pointers and lose the first pair of buttons.
  if (m_pGaussian != nullptr) return;
  CPropertySliderPanel::CreateControls();
  CRect strength(0, 0, 0, 0);
  // The sliders have to exist by now, because the width of the first one places the buttons.
  if (CFancySlider* slider = GetSlider(0)) slider->GetClientRect(&strength);
  const int size = CDpiScale::ScaleX(16), y = CDpiScale::ScaleY(30) + CDpiScale::ScaleY(10);
  // The two buttons mirror each other about the middle of a 320 wide panel. Unscaled, with a
  // slider 300 wide, gaussianX is 150 - 21 + 5 = 134 and directionalX is 320 - 16 - 134 = 170,
  // leaving 134 free on either side.
  const int gaussianX = strength.Width() / 2 - (CDpiScale::ScaleX(10) + 2 * size) / 2 + CDpiScale::ScaleX(5);
  const int directionalX = CDpiScale::ScaleX(320) - size - gaussianX;
  struct ButtonSpec {
    // A reference to the member pointer, so assigning spec.button in the loop sets m_pGaussian or
    // m_pDirectional itself.
    CXTPButton*& button;
    UINT id;
    int x;
    UINT icon;
  } buttons[] = {{m_pGaussian, IDC_PROPERTY_BLUR_GAUSSIAN, gaussianX, 380},
                 {m_pDirectional, IDC_PROPERTY_BLUR_DIRECTIONAL, directionalX, 381}};
  for (ButtonSpec& spec : buttons) {
    spec.button = new CXTPButton;
    spec.button->Create(u"", WS_CHILD | WS_VISIBLE, CRect(spec.x, y, spec.x + size, y + CDpiScale::ScaleY(16)), this,
                        spec.id);
    spec.button->SetTheme(new CXTPButtonThemeVisualStudio2015);
    HICON icon = static_cast<HICON>(::LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(spec.icon), IMAGE_ICON,
                                                 CDpiScale::ScaleXStep(16), CDpiScale::ScaleYStep(16), 0));
    if (icon != nullptr) spec.button->SetIcon(CSize(CDpiScale::ScaleXStep(16), CDpiScale::ScaleYStep(16)), icon);
  }
  m_pGaussian->SetChecked(TRUE);
  m_pDirectional->SetChecked(FALSE);
  UpdateBlurMode();
}

// Derives the mode and the angle slider's visibility from the buttons, so callers set the check
// marks first. With neither button checked, both stay as they were.
void CPropertyAdjustmentLayerBlurSettingsWnd::UpdateBlurMode() {
  if (m_pGaussian == nullptr || m_pDirectional == nullptr) return;
  CFancySlider* angle = GetSlider(1);
  if (m_pGaussian->GetChecked()) {
    m_nBlurMode = CAdjustmentLayerBlurSettings::BlurTypeGaussian;
    if (angle != nullptr) angle->ShowWindow(SW_HIDE);
  } else if (m_pDirectional->GetChecked()) {
    m_nBlurMode = CAdjustmentLayerBlurSettings::BlurTypeDirectional;
    if (angle != nullptr) angle->ShowWindow(SW_SHOW);
  }
}

// LoadSettings calls this before it sets the sliders. Checking the buttons from code records no
// command, since only OnBlurButton does that.
void CPropertyAdjustmentLayerBlurSettingsWnd::LoadExtras(const CAdjustmentLayerBlurSettings& settings) {
  if (m_pGaussian == nullptr || m_pDirectional == nullptr) return;
  m_pGaussian->SetChecked(settings.m_nBlurType == CAdjustmentLayerBlurSettings::BlurTypeGaussian);
  m_pDirectional->SetChecked(settings.m_nBlurType == CAdjustmentLayerBlurSettings::BlurTypeDirectional);
  UpdateBlurMode();
}

bool CPropertyAdjustmentLayerBlurSettingsWnd::OnControlCommand(UINT id, UINT code) {
  if (code != BN_CLICKED || (id != IDC_PROPERTY_BLUR_GAUSSIAN && id != IDC_PROPERTY_BLUR_DIRECTIONAL)) return false;
  OnBlurButton(id == IDC_PROPERTY_BLUR_DIRECTIONAL);
  return true;
}

void CPropertyAdjustmentLayerBlurSettingsWnd::OnBlurButton(bool directional) {
  CXTPButton* clicked = directional ? m_pDirectional : m_pGaussian;
  CXTPButton* other = directional ? m_pGaussian : m_pDirectional;
  // A click on the type already chosen ends here, so it adds no command.
  if (clicked == nullptr || other == nullptr || clicked->GetChecked()) return;
  clicked->SetChecked(TRUE);
  other->SetChecked(FALSE);
  UpdateBlurMode();
  if (GetSlider(0) == nullptr) return;
  // Both objects come from the sliders: after from their current values, before from their
  // committed ones. The casts hold because MakeSettings builds the panel's own settings kind.
  auto after = std::static_pointer_cast<CAdjustmentLayerBlurSettings>(MakeSettings(false));
  auto before = std::static_pointer_cast<CAdjustmentLayerBlurSettings>(MakeSettings(true));
  // UpdateBlurMode has already moved m_nBlurMode to the new type, so the old one is set by hand.
  // With two types and a real change, it must be the other one.
  before->m_nBlurType = directional ? CAdjustmentLayerBlurSettings::BlurTypeGaussian
                                    : CAdjustmentLayerBlurSettings::BlurTypeDirectional;
  RecordSettings(before, after);
}

// --- photo effect ----------------------------------------------------------------------------

CPropertyAdjustmentLayerPhotoEffectSettingsWnd::CPropertyAdjustmentLayerPhotoEffectSettingsWnd()
    : CPropertyAdjustmentLayerSettingsOf(108), m_nEffectIndex(0) {}

// Unscaled this gives 76; the combo ends at 60, which leaves 16 below it.
int CPropertyAdjustmentLayerPhotoEffectSettingsWnd::GetPanelHeight() {
  return CDpiScale::ScaleY(68) + CDpiScale::ScaleY(8);
}

// With an empty table the slider loops do nothing, so the look index from WriteExtras is all that
// MakeSettings fills in.
const std::vector<AdjustmentSliderSpec>& CPropertyAdjustmentLayerPhotoEffectSettingsWnd::Sliders() const {
  return kNoSliders;
}

void CPropertyAdjustmentLayerPhotoEffectSettingsWnd::CreateControls() {
  if (m_pCombo) return;
  m_pCombo = std::make_shared<CMXComboBox>();
  const int width = CDpiScale::ScaleX(260), x = (CDpiScale::ScaleX(320) - width) / 2;
  const int y = CDpiScale::ScaleY(30) + CDpiScale::ScaleY(10);
  if (!m_pCombo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                        CRect(x, y, x + width, y + CDpiScale::ScaleY(20)), this, IDC_PROPERTY_PHOTO_EFFECT)) {
    // Dropping the failed combo lets the other methods see that there is none, and lets a later
    // call try again.
    m_pCombo.reset();
    return;
  }
  m_pCombo->SetReadOnly();
  if (SKINIMAGE* arrow = GetSkinImageComboBoxArrow())
    m_pCombo->SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_pCombo->SetBkColor(GetSkinColorButtonBk());
  m_pCombo->SetItemHeight(CDpiScale::ScaleY(20));
  // Item -1 is the closed selection field; the call after the loop, with item 0, sets the height
  // of the list rows.
  m_pCombo->SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), CDpiScale::ScaleY(20));
  CPhotoEffectResourceSource looks;
  // The row number is stored as the look index, so rows must keep the order of the entries; the
  // style has no CBS_SORT for that reason. The entry with a null idText ends the list.
  for (int i = 0; looks.GetEntry(i).idText != nullptr; ++i) {
    WCHAR text[256] = {};
    ::LoadStringW(AfxGetInstanceHandle(), static_cast<UINT>(looks.GetEntry(i).displayStringId), text, 256);
    // A string missing from the resources leaves the zeroed buffer empty, and the entry's idText
    // is shown instead.
    m_pCombo->AddString(text[0] != 0 ? CString(text) : CString(looks.GetEntry(i).idText));
  }
  m_pCombo->SendMessage(CB_SETITEMHEIGHT, 0, CDpiScale::ScaleY(20));
  m_pCombo->SetCurSel(0);
  m_pCombo->ShowWindow(SW_SHOW);
  m_nEffectIndex = m_pCombo->GetCurSel();
}

void CPropertyAdjustmentLayerPhotoEffectSettingsWnd::WriteExtras(CAdjustmentLayerPhotoEffectSettings& settings,
                                                                  bool committed) const {
  // m_nEffectIndex plays the part that user data plays for a slider: it is the committed choice,
  // while the combo holds the current one.
  settings.m_nLookIndex = committed ? m_nEffectIndex : (m_pCombo ? m_pCombo->GetCurSel() : 0);
}

void CPropertyAdjustmentLayerPhotoEffectSettingsWnd::LoadExtras(const CAdjustmentLayerPhotoEffectSettings& settings) {
  if (!m_pCombo) return;
  m_pCombo->SetCurSel(settings.m_nLookIndex);
  m_nEffectIndex = settings.m_nLookIndex;
}

bool CPropertyAdjustmentLayerPhotoEffectSettingsWnd::OnControlCommand(UINT id, UINT code) {
  if (id != IDC_PROPERTY_PHOTO_EFFECT || code != CBN_SELCHANGE) return false;
  if (!m_pCombo) return true;
  std::vector<CRefHandle<CLayerProperty>> properties;
  GetTargetProperties(properties);
  // Leaving here keeps m_nEffectIndex at the old look, as no property received the new one.
  if (properties.empty()) return true;
  // The combo already shows the new look while m_nEffectIndex still holds the old. Going from look
  // 2 to look 5 gives before 2 and after 5, so the index may move only after both objects are
  // made.
  std::shared_ptr<CAdjustmentLayerSettings> after = MakeSettings(false), before = MakeSettings(true);
  int selected = m_pCombo->GetCurSel();
  RecordSettings(before, after);
  m_nEffectIndex = selected;
  return true;
}

// --- the panel table -------------------------------------------------------------------------

CPropertyAdjustmentLayerSettings* CreateAdjustmentLayerPanel(int kind) {
  // Each number must equal the kind that the panel's constructor passes to its base. Numbers
  // without a panel, such as 109 and 111, give null, so the caller has to test the result.
  switch (kind) {
    case 105: return new CPropertyAdjustmentLayerBlackAndWhiteSettingsWnd;
    case 106: return new CPropertyAdjustmentLayerBrightnessSettingsWnd;
    case 107: return new CPropertyAdjustmentLayerRGBSettingsWnd;
    case 108: return new CPropertyAdjustmentLayerPhotoEffectSettingsWnd;
    case 110: return new CPropertyAdjustmentLayerBlurSettingsWnd;
    case 112: return new CPropertyAdjustmentLayerLCESettingsWnd;
    case 113: return new CPropertyAdjustmentLayerSharpenSettingsWnd;
    case 114: return new CPropertyAdjustmentLayerVibranceSettingsWnd;
    case 115: return new CPropertyAdjustmentLayerVignetteSettingsWnd;
    case 116: return new CPropertyAdjustmentLayerWhiteBalanceSettingsWnd;
    default: return nullptr;
  }
}
