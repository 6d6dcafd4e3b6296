// Commands on the document's track list and on one track's flags and height.
#pragma once

#include <vector>

#include "Command.h"
#include "TElement.h"

// Changes the track list and the height, enabled and locked state of tracks, with the data to
// reverse it. List commands hold the track itself plus its position, so a track that was taken out
// returns as the same object with its clips. The enable and lock commands run through one shared
// base, which saves the track's and its clips' own values before overwriting them.
class CTDocument;
class CTTrack;

class CCommandTrackAdd : public CCommand {
 public:
  CCommandTrackAdd(CTElementHandle track, int32_t position);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND:TRACK_ADD"; }

 private:
  // The counted handle keeps the track alive while an undo has it out of the document.
  CTElementHandle m_track;
  int32_t m_nPosition;
};

class CCommandTrackInsert : public CCommand {
 public:
  CCommandTrackInsert(CTElementHandle track, int32_t position, int32_t above);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND:TRACK_INSERT"; }
  // The height a new track gets from the document's track-size option.
  static int32_t NewTrackHeight(const CTDocument* document);

 private:
  CTElementHandle m_track;
  int32_t m_nPosition;
  int32_t m_bAbove;
};

class CCommandTrackRemove : public CCommand {
 public:
  CCommandTrackRemove(CTElementHandle track, int32_t position);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND:TRACK_REMOVE"; }

 private:
  CTElementHandle m_track;
  int32_t m_nPosition;
};

class CCommandTracksRemove : public CCommand {
 public:
  CCommandTracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND:TRACKS_REMOVE"; }

 private:
  CTElementList m_tracks;
  // Matched by index with m_tracks. A position refers to the track list, so the order in which
  // tracks go back matters when several are restored.
  std::vector<int32_t> m_positions;
};

class CCommandAdjustTrackHeight : public CCommand {
 public:
  CCommandAdjustTrackHeight(CTElement* track, int32_t height);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return u"COMMAND:ADJUST_TRACK_HEIGHT"; }

 private:
  CTElement* m_pTrack;
  // The constructor is given the new height only, so this one has to be read from the track before
  // the new height is written.
  int32_t m_nOldHeight;
  int32_t m_nNewHeight;
};

class CCommandAdjustAllTrackHeights : public CCommand {
 public:
  explicit CCommandAdjustAllTrackHeights(int32_t height) : m_nHeight(height) {}
  void Execute() override;
  // Undo and Redo leave the heights as they are; the command does not record the earlier ones.
  void Undo() override {}
  void Redo() override {}
  CString GetName() const override { return u"COMMAND:ADJUST_ALL_TRACK_HEIGHTS"; }

 private:
  int32_t m_nHeight;
};

// Enable and lock share their steps; they differ in the flag and the notification kind. Undo puts
// back the values the track and each of its clips had before, so undoing a change that changed
// nothing changes nothing.
class CCommandTrackFlag : public CCommand {
 public:
  void Execute() override;
  void Undo() override;
  void Redo() override;

 protected:
  // lock picks the flag that Read and Write work on: true for lock, false for enable.
  CCommandTrackFlag(CTElement* track, int32_t value, bool lock);

 private:
  int32_t Read(const CTElement* element) const;
  void Write(CTElement* element, int32_t value) const;
  void Announce(bool allowEmptyArea);

  CTElement* m_pTrack;
  int32_t m_nValue;
  bool m_bLock;
  // False until the earlier values have been recorded; until then the two fields below hold
  // nothing to restore.
  bool m_bSaved = false;
  int32_t m_nTrackBefore = 0;
  // Each clip keeps its own value. If an unlocked track holds one unlocked and one locked clip,
  // locking the track sets 1 on both, and Undo gives back 0 and 1 instead of unlocking both.
  std::vector<std::pair<CTElementHandle, int32_t>> m_childrenBefore;
};

class CCommandSetTrackEnable : public CCommandTrackFlag {
 public:
  CCommandSetTrackEnable(CTElement* track, int32_t enabled) : CCommandTrackFlag(track, enabled, false) {}
  CString GetName() const override { return u"COMMAND:TRACK_SET_ENABLE_DISABLE"; }
};

class CCommandSetTrackLock : public CCommandTrackFlag {
 public:
  CCommandSetTrackLock(CTElement* track, int32_t locked) : CCommandTrackFlag(track, locked, true) {}
  CString GetName() const override { return u"COMMAND:TRACK_SET_LOCK_UNLOCK"; }
};
