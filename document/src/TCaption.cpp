/*
 * Keeps a caption's place in time together with its text and style runs, which live in a
 * CCaptionInfo that the caption owns through a shared pointer. Cutting and range copies never
 * change this caption: they work on clones, and the cuts add the remaining pieces to the caller's
 * list. Text edits go to the document as a before and after pair. Saving and loading turn text and
 * runs into JSON and back, and loading replaces the CCaptionInfo with a new one.
 */
#include "TCaption.h"

#include "AppServices.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "TDocument.h"
#include "TextHelpers.h"
#include "TimingOptions.h"

namespace {

// Without a language object the English text passed in is used.
CString CaptionText(LPCWSTR section, LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(section, key, english) : CString(english);
}

}  // namespace

CTCaption::CTCaption(CTElement* parent) : CTElement(parent) {
  SetTypeName(u"CAPTION");
  m_strName = CaptionText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_BLANK", u"Blank Caption");
  m_pCaptionInfo = std::make_shared<CCaptionInfo>(this);
  m_bSelected = 1;
}

CTCaption::~CTCaption() = default;

CTElementHandle CTCaption::Clone() {
  auto* copy = new CTCaption(m_pParent);
  CTElementHandle handle(copy);
  // The clone needs an id of its own within the document, since elements are looked up by id.
  if (CTDocument* doc = GetDocument()) copy->SetId(doc->NextElementId());
  copy->SetBegin(m_begin);
  copy->SetEnd(m_end);
  // A full copy: the clone stands where the source stands (split, copy and paste keep the place).
  m_pCaptionInfo->CopyTo(*copy->m_pCaptionInfo);
  return handle;
}

// Unlike Clone, this takes over the content but leaves the caption where it stands.
void CTCaption::SetCaptionInfo(const CCaptionInfo& info) { info.CopyToKeepPosition(*m_pCaptionInfo); }

void CTCaption::ClearText() {
  CCaptionInfo before;
  m_pCaptionInfo->CopyTo(before);
  m_pCaptionInfo->SelectAll();
  // When there is nothing to select, no edit reaches the document.
  if (!m_pCaptionInfo->HasSelection()) return;
  m_pCaptionInfo->DeleteSelection();
  CCaptionInfo after;
  m_pCaptionInfo->CopyTo(after);
  CTCaption* owner = m_pCaptionInfo->GetOwner() != nullptr ? m_pCaptionInfo->GetOwner() : this;
  // The text is already deleted here; the document receives both states, taken before and after
  // the deletion.
  if (CTDocument* doc = GetDocument()) doc->EditCaptionInfo(owner, before, after, 1);
}

CString CTCaption::GetText() const { return m_pCaptionInfo->GetText(0); }

void CTCaption::MoveTo(const CTimeStamp& time) {
  CTimeStamp duration = GetDuration();
  // A caption of zero length gets a default duration: the one from the timing options, or 4
  // seconds when these can't be reached. Any other caption keeps its length.
  if (IsSameTimeStamp(duration, CTimeStamp(0, 0, 30))) {
    double seconds = 4;
    const CTDocument* doc = GetDocument();
    if (COptions* options = doc ? doc->GetOptions() : nullptr) {
      CLockedOptionsRef ref = options->GetTimingOptions();
      COptionsLock lock(ref);
      if (auto* timing = static_cast<CTimingOptions*>(lock.Get())) seconds = timing->GetCaptionDuration();
    }
    const int32_t whole = static_cast<int32_t>(seconds);
    // The fraction becomes whole frames at 30 a second, rounded down: 2.5 seconds gives 2 seconds
    // and 15 frames.
    duration = CTimeStamp(whole, static_cast<int32_t>((seconds - whole) * 30), 30);
  }
  m_begin = time;
  m_end = CTimeStamp::Add(time, duration);
}

void CTCaption::SetEnabled(int32_t enabled) {
  m_bEnabled = enabled;
  // Enabling again does not make the caption active.
  if (!enabled) m_bActive = false;
}

void CTCaption::SetLocked(int32_t locked) {
  m_bLocked = locked;
  m_pCaptionInfo->SetDimmed(locked);
}

// Trims the clone to the part inside the range: a caption from 2 to 10 with a range from 4 to 8
// gives 4 to 8. A nonzero whole returns the clone untrimmed.
CTElementHandle CTCaption::CloneRange(int32_t whole, const CTimeStamp& from, const CTimeStamp& to) {
  CTElementHandle copy = Clone();
  if (whole) return copy;
  if (from > m_begin) copy->SetBegin(from);
  if (m_end > to) copy->SetEnd(to);
  return copy;
}

// Adds what is left of the caption once the range is taken out. Cutting 4 to 6 from a caption of 2
// to 10 gives 2 to 4 and 6 to 10, or 2 to 4 and 4 to 8 with ripple. A range that covers the
// caption adds nothing.
void CTCaption::CutRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple) {
  const bool startsBefore = from > m_begin;
  const bool endsAfter = m_end > to;
  if (startsBefore) {
    CTElementHandle first = Clone();
    first->SetSelected(m_bSelected);
    first->SetEnd(from);
    list.push_back(first);
  }
  if (endsAfter) {
    CTElementHandle second = Clone();
    // When both pieces remain, just the first carries on the selection. It has to be set because a
    // new caption starts out selected.
    second->SetSelected(startsBefore ? 0 : m_bSelected);
    second->SetBegin(to);
    // The begin is set first, so that MoveTo keeps the length of the remaining piece and not that
    // of the whole caption.
    second->MoveTo(ripple ? from : to);
    list.push_back(second);
  }
}

// Cuts as CutRange does with ripple on, but does not carry over this caption's selection state.
void CTCaption::CutRangeRipple(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to) {
  const bool startsBefore = from > m_begin;
  const bool endsAfter = m_end > to;
  if (startsBefore) {
    CTElementHandle first = Clone();
    first->SetEnd(from);
    list.push_back(first);
  }
  if (endsAfter) {
    CTElementHandle second = Clone();
    second->SetBegin(to);
    second->MoveTo(from);
    list.push_back(second);
  }
}

CString CTCaption::GetDisplayTypeName() const {
  return CaptionText(u"Common", u"IDS_ELEMENT_TYPE_CAPTION", GetTypeName().GetString());
}

CString CTCaption::GetToolTipText() const {
  // The labels are translated texts: joined as text, never used as formats.
  CString text = CaptionText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_START_TIME", u"Start time:") + u"\t";
  text += u" " + CTimeStamp::Format(m_begin) + u"\n";
  text += CaptionText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_DURATION", u"Duration:") + u"\t";
  text += u" " + CTimeStamp::Format(GetDuration()) + u"\n";
  text += CaptionText(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_MEDIA_TYPE", u"Media type:") + u"\t";
  text += u" " + GetDisplayTypeName();
  return text;
}

void CTCaption::WriteCaptionJson(Json::Value& object) const {
  Json::Value attributes(Json::objectValue);
  std::string text;
  WideToUtf8(m_pCaptionInfo->GetText(1).GetString(), text);
  attributes["text"] = text;
  std::vector<CCaptionTextAttribute> runs;
  m_pCaptionInfo->GetAttributeRuns(runs);
  if (runs.empty()) {
    attributes["textAttribute"] = Json::Value(Json::nullValue);
  } else {
    Json::Value list(Json::arrayValue);
    for (const CCaptionTextAttribute& run : runs) {
      Json::Value entry(Json::objectValue);
      entry["name"] = Json::UInt(run.name);
      entry["rangeStart"] = run.rangeStart;
      entry["rangeEnd"] = run.rangeEnd;
      list.append(entry);
    }
    attributes["textAttribute"] = list;
  }
  object["attributes"] = attributes;
}

// Expects an object, which LoadJson checks beforehand. Missing or wrongly typed text becomes
// empty, a run that is no object is skipped, and a run's field that is no number becomes 0.
void CTCaption::ReadCaptionJson(const Json::Value& object) {
  CString text;
  std::vector<CCaptionTextAttribute> runs;
  const Json::Value& attributes = object["attributes"];
  if (attributes.isObject()) {
    const Json::Value& stored = attributes["text"];
    if (stored.isString()) Utf8ToWide(stored.asCString(), text);
    const Json::Value& list = attributes["textAttribute"];
    if (list.isArray()) {
      for (const Json::Value& entry : list) {
        if (!entry.isObject()) continue;
        CCaptionTextAttribute run;
        run.name = entry["name"].isNumeric() ? entry["name"].asInt() : 0;
        run.rangeStart = entry["rangeStart"].isNumeric() ? entry["rangeStart"].asInt() : 0;
        run.rangeEnd = entry["rangeEnd"].isNumeric() ? entry["rangeEnd"].asInt() : 0;
        runs.push_back(run);
      }
    }
  }
  m_pCaptionInfo = std::make_shared<CCaptionInfo>(this);
  // The constructor selects a new caption; a loaded one starts unselected and inactive.
  m_bSelected = 0;
  m_bActive = false;
  m_pCaptionInfo->SetTextAndAttributes(text, runs);
}
