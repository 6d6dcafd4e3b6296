/*
 * Gives the document its copy, cut and paste commands for clips, image properties and filters.
 * Clips go through a clipboard object made by the command sink, while copied properties and
 * filters are kept in the document itself. The Can methods answer whether a command has something
 * to work on, and the commands repeat such checks or quietly do nothing.
 */
#include "EditCommandSink.h"
#include "FilterProperty.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TimelineClipboard.h"
#include "TimelineUnit.h"

// Created on first use and then owned by the document. As long as there is no command sink the
// result is null, and the next call tries again.
ITimelineClipboard* CTDocument::Clipboard() {
  if (!m_pClipboard) {
    if (IEditCommandSink* sink = GetCommandSink()) m_pClipboard.reset(sink->CreateClipboard(this));
  }
  return m_pClipboard.get();
}

void CTDocument::Copy() {
  if (ITimelineClipboard* clipboard = Clipboard()) clipboard->Copy();
}

void CTDocument::Cut() {
  if (ITimelineClipboard* clipboard = Clipboard()) clipboard->Cut();
}

// Without atPoint the clips go to the playhead time on the last row. With it, x gives the time and
// track the row, and a null track cancels the paste. CanPaste has already proved that Clipboard is
// not null.
void CTDocument::Paste(int32_t atPoint, CTElement* track, int x) {
  if (!CanPaste()) return;
  CTimeStamp time;
  int32_t index = GetChildCount() - 1;
  if (atPoint) {
    time = XToTime(GetTimeUnit(), x);
    index = track != nullptr ? IndexOfChild(track) : -1;
  } else {
    GetPlayheadTime(time);
  }
  if (index < 0) return;
  Clipboard()->Paste(time, index);
}

bool CTDocument::CanCopy() {
  ITimelineClipboard* clipboard = Clipboard();
  return clipboard != nullptr && clipboard->CanCopy();
}

bool CTDocument::CanCut() {
  ITimelineClipboard* clipboard = Clipboard();
  return clipboard != nullptr && clipboard->HasSelection();
}

bool CTDocument::CanPaste() {
  ITimelineClipboard* clipboard = Clipboard();
  return clipboard != nullptr && clipboard->HasContent();
}

bool CTDocument::AnyTrackOverlaps(const CTimeStamp& from, const CTimeStamp& to, int32_t count,
                                  int32_t startIndex) const {
  // Checks up to count rows from startIndex upwards and stops before index 0: a start of 3 with
  // count 5 tests rows 3, 2 and 1.
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = startIndex - k;
    if (index <= 0) break;
    CTTrack* track = GetTrack(index);
    if (track != nullptr && track->OverlapsRange(from, to, 0)) return true;
  }
  return false;
}

bool CTDocument::CanCopyProperties() {
  CTElementList selected;
  CollectSelected(selected);
  return selected.size() == 1 && selected.front()->GetImageProperty() != nullptr;
}

void CTDocument::CopyProperties() {
  if (!CanCopyProperties()) return;
  CTElementList selected;
  CollectSelected(selected);
  m_pCopiedProperty = std::make_shared<CImageProperty>();
  m_pCopiedProperty->CopyAppearance(selected.front()->GetImageProperty());
}

bool CTDocument::CanPasteProperties() {
  if (!m_pCopiedProperty) return false;
  CTElementList selected;
  CollectSelected(selected);
  for (const CTElementHandle& clip : selected)
    if (clip->GetImageProperty() != nullptr) return true;
  return false;
}

// Selected clips without an image property are left out, so a mixed selection still works for the
// others.
void CTDocument::PasteProperties() {
  IEditCommandSink* sink = GetCommandSink();
  if (sink == nullptr || !m_pCopiedProperty) return;
  CTElementList selected, targets;
  CollectSelected(selected);
  for (const CTElementHandle& clip : selected)
    if (clip->GetImageProperty() != nullptr) targets.push_back(clip);
  if (!targets.empty()) sink->PasteProperties(targets, m_pCopiedProperty.get());
}

// The old list is cleared first, so a copy that finds no source leaves nothing to paste. Without
// selectedOnly, only the first selected clip is read.
void CTDocument::CopyFilters(int32_t selectedOnly) {
  m_copiedFilters.clear();
  CLayerPropertyList source;
  if (selectedOnly) {
    CTElement* expanded = FindExpandedElement();
    if (expanded == nullptr || expanded->GetLayerController() == nullptr) return;
    expanded->GetLayerController()->GetSelectedProperties(source);
  } else {
    CTElementList selected;
    CollectSelected(selected);
    if (selected.empty() || selected.front()->GetLayerController() == nullptr) return;
    selected.front()->GetLayerController()->GetAllProperties(source);
  }
  for (const auto& layer : source) {
    // A new property is created from the filter index, which is the id less the base; an id equal
    // to the base gives index 0.
    CRefHandle<CFilterProperty> copy = CreateFilterProperty(layer->GetFilterId() - FilterIndexBase);
    if (copy) m_copiedFilters.push_back(CRefHandle<CLayerProperty>(copy));
  }
}
