// Commands that change where clips lie on the timeline or how long they are. Move and resize are
// made after the drag has changed the clips: Execute finishes the change, Undo and Redo switch
// between the recorded states.
#pragma once

#include <vector>

#include "Command.h"
#include "TElement.h"

// Records clip times and places so that timeline edits can be reversed. A move keeps old and new
// places side by side, while a resize keeps one state and exchanges it with the clip's. Split and
// insert-time swap whole clips for others, and a duration change saves the earlier ends.
class CTDocument;

class CCommandMoveElement : public CCommand {
 public:
  CCommandMoveElement(const CTElementList& elements, int32_t addedTrackCount, const std::vector<CTimeStamp>& oldBegins,
                      const std::vector<int32_t>& oldTrackIndices);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return u"COMMAND: MOVE_ELEMENT"; }

 private:
  void Place(const CTElementHandle& clip, const CTimeStamp& begin, int32_t trackIndex);
  void Finish();

  CTDocument* m_pDocument;
  CTElementList m_elements;
  std::vector<int32_t> m_oldTrackIndices;
  std::vector<CTimeStamp> m_oldBegins;
  // The old and new lists share the order of m_elements. A clip dragged from track 1 at 4 s to
  // track 2 at 6 s has 1 and 4 s in the old lists, 2 and 6 s in the new ones.
  std::vector<int32_t> m_newTrackIndices;
  std::vector<CTimeStamp> m_newBegins;
  int32_t m_nAddedTrackCount;
};

class CCommandResizeElement : public CCommand {
 public:
  CCommandResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time, const CTimeStamp& internalTime);
  void Execute() override;
  void Undo() override;
  // Works because Undo trades the saved times with the clip's current ones, so a second call
  // returns to the resized state.
  void Redo() override { Undo(); }
  CString GetName() const override { return u"COMMAND: RESIZE_ELEMENT"; }

 private:
  // A video clip whose begin edge moved asks for the frame at its new in-point.
  void RequestInPointFrame();
  void Finish();

  CTElement* m_pElement;
  int32_t m_bBeginEdge;
  CTimeStamp m_savedTime;
  // Saved along with the timeline time: an edge restored without its matching internal time would
  // show a different part of the source.
  CTimeStamp m_savedInternalTime;
};

class CCommandSplitElement : public CCommand {
 public:
  CCommandSplitElement(const CTElementList& originals, const CTElementList& pieces);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return CString(); }

 private:
  // Serves both directions with the lists exchanged: originals out and pieces in for the split,
  // the reverse for its undo.
  static void Swap(const CTElementList& out, const CTElementList& in);
  CTDocument* m_pDocument;
  CTElementList m_originals;
  CTElementList m_pieces;
};

class CCommandAdjustDuration : public CCommand {
 public:
  CCommandAdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: ADJUST_DURATION"; }

 private:
  void Finish();
  CTElement* m_pAnchor;
  CTElementList m_elements;
  CTimeStamp m_duration;
  // One end for each clip, since clips of different lengths cannot be restored from the new
  // duration. A clip from 2 s to 5 s set to 4 s ends at 6 s, and 5 s is kept here.
  std::vector<CTimeStamp> m_savedEnds;
};

class CCommandInsertTime : public CCommand {
 public:
  CCommandInsertTime(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                     const CTimeStamp& amount);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: INSERT_TIME"; }

 private:
  void Finish();
  CTDocument* m_pDocument;
  CTElementList m_removed;
  CTElementList m_added;
  CTElementList m_shifted;
  // The same amount is used both ways: with 3 s, a clip at 10 s goes to 13 s and Undo brings it
  // back to 10 s.
  CTimeStamp m_amount;
};
