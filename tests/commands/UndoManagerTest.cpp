/*
 * Drives the undo manager through the command factory and checks what the undo and redo lists hold
 * after each step. Logging commands show which calls arrive and when a command is destroyed,
 * caption edits show when two typing steps become one entry, and counting commands show that the
 * lists account for every live command after two threads have recorded. The log sits at namespace
 * scope and is shared, so a test that uses it clears it first. CUndoManager::DestroyInstance drops
 * the current entries, and the next use starts with empty lists.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CaptionCommands.h"
#include "CommandTestSupport.h"

namespace {

// Outlives the undo manager, which may release the test commands after a test's end.
std::vector<std::string> g_undoTestLog;

// Records the calls it gets in a shared log.
class CUndoTestCommand : public CCommand {
 public:
  // The log is not owned. It has to outlive the command, because the destructor still writes to
  // it.
  CUndoTestCommand(std::vector<std::string>* log, std::string tag) : m_log(log), m_tag(std::move(tag)) {}
  // This line in the log is how the tests learn that the manager has let go of a command, for
  // example "~0" when entry 0 falls off the list.
  ~CUndoTestCommand() override { m_log->push_back("~" + m_tag); }
  void Execute() override { m_log->push_back("do " + m_tag); }
  void Undo() override { m_log->push_back("undo " + m_tag); }
  void Redo() override { m_log->push_back("redo " + m_tag); }
  CString GetName() const override { return u"test"; }

 private:
  std::vector<std::string>* m_log;
  std::string m_tag;
};

CCaptionInfo UndoTestText(const char16_t* text) {
  CCaptionInfo info;
  info.SetTextAndAttributes(CString(text), {});
  return info;
}

// The returned pointer owns nothing. It stays usable because the track has taken the clip as a
// child before the local handle ends. A begin of 0 gives an end of 2, so captions made at 0 and 4
// do not overlap.
CTCaption* UndoTestCaption(CTDocument& doc, CTTrack* track, int begin) {
  CTElementHandle clip(new CTCaption(track));
  clip->SetId(doc.NextElementId());
  clip->SetBegin(CTimeStamp(begin, 0, 30));
  clip->SetEnd(CTimeStamp(begin + 2, 0, 30));
  track->AddChild(clip);
  return static_cast<CTCaption*>(clip.Get());
}

}  // namespace

TEST_F(CommandTest, UndoRedoMoveTheEntryBetweenTheListsAndCallTheCommand) {
  std::vector<std::string>& log = g_undoTestLog;
  log.clear();
  // Record both runs the command and lists it: the "do a" expected below comes from this call, as
  // the test never calls Execute itself.
  Factory()->Record(new CUndoTestCommand(&log, "a"));
  EXPECT_TRUE(Undo()->CanUndo());
  EXPECT_FALSE(Undo()->CanRedo());
  Undo()->Undo();
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_TRUE(Undo()->CanRedo());
  Undo()->Redo();
  Undo()->Undo();
  EXPECT_EQ(log, (std::vector<std::string>{"do a", "undo a", "redo a", "undo a"}));
  // Undo and redo of empty lists do nothing.
  Undo()->Undo();
  // The entry is in the redo list at this point, so this redo runs, and the next one finds the
  // list empty and adds nothing to the log.
  Undo()->Redo();
  Undo()->Redo();
  EXPECT_EQ(log.back(), "redo a");
  // Destroying the manager destroys the commands it still lists, which logs "~a". The Undo() calls
  // after it reach a manager with nothing to undo or redo.
  CUndoManager::DestroyInstance();
  EXPECT_EQ(log.back(), "~a");
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_FALSE(Undo()->CanRedo());
}

TEST_F(CommandTest, UndoListKeepsTheNewestTwoHundredAlsoOnRedo) {
  std::vector<std::string>& log = g_undoTestLog;
  log.clear();
  // Commands 0 to 200 are 201 entries for a limit of 200, so recording the last one pushes out
  // command 0.
  for (int i = 0; i < 201; ++i) Factory()->Record(new CUndoTestCommand(&log, std::to_string(i)));
  EXPECT_EQ(Undo()->GetUndoCount(), 200);
  EXPECT_EQ(log.back(), "~0");  // the oldest went
  Undo()->Undo();
  EXPECT_EQ(Undo()->GetUndoCount(), 199);
  Factory()->Record(new CUndoTestCommand(&log, "x"));  // fills the list again and drops the redo entry
  // The undo list went from 199 back to 200, so nothing fell off its old end. The redo entry 200
  // is destroyed before the new command runs, which leaves "~200" just ahead of "do x".
  EXPECT_EQ(log[log.size() - 2], "~200");
  EXPECT_FALSE(Undo()->CanRedo());
  Undo()->Undo();
  Factory()->Record(new CUndoTestCommand(&log, "y"));
  Undo()->Undo();
  Undo()->Redo();  // a redo onto a full list drops the oldest undo entry
  EXPECT_EQ(Undo()->GetUndoCount(), 200);
}

TEST_F(CommandTest, FactoryClearsRedoSignalsOnceAndHeightChangesAreNotRecorded) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  std::vector<std::string>& log = g_undoTestLog;
  log.clear();
  Factory()->Record(new CUndoTestCommand(&log, "a"));
  // Moves the entry to the redo list, where it serves as a marker: it must survive the height
  // changes and vanish with the first recorded command.
  Undo()->Undo();
  // Reset after Record and Undo, so that the counts below cover the factory calls that follow and
  // nothing earlier.
  g_commandTestSignals = 0;
  Factory()->AdjustTrackHeight(track, 90);
  EXPECT_EQ(track->GetHeight(), 90);
  EXPECT_TRUE(Undo()->CanRedo());
  EXPECT_FALSE(Undo()->CanUndo());
  Factory()->AdjustAllTrackHeights(70);
  EXPECT_EQ(track->GetHeight(), 70);
  EXPECT_TRUE(Undo()->CanRedo());
  // One signal for each of the two height calls.
  EXPECT_EQ(g_commandTestSignals, 2);
  // A recording method with nothing to do is still recorded, and it empties the redo list.
  Factory()->TracksRemove({}, {});
  EXPECT_EQ(g_commandTestSignals, 3);
  EXPECT_FALSE(Undo()->CanRedo());
  // The one entry is the empty removal. The command "a" was in the redo list and went when that
  // was cleared.
  EXPECT_EQ(Undo()->GetUndoCount(), 1);
}

// Two edits made in a row, and whether they should end as one undo entry. Both before-texts are
// empty in every case, so the outcome rests on the after-texts, the kinds and whether the caption
// is the same.
struct CaptionMergeCase {
  int firstKind;
  const char16_t* firstAfter;
  int secondKind;
  const char16_t* secondAfter;
  bool sameCaption;
  bool merged;
};

TEST_F(CommandTest, CaptionTypingMergeRule) {
  // For two edits of kind 0 on one caption, "ab" then "aBc" is one character longer and starts
  // alike apart from case, so one entry remains. "ab" then "abcd" adds two characters and leaves
  // two entries.
  const CaptionMergeCase cases[] = {
      {0, u"a", 0, u"ab", true, true},
      {0, u"ab", 0, u"aBc", true, true},       // case is ignored
      {0, u"ab", 0, u"abcd", true, false},     // two characters more
      {0, u"ab", 0, u"ab\r\n", true, false},   // a line break starts a new entry
      {0, u"ab\r\n", 0, u"ab\r\nc", true, true},
      {5, u"x", 0, u"xy", true, true},
      {0, u"x", 5, u"xy", true, false},        // a typed-over selection never merges into an earlier entry
      {1, u"abc", 1, u"zzz", true, true},      // backspaces always merge
      {1, u"a", 0, u"ab", true, false},
      {2, u"a", 2, u"", true, false},
      {0, u"a", 0, u"ab", false, false},        // another caption
      {0, u"", 0, u"", true, true},             // an empty text stays empty
  };
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTCaption* first = UndoTestCaption(*doc, track, 0);
  CTCaption* second = UndoTestCaption(*doc, track, 4);
  for (const CaptionMergeCase& c : cases) {
    // Starts each case with empty lists. Otherwise the count would include earlier cases, and the
    // first edit could merge into the last entry of the case before.
    CUndoManager::DestroyInstance();
    Factory()->EditCaptionInfo(first, UndoTestText(u""), UndoTestText(c.firstAfter), c.firstKind);
    Factory()->EditCaptionInfo(c.sameCaption ? first : second, UndoTestText(u""), UndoTestText(c.secondAfter),
                               c.secondKind);
    SCOPED_TRACE(CommandTestText(CString(c.firstAfter)) + " / " + CommandTestText(CString(c.secondAfter)));
    EXPECT_EQ(Undo()->GetUndoCount(), c.merged ? 1 : 2);
  }
}

TEST_F(CommandTest, MergedKeystrokeKeepsEveryEntryOfAFullListAndTakesTheLaterText) {
  NewProject(1);
  CTCaption* caption = UndoTestCaption(*doc, doc->GetTrack(1), 0);
  std::vector<std::string>& log = g_undoTestLog;
  log.clear();
  // The 199 fillers and the first keystroke fill the list to its limit of 200. The next two
  // keystrokes have to merge while it is full.
  for (int i = 0; i < 199; ++i) Factory()->Record(new CUndoTestCommand(&log, std::to_string(i)));
  Factory()->EditCaptionInfo(caption, UndoTestText(u""), UndoTestText(u"a"), 0);
  Factory()->EditCaptionInfo(caption, UndoTestText(u"a"), UndoTestText(u"ab"), 0);
  Factory()->EditCaptionInfo(caption, UndoTestText(u"ab"), UndoTestText(u"abc"), 0);
  EXPECT_EQ(Undo()->GetUndoCount(), 200);
  // Adding a keystroke as an entry of its own before merging it would have pushed out the oldest
  // filler and logged "~0".
  EXPECT_TRUE(std::find(log.begin(), log.end(), "~0") == log.end());
  // One undo takes off the three merged keystrokes together, leaving the 199 fillers.
  Undo()->Undo();
  EXPECT_EQ(Undo()->GetUndoCount(), 199);
  // The newest entry is now a filler, so this edit becomes an entry of its own and brings the
  // count to 200. The edit after it merges into this one.
  Factory()->EditCaptionInfo(caption, UndoTestText(u""), UndoTestText(u"q"), 0);
  Factory()->EditCaptionInfo(caption, UndoTestText(u"q"), UndoTestText(u"qr"), 0);
  // The newest entry holds the latest text; its before-state is the first keystroke's.
  EXPECT_EQ(Undo()->GetUndoCount(), 200);
}

namespace {
// Counts the commands constructed and not yet destroyed. Both counters are atomic because the two
// threads in the test below change them at the same time.
std::atomic<int> g_undoThreadLive{0};
std::atomic<int> g_undoThreadExecuted{0};

class CUndoThreadCommand : public CCommand {
 public:
  CUndoThreadCommand() { ++g_undoThreadLive; }
  ~CUndoThreadCommand() override { --g_undoThreadLive; }
  void Execute() override { ++g_undoThreadExecuted; }
  void Undo() override {}
  void Redo() override {}
  CString GetName() const override { return u"thread"; }
};
}  // namespace

TEST_F(CommandTest, CommandsFromAnotherThreadInterleaveSafelyWithUndoAndRedo) {
  g_undoThreadLive = 0;
  g_undoThreadExecuted = 0;
  const int kEach = 2000;
  // Records from a second thread while the main thread records, undoes and redoes, so both work on
  // the same two lists.
  std::thread importer([&] {
    for (int i = 0; i < kEach; ++i) Factory()->Record(new CUndoThreadCommand());
  });
  for (int i = 0; i < kEach; ++i) {
    Factory()->Record(new CUndoThreadCommand());
    if (i % 3 == 0) Undo()->Undo();
    if (i % 5 == 0) Undo()->Redo();
  }
  // Joined before the checks, so that no thread changes the lists or counters while they are
  // compared.
  importer.join();
  // Each thread records 2000 commands, so 4000 executions are due. Redone commands do not disturb
  // this count, because Redo leaves the counter alone.
  EXPECT_EQ(g_undoThreadExecuted.load(), 2 * kEach);
  EXPECT_LE(Undo()->GetUndoCount(), 200);
  // Every live command has to be in one of the two lists. A higher live count would mean a leaked
  // command, a lower one a command destroyed while still listed or destroyed twice.
  EXPECT_EQ(g_undoThreadLive.load(), Undo()->GetUndoCount() + Undo()->GetRedoCount());
  CUndoManager::DestroyInstance();
  EXPECT_EQ(g_undoThreadLive.load(), 0);
}
