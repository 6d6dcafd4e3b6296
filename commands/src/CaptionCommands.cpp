/*
 * Undoable caption edits at three levels: the whole caption text, one attribute over a character
 * range, and the caption style values in the options. In all three the edit is already made when
 * the command is recorded, so Execute only announces it, and Undo and Redo write the stored values
 * before announcing. The two text commands share AnnounceCaptionText, which sends the caption's
 * area with the notice; the style command sends a property notice instead. Option values are read
 * and written through WithCaptionOptions, which takes the option lock for each value.
 */
#include "CaptionCommands.h"

#include <algorithm>

#include "AppServices.h"
#include "CaptionOptions.h"
#include "CaptionParagraph.h"
#include "CommandSteps.h"
#include "Options.h"
#include "TCaption.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"

namespace {

// A caption that is null or has no document falls back to the open document, so the result is null
// only when there is no open document either.
CTDocument* CaptionCommandDocument(CTCaption* caption) {
  CTDocument* doc = caption != nullptr ? caption->GetDocument() : nullptr;
  return doc != nullptr ? doc : CommandSteps::GetOpenDocument();
}

// The caption-text notice with the caption's area, then modified.
void AnnounceCaptionText(CTCaption* caption) {
  CTDocument* doc = CaptionCommandDocument(caption);
  if (doc == nullptr) return;
  CUpdateNotificationData data(CUpdateNotificationData::CaptionTextChanged);
  if (caption != nullptr) data.m_rcArea = caption->GetScrolledRect();
  doc->Notify(&data);
  doc->SetModified(1);
}

// Positions count from 1. To learn about character 3, the reader is asked at caret position 4, the
// caret just behind it. Any kind other than 0 or 1 is read as underline.
int32_t CaptionCharacterAttribute(const CCaptionParagraph& paragraph, int32_t position, int32_t kind) {
  // The attribute readers answer for the character before a caret position.
  switch (kind) {
    case 0:
      return paragraph.IsBoldAt(position + 1);
    case 1:
      return paragraph.IsItalicAt(position + 1);
    default:
      return paragraph.IsUnderlineAt(position + 1);
  }
}
}  // namespace

// Optional service: Restore calls it when one is registered and holds a callable, and otherwise
// leaves the pane alone.
const CAppServiceSlot<CaptionPaneRefresh> AppCaptionPaneRefresh{u"caption pane refresh"};

// Both full states are stored, so Undo and Redo replace the text as a whole and need no knowledge
// of what kind of edit took place.
CCommandEditCaptionInfo::CCommandEditCaptionInfo(CTCaption* caption, const CCaptionInfo& before,
                                                 const CCaptionInfo& after, int32_t kind)
    : m_pCaption(caption), m_nKind(kind) {
  before.CopyTo(m_before);
  after.CopyTo(m_after);
}

void CCommandEditCaptionInfo::Announce() { AnnounceCaptionText(m_pCaption); }

// The pane is refreshed after SetCaptionInfo, so that it reads the restored text. Without a
// caption nothing is written, but the announcement still goes to the open document.
void CCommandEditCaptionInfo::Restore(const CCaptionInfo& state) {
  if (m_pCaption != nullptr) {
    m_pCaption->SetCaptionInfo(state);
    std::shared_ptr<CaptionPaneRefresh> refresh = GetAppService(AppCaptionPaneRefresh);
    if (refresh && *refresh) (*refresh)(m_pCaption);
  }
  Announce();
}

void CCommandEditCaptionInfo::Execute() { Announce(); }
void CCommandEditCaptionInfo::Undo() { Restore(m_before); }
void CCommandEditCaptionInfo::Redo() { Restore(m_after); }

CCommandEditCharacterInfo::CCommandEditCharacterInfo(CTCaption* caption, int32_t firstParagraph,
                                                     int32_t firstPosition, int32_t lastParagraph,
                                                     int32_t lastPosition, int32_t newValue, int32_t kind,
                                                     const CCaptionInfo* before)
    : m_pCaption(caption),
      m_nOldValue(newValue == 0 ? 1 : 0),
      m_nFirstParagraph(firstParagraph),
      m_nFirstPosition(firstPosition),
      m_nLastParagraph(lastParagraph),
      m_nLastPosition(lastPosition),
      m_nNewValue(newValue),
      m_nKind(kind) {
  // Saves the attribute of each character in the range. The walk uses the range members and
  // m_nKind, so it has to come after their initialisation. Without a before text, or with a range
  // that covers no characters, m_oldValues stays empty and Undo uses m_nOldValue, the opposite of
  // the new value.
  if (before != nullptr)
    ForEachInRange(*before, [&](const CCaptionParagraph& p, int32_t, int32_t position) {
      m_oldValues.push_back(CaptionCharacterAttribute(p, position, m_nKind));
    });
}

// Visits the characters of the stored range in reading order, both ends included, with paragraphs
// and positions counted from 1. A range from paragraph 1, position 4 to paragraph 2, position 2,
// where paragraph 1 has 6 characters, visits 4, 5 and 6 of the first and 1 and 2 of the second.
// Ends outside the text are clamped, so a stale range is cut short instead of reading past the
// lists.
template <class Visit>
void CCommandEditCharacterInfo::ForEachInRange(const CCaptionInfo& text, Visit visit) const {
  const CParagraphList paragraphs = text.GetParagraphs();
  const int32_t count = static_cast<int32_t>(paragraphs.size());
  for (int32_t n = std::max(m_nFirstParagraph, 1); n <= std::min(m_nLastParagraph, count); ++n) {
    const CCaptionParagraph& p = *paragraphs[static_cast<size_t>(n) - 1];
    const int32_t from = n == m_nFirstParagraph ? m_nFirstPosition : 1;
    const int32_t to = n == m_nLastParagraph ? m_nLastPosition : p.GetCharacterCount();
    for (int32_t k = std::max(from, 1); k <= std::min(to, p.GetCharacterCount()); ++k) visit(p, n, k);
  }
}

void CCommandEditCharacterInfo::Announce() { AnnounceCaptionText(m_pCaption); }

void CCommandEditCharacterInfo::Execute() { Announce(); }

void CCommandEditCharacterInfo::Undo() {
  CCaptionInfo* text = m_pCaption != nullptr ? m_pCaption->GetCaptionInfo() : nullptr;
  if (text != nullptr) {
    // No saved values: the whole range gets the single opposite value, for example 0 after an edit
    // that set 1.
    if (m_oldValues.empty()) {
      text->SetCharacterAttribute(m_nFirstParagraph, m_nFirstPosition, m_nLastParagraph, m_nLastPosition, m_nOldValue,
                                  m_nKind);
    } else {
      // Character by character, so that a partly styled range comes back as it was.
      size_t index = 0;
      // The same walk as in the constructor, so the running index pairs each character with its
      // own saved value. If bold was 1, 0, 1 over three characters and the edit set 1, they get 1,
      // 0, 1 back. Should the walk now meet more characters than were saved, the extra ones are
      // left alone.
      ForEachInRange(*text, [&](const CCaptionParagraph&, int32_t paragraph, int32_t position) {
        if (index < m_oldValues.size())
          text->SetCharacterAttribute(paragraph, position, paragraph, position, m_oldValues[index++], m_nKind);
      });
    }
  }
  Announce();
}

// One call is enough here, because the edit gave the whole range the same value.
void CCommandEditCharacterInfo::Redo() {
  if (CCaptionInfo* text = m_pCaption != nullptr ? m_pCaption->GetCaptionInfo() : nullptr)
    text->SetCharacterAttribute(m_nFirstParagraph, m_nFirstPosition, m_nLastParagraph, m_nLastPosition, m_nNewValue,
                                m_nKind);
  Announce();
}

namespace {
// The application's options come first; the document's are used when there are none. The result
// can be null, which WithCaptionOptions accepts.
COptions* CaptionStyleStore(CTDocument* doc) {
  COptions* app = GetAppOptions();
  return app != nullptr ? app : (doc != nullptr ? doc->GetOptions() : nullptr);
}

// Runs change on the caption option group under its lock; one call per value.
template <class Change>
void WithCaptionOptions(COptions* options, Change change) {
  // The lock is released when the call returns, so a series of calls is not one atomic step:
  // another thread can get in between two values.
  if (options == nullptr) return;
  CLockedOptionsRef ref = options->GetCaptionOptions();
  COptionsLock lock(ref);
  // The cast is unchecked and relies on GetCaptionOptions returning the caption group. If the lock
  // gives no object, the change is skipped.
  if (auto* caption = static_cast<CCaptionOptions*>(lock.Get())) change(*caption);
}
}  // namespace

// The old style comes from the caller and the new one is read from the options here, so the
// command must be created after the new values have been stored there.
CCommandModifyCaptionInfoProperty::CCommandModifyCaptionInfoProperty(const CCaptionInfo& before)
    : m_pDocument(CommandSteps::GetOpenDocument()) {
  m_before.alignment = before.GetAlignment();
  m_before.fontName = before.GetFontName();
  m_before.fontSize = before.GetFontSize();
  m_before.backgroundColour = static_cast<int32_t>(before.GetBackgroundColour());
  m_before.textColour = static_cast<int32_t>(before.GetTextColour());
  m_before.opacity = before.GetOpacity();
  m_before.position = before.GetPosition();
  // Starts from the old values, so whatever can't be read from the options stays unchanged between
  // Undo and Redo.
  m_after = m_before;
  COptions* options = CaptionStyleStore(m_pDocument);
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.alignment = o.GetAlignmentPreset(); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.fontName = o.GetFontType(); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.fontSize = o.GetFontSize(); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.backgroundColour = static_cast<int32_t>(o.GetBkgColor()); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.textColour = static_cast<int32_t>(o.GetTextColor()); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.opacity = o.GetOpacity(); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { m_after.position = o.GetPosition(); });
}

void CCommandModifyCaptionInfoProperty::Announce() {
  CommandSteps::Notify(m_pDocument, CUpdateNotificationData::CaptionPropertyChanged);
  CommandSteps::Modified(m_pDocument);
}

// Without a document or its options nothing is written, though Undo and Redo still go on to
// announce.
void CCommandModifyCaptionInfoProperty::Write(const Values& values) {
  COptions* options = m_pDocument != nullptr ? m_pDocument->GetOptions() : nullptr;
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetAlignmentPreset(values.alignment); });
  // A family that is no longer installed is refused; the other values are still written.
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetFontType(values.fontName); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetFontSize(values.fontSize); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetBkgColor(static_cast<COLORREF>(values.backgroundColour)); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetTextColor(static_cast<COLORREF>(values.textColour)); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetOpacity(values.opacity); });
  WithCaptionOptions(options, [&](CCaptionOptions& o) { o.SetPosition(values.position); });
}

void CCommandModifyCaptionInfoProperty::Execute() { Announce(); }
void CCommandModifyCaptionInfoProperty::Undo() {
  Write(m_before);
  Announce();
}
void CCommandModifyCaptionInfoProperty::Redo() {
  Write(m_after);
  Announce();
}
