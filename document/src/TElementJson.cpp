// The element keys of the project file: times as frame counts (durations instead of ends), the
// image placement, the committed transitions and the adjustment layers.
#include <json/json.h>

#include <utility>

#include <algorithm>

#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "TElement.h"
#include "TransitionProperty.h"
#include "Utf.h"

namespace {

// Transition kinds the program knows; an entry of another kind is dropped on load.
constexpr Json::UInt kElementJsonLastTransitionType = 12;

// A missing or null member reads as 0; a negative length as 0.
int32_t ElementJsonFrames(const Json::Value& object, const char* key, bool nonNegative) {
  const int32_t frames = object[key].asInt();
  return nonNegative ? std::max(frames, 0) : frames;
}

}  // namespace

void CTElement::SaveJson(Json::Value& object, int32_t /*isZip*/) const {
  object["_type"] = Utf16ToUtf8(static_cast<LPCWSTR>(m_strTypeName));
  object["begintimestamp"] = m_begin.ToFrames();
  object["duration"] = GetDuration().ToFrames();
  object["internalbegintimestamp"] = m_internalBegin.ToFrames();
  object["internalduration"] = GetInternalDuration().ToFrames();
  if (m_pImageProperty) m_pImageProperty->WriteJson(object);
  if (m_beginTransition || m_endTransition) {
    Json::Value transitions(Json::arrayValue);
    for (const CTransitionHandle& t : {m_beginTransition, m_endTransition}) {
      if (!t) continue;
      Json::Value entry(Json::objectValue);
      t->WriteJson(entry);
      transitions.append(std::move(entry));
    }
    object["attributesTransitions"] = std::move(transitions);
  }
  if (m_pLayerController) {
    Json::Value layers;
    m_pLayerController->WriteJson(layers);
    object["attributesLayers"] = std::move(layers);
  }
}

void CTElement::LoadJson(const Json::Value& object, const CProjectLoadProgress* /*progress*/,
                         const CString& /*path*/) {
  if (!object.isObject()) return;
  m_begin = CTimeStamp::FromFrames(ElementJsonFrames(object, "begintimestamp", true));
  m_end = CTimeStamp::Add(m_begin, CTimeStamp::FromFrames(ElementJsonFrames(object, "duration", true)));
  m_internalBegin = CTimeStamp::FromFrames(ElementJsonFrames(object, "internalbegintimestamp", true));
  m_internalEnd =
      CTimeStamp::Add(m_internalBegin, CTimeStamp::FromFrames(ElementJsonFrames(object, "internalduration", true)));

  const Json::Value& image = object["attributesImage"];
  if (image.isObject() && m_pImageProperty) m_pImageProperty->ReadJson(image);

  const Json::Value& transitions = object["attributesTransitions"];
  if (transitions.isArray()) {
    for (const Json::Value& entry : transitions) {
      if (!entry.isObject()) continue;
      const Json::UInt type = entry["type"].asUInt();
      if (type > kElementJsonLastTransitionType) continue;
      // Any direction but 0 is the end slot; it is kept as 1 so that the slot and the
      // transition agree (removal and re-anchoring know only 0 and 1).
      const int32_t direction = entry["direction"].asUInt() != 0 ? 1 : 0;
      CTransitionHandle transition(new CTransitionProperty(this, static_cast<int32_t>(type), direction));
      transition->ReadJson(entry);
      SetTransition(direction, transition);
    }
  }

  const Json::Value& layers = object["attributesLayers"];
  if (layers.isArray()) CreateLayerController()->ReadJson(layers);
}
