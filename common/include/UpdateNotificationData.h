// CUpdateNotificationData: the record a subject hands its observers through CObservable::Notify.
// Built zeroed by the sender, which sets the kind and the values of that kind, and owns it.
// The element list holds plain pointers that are valid only during the notification.
#pragma once

#include <cstdint>
#include <vector>

#include "TimeStamp.h"
#include "windows.h"

class CTElement;

class CUpdateNotificationData {
 public:
  CUpdateNotificationData() = default;
  explicit CUpdateNotificationData(int32_t kind) : m_nKind(kind) {}
  virtual ~CUpdateNotificationData() = default;

  int32_t m_nKind = 0;
  RECT m_rcArea{0, 0, 0, 0};
  CTimeStamp m_time;
  int32_t m_nValue = 0;
  CTElement* m_pSubject = nullptr;
  std::vector<CTElement*> m_elements;
};
