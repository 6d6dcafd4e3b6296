// COptions: the editor's option store. Nine groups, each created (and loaded from the registry)
// on first request and then kept until the store is destroyed; every access goes through a
// CLockedOptionsRef and a COptionsLock. All groups keep their values in the store's one key.
#pragma once

#include "LockedOptions.h"

class COptions {
 public:
  // The slots, in the order of reset, save and destruction.
  enum Slot {
    SlotGeneric,
    SlotTrack,
    SlotAudioRecorder,
    SlotCanvas,
    SlotCaption,
    SlotTiming,
    SlotAdvanced,
    SlotWatermark,
    SlotProduce,
    SlotCount
  };
  // Makes the group of a slot from the store's key (the group loads itself). The groups of other
  // subsystems (audio recorder, caption, produce) are registered on the store by their libraries
  // (CCaptionOptions::Register) before the group is first asked for; a slot without a factory
  // stays empty and its getter returns an empty reference.
  typedef COptionsTemplate* (*GroupFactory)(const CString& keyName);
  void SetGroupFactory(Slot slot, GroupFactory factory);

  explicit COptions(const CString& keyName);
  virtual ~COptions();
  COptions(const COptions&) = delete;
  COptions& operator=(const COptions&) = delete;

  CLockedOptionsRef GetGenericOptions() { return GetGroup(SlotGeneric); }
  CLockedOptionsRef GetTrackOptions() { return GetGroup(SlotTrack); }
  CLockedOptionsRef GetAudioRecorderOptions() { return GetGroup(SlotAudioRecorder); }
  CLockedOptionsRef GetCanvasOptions() { return GetGroup(SlotCanvas); }
  CLockedOptionsRef GetCaptionOptions() { return GetGroup(SlotCaption); }
  CLockedOptionsRef GetTimingOptions() { return GetGroup(SlotTiming); }
  CLockedOptionsRef GetAdvancedOptions() { return GetGroup(SlotAdvanced); }
  CLockedOptionsRef GetWatermarkOptions() { return GetGroup(SlotWatermark); }
  CLockedOptionsRef GetProduceOptions() { return GetGroup(SlotProduce); }
  CLockedOptionsRef GetGroup(Slot slot);

  // Resets every group in memory (creating the missing ones first). The values before the reset
  // are kept until CommitReset or RevertReset, so a dialog cancelled after "Reset to Default"
  // can take the reset back instead of saving it later.
  void ResetAll();
  void RevertReset();
  void CommitReset();
  bool HasPendingReset() const;

  // Saves every group that exists; a pending reset counts as accepted.
  void SaveAll();

  const CString& GetKeyName() const { return m_strKeyName; }

 private:
  void DropSnapshots();

  CString m_strKeyName;
  GroupFactory m_factories[SlotCount];
  CLockedOptionsRef m_slots[SlotCount];
  COptionsTemplate* m_snapshots[SlotCount] = {};
  bool m_resetPending = false;
};
