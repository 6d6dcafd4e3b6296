// Random edits on generated projects: undoing all of them gives back the first state exactly and
// redoing all gives back the last. The seed is printed; ORVANE_COMMAND_SEED repeats a run.
#include <cstdlib>
#include <iostream>
#include <random>

#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"

namespace {

// Builds a random project and then edits it, with all choices drawn from one generator, so the
// seed fixes the sequence of draws. SetDocument must be called before anything that touches the
// project. The pointer is borrowed, and the generator runs on from one project to the next instead
// of being seeded again.
class CRandomEdits {
 public:
  explicit CRandomEdits(uint32_t seed) : m_random(seed) {}
  void SetDocument(CTDocument* doc) { m_pDoc = doc; }

  // Gives 0 to count - 1; with a count of 6, a draw of 20 gives 2. A count of zero or less gives 0
  // without drawing, which also avoids a modulo by zero.
  int Pick(int count) { return count <= 0 ? 0 : static_cast<int>(m_random() % static_cast<uint32_t>(count)); }

  // Child 0 is left out: with 4 children the index runs from 1 to 3. The result is null when there
  // is no other child, so callers test it.
  CTTrack* AnyTrack() {
    const int count = m_pDoc->GetChildCount();
    return count > 1 ? m_pDoc->GetTrack(1 + Pick(count - 1)) : nullptr;
  }
  // The collected elements can include tracks, which are filtered out by type. The handle is empty
  // when the project has no clips.
  CTElementHandle AnyClip() {
    CTElementList clips;
    m_pDoc->CollectElements(clips);
    CTElementList media;
    for (const CTElementHandle& clip : clips)
      if (dynamic_cast<CTTrack*>(clip.Get()) == nullptr) media.push_back(clip);
    return media.empty() ? CTElementHandle() : media[Pick(static_cast<int>(media.size()))];
  }
  // Prepares a clip for the track but leaves adding it to the caller or to a command. The internal
  // end equals the length, so a clip from 5 s to 7 s has an internal end of 2 s. The length is at
  // least 1 s, so no clip starts out empty.
  CTElementHandle NewClip(CTTrack* track) {
    CTElementHandle clip;
    m_pDoc->CreateElement(clip, track, 1 + Pick(3));
    const CTimeStamp begin(Pick(40), Pick(30), 30);
    const CTimeStamp length(1 + Pick(6), Pick(30), 30);
    clip->SetBegin(begin);
    clip->SetEnd(CTimeStamp::Add(begin, length));
    clip->SetInternalEnd(length);
    // Video clips carry sound, so that it can be separated.
    if (auto* video = dynamic_cast<CTVideo*>(clip.Get())) video->SetHasAudio(1);
    return clip;
  }
  // Works on the document directly and not through the factory, because this is the first state
  // that undo has to come back to. Begins are drawn independently, so nothing here keeps the clips
  // of a track from overlapping.
  void Generate() {
    CTElementHandle track;
    m_pDoc->CreateTrack(track, 1);
    m_pDoc->AddChild(track);
    const int tracks = 1 + Pick(4);
    for (int i = 0; i < tracks; ++i) {
      m_pDoc->CreateTrack(track, 0);
      m_pDoc->AddChild(track);
      const int clips = Pick(5);
      for (int j = 0; j < clips; ++j) static_cast<CTTrack*>(track.Get())->AddChild(NewClip(static_cast<CTTrack*>(track.Get())));
    }
    m_pDoc->MoveTo(CTimeStamp());
  }

  // Makes one random edit. The track and the clip are drawn separately, so the clip need not lie
  // on that track. An edit whose conditions are not met does nothing, so a call may leave no undo
  // entry. Some cases only call the factory; others change the clip first and pass the old values
  // along.
  void Apply() {
    CCommandFactory* factory = CCommandFactory::GetInstance();
    CTTrack* track = AnyTrack();
    CTElementHandle clip = AnyClip();
    auto* sound = dynamic_cast<CTAudio*>(clip.Get());
    switch (Pick(20)) {
      case 0: {
        CTElementHandle added;
        m_pDoc->CreateTrack(added, 0);
        // Positions run from 1 to the child count, and the highest one appends: with 3 children,
        // position 3 is the end of the list.
        factory->TrackAdd(added, 1 + Pick(m_pDoc->GetChildCount()));
        break;
      }
      case 1:
        // Asking for more than two children leaves at least one track besides child 0, so later
        // edits still have one to pick.
        if (track != nullptr && m_pDoc->GetChildCount() > 2)
          factory->TrackRemove(m_pDoc->GetChild(m_pDoc->IndexOfChild(track)), m_pDoc->IndexOfChild(track));
        break;
      case 2:
        if (track != nullptr) factory->SetTrackEnable(track, Pick(2));
        break;
      case 3:
        if (track != nullptr) factory->SetTrackLock(track, Pick(2));
        break;
      case 4:
        if (track != nullptr) factory->AddMediaElement(track, {NewClip(track), NewClip(track)});
        break;
      case 5: {
        CTElementHandle added;
        m_pDoc->CreateTrack(added, 0);
        factory->AddMediaElementWithAddTrack(added, {NewClip(static_cast<CTTrack*>(added.Get()))});
        break;
      }
      case 6:
        if (clip) factory->RemoveMediaElement({clip}, {});
        break;
      case 7:
        if (clip) {
          auto* parent = static_cast<CTTrack*>(clip->GetParent());
          CTElementList later;
          std::vector<CTimeStamp> amounts;
          // Collects the clips that begin at or after the end of the removed one. Both lists grow
          // together, one amount for each clip. If the removed clip spans 2 s to 5 s, a clip
          // beginning at 5 s is listed and one beginning at 4 s is not.
          for (const CTElementHandle& other : parent->GetChildren())
            if (other.Get() != clip.Get() && other->GetBegin() >= clip->GetEnd()) {
              later.push_back(other);
              amounts.push_back(clip->GetDuration());
            }
          factory->RippleRemoveMediaElementWithoutSelection({clip}, later, amounts);
        }
        break;
      case 8:
        if (clip) {
          CTElementList pieces;
          // The middle is found in whole frames and rounds down: frames 30 and 61 give 45. The
          // clip is split before the command is made, because the command takes the finished
          // pieces.
          const CTimeStamp middle = CTimeStamp::FromFrames(
              (CTimeStamp::ToFrames(clip->GetBegin()) + CTimeStamp::ToFrames(clip->GetEnd())) / 2);
          clip->Split(middle, pieces);
          factory->SplitElement({clip}, pieces);
        }
        break;
      case 9:
        if (clip) factory->AdjustDuration(clip.Get(), {clip}, CTimeStamp(1 + Pick(5), Pick(30), 30));
        break;
      case 10: {
        const CTimeStamp at(Pick(30), 0, 30);
        const CTimeStamp amount(1 + Pick(3), Pick(30), 30);
        CTElementList inside, after, pieces;
        m_pDoc->CollectByTime(inside, after, at);
        CTElementList spanning;
        // Clips reported as lying across the time are split here, with their second part starting
        // at the time plus the amount, and all pieces go into one list. Clips after the time are
        // only listed for shifting. Tracks are dropped from both lists, and with nothing to split
        // or shift no command is made.
        for (const CTElementHandle& element : inside)
          if (dynamic_cast<CTTrack*>(element.Get()) == nullptr) {
            spanning.push_back(element);
            element->SplitAndShift(pieces, at, CTimeStamp::Add(at, amount));
          }
        CTElementList shifted;
        for (const CTElementHandle& element : after)
          if (dynamic_cast<CTTrack*>(element.Get()) == nullptr) shifted.push_back(element);
        if (!spanning.empty() || !shifted.empty()) factory->InsertTime(spanning, pieces, shifted, amount);
        break;
      }
      case 11:
        // The limit of two frames keeps a clip from being trimmed to nothing: one of 3 frames
        // still has 2 afterwards. The trim is made first, and the command gets the old edge and
        // the old internal time. Both move by the same frame, so that they stay in step.
        if (clip && clip->GetDuration() > CTimeStamp(0, 2, 30)) {
          const int beginEdge = Pick(2);
          const CTimeStamp time = beginEdge ? clip->GetBegin() : clip->GetEnd();
          const CTimeStamp internal = beginEdge ? clip->GetInternalBegin() : clip->GetInternalEnd();
          const CTimeStamp step(0, 1, 30);
          if (beginEdge) {
            clip->SetBegin(CTimeStamp::Add(time, step));
            clip->SetInternalBegin(CTimeStamp::Add(internal, step));
          } else {
            clip->SetEnd(CTimeStamp::Subtract(time, step));
            clip->SetInternalEnd(CTimeStamp::Subtract(internal, step));
          }
          factory->ResizeElement(clip.Get(), beginEdge, time, internal);
        }
        break;
      case 12:
        if (clip && track != nullptr) {
          // The old begin and track index must be read before the clip leaves its parent, as the
          // steps below overwrite both. The command gets the clip in its new place and only these
          // old values.
          const CTimeStamp oldBegin = clip->GetBegin();
          const int oldTrack = m_pDoc->IndexOfChild(clip->GetParent());
          static_cast<CTContainer*>(clip->GetParent())->RemoveChild(clip);
          clip->SetParent(track);
          clip->MoveTo(CTimeStamp(Pick(40), Pick(30), 30));
          track->AddChild(clip);
          factory->MoveElement({clip}, 0, {oldBegin}, {oldTrack});
        }
        break;
      case 13:
        if (clip && clip->CanAcceptTransition()) {
          const int side = Pick(2);
          CTransitionHandle added(new CTransitionProperty(clip.Get(), Pick(12), side));
          added->SetDuration(CTimeStamp(0, 10, 30));
          // Stays empty when the chosen side has no transition yet. GetTransition gives a plain
          // pointer, so the matching handle is looked up among the collected ones.
          CTransitionHandle old;
          CTransitionList held;
          clip->CollectTransitions(held, 0);
          for (const CTransitionHandle& t : held)
            if (t.Get() == clip->GetTransition(side)) old = t;
          factory->TransitionAdd({old}, {added}, {clip});
        }
        break;
      case 14:
        if (clip) {
          CTransitionList all;
          clip->CollectTransitions(all, 0);
          if (!all.empty()) factory->TransitionRemove(all);
        }
        break;
      case 15:
        if (clip && track != nullptr) {
          CTElementHandle copy = clip->Clone();
          copy->MoveTo(CTimeStamp(Pick(40), Pick(30), 30));
          factory->PasteElement(0, m_pDoc->IndexOfChild(track), {copy}, {0});
        }
        break;
      case 16:
        if (sound != nullptr) {
          const CTimeStamp at(Pick(6), Pick(30), 30);
          // A time that already has a control point is skipped, and no command is made.
          if (sound->GetVolumeLine()->IsTimeFree(at))
            factory->AudioAddControlPoint(sound, CAudioControlPointHandle(new CAudioControlPoint(at, Pick(101), 1)));
        }
        break;
      case 17:
        if (sound != nullptr) factory->AudioEffectAdd(sound, Pick(2));
        break;
      case 18:
        if (sound != nullptr) {
          CAudioControlPointList points;
          sound->GetVolumeLine()->GetPoints(points);
          factory->AudioRemoveAllControlPoint(sound, points);
        }
        break;
      case 19:
        if (clip && clip->IsType(u"VIDEO")) {
          // The separation works on selected clips, so the old selection is dropped first to leave
          // just this one.
          m_pDoc->SetSelected(0);
          clip->SetSelected(1);
          m_pDoc->SeparateAudioFromVideo();
        }
        break;
    }
  }

 private:

  CTDocument* m_pDoc = nullptr;
  std::mt19937 m_random;
};

// Text that does not begin with a number is read as 0 by strtoul, so it runs with seed 0 and not
// with the default.
uint32_t RandomCommandsSeed() {
  const char* text = std::getenv("ORVANE_COMMAND_SEED");
  return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20261215u;
}

}  // namespace

TEST_F(CommandTest, RandomEditsUndoToTheFirstStateAndRedoToTheLast) {
  const uint32_t seed = RandomCommandsSeed();
  std::cout << "random command seed " << seed << " (set ORVANE_COMMAND_SEED to repeat)" << std::endl;
  CRandomEdits edits(seed);
  CDocumentCommandSink::Register(m_app);
  const int kProjects = 16;
  const int kEditsPerProject = 180;  // within the undo depth, so that undo reaches the first state
  for (int project = 0; project < kProjects; ++project) {
    // Each project needs an empty history. Entries left from the previous one would be undone too,
    // and undo would run past the first state.
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    edits.SetDocument(doc.get());
    edits.Generate();
    const std::string first = Dump();
    for (int i = 0; i < kEditsPerProject; ++i) {
      edits.Apply();
      // Now and then step back; the next edit drops what was undone.
      if (edits.Pick(6) == 0) Undo()->Undo();
    }
    const std::string last = Dump();
    // Entries undone at the end of the run stay on the redo list beyond the last state.
    int undone = 0;
    // The count makes redo go back just as far. If 100 entries are undone here and 2 more were
    // already on the redo list, 100 redos reach the last state and 102 would pass it.
    for (; Undo()->CanUndo(); ++undone) Undo()->Undo();
    ASSERT_EQ(Dump(), first) << "seed " << seed << ", project " << project;
    for (int i = 0; i < undone; ++i) Undo()->Redo();
    ASSERT_EQ(Dump(), last) << "seed " << seed << ", project " << project;
  }
  m_app.Clear(AppEditCommandSink);
}
