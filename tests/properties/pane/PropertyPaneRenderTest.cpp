// The pane's edits as the canvas shows them: the clip composed by the layer renderer after an
// opacity drag and a black-and-white drag matches a clip set to those values directly, and two
// undo steps give the first frame back.
#include <D2DSoftware.h>

#include "CanvasDimensionSettings.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "ImageProperty.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyImageWnd.h"
#include "PropertyPaneTestSupport.h"

// Adds real drawing to the pane tests: a composer renders the clip, and its centre pixel is
// compared with a reference rendered from known values by the same composer, so both share
// picture, size and background.
class PropertyPaneRenderTest : public PropertyPaneTest {
 protected:
  void SetUp() override {
    PropertyPaneTest::SetUp();
    OrvaneD2DResetSettings();
    CDIBFactory::CreateInstance();
    // The factory and the manager must exist before the composer is built, because its constructor
    // takes its context and picture from them.
    CDirect2DManager::CreateInstance();
    m_app.SetValue(AppCanvasSettingsSource, [] {
      auto settings = std::make_shared<CCanvasDimensionSettings>(64, 48);
      settings->SetBackgroundColor(RGB(0, 0, 0));
      return settings;
    });
    m_composer = std::make_unique<CLayerComposer>(RGB(200, 120, 40), 64, 48);
    ASSERT_TRUE(m_composer->IsReady());
  }
  void TearDown() override {
    // The composer holds a device context obtained from the manager, so it is released before the
    // manager is destroyed.
    m_composer.reset();
    CDirect2DManager::DestroyInstance();
    OrvaneD2DResetSettings();
    m_app.Clear(AppCanvasSettingsSource);
    PropertyPaneTest::TearDown();
  }
  static bool Near(const CLayerComposer::Pixel& a, const CLayerComposer::Pixel& b) { return CLayerComposer::Near(a, b); }

  std::unique_ptr<CLayerComposer> m_composer;
};

TEST_F(PropertyPaneRenderTest, DraggedValuesReachTheComposedFrameAndUndoTakesThemBack) {
  CTElement* clip = ImageClip();
  // The identity matrix places the picture as ComposeReference does, so that the two frames can
  // differ only through opacity and the layer.
  clip->GetImageProperty()->SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
  // The bar covers 0 to 5 s, which includes the 1 s mark at which the composer renders.
  Bar(clip, FilterIdBlackWhite, 0, 5);
  Select({clip});
  const CLayerComposer::Pixel before = m_composer->ComposeClip(clip);
  ASSERT_TRUE(Near(before, m_composer->ComposeReference(100, 30)));

  Drag(Page<CPropertyImageWnd>(1)->GetOpacitySlider(), {100, 70, 40});
  Drag(*Page<CPropertyAdjustmentLayerSettings>(FilterIdBlackWhite)->GetSlider(0), {30, 55, 80});
  const CLayerComposer::Pixel after = m_composer->ComposeClip(clip);
  EXPECT_TRUE(Near(after, m_composer->ComposeReference(40, 80)));
  // This also catches failed rendering: Compose then returns -1 in all channels, and two such
  // results would count as near each other.
  EXPECT_FALSE(Near(after, before));
  EXPECT_FALSE(Near(after, m_composer->ComposeReference(40, 30))) << "the red weight shows";

  // One undo for each drag, the red weight first and then the opacity.
  Undo()->Undo();
  Undo()->Undo();
  Pump();
  EXPECT_TRUE(Near(m_composer->ComposeClip(clip), before));
}
