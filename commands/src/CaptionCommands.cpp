#include "CaptionCommands.h"

#include "CommandSteps.h"
#include "TCaption.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"

CCommandEditCaptionInfo::CCommandEditCaptionInfo(CTCaption* caption, const CCaptionInfo& before,
                                                 const CCaptionInfo& after, int32_t kind)
    : m_pCaption(caption), m_nKind(kind) {
  before.CopyTo(m_before);
  after.CopyTo(m_after);
}

void CCommandEditCaptionInfo::Announce() {
  CTDocument* doc = m_pCaption != nullptr ? m_pCaption->GetDocument() : CommandSteps::GetOpenDocument();
  if (doc == nullptr) return;
  CUpdateNotificationData data(27);
  if (m_pCaption != nullptr) data.m_rcArea = m_pCaption->GetScrolledRect();
  doc->Notify(&data);
  doc->SetModified(1);
}

void CCommandEditCaptionInfo::Execute() { Announce(); }
// The caption clip does not carry its text object yet; the states are kept for when it does.
void CCommandEditCaptionInfo::Undo() { Announce(); }
void CCommandEditCaptionInfo::Redo() { Announce(); }
