/*
 * Applies undoable changes to the placement and look of clips. Single values go through
 * CImageValueCommand::Write, while CCommandPasteProperties copies a whole appearance to many clips
 * and keeps the old ones for Undo. Both finish in ImagePropertiesChanged, which notifies the
 * document and marks it modified.
 */
#include "ImagePropertyCommands.h"

#include "CommandSteps.h"
#include "TDocument.h"

namespace CommandSteps {
void ImagePropertiesChanged(const CTElementList& clips) {
  CTDocument* doc = GetOpenDocument();
  for (size_t i = 0; doc == nullptr && i < clips.size(); ++i)
    if (clips[i]) doc = clips[i]->GetDocument();
  if (doc == nullptr) return;
  doc->NotifyImagePropertiesChanged(clips);
  Modified(doc);
}
}  // namespace CommandSteps

template <typename TValue>
void CImageValueCommand<TValue>::Write(const TValue& value) {
  if (m_pElement == nullptr) return;
  // A clip without a placement record (audio, caption) has nothing to change.
  if (CImageProperty* property = m_pElement->GetImageProperty()) Apply(*property, value);
  CTElementHandle handle;
  // The notification needs handles, so the clip is looked up by its id; if that fails, the list is
  // empty.
  if (CTDocument* doc = m_pElement->GetDocument()) handle = doc->FindElementById(m_pElement->GetId());
  CommandSteps::ImagePropertiesChanged(handle ? CTElementList{handle} : CTElementList{});
}

// The template body is in this source file, so each value type in use must be listed here or
// linking fails.
template class CImageValueCommand<int32_t>;
template class CImageValueCommand<float>;
template class CImageValueCommand<CImageMatrix>;

CCommandPasteProperties::CCommandPasteProperties(const CTElementList& elements, const CImageProperty* source)
    : m_elements(elements), m_pSource(std::make_unique<CImageProperty>()) {
  for (const CTElementHandle& clip : m_elements) {
    CRefHandle<CImageProperty> saved(new CImageProperty(clip.Get()));
    if (clip) saved->CopyAppearance(clip->GetImageProperty());
    // An entry is stored even for a null clip, so that m_saved[i] matches m_elements[i] in Undo.
    m_saved.push_back(saved);
  }
  m_pSource->CopyAppearance(source);
}

void CCommandPasteProperties::Execute() {
  for (const CTElementHandle& clip : m_elements)
    if (clip && clip->GetImageProperty() != nullptr) clip->GetImageProperty()->CopyAppearance(m_pSource.get());
  CommandSteps::ImagePropertiesChanged(m_elements);
}

void CCommandPasteProperties::Undo() {
  for (size_t i = 0; i < m_elements.size(); ++i)
    if (m_elements[i] && m_elements[i]->GetImageProperty() != nullptr)
      m_elements[i]->GetImageProperty()->CopyAppearance(m_saved[i].Get());
  CommandSteps::ImagePropertiesChanged(m_elements);
}
