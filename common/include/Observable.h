// The subject of the change notification (the document, the timeline scale). It
// calls its observers in the order they were attached; there is no detach: an
// observer outlives every later notification of its subject.
#pragma once

#include <vector>

#include "CountingSemaphore.h"
#include "Observer.h"

class CObservable {
public:
  CObservable();
  ~CObservable();
  CObservable(const CObservable&) = delete;
  CObservable& operator=(const CObservable&) = delete;

  // Appends observer (null is ignored); one attached twice is called twice.
  void Attach(CObserver* observer);
  // Removes every attachment of observer (one that goes before the subject).
  void Detach(CObserver* observer);
  // Calls every observer's Update with this subject and data, holding the lock.
  // An exception from an observer ends this notification's walk; it does not
  // leave Notify.
  void Notify(CUpdateNotificationData* data);

  size_t GetObserverCount();

private:
  std::vector<CObserver*> m_observers;
  CCountingSemaphore m_lock;  // binary, not re-entrant
};
