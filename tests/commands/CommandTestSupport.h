// Small projects for the command tests: the model's test document registered as the open
// document, a fresh undo manager, and a counter of undo-changed signals.
#pragma once

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>

#include "CommandFactory.h"
#include "CommandSteps.h"
#include "TAudio.h"
#include "TVideo.h"
#include "TextHelpers.h"
#include "UndoManager.h"
#include "document/DocumentTestSupport.h"

// Commands recorded on another thread signal from there too.
inline std::atomic<int> g_commandTestSignals{0};
inline void CountCommandTestSignal() { ++g_commandTestSignals; }

inline std::string CommandTestTime(const CTimeStamp& t) {
  return std::to_string(t.seconds) + ":" + std::to_string(t.frame) + "/" + std::to_string(t.rate);
}

// The sound flag and envelope points of a clip that carries sound (time:percent, * for a default
// point), the separated mark of an audio clip.
inline std::string CommandTestAudio(const CTAudioStream& clip) {
  std::string out = " a" + std::to_string(clip.HasAudio());
  if (const auto* audio = dynamic_cast<const CTAudio*>(&clip)) out += " s" + std::to_string(audio->GetSeparatedFlag());
  if (const CAudioControlLine* line = clip.GetVolumeLine()) {
    CAudioControlPointList points;
    line->GetPoints(points);
    out += " [";
    for (const CAudioControlPointHandle& p : points)
      out += CommandTestTime(p->GetTime()) + ":" + std::to_string(p->GetPercent()) + (p->IsDefault() ? "*" : "") + " ";
    out += "]";
  }
  return out;
}

inline std::string CommandTestText(const CString& text) {
  std::string narrow;
  WideToUtf8(text.GetString(), narrow);
  return narrow;
}

// A caption's text with its style runs (kind@first-last) and style values.
inline std::string CommandTestCaption(const CTCaption& caption) {
  const CCaptionInfo* info = caption.GetCaptionInfo();
  if (info == nullptr) return " no text";
  std::string out = " \"" + CommandTestText(info->GetText(1)) + "\"";
  std::vector<CCaptionTextAttribute> runs;
  info->GetAttributeRuns(runs);
  for (const CCaptionTextAttribute& run : runs)
    out += " " + std::to_string(run.name) + "@" + std::to_string(run.rangeStart) + "-" + std::to_string(run.rangeEnd);
  out += " font " + CommandTestText(info->GetFontName()) + "/" + std::to_string(info->GetFontSize()) + " pos " +
         std::to_string(info->GetPosition());
  return out;
}

// The whole model state that commands change, one line per track and clip.
inline std::string DumpDocument(CTDocument& doc) {
  std::ostringstream out;
  out << "doc " << CommandTestTime(doc.GetBegin()) << "-" << CommandTestTime(doc.GetEnd());
  if (doc.GetSelectionStartItem() && doc.GetSelectionEndItem() && doc.GetPlayhead())
    out << " sel " << CommandTestTime(doc.GetSelectionStartItem()->GetTime()) << "-"
        << CommandTestTime(doc.GetSelectionEndItem()->GetTime()) << " play "
        << CommandTestTime(doc.GetPlayhead()->GetTime());
  out << "\n";
  for (const CTElementHandle& child : doc.GetChildren()) {
    auto* track = static_cast<CTTrack*>(child.Get());
    out << "track " << track->GetId() << " v" << track->IsVirtual() << " t" << track->IsTemporary() << " h"
        << track->GetHeight() << " e" << track->IsEnabled() << " l" << track->IsLocked() << " "
        << CommandTestText(track->GetName()) << "\n";
    // Clips that begin together keep the order they were put back in; that order is not state.
    CTElementList clips = track->GetChildren();
    std::stable_sort(clips.begin(), clips.end(), [](const CTElementHandle& a, const CTElementHandle& b) {
      if (a->GetBegin().ToSeconds() != b->GetBegin().ToSeconds()) return a->GetBegin().ToSeconds() < b->GetBegin().ToSeconds();
      return a->GetId() < b->GetId();
    });
    for (const CTElementHandle& clip : clips) {
      out << "  " << CommandTestText(clip->GetTypeName()) << " " << clip->GetId() << " "
          << CommandTestTime(clip->GetBegin()) << "-" << CommandTestTime(clip->GetEnd()) << " in "
          << CommandTestTime(clip->GetInternalBegin()) << "-" << CommandTestTime(clip->GetInternalEnd()) << " e"
          << clip->IsEnabled() << " l" << clip->IsLocked() << " p" << (clip->GetParent() == track);
      if (const auto* stream = dynamic_cast<const CTAudioStream*>(clip.Get())) out << CommandTestAudio(*stream);
      if (const auto* caption = dynamic_cast<const CTCaption*>(clip.Get())) out << CommandTestCaption(*caption);
      for (int side = 0; side < 2; ++side)
        if (const CTransitionProperty* t = clip->GetTransition(side))
          out << " t" << side << ":" << t->GetType() << "/" << t->GetDirection() << "/"
              << CommandTestTime(t->GetDuration()) << "@" << static_cast<const void*>(t);
      out << "\n";
    }
  }
  return out.str();
}

class CommandTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    CUndoManager::DestroyInstance();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    g_commandTestSignals = 0;
    m_app.SetValue(AppUndoChangedSignal, &CountCommandTestSignal);
  }
  void TearDown() override {
    CUndoManager::DestroyInstance();
    m_app.Clear(AppUndoChangedSignal);
    m_app.Clear(AppOpenDocument);
    DocumentTest::TearDown();
  }
  CCommandFactory* Factory() { return CCommandFactory::GetInstance(); }
  CUndoManager* Undo() { return CUndoManager::GetInstance(); }
  std::string Dump() { return DumpDocument(*doc); }
  CTElementHandle HandleOf(CTElement* element) {
    return element != nullptr ? doc->FindElementById(element->GetId()) : CTElementHandle();
  }
  CTElementHandle TrackHandle(int index) { return doc->GetChild(index); }
  // Ids of the clips of track index, in order.
  std::vector<int> ClipIds(int index) {
    std::vector<int> ids;
    auto* track = doc->GetTrack(index);
    for (const CTElementHandle& clip : track->GetChildren()) ids.push_back(clip->GetId());
    return ids;
  }
};

// Runs an edit through the factory, then checks that undo gives back exactly the state before
// and redo exactly the state after, twice over. Returns the state after the edit.
#define EXPECT_ROUND_TRIP(edit)                     \
  [&]() {                                                    \
    doc->MoveTo(CTimeStamp());                     \
    const std::string before_ = Dump();            \
    edit;                                                    \
    const std::string after_ = Dump();             \
    for (int round_ = 0; round_ < 2; ++round_) {             \
      Undo()->Undo();                              \
      EXPECT_EQ(Dump(), before_) << "after undo";  \
      Undo()->Redo();                              \
      EXPECT_EQ(Dump(), after_) << "after redo";   \
    }                                                        \
    return after_;                                           \
  }()
