// The observer side of the change notification.
#pragma once

class CObservable;
class CUpdateNotificationData;  // the record of the application's notifications

class CObserver {
public:
  // Called by CObservable::Notify with the subject's lock held: it must not attach
  // to or notify the same subject (it would wait for itself).
  virtual void Update(CObservable* subject, CUpdateNotificationData* data) = 0;

protected:
  CObserver() = default;
  ~CObserver() = default;  // observers are never deleted through this interface
};
