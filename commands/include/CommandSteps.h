// The steps every element command shares, and the open document the commands act on (the
// context's AppOpenDocument, set by the program when it opens or creates a project).
#pragma once

#include "TElement.h"

class CTDocument;

namespace CommandSteps {
// The context's open document; null (traced) without one.
CTDocument* GetOpenDocument();

// Takes the clip off its parent; the clip keeps naming that parent.
void Detach(const CTElementHandle& clip);
// Puts the clip back on the container its parent pointer names.
void Attach(const CTElementHandle& clip);
void ShiftLeft(const CTElementHandle& clip, const CTimeStamp& amount);
void ShiftRight(const CTElementHandle& clip, const CTimeStamp& amount);
// The document recomputes its end from its content.
void Reextent(CTDocument* document);
void NotifyElementsChanged(CTDocument* document);
void NotifySelection(CTDocument* document);
void Modified(CTDocument* document);
// Re-extent, the elements notice, the selection notice, modified.
void ElementTail(CTDocument* document);
void Notify(CTDocument* document, int32_t kind, int32_t value = 0, const RECT* area = nullptr);
}  // namespace CommandSteps
