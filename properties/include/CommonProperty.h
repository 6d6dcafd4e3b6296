// CCommonProperty: the base of the property sets that belong to one timeline clip (its image
// placement, its transitions). The owner is the clip, not owned.
#pragma once

#include <json/json.h>

#include "AfxString.h"

class ITimelineElement;

class CCommonProperty {
 public:
  explicit CCommonProperty(ITimelineElement* owner) : m_pOwner(owner) {}
  virtual ~CCommonProperty() = default;

  virtual CString GetName() const = 0;
  virtual void WriteJson(Json::Value& element) const = 0;
  virtual void ReadJson(const Json::Value& attributes) = 0;

  ITimelineElement* GetOwner() const { return m_pOwner; }
  void SetOwner(ITimelineElement* owner) { m_pOwner = owner; }

 protected:
  ITimelineElement* m_pOwner;
};
