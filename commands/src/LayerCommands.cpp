/*
 * Implements the undoable commands on the filter bars that lie on a clip's layers: add, move,
 * resize, remove and change of settings. Add, move and resize are executed after the bar has
 * already been changed, so their Execute only refreshes and marks or announces the change. Removal
 * takes bars off through LayerTakeOff, which also records layers left empty, and LayerPutBack
 * restores those layers before the bars return. Bars must go on reporting their layer and
 * controller while they are off, since undo and redo find the way back through them.
 */
#include "LayerCommands.h"

#include "CommandSteps.h"
#include "FilterProperty.h"
#include "LayerProperty.h"
#include "LayerPropertyController.h"
#include "PropertyLayer.h"
#include "TDocument.h"

namespace {
// Follows the property to its controller and on to the controller's owner, and returns null as
// soon as a link is absent.
CTElement* LayerClipOf(const CLayerProperty* property) {
  CLayerPropertyController* controller = property != nullptr ? property->GetController() : nullptr;
  ILayerPropertyOwner* owner = controller != nullptr ? controller->GetOwner() : nullptr;
  if (owner == nullptr) return nullptr;
  if (auto* clip = dynamic_cast<CTElement*>(owner)) return clip;
  // A document clip owns its layers through an adapter: the clip is found by its id.
  CTDocument* doc = CommandSteps::GetOpenDocument();
  CTElementHandle handle = doc != nullptr ? doc->FindElementById(owner->GetId()) : CTElementHandle();
  return handle.Get();
}

// Kind 23 for the subject clip with the clips, then modified.
void LayerAnnounce(CTElement* subject, const CTElementList& clips) {
  CTDocument* doc = CommandSteps::GetOpenDocument();
  if (doc == nullptr && subject != nullptr) doc = subject->GetDocument();
  if (doc == nullptr) return;
  doc->NotifyLayersChanged(subject, clips);
  CommandSteps::Modified(doc);
}

// Turns a raw clip pointer into the list of handles that the notification takes. A null clip, or
// one its document cannot find, gives an empty list.
CTElementList LayerListOf(CTElement* clip) {
  CTDocument* doc = clip != nullptr ? clip->GetDocument() : nullptr;
  CTElementHandle handle = doc != nullptr ? doc->FindElementById(clip->GetId()) : CTElementHandle();
  return handle ? CTElementList{handle} : CTElementList{};
}

// Takes the property off its layer; a layer that loses its last bar goes too and is saved with
// its position on its own controller.
void LayerTakeOff(CLayerProperty* property, CLayerHandleList& layers, std::vector<int32_t>& positions,
                  bool removeLayerNow) {
  CPropertyLayer* layer = property->GetLayer();
  if (layer == nullptr) return;
  CLayerPropertyController* controller = layer->GetController();
  // The bar is still on the layer here, so a count of 1 means it is the last. With two bars, the
  // first call sees 2 and takes only the bar; the second sees 1 and saves the layer too.
  if (layer->GetPropertyCount(false) == 1 && controller != nullptr) {
    // The handle is stored before RemoveLayer, which keeps the layer alive for RemoveProperty
    // below.
    layers.push_back(controller->FindLayer(layer->GetType()));
    positions.push_back(controller->FindLayerIndex(layer->GetType()));
    if (removeLayerNow) controller->RemoveLayer(layer->GetType());
  }
  layer->RemoveProperty(property);
}

// Puts saved layers back on the controller each belongs to.
void LayerPutBack(CLayerHandleList& layers, std::vector<int32_t>& positions) {
  for (size_t i = 0; i < layers.size() && i < positions.size(); ++i)
    if (layers[i] && layers[i]->GetController() != nullptr) layers[i]->GetController()->InsertLayer(layers[i], positions[i]);
  // Emptied so that the next undo or redo does not insert the same layers twice.
  layers.clear();
  positions.clear();
}
}  // namespace

CCommandAddFilterLayerProperty::CCommandAddFilterLayerProperty(CTElement* subject, const CTElementList& clips,
                                                               const CLayerPropertyList& properties)
    : m_pSubject(subject), m_clips(clips), m_properties(properties) {}

// The bars are on their layers already, so the first run only recomputes the free ranges. Redo,
// which follows an Undo, has to add them again.
void CCommandAddFilterLayerProperty::Execute() {
  for (const auto& property : m_properties)
    if (property && property->GetLayer() != nullptr) property->GetLayer()->UpdateFreeRanges();
  CTDocument* doc = CommandSteps::GetOpenDocument();
  CommandSteps::Modified(doc != nullptr ? doc : (m_pSubject != nullptr ? m_pSubject->GetDocument() : nullptr));
}

void CCommandAddFilterLayerProperty::Undo() {
  for (const auto& property : m_properties)
    if (property) LayerTakeOff(property.Get(), m_savedLayers, m_savedPositions, true);
  LayerAnnounce(m_pSubject, m_clips);
}

void CCommandAddFilterLayerProperty::Redo() {
  // Layers return before the bars, which would otherwise be added to a layer that its controller
  // no longer holds.
  LayerPutBack(m_savedLayers, m_savedPositions);
  for (const auto& property : m_properties)
    if (property && property->GetLayer() != nullptr) property->GetLayer()->AddProperty(property);
  LayerAnnounce(m_pSubject, m_clips);
}

CCommandMoveFilterLayerProperty::CCommandMoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin)
    : m_pProperty(property), m_otherBegin(begin) {}

void CCommandMoveFilterLayerProperty::Execute() {
  if (m_pProperty == nullptr) return;
  if (m_pProperty->GetLayer() != nullptr) m_pProperty->GetLayer()->UpdateFreeRanges();
  m_pProperty->UpdateDockFlags();
  CTElement* clip = LayerClipOf(m_pProperty);
  LayerAnnounce(clip, LayerListOf(clip));
}

// Swaps the bar's begin with the stored one, so a second call reverses the first. A bar of length
// 3 moved from 4 to 9 goes back to 4 to 7 while 9 is stored; the next call gives 9 to 12.
void CCommandMoveFilterLayerProperty::Undo() {
  if (m_pProperty == nullptr) return;
  CTimeStamp current;
  m_pProperty->GetBeginTime(current);
  // The length is read before the range changes, because a move must keep it.
  const CTimeStamp duration = m_pProperty->GetDuration();
  m_pProperty->SetTimeRange(m_otherBegin, CTimeStamp::Add(m_otherBegin, duration));
  m_pProperty->UpdateDockFlags();
  m_otherBegin = current;
  if (m_pProperty->GetLayer() != nullptr) m_pProperty->GetLayer()->UpdateFreeRanges();
  CTElement* clip = LayerClipOf(m_pProperty);
  LayerAnnounce(clip, LayerListOf(clip));
}

CCommandResizeFilterLayerProperty::CCommandResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge,
                                                                     const CTimeStamp& time)
    : m_pProperty(property), m_bBeginEdge(beginEdge), m_otherTime(time) {}

void CCommandResizeFilterLayerProperty::Execute() {
  if (m_pProperty == nullptr) return;
  if (m_pProperty->GetLayer() != nullptr) m_pProperty->GetLayer()->UpdateFreeRanges();
  CTElement* clip = LayerClipOf(m_pProperty);
  LayerAnnounce(clip, LayerListOf(clip));
}

// Works by the same swap, but on one edge only. For a bar from 2 to 10 with a stored end of 6, the
// bar becomes 2 to 6 and 10 is stored.
void CCommandResizeFilterLayerProperty::Undo() {
  if (m_pProperty == nullptr) return;
  CTimeStamp begin, end;
  m_pProperty->GetBeginTime(begin);
  m_pProperty->GetEndTime(end);
  const CTimeStamp current = m_bBeginEdge ? begin : end;
  if (m_bBeginEdge)
    m_pProperty->SetTimeRange(m_otherTime, end);
  else
    m_pProperty->SetTimeRange(begin, m_otherTime);
  m_pProperty->UpdateDockFlags();
  m_otherTime = current;
  if (m_pProperty->GetLayer() != nullptr) m_pProperty->GetLayer()->UpdateFreeRanges();
  CTElement* clip = LayerClipOf(m_pProperty);
  LayerAnnounce(clip, LayerListOf(clip));
}

CCommandRemoveFilterLayerProperties::CCommandRemoveFilterLayerProperties(CTElement* subject,
                                                                         const CLayerPropertyList& properties)
    : m_pSubject(subject), m_properties(properties) {}

void CCommandRemoveFilterLayerProperties::Execute() {
  // A repeated run starts from empty lists, so layers from an earlier run are not saved again.
  m_savedLayers.clear();
  m_savedPositions.clear();
  for (const auto& property : m_properties)
    if (property) LayerTakeOff(property.Get(), m_savedLayers, m_savedPositions, false);
  // Layers go only after the loop, so each saved position was counted with all of them in place.
  // Two emptied layers at 0 and 1 are saved as 0 and 1; removing the first at once would have put
  // the second at 0.
  for (const auto& layer : m_savedLayers)
    if (layer && layer->GetController() != nullptr) layer->GetController()->RemoveLayer(layer->GetType());
  LayerAnnounce(m_pSubject, LayerListOf(m_pSubject));
}

void CCommandRemoveFilterLayerProperties::Undo() {
  LayerPutBack(m_savedLayers, m_savedPositions);
  for (const auto& property : m_properties) {
    if (!property || property->GetLayer() == nullptr) continue;
    // Deselected before being added, so restored bars do not join whatever is selected by then.
    property->SetSelected(0);
    property->GetLayer()->AddProperty(property);
  }
  LayerAnnounce(m_pSubject, LayerListOf(m_pSubject));
}

CCommandRemoveAllFilterLayerProperties::CCommandRemoveAllFilterLayerProperties(const CTElementList& clips)
    : m_clips(clips) {
  // Gathered at construction, because Execute empties the controllers and Undo needs to know what
  // they held.
  for (const CTElementHandle& clip : m_clips)
    if (clip && clip->GetLayerController() != nullptr) clip->GetLayerController()->GetAllProperties(m_properties);
}

void CCommandRemoveAllFilterLayerProperties::Execute() {
  for (const CTElementHandle& clip : m_clips) {
    CLayerPropertyController* controller = clip ? clip->GetLayerController() : nullptr;
    if (controller == nullptr) continue;
    // Removal walks a separate list, as it changes the controller's own. The list is read afresh
    // on each run, so bars outside m_properties are removed too.
    CLayerPropertyList current;
    controller->GetAllProperties(current);
    for (const auto& property : current) controller->RemoveProperty(property.Get());
  }
  // An empty list has nothing to announce; every clip's layers changed.
  if (!m_clips.empty()) LayerAnnounce(m_clips.front().Get(), m_clips);
}

void CCommandRemoveAllFilterLayerProperties::Undo() {
  // Each bar goes back through its own controller, so one list can serve bars from several clips.
  for (const auto& property : m_properties)
    if (property && property->GetController() != nullptr) property->GetController()->AddProperty(property);
  if (!m_clips.empty()) LayerAnnounce(m_clips.front().Get(), m_clips);
}

CCommandUpdateFilterLayerPropertySetting::CCommandUpdateFilterLayerPropertySetting(
    const CLayerPropertyList& properties, std::shared_ptr<CAdjustmentLayerSettings> before,
    std::shared_ptr<CAdjustmentLayerSettings> after)
    : m_properties(properties), m_pBefore(std::move(before)), m_pAfter(std::move(after)) {}

// Hands the same settings object to each filter in the list and skips properties that are not
// filters. Only the first property is used to find the clip to announce, so the properties are
// expected to belong to one clip.
void CCommandUpdateFilterLayerPropertySetting::Apply(const std::shared_ptr<CAdjustmentLayerSettings>& settings) {
  for (const auto& property : m_properties)
    if (auto* filter = dynamic_cast<CFilterProperty*>(property.Get())) filter->SetSettings(settings);
  // Calling front on an empty list is undefined, so this check has to come before the lookup.
  if (m_properties.empty()) return;
  CTElement* clip = LayerClipOf(m_properties.front().Get());
  LayerAnnounce(clip, LayerListOf(clip));
}
