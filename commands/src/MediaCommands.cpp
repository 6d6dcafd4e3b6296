/*
 * Adds a list of media items to the open document's bin, or takes it out, optionally deselecting
 * the items first. The document is looked up once, at construction, so Add and Remove act on that
 * one even if another is opened later.
 */
#include "MediaCommands.h"

#include "CommandSteps.h"
#include "MediaInfoManager.h"
#include "TDocument.h"

CMediaBinCommand::CMediaBinCommand(const std::vector<CRefHandle<CMediaInfo>>& items)
    : m_pDocument(CommandSteps::GetOpenDocument()), m_items(items) {}

void CMediaBinCommand::Add(bool deselect) {
  if (m_pDocument == nullptr) return;
  if (deselect)
    for (const auto& item : m_items)
      if (item) item->SetSelected(0);
  if (CMediaInfoManager* bin = m_pDocument->GetMediaInfoManager()) bin->AddItems(m_items);
  CommandSteps::Modified(m_pDocument);
}

void CMediaBinCommand::Remove(bool deselect) {
  if (m_pDocument == nullptr) return;
  if (deselect)
    for (const auto& item : m_items)
      if (item) item->SetSelected(0);
  if (CMediaInfoManager* bin = m_pDocument->GetMediaInfoManager()) bin->RemoveItems(m_items);
  CommandSteps::Modified(m_pDocument);
}
