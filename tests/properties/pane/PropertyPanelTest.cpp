/*
 * Checks the adjustment-layer panels of the properties pane in both directions: the settings of a
 * clip's filter bars appear in the sliders, buttons and combo box, and a change there is stored in
 * the bars as one undo step. A test adds bars, selects the clip so that the pane loads its panels,
 * works a control by injected input or a direct call, and then compares the bars' settings with
 * what the panel shows. After an undo it pumps messages before looking at the panel, which follows
 * the document through notifications. Panel pointers are fetched once and used across rebuilds, so
 * the pages have to outlive a change of selection.
 */
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyPaneTestSupport.h"
#include "XTPButton.h"

namespace {
// Reads the sliders in index order, the order in which the expected tables list their values.
std::vector<int> Values(CPropertyAdjustmentLayerSettings* panel) {
  std::vector<int> out;
  for (int i = 0; i < panel->GetSliderCount(); ++i) out.push_back(panel->GetSlider(i)->GetValue());
  return out;
}
std::vector<std::string> Labels(CPropertyAdjustmentLayerSettings* panel) {
  std::vector<std::string> out;
  for (int i = 0; i < panel->GetSliderCount(); ++i) out.push_back(CommandTestText(panel->GetSlider(i)->GetLabel()));
  return out;
}
// The cast yields null when the bar holds settings of another type, and the callers dereference
// the result at once, so S has to match the bar's filter kind.
template <class S>
std::shared_ptr<S> SettingsOf(CFilterProperty* property) {
  return std::dynamic_pointer_cast<S>(property->GetSettings());
}
}  // namespace

// Runs with nothing selected: the panels already exist in the pane and hold their starting values
// before a layer is shown in them.
TEST_F(PropertyPaneTest, EveryPanelStartsAtItsTable) {
  struct Case {
    int kind;
    int height;
    std::vector<int> values;
    std::vector<std::string> labels;
  } cases[] = {
      {105, 165, {30, 59, 11, 0}, {"Red", "Green", "Blue", "Brightness"}},
      {107, 140, {0, 0, 0}, {"Red", "Green", "Blue"}},
      {110, 140, {20, 0}, {"Strength", "Angle"}},
      {106, 110, {0, 0}, {"Exposure = +0.00 eV", "Contrast"}},
      {108, 76, {}, {}},
      {112, 110, {0, 0}, {"Brighten", "Darken"}},
      {113, 165, {70, 3, 50, 1}, {"Strength", "Radius", "Detail", "Threshold"}},
      {114, 165, {0, 0, 0, 0}, {"Vibrance", "Saturation", "Hue", "Lightness"}},
      {115, 140, {50, 50, 50}, {"Strength", "Distance", "Shape"}},
      {116, 110, {0, 0}, {"Temperature", "Tint"}},
  };
  for (const Case& c : cases) {
    auto* panel = Page<CPropertyAdjustmentLayerSettings>(c.kind);
    ASSERT_NE(panel, nullptr) << c.kind;
    // The control ID is derived from the kind, for example 105 + 258 = 363.
    EXPECT_EQ(panel->GetDlgCtrlID(), c.kind + 258);
    EXPECT_EQ(panel->GetPanelHeight(), c.height) << c.kind;
    EXPECT_EQ(Values(panel), c.values) << c.kind;
    EXPECT_EQ(Labels(panel), c.labels) << c.kind;
    // The user data holds the value last committed, which a drag leaves alone until the release.
    // It has to start equal to the slider's value.
    for (int i = 0; i < panel->GetSliderCount(); ++i)
      EXPECT_EQ(panel->GetSlider(i)->GetUserData(), c.values[i]) << c.kind << " committed " << i;
  }
  // These two numbers lie within the range of kinds but have no panel, and FindPage answers null
  // for them.
  EXPECT_EQ(m_pane.FindPage(109), nullptr);
  EXPECT_EQ(m_pane.FindPage(111), nullptr);
  auto* blur = Page<CPropertyAdjustmentLayerBlurSettingsWnd>(110);
  EXPECT_TRUE(blur->GetGaussianButton()->GetChecked());
  EXPECT_FALSE(blur->GetSlider(1)->IsWindowVisible());
  auto* photo = Page<CPropertyAdjustmentLayerPhotoEffectSettingsWnd>(108);
  EXPECT_EQ(photo->GetCombo()->GetCount(), 21);
  EXPECT_EQ(photo->GetCombo()->GetCurSel(), 0);
}

// Each kind's values as stored and as shown: a load shows them, a change stores them.
TEST_F(PropertyPaneTest, PanelsLoadAndStoreTheirKindsValues) {
  CTElement* clip = ImageClip();
  struct Case {
    int kind;
    std::function<void(CAdjustmentLayerSettings&)> store;  // the layer's values
    std::vector<int> shown;
    int slider, value;  // then this slider is set to value
    // Receives the bar's settings after the slider change; several cases also look at a field that
    // the slider did not touch, to see that it survives.
    std::function<void(const CAdjustmentLayerSettings&)> check;
  };
  // Some settings are fractions shown as percent: a brightening of 0.125 is 12.5 percent and shows
  // as 13, and a slider at 25 stores 0.25. Others, such as red or hue, are stored as the slider
  // shows them.
  const std::vector<Case> cases{
      {105, [](auto& s) { static_cast<CAdjustmentLayerBlackAndWhiteSettings&>(s).m_nRed = 45; }, {45, 59, 11, 0}, 3, -20,
       [](auto& s) {
         auto& bw = static_cast<const CAdjustmentLayerBlackAndWhiteSettings&>(s);
         EXPECT_EQ(bw.m_nRed, 45);
         EXPECT_EQ(bw.m_nBrightness, -20);
       }},
      {112, [](auto& s) { static_cast<CAdjustmentLayerLCESettings&>(s).m_fBrightening = 0.125f; }, {13, 0}, 0, 25,
       [](auto& s) { EXPECT_FLOAT_EQ(static_cast<const CAdjustmentLayerLCESettings&>(s).m_fBrightening, 0.25f); }},
      {116, [](auto& s) { static_cast<CAdjustmentLayerWhiteBalanceSettings&>(s).m_fTemperatureOffset = -0.125f; },
       {-13, 0}, 1, 40,
       [](auto& s) {
         auto& wb = static_cast<const CAdjustmentLayerWhiteBalanceSettings&>(s);
         // Moving the tint slider writes the temperature back as well, from its slider. That one
         // shows the rounded -13, so the -0.125 put in comes back as -0.13.
         EXPECT_FLOAT_EQ(wb.m_fTemperatureOffset, -0.13f);
         EXPECT_FLOAT_EQ(wb.m_fTintOffset, 0.4f);
       }},
      {113, [](auto& s) { static_cast<CAdjustmentLayerSharpenSettings&>(s).m_nThreshold = 9; }, {70, 3, 50, 9}, 1, 7,
       [](auto& s) {
         auto& sh = static_cast<const CAdjustmentLayerSharpenSettings&>(s);
         EXPECT_EQ(sh.m_nRadius, 7);
         // The threshold of 9 came from the stored settings and the detail of 50 is the starting
         // value; a change of the radius must keep both.
         EXPECT_EQ(sh.m_nThreshold, 9);
         EXPECT_EQ(sh.m_nDetail, 50);
       }},
      {114, [](auto& s) { static_cast<CAdjustmentLayerVibranceSettings&>(s).m_nHue = -30; }, {0, 0, -30, 0}, 0, 15,
       [](auto& s) {
         auto& v = static_cast<const CAdjustmentLayerVibranceSettings&>(s);
         EXPECT_EQ(v.m_nVibrance, 15);
         EXPECT_EQ(v.m_nHue, -30);
       }},
      {115, [](auto& s) { static_cast<CAdjustmentLayerVignetteSettings&>(s).m_nShape = 80; }, {50, 50, 80}, 1, 10,
       [](auto& s) { EXPECT_EQ(static_cast<const CAdjustmentLayerVignetteSettings&>(s).m_nDistance, 10); }},
      {107, [](auto& s) { static_cast<CAdjustmentLayerRGBSettings&>(s).m_nBlue = -100; }, {0, 0, -100}, 1, 100,
       [](auto& s) { EXPECT_EQ(static_cast<const CAdjustmentLayerRGBSettings&>(s).m_nGreen, 100); }},
      {106, [](auto& s) { static_cast<CAdjustmentLayerExposureSettings&>(s).m_nContrast = 12; }, {0, 12}, 0, -25,
       [](auto& s) { EXPECT_EQ(static_cast<const CAdjustmentLayerExposureSettings&>(s).m_nBrightness, -25); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CFilterProperty* bar = Bar(clip, c.kind, 0, 5);
    // The values are edited in a clone and handed back through SetSettings, so the bar's current
    // object is not altered behind its back.
    auto stored = bar->GetSettings()->Clone();
    c.store(*stored);
    bar->SetSettings(stored);
    // The pointer is the mark for "unchanged" in the checks below. Holding the object also keeps
    // its address from being reused by a new one, which would make the later inequality
    // unreliable.
    stored = bar->GetSettings();  // the bar keeps a copy of its own
    Select({clip});
    auto* panel = Page<CPropertyAdjustmentLayerSettings>(c.kind);
    EXPECT_EQ(Values(panel), c.shown);
    EXPECT_EQ(bar->GetSettings().get(), stored.get()) << "showing writes nothing";
    // A settings object of another kind changes nothing.
    panel->ApplySettings(std::make_shared<CAdjustmentLayerBlurSettings>());
    EXPECT_EQ(Values(panel), c.shown);
    // Sets the value by a call, without a mouse drag; this path has to store the change in the bar
    // too.
    panel->GetSlider(c.slider)->SetValue(static_cast<float>(c.value));
    Pump();
    // A change gives the bar another settings object instead of editing the one it had.
    EXPECT_NE(bar->GetSettings().get(), stored.get());
    c.check(*bar->GetSettings());
    // Without this the row would remain on the clip, and the next case would find a further panel
    // in the pane.
    clip->GetLayerController()->RemoveLayer(c.kind);
  }
}

// Follows one drag over three bars: nothing reaches the undo list while the button is down, and
// the release adds a single step for all three.
TEST_F(PropertyPaneTest, SliderDragIsLiveAndItsReleaseOneUndoStep) {
  CTElement* clip = ImageClip();
  CFilterProperty* first = Bar(clip, 105, 0, 2);
  CFilterProperty* second = Bar(clip, 105, 3, 5);
  CFilterProperty* third = Bar(clip, 105, 6, 8);
  Select({clip});
  auto* panel = Page<CPropertyAdjustmentLayerSettings>(105);
  const int undo = Undo()->GetUndoCount();
  int repaints = m_canvas.repaints;
  // Red starts at 30, so pressing there changes nothing, while 40 and 60 do. The repaint count may
  // stand still on a step but must not fall, hence the comparison by at least.
  Drag(*panel->GetSlider(0), {30, 40, 60}, [&] {
    EXPECT_EQ(Undo()->GetUndoCount(), undo);
    EXPECT_GE(m_canvas.repaints, repaints);
    repaints = m_canvas.repaints;
  });
  EXPECT_GE(m_canvas.repaints, 2);
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  // Scope 1: all three get the new values (each bar keeps a copy of its own).
  for (CFilterProperty* bar : {first, second, third})
    EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(bar)->m_nRed, 60);
  // The release has moved the committed value along, from 30 to 60.
  EXPECT_EQ(panel->GetSlider(0)->GetUserData(), 60);
  // One undo takes back all three bars, and the pump lets the notification reach the panel, whose
  // slider returns to 30.
  Undo()->Undo();
  Pump();
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(third)->m_nRed, 30);
  EXPECT_EQ(panel->GetSlider(0)->GetValue(), 30);
  // A release without a move is a step of its own, with equal values.
  Drag(*panel->GetSlider(0), {30});
  // The undo above had brought the count back to its start, so the extra step is the one from this
  // press and release.
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(first)->m_nRed, 30);

  // Scope 0 with one selected bar: only that one changes.
  Select({});
  second->SetSelected(1);
  m_pane.SetElement(clip, 1);
  ASSERT_EQ(m_pane.GetScope(), 0);
  // Green starts at 59 in all three bars, so the drag begins at the present value, and 59 in the
  // other two proves that they were left alone.
  Drag(*panel->GetSlider(1), {59, 20});
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(second)->m_nGreen, 20);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(first)->m_nGreen, 59);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(third)->m_nGreen, 59);
}

// With differing values in a row, the slider shows those of the first bar, and loading must not
// level the others. Only a change by the user does that: 20 and 80 both become 50.
TEST_F(PropertyPaneTest, PanelShowsTheFirstPropertyAndWritesAllOnTheFirstStep) {
  CTElement* clip = ImageClip();
  CFilterProperty* a = Bar(clip, 105, 0, 2);
  CFilterProperty* b = Bar(clip, 105, 3, 5);
  // Builds a fresh settings object, so the fields other than red hold their defaults.
  auto red = [](CFilterProperty* p, int v) {
    auto s = std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    s->m_nRed = v;
    p->SetSettings(s);
  };
  red(a, 20);
  red(b, 80);
  Select({clip});
  auto* panel = Page<CPropertyAdjustmentLayerSettings>(105);
  EXPECT_EQ(panel->GetSlider(0)->GetValue(), 20);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(b)->m_nRed, 80);
  Drag(*panel->GetSlider(0), {20, 50});
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(a)->m_nRed, 50);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(b)->m_nRed, 50);
  // Undo gives each its own value back: the command starts from the document's values.
  Undo()->Undo();
  Pump();
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlackAndWhiteSettings>(a)->m_nRed, 20);
}

// The label is the slider value divided by 50, with a sign and two decimals: -25 gives -0.50, 50
// gives +1.00 and -100 gives -2.00.
TEST_F(PropertyPaneTest, BrightnessPanelLabelsTheExposure) {
  CTElement* clip = ImageClip();
  CFilterProperty* bar = Bar(clip, 106, 0, 5);
  auto stored = std::make_shared<CAdjustmentLayerExposureSettings>();
  stored->m_nBrightness = -25;
  bar->SetSettings(stored);
  Select({clip});
  auto* panel = Page<CPropertyAdjustmentLayerBrightnessSettingsWnd>(106);
  EXPECT_EQ(CommandTestText(panel->GetSlider(0)->GetLabel()), "Exposure = -0.50 eV");
  Drag(*panel->GetSlider(0), {-25, 50});
  EXPECT_EQ(CommandTestText(panel->GetSlider(0)->GetLabel()), "Exposure = +1.00 eV");
  // The label has to follow a value set by a call as well as one set by a drag.
  panel->GetSlider(0)->SetValue(-100);
  Pump();
  EXPECT_EQ(CommandTestText(panel->GetSlider(0)->GetLabel()), "Exposure = -2.00 eV");
}

TEST_F(PropertyPaneTest, BlurButtonsSwitchTheModeAsOneCommand) {
  CTElement* clip = ImageClip();
  CFilterProperty* bar = Bar(clip, 110, 0, 5);
  Select({clip});
  auto* panel = Page<CPropertyAdjustmentLayerBlurSettingsWnd>(110);
  const int undo = Undo()->GetUndoCount();
  // The click goes to the button's place on the screen, so the button must lie in the visible part
  // of the pane. The blur page stands right below the image page, from 230 to 370, and needs no
  // scrolling.
  ClickWindow(*panel->GetGaussianButton());
  EXPECT_EQ(Undo()->GetUndoCount(), undo) << "already checked";
  ClickWindow(*panel->GetDirectionalButton());
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlurSettings>(bar)->m_nBlurType, 1);
  EXPECT_EQ(panel->GetBlurMode(), 1);
  // The angle slider is shown in the directional mode alone, and the drag below depends on it
  // being visible.
  EXPECT_TRUE(panel->GetSlider(1)->IsWindowVisible());
  // The angle writes with the directional mode.
  Drag(*panel->GetSlider(1), {0, 90});
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlurSettings>(bar)->m_nAngle, 90);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlurSettings>(bar)->m_nBlurType, 1);
  // The first undo takes back the angle and the second the mode, since the drag and the button
  // click were separate commands.
  Undo()->Undo();
  Undo()->Undo();
  Pump();
  EXPECT_EQ(SettingsOf<CAdjustmentLayerBlurSettings>(bar)->m_nBlurType, 0);
  // Buttons and slider must follow the document back, not stay as the last click left them.
  EXPECT_TRUE(panel->GetGaussianButton()->GetChecked());
  EXPECT_FALSE(panel->GetDirectionalButton()->GetChecked());
  EXPECT_FALSE(panel->GetSlider(1)->IsWindowVisible());
}

TEST_F(PropertyPaneTest, PhotoEffectLookChoiceIsOneCommand) {
  CTElement* clip = ImageClip();
  CFilterProperty* bar = Bar(clip, 108, 0, 5);
  Select({clip});
  auto* panel = Page<CPropertyAdjustmentLayerPhotoEffectSettingsWnd>(108);
  const int undo = Undo()->GetUndoCount();
  CMXComboBox* combo = panel->GetCombo();
  // Selecting an entry by code makes a combo box send no CBN_SELCHANGE, so the message that a
  // user's choice would cause is sent to the panel by hand.
  combo->SetCurSel(3);
  panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROPERTY_PHOTO_EFFECT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo->m_hWnd));
  Pump();
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  EXPECT_EQ(SettingsOf<CAdjustmentLayerPhotoEffectSettings>(bar)->m_nLookIndex, 3);
  EXPECT_EQ(panel->GetRememberedEffect(), 3);
  Undo()->Undo();
  Pump();
  // The stored look index is the combo box's entry number, and undo returns both from 3 to 0.
  EXPECT_EQ(SettingsOf<CAdjustmentLayerPhotoEffectSettings>(bar)->m_nLookIndex, 0);
  EXPECT_EQ(combo->GetCurSel(), 0);
}
