/*
 * Owns one options group per slot, builds each on first request through the slot's factory and
 * hands out counted refs to it. ResetAll copies the current values before setting defaults;
 * RevertReset puts them back, while CommitReset and SaveAll discard the copies. A factory must be
 * registered before its slot is first requested, because an existing group is not rebuilt.
 */
#include "Options.h"

#include "AdvancedOptions.h"
#include "CanvasOptions.h"
#include "GenericOptions.h"
#include "TimingOptions.h"
#include "TrackOptions.h"
#include "WatermarkOptions.h"

namespace {

// Gives each group class the same function signature, so that all fit one factory table.
template <class T>
COptionsTemplate* Make(const CString& keyName) {
  return new T(keyName);
}

// The groups of this library; the others are registered on each store.
const COptions::GroupFactory kOwnFactories[COptions::SlotCount] = {
    Make<CGenericOptions>, Make<CTrackOptions>, nullptr, Make<CCanvasOptions>, nullptr,
    Make<CTimingOptions>, Make<CAdvancedOptions>, Make<CWatermarkOptions>, nullptr};

}  // namespace

void COptions::SetGroupFactory(Slot slot, GroupFactory factory) {
  if (slot >= 0 && slot < SlotCount) m_factories[slot] = factory;
}

COptions::COptions(const CString& keyName) : m_strKeyName(keyName) {
  for (int i = 0; i < SlotCount; ++i) m_factories[i] = kOwnFactories[i];
}

COptions::~COptions() {
  DropSnapshots();
  // Groups are deleted before the refs are released, because a holder never deletes its options
  // and may vanish with its last ref. Refs handed out must not be used after this.
  for (int i = 0; i < SlotCount; ++i) {
    CLockedOptions* holder = m_slots[i].GetHolder();
    if (holder) delete holder->m_pOptions;
  }
  for (int i = SlotCount - 1; i >= 0; --i) m_slots[i].Release();
}

CLockedOptionsRef COptions::GetGroup(Slot slot) {
  if (slot < 0 || slot >= SlotCount) return CLockedOptionsRef();
  if (m_slots[slot].IsEmpty() && m_factories[slot]) m_slots[slot].Reset(m_factories[slot](m_strKeyName));
  return m_slots[slot];
}

void COptions::ResetAll() {
  // A second reset before OK or Cancel keeps the values from before the first, so a cancel still
  // brings those back.
  bool again = m_resetPending;
  if (!again) DropSnapshots();
  for (int i = 0; i < SlotCount; ++i) {
    // Going through GetGroup also creates groups not yet used, so they take part in the reset.
    CLockedOptionsRef ref = GetGroup(static_cast<Slot>(i));
    COptionsLock lock(ref);
    COptionsTemplate* group = lock.Get();
    if (!group) continue;
    if (!again || !m_snapshots[i]) m_snapshots[i] = group->Snapshot();
    group->ResetToDefaults();
  }
  m_resetPending = true;
}

void COptions::RevertReset() {
  if (!m_resetPending) return;
  for (int i = 0; i < SlotCount; ++i) {
    COptionsLock lock(m_slots[i]);
    COptionsTemplate* group = lock.Get();
    if (!group) continue;
    // Without a copy, a group whose reset changed it goes back to what was last saved.
    if (m_snapshots[i])
      group->RestoreSnapshot(*m_snapshots[i]);
    else if (i == SlotCaption)
      group->Load();
  }
  DropSnapshots();
}

void COptions::CommitReset() { DropSnapshots(); }

bool COptions::HasPendingReset() const { return m_resetPending; }

void COptions::SaveAll() {
  // Once saving starts, the earlier values can no longer be brought back by RevertReset.
  DropSnapshots();
  for (int i = 0; i < SlotCount; ++i) {
    // A group that was never created has nothing to save, and Get would return null for it.
    if (m_slots[i].IsEmpty()) continue;
    COptionsLock lock(m_slots[i]);
    lock.Get()->Save();
  }
}

void COptions::DropSnapshots() {
  for (auto& snapshot : m_snapshots) {
    delete snapshot;
    snapshot = nullptr;
  }
  m_resetPending = false;
}
