// One access to an option group of the program's store, under the group's lock for just that
// access (the lock is the group's, so no other option is held meanwhile).
#pragma once

#include "AppServices.h"
#include "Options.h"

// Runs f(group) under the lock; false, without calling f, when there is no store or group.
template <class Group, class F>
bool WithOptions(COptions::Slot slot, F&& f) {
  COptions* options = GetAppOptions();
  if (!options) return false;
  CLockedOptionsRef ref = options->GetGroup(slot);
  COptionsLock lock(ref);
  Group* group = static_cast<Group*>(lock.Get());
  if (!group) return false;
  f(*group);
  return true;
}
