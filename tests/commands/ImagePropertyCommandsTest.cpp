/*
 * Checks the commands that change a clip's opacity, blend mode, rotation and transform, alone or
 * pasted together onto several clips. A small clip class supplies the property record, and a text
 * dump of that record is compared before the command, after it, after undo and after redo. The
 * value commands receive the old and the new value from the caller, whereas pasting takes a source
 * record and must remember what each target had.
 */
#include <cmath>

#include "CommandTestSupport.h"
#include "ImageProperty.h"

namespace {
// A clip with a placement record, as image and video clips will have.
class CImagePropertyTestClip : public CTElement {
 public:
  explicit CImagePropertyTestClip(CTElement* parent) : CTElement(parent) {
    SetTypeName(u"IMAGE");
    m_pImageProperty = std::make_unique<CImageProperty>(this);
  }
  void Draw(CDC*, const RECT&) override {}
  // The copy is a fresh clip: id, times and property values are not carried over.
  CTElementHandle Clone() override { return CTElementHandle(new CImagePropertyTestClip(m_pParent)); }
};

CTElement* ImagePropertyTestClip(CTDocument& doc, CTTrack* track, int begin) {
  CTElementHandle clip(new CImagePropertyTestClip(track));
  clip->SetId(doc.NextElementId());
  clip->SetBegin(Sec(begin));
  clip->SetEnd(Sec(begin + 1));
  track->AddChild(clip);
  // The track's handle keeps the clip alive after the local one is gone, so the raw pointer is
  // valid as long as the clip stays on its track.
  return clip.Get();
}

std::string ImagePropertyTestDump(CTElement* clip) {
  const CImageProperty* p = clip->GetImageProperty();
  const CImageMatrix m = p->GetMatrix();
  // Only part of the matrix goes into the dump, m11 and m32, along with the width of its size. A
  // change in another entry would not show in the comparisons.
  return std::to_string(p->GetOpacity()) + " " + std::to_string(p->GetBlendMode()) + " " +
         std::to_string(p->GetRotationData().GetAngle()) + " " + std::to_string(m.m11) + "," + std::to_string(m.m32) +
         " " + std::to_string(p->GetMatrixSize().cx);
}
}  // namespace

TEST_F(CommandTest, ImageValueCommandsWriteTheNewValueAndUndoTheOld) {
  NewProject(1);
  CTElement* clip = ImagePropertyTestClip(*doc, doc->GetTrack(1), 0);
  CImageProperty* property = clip->GetImageProperty();
  // A known size is set first, because the transform command passes only matrices and must leave
  // the width at 640.
  property->SetMatrix(CImageMatrix{}, 640, 480);
  const CImageMatrix moved{2, 0, 0, 2, 10, 20};
  const struct {
    const char* name;
    std::function<void()> run;
    std::function<bool()> applied;
  } cases[] = {
      {"blend", [&] { Factory()->UpdateImageBlendMode(clip, property->GetBlendMode(), 7); },
       [&] { return property->GetBlendMode() == 7; }},
      {"opacity", [&] { Factory()->UpdateImageOpacity(clip, property->GetOpacity(), 40); },
       [&] { return property->GetOpacity() == 40; }},
      {"rotation clamps", [&] { Factory()->UpdateImageRotation(clip, property->GetRotationData().GetAngle(), 200.f); },
       [&] { return std::fabs(property->GetRotationData().GetAngle() - 180.f) < 1e-6f; }},
      {"transform", [&] { Factory()->UpdateImageTransform(clip, property->GetMatrix(), moved); },
       [&] { return property->GetMatrix() == moved && property->GetMatrixSize().cx == 640; }},
  };
  // The cases build on each other, as each one ends with its redo. The lambdas read the old value
  // when they run, not when the table is built, so it is current. An angle of 200 is stored as
  // 180, and redo has to give the clamped value again.
  for (const auto& c : cases) {
    const std::string before = ImagePropertyTestDump(clip);
    observer.kinds.clear();
    c.run();
    EXPECT_TRUE(c.applied()) << c.name;
    EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::ImagePropertiesChanged})) << c.name;
    const std::string after = ImagePropertyTestDump(clip);
    Undo()->Undo();
    EXPECT_EQ(ImagePropertyTestDump(clip), before) << c.name;
    Undo()->Redo();
    EXPECT_EQ(ImagePropertyTestDump(clip), after) << c.name;
  }
}

TEST_F(CommandTest, PastePropertiesRestoresEachClipsOwnAppearance) {
  NewProject(1);
  CTElement* source = ImagePropertyTestClip(*doc, doc->GetTrack(1), 0);
  std::vector<CTElement*> targets;
  for (int i = 0; i < 3; ++i) {
    targets.push_back(ImagePropertyTestClip(*doc, doc->GetTrack(1), 2 + i));
    // The targets differ in opacity (0, 10, 20) and angle (0, 1, 2), so an undo that gave them all
    // one common appearance would be noticed.
    targets.back()->GetImageProperty()->SetOpacity(10 * i);
    targets.back()->GetImageProperty()->GetRotationData().SetAngle(static_cast<float>(i));
  }
  targets[0]->GetImageProperty()->SetMatrix(CImageMatrix{3, 0, 0, 3, 0, 0}, 0, 0);
  source->GetImageProperty()->SetOpacity(77);
  source->GetImageProperty()->SetBlendMode(4);
  std::vector<std::string> before;
  for (CTElement* t : targets) before.push_back(ImagePropertyTestDump(t));
  std::vector<size_t> counts;
  // A local class cannot use the variables of the function around it, so the list is reached
  // through a pointer. It records how many clips each notice names: one notice for all three is
  // expected, not three notices.
  struct CPasteObserver : CObserver {
    std::vector<size_t>* counts;
    void Update(CObservable*, CUpdateNotificationData* data) override {
      if (data->m_nKind == Notice::ImagePropertiesChanged) counts->push_back(data->m_elements.size());
    }
  } pasteObserver;
  pasteObserver.counts = &counts;
  doc->Attach(&pasteObserver);
  Factory()->PasteProperties({HandleOf(targets[0]), HandleOf(targets[1]), HandleOf(targets[2])},
                             source->GetImageProperty());
  EXPECT_EQ(counts, (std::vector<size_t>{3}));
  for (CTElement* t : targets) EXPECT_EQ(t->GetImageProperty()->GetOpacity(), 77);
  EXPECT_EQ(targets[0]->GetImageProperty()->GetMatrix().m11, 3.f);  // the matrix is not pasted
  // Changing the source after the paste shows that the command works from values of its own: redo
  // must give 77, not 5.
  source->GetImageProperty()->SetOpacity(5);
  Undo()->Undo();
  for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(ImagePropertyTestDump(targets[i]), before[i]);
  Undo()->Redo();
  EXPECT_EQ(targets[2]->GetImageProperty()->GetOpacity(), 77);  // later changes of the source do not count
}
