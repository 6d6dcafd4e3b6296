/*
 * Keeps a list of observer pointers and calls them in the order they were attached, with the list
 * guarded by one lock. Observers are not owned, so each must detach before it is destroyed.
 */
#include "Observable.h"

#include <algorithm>

CObservable::CObservable() {
  m_lock.Release();  // created taken; starts free
}

CObservable::~CObservable() {
  m_lock.Close();
}

void CObservable::Attach(CObserver* observer) {
  if (observer == nullptr)
    return;
  m_lock.Wait();
  m_observers.push_back(observer);
  m_lock.Release();
}

void CObservable::Detach(CObserver* observer) {
  m_lock.Wait();
  // Removes every entry for this observer, even if it was attached twice.
  m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
  m_lock.Release();
}

void CObservable::Notify(CUpdateNotificationData* data) {
  m_lock.Wait();
  try {
    for (CObserver* observer : m_observers)
      observer->Update(this, data);
  } catch (...) {
    // A failing observer must not leave the subject locked.
  }
  m_lock.Release();
}

size_t CObservable::GetObserverCount() {
  m_lock.Wait();
  const size_t count = m_observers.size();
  m_lock.Release();
  return count;
}
