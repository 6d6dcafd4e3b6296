// Caption text, character style and caption style commands: undo and redo write the recorded
// state back into the caption (or the caption option group) and announce it.
#include "CaptionCommands.h"
#include "CaptionOptions.h"
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"
#include "Options.h"

namespace {

// Builds a caption snapshot from text, style runs and position. The position defaults to 0, so a
// snapshot made from text alone differs from a live caption that has been moved.
CCaptionInfo CaptionTestText(const char16_t* text, std::vector<CCaptionTextAttribute> runs = {}, int position = 0) {
  CCaptionInfo info;
  info.SetTextAndAttributes(CString(text), runs);
  info.SetPosition(position);
  return info;
}

// Positions (counted from 1 across the text) of the characters with the attribute.
std::vector<int> CaptionTestStyled(const CTCaption& caption, int32_t name) {
  // Run ranges include both ends: a run {1, 2, 3} adds positions 2 and 3 for attribute 1 and
  // nothing for another attribute.
  std::vector<CCaptionTextAttribute> runs;
  caption.GetCaptionInfo()->GetAttributeRuns(runs);
  std::vector<int> out;
  for (const CCaptionTextAttribute& run : runs)
    if (run.name == name)
      for (int k = run.rangeStart; k <= run.rangeEnd; ++k) out.push_back(k);
  return out;
}

// Gives each test a project with a single caption, from 1 to 3 s on track 1.
class CaptionCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    NewProject(1);
    CTElementHandle clip(new CTCaption(doc->GetTrack(1)));
    clip->SetId(doc->NextElementId());
    clip->SetBegin(Sec(1));
    clip->SetEnd(Sec(3));
    doc->GetTrack(1)->AddChild(clip);
    // The local handle ends with SetUp; the raw pointer stays usable because the track now holds
    // the clip as its child. It must not be used once the document is gone.
    caption = static_cast<CTCaption*>(clip.Get());
  }
  // What the editor does: the caption takes the new text, then the edit is recorded.
  void Type(const char16_t* before, const char16_t* after) {
    // EditCaptionInfo records a change that has already been made, so the new text has to be in
    // the caption first. Both snapshots are built without a position and therefore carry 0.
    caption->SetCaptionInfo(CaptionTestText(after));
    Factory()->EditCaptionInfo(caption, CaptionTestText(before), CaptionTestText(after), 0);
  }
  CString Text() const { return caption->GetCaptionInfo()->GetText(1); }

  CTCaption* caption = nullptr;
};

}  // namespace

TEST_F(CaptionCommandsTest, TypingUndoesInOneStepAndKeepsTheCaptionWhereItIs) {
  caption->SetCaptionInfo(CaptionTestText(u"ab"));
  // Set on the live caption after the text. The Type calls and the undo work with infos whose
  // position is 0, and none of them may move the caption away from 2.
  caption->GetCaptionInfo()->SetPosition(2);
  Type(u"ab", u"abc");
  Type(u"abc", u"abcd");
  Type(u"abcd", u"abcde");
  // The notices and the modified flag left by typing are wiped here, so what is checked below can
  // only come from the undo.
  observer.kinds.clear();
  doc->SetModified(0);
  Undo()->Undo();
  EXPECT_EQ(CString(u"ab"), Text());
  EXPECT_EQ(2, caption->GetCaptionInfo()->GetPosition()) << "the snapshots held position 0";
  EXPECT_EQ(std::vector<int>{Notice::CaptionTextChanged}, observer.kinds);
  EXPECT_EQ(1, doc->IsModified());
  // Three recorded edits have merged into one step: a single undo goes from "abcde" to "ab" and
  // leaves nothing to undo, and a single redo brings back the last text.
  EXPECT_FALSE(Undo()->CanUndo());
  Undo()->Redo();
  EXPECT_EQ(CString(u"abcde"), Text());
}

TEST_F(CaptionCommandsTest, ClearTextIsOneUndoableEditAndAnEmptyCaptionRecordsNothing) {
  // ClearText is called on the caption, not on the factory; the registered sink is what turns it
  // into a recorded command.
  CDocumentCommandSink::Register(m_app);
  caption->ClearText();
  EXPECT_FALSE(Undo()->CanUndo()) << "no characters, nothing recorded";
  // The run reaches from position 2 to 5, past the three letters of the first line, so the undo
  // has to restore styling across the line break. Dump prints runs, font and position as well as
  // the text.
  caption->SetCaptionInfo(CaptionTestText(u"one\r\ntwo", {{1, 2, 5}}));
  const std::string full = Dump();
  caption->ClearText();
  EXPECT_EQ(CString(), caption->GetText());
  const std::string cleared = Dump();
  Undo()->Undo();
  EXPECT_EQ(Dump(), full);
  Undo()->Redo();
  EXPECT_EQ(Dump(), cleared);
  // CommandTest::TearDown does not clear the sink, so the test that registered it has to.
  m_app.Clear(AppEditCommandSink);
}

TEST_F(CaptionCommandsTest, CharacterStyleUndoGivesEachCharacterItsOwnValueBack) {
  struct Case {
    const char* name;
    std::vector<CCaptionTextAttribute> runs;  // before
    // Paragraphs and positions count from 1. In the table kind counts from 0 while run names count
    // from 1, so kind 0 shows up as name 1; name32 holds that run name.
    int firstParagraph, firstPosition, lastParagraph, lastPosition, value, kind;
    bool withSnapshot;
    std::vector<int> afterUndo;  // styled positions
    int32_t name32;
  };
  // In the first case bold goes over positions 1 to 5 where 2 and 3 were bold already; undo must
  // leave exactly 2 and 3 bold. The last case makes the same edit without the earlier text, so
  // undo can only write the opposite value over the whole range, and 2 and 3 lose their bold too.
  const std::vector<Case> cases{
      {"bold over a partly bold range", {{1, 2, 3}}, 1, 1, 1, 5, 1, 0, true, {2, 3}, 1},
      {"italic cleared across paragraphs", {{2, 1, 2}, {2, 8, 9}}, 1, 2, 2, 2, 0, 1, true, {1, 2, 8, 9}, 2},
      {"underline on a plain range", {}, 1, 2, 1, 4, 1, 2, true, {}, 3},
      {"without the earlier text: the negation", {{1, 2, 3}}, 1, 1, 1, 5, 1, 0, false, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CCaptionInfo before = CaptionTestText(u"hello\r\nworld", c.runs);
    caption->SetCaptionInfo(before);
    caption->GetCaptionInfo()->SetCharacterAttribute(c.firstParagraph, c.firstPosition, c.lastParagraph,
                                                     c.lastPosition, c.value, c.kind);
    // Taken from the live caption after the change, so redo is measured against what the edit
    // really produced and not against another table column.
    const std::vector<int> applied = CaptionTestStyled(*caption, c.name32);
    Factory()->EditCharacterInfo(caption, c.firstParagraph, c.firstPosition, c.lastParagraph, c.lastPosition, c.value,
                                 c.kind, c.withSnapshot ? &before : nullptr);
    Undo()->Undo();
    EXPECT_EQ(CaptionTestStyled(*caption, c.name32), c.afterUndo);
    Undo()->Redo();
    EXPECT_EQ(CaptionTestStyled(*caption, c.name32), applied);
  }
}

TEST_F(CaptionCommandsTest, CaptionStyleUndoWritesTheOldValuesIntoTheOptionGroup) {
  COptions options(u"Software\\OrvaneTest\\CaptionCommands");
  CCaptionOptions::Register(options);
  CDocumentTestObserver seen;  // outlives the document that notifies it
  auto styled = std::make_unique<CTDocument>(&options);
  // The styled document stands in as the open document, so the command's notices reach its
  // observer and its modified flag is the one set.
  m_app.SetBorrowed(AppOpenDocument, styled.get());
  styled->Attach(&seen);
  CLockedOptionsRef ref = options.GetCaptionOptions();
  // The lock lasts for one call of the lambda, so the group is not locked here while a command is
  // recorded, undone or redone.
  auto group = [&](auto change) {
    COptionsLock lock(ref);
    change(*static_cast<CCaptionOptions*>(lock.Get()));
  };
  CCaptionInfo before = CaptionTestText(u"x");
  before.SetFontSize(36);
  before.SetOpacity(100);
  before.SetPosition(0);
  CString font;
  // The group takes the new values before the command is recorded. ModifyCaptionInfoProperty is
  // handed just the old ones, yet redo must return 48, 60 and 2. The font is read from the group,
  // so it is the same before and after.
  group([&](CCaptionOptions& o) {
    font = o.GetFontType();
    before.SetFontName(font);
    o.SetFontSize(48);
    o.SetOpacity(60);
    o.SetPosition(2);
  });
  Factory()->ModifyCaptionInfoProperty(before);
  EXPECT_EQ(std::vector<int>{Notice::CaptionPropertyChanged}, seen.kinds);
  Undo()->Undo();
  group([&](CCaptionOptions& o) {
    EXPECT_EQ(36, o.GetFontSize());
    EXPECT_EQ(100, o.GetOpacity());
    EXPECT_EQ(0, o.GetPosition());
    EXPECT_EQ(font, o.GetFontType());
  });
  Undo()->Redo();
  group([&](CCaptionOptions& o) {
    EXPECT_EQ(48, o.GetFontSize());
    EXPECT_EQ(60, o.GetOpacity());
    EXPECT_EQ(2, o.GetPosition());
  });
  // One notice each for recording, undo and redo.
  EXPECT_EQ((std::vector<int>(3, Notice::CaptionPropertyChanged)), seen.kinds);
  EXPECT_EQ(1, styled->IsModified());
  // The styled document dies at the end of this test, before TearDown runs. The recorded commands
  // go first, then the fixture's document becomes the open one again, so neither is left pointing
  // at a destroyed document.
  CUndoManager::DestroyInstance();
  m_app.SetBorrowed(AppOpenDocument, doc.get());
}
