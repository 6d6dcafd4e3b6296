// The timeline clipboard's cut and paste as undoable commands.
#pragma once

#include <utility>
#include <vector>

#include "Command.h"
#include "TElement.h"

class CTDocument;

class CCommandCutElement : public CCommand {
 public:
  CCommandCutElement(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                     const CTimeStamp& rangeStart, const CTimeStamp& rangeEnd);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: CUT_ELEMENTS"; }

 private:
  void Finish();
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_added;
  CTElementList m_shifted;
  CTimeStamp m_rangeStart;
  CTimeStamp m_rangeEnd;
  CTimeStamp m_savedPlayhead;
};

class CCommandPasteElement : public CCommand {
 public:
  CCommandPasteElement(int32_t newTrackCount, int32_t bottomTrackIndex, const CTElementList& elements,
                       const std::vector<int32_t>& trackOffsets);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: PASTE_ELEMENT"; }

 private:
  void Finish();
  CTDocument* m_pDocument;
  CTElementList m_elements;
  std::vector<int32_t> m_trackOffsets;
  int32_t m_nBottomTrackIndex;
  int32_t m_nNewTrackCount;
  // Which clips the last Execute placed: a clip whose track did not exist was skipped and names
  // no track of the project.
  std::vector<bool> m_placed;
  int32_t m_nTracksMade = 0;
};

// The sound of video clips moved to audio clips of their own. The caller made the audio clips
// (times, source range, parent track, source video) and the tracks that take them.
class CCommandSeparateAudioFromVideo : public CCommand {
 public:
  using TrackPlace = std::pair<int32_t, CTElementHandle>;
  CCommandSeparateAudioFromVideo(const std::vector<TrackPlace>& newTracks, const CTElementList& audioElements);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: SEPARATE_AUDIO_FROM_VIDEO"; }

 private:
  void SetSourceAudio(size_t index, int32_t flag);

  CTDocument* m_pDocument;
  std::vector<TrackPlace> m_newTracks;
  CTElementList m_audioElements;
  // The video clip of each audio clip, found once: a detached audio clip cannot look it up.
  CTElementList m_sources;
};
