/*
 * Holds the small steps that edit commands share: taking clips off and onto their parents,
 * shifting them in time and telling the document what changed. A step given a null clip or
 * document does nothing, so commands can call it unguarded. Commands edit the clips first and call
 * ElementTail last, so that listeners are notified once the clips are in their final place.
 */
#include "CommandSteps.h"

#include "TContainer.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"

namespace CommandSteps {

CTDocument* GetOpenDocument() { return RequireAppService(AppOpenDocument, u"CommandSteps").get(); }

void Detach(const CTElementHandle& clip) {
  if (!clip) return;
  auto* parent = dynamic_cast<CTContainer*>(clip->GetParent());
  if (parent != nullptr) parent->RemoveChild(clip);
}

// Detach and Attach both find the container through GetParent, so a detached clip must go on
// reporting its old parent or it cannot be put back.
void Attach(const CTElementHandle& clip) {
  if (!clip) return;
  auto* parent = dynamic_cast<CTContainer*>(clip->GetParent());
  if (parent != nullptr) parent->AddChild(clip);
}

void ShiftLeft(const CTElementHandle& clip, const CTimeStamp& amount) {
  if (clip) clip->MoveTo(CTimeStamp::Subtract(clip->GetBegin(), amount));
}

void ShiftRight(const CTElementHandle& clip, const CTimeStamp& amount) {
  if (clip) clip->MoveTo(CTimeStamp::Add(clip->GetBegin(), amount));
}

void Reextent(CTDocument* document) {
  if (document != nullptr) document->MoveTo(CTimeStamp());
}

void Notify(CTDocument* document, int32_t kind, int32_t value, const RECT* area) {
  if (document == nullptr) return;
  CUpdateNotificationData data(kind);
  data.m_nValue = value;
  if (area != nullptr) data.m_rcArea = *area;
  document->Notify(&data);
}

void NotifyElementsChanged(CTDocument* document) { Notify(document, CUpdateNotificationData::ElementsChanged); }

void NotifySelection(CTDocument* document) {
  if (document != nullptr) document->NotifySelectionChanged(1);
}

void Modified(CTDocument* document) {
  if (document != nullptr) document->SetModified(1);
}

void ElementTail(CTDocument* document) {
  Reextent(document);
  NotifyElementsChanged(document);
  NotifySelection(document);
  Modified(document);
}

}  // namespace CommandSteps
