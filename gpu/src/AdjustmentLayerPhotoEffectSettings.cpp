/*
 * Holds the choice of a photo-effect look as an index into a catalogue, but stores it in XML as
 * the look's id text. Saving translates index to text, both ways of loading translate text to
 * index, and the effect setup translates the index to the id of the lookup-table resource. The
 * catalogue pointer is dereferenced without a test throughout, so construction and assignment must
 * leave it set.
 */
#include "AdjustmentLayerPhotoEffectSettings.h"

#include <memory>
#include "XMLHelpers.h"

const std::vector<AdjustmentLayerField<CAdjustmentLayerPhotoEffectSettings>>& CAdjustmentLayerPhotoEffectSettings::Fields() {
  using S = CAdjustmentLayerPhotoEffectSettings;
  // The first two names are null because the look is saved and loaded as id text by the methods
  // below, not as a number.
  static const std::vector<AdjustmentLayerField<S>> fields{
      IntField<S>(nullptr, nullptr, "filterindex", &S::m_nLookIndex, MinLookIndex, MaxLookIndex, DefaultLookIndex, true),
  };
  return fields;
}

CAdjustmentLayerPhotoEffectSettings::CAdjustmentLayerPhotoEffectSettings()
    : m_pResourceSource(std::make_shared<CPhotoEffectResourceSource>()) {}

// Copies the catalogue itself, not the pointer, so that no two objects share one. A source without
// a catalogue gives a fresh one, which keeps the pointer non-null.
CAdjustmentLayerPhotoEffectSettings::CAdjustmentLayerPhotoEffectSettings(
    const CAdjustmentLayerPhotoEffectSettings& other)
    : CAdjustmentLayerKindSettings(other),
      m_nLookIndex(other.m_nLookIndex),
      m_pResourceSource(other.m_pResourceSource ? std::make_shared<CPhotoEffectResourceSource>(*other.m_pResourceSource)
                                                : std::make_shared<CPhotoEffectResourceSource>()) {}

CAdjustmentLayerPhotoEffectSettings& CAdjustmentLayerPhotoEffectSettings::operator=(
    const CAdjustmentLayerPhotoEffectSettings& other) {
  if (this != &other) {
    CAdjustmentLayerKindSettings::operator=(other);
    m_nLookIndex = other.m_nLookIndex;
    m_pResourceSource = other.m_pResourceSource
                            ? std::make_shared<CPhotoEffectResourceSource>(*other.m_pResourceSource)
                            : std::make_shared<CPhotoEffectResourceSource>();
  }
  return *this;
}

// An unknown id text selects the first look, because FindIdText() gives -1 for it and that is no
// valid index.
int32_t CAdjustmentLayerPhotoEffectSettings::FindLook(LPCWSTR idText) const {
  const int position = m_pResourceSource->FindIdText(idText);
  return position < 0 ? 0 : position;
}

CXMLElement* CAdjustmentLayerPhotoEffectSettings::Save(CXMLElement* parent) const {
  CXMLElement* element = SaveElement(parent);
  if (element == nullptr)
    return nullptr;
  // Outside the catalogue this is the end marker, whose id text is null.
  const CPhotoEffectResourceSource::Entry entry = m_pResourceSource->GetEntry(m_nLookIndex);
  // An index outside the catalogue is written as the first look, which is what it loads as.
  const LPCWSTR idText = entry.idText != nullptr ? entry.idText : m_pResourceSource->GetEntry(0).idText;
  AddXMLChildText(element, u"PhotoEffectName", idText);
  return element;
}

// A missing child is a failure; a child that is present without text succeeds and leaves the index
// as it was.
bool CAdjustmentLayerPhotoEffectSettings::Load(const CXMLElement* element) {
  if (!CheckElement(element))
    return false;
  LPCWSTR text = nullptr;
  if (!element->GetChildText(u"PhotoEffectName", text))
    return false;
  if (text != nullptr)
    m_nLookIndex = FindLook(text);
  return true;
}

void CAdjustmentLayerPhotoEffectSettings::LoadValues(const CEITCCXMLParser& reader) {
  // The copy belongs to the caller and is freed by the array form of unique_ptr. When there is
  // none, the index stays.
  std::unique_ptr<WCHAR[]> text(CEITCCXMLParser::ReadStringCopy(&reader, u"PhotoEffectName"));
  if (text)
    m_nLookIndex = FindLook(text.get());
}

bool CAdjustmentLayerPhotoEffectSettings::GetEffectSetup(const AdjustmentImageInfo&,
                                                         AdjustmentEffectSetup& setup) const {
  setup = AdjustmentEffectSetup();
  // Rejected before the lookup, since the end marker would otherwise supply resource id 0.
  // BuildEffectChain() then returns null.
  if (m_nLookIndex < MinLookIndex || m_nLookIndex > MaxLookIndex)
    return false;
  setup.effect = AdjustmentEffectPhotoEffect;
  const CPhotoEffectResourceSource::Entry entry = m_pResourceSource->GetEntry(m_nLookIndex);
  setup.properties.push_back(AdjustmentEffectProperty::UInt32(0, static_cast<uint32_t>(entry.lutResourceId)));
  return true;
}
