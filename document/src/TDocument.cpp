/*
 * Holds the timeline as a tree of rows with clips inside them, and keeps names, sizes, captions
 * and selection in step with it. Index 0 is the top row, which the caption code leaves out, and
 * row numbers count up from the bottom. The add, insert and remove methods renumber the rows after
 * a change. MoveTo refreshes the content end, from which the width methods and then Layout derive
 * the geometry. Listeners learn of changes through notification data handed to Notify.
 */
#include "TDocument.h"

#include <algorithm>

#include "AppServices.h"
#include "DpiScale.h"
#include "LockedOptions.h"
#include "MediaInfoManager.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "TAudio.h"
#include "TCaption.h"
#include "TImage.h"
#include "TTrack.h"
#include "TVideo.h"
#include "TimelineUnit.h"
#include "TrackOptions.h"
#include "TransitionProperty.h"

namespace {

CString DocumentTrackLabel() {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"TrackViewer", u"IDS_TRACK_NAME", u"Track") : CString(u"Track");
}

CString DocumentNumberedLabel(int number) {
  CString n;
  n.Format(u"%d", number);
  return DocumentTrackLabel() + u" " + n;
}

}  // namespace

const CAppServiceSlot<CTDocument> AppOpenDocument{u"open document"};

// The height factor is copied out of the options while they are locked, so a later change of the
// option does not reach m_nTrackSizeOption by itself. Without options the member keeps its initial
// value.
CTDocument::CTDocument(COptions* options)
    : CTContainer(nullptr),
      m_pOptions(options),
      m_nCreationTick(GetTickCount()),
      m_pSelectionStart(std::make_unique<CTimelineSelectionLeftItem>(this)),
      m_pSelectionEnd(std::make_unique<CTimelineSelectionRightItem>(this)),
      m_pPlayhead(std::make_unique<CTimelinePlayheadItem>(this)),
      m_pSnapManager(std::make_unique<CAlignmentManager>()) {
  SetTypeName(u"DOCUMENT");
  if (m_pOptions) {
    CLockedOptionsRef ref = m_pOptions->GetTrackOptions();
    COptionsLock lock(ref);
    if (auto* track = static_cast<CTrackOptions*>(lock.Get()))
      m_nTrackSizeOption = static_cast<int32_t>(track->GetTrackHeightFactor());
  }
}

// A document made with this tag has no playhead, selection handles or snap manager, so code that
// uses those members must test them for null.
CTDocument::CTDocument(DetachedTag) : CTContainer(nullptr), m_nTrackSizeOption(0) { SetTypeName(u"DOCUMENT"); }

// The helper objects go while the tracks still exist; some of them were built with a pointer to
// this document.
CTDocument::~CTDocument() {
  m_pSnapManager.reset();
  m_pMediaManager.reset();
  m_pSelectionStart.reset();
  m_pSelectionEnd.reset();
  m_pPlayhead.reset();
  m_dropPreviewClips.clear();
  // The container part releases the tracks after this.
}

// Takes ownership of the raw pointer and lets go of the manager held before. With null,
// CreateElement can make captions only.
void CTDocument::SetMediaInfoManager(CMediaInfoManager* manager) { m_pMediaManager.reset(manager); }

RECT CTDocument::GetVisibleArea() const {
  RECT r{0, 0, 0, 0};
  if (m_pViewer) m_pViewer->GetViewRect(r);
  return r;
}

void CTDocument::GetViewRect(RECT& rect) const { rect = GetVisibleArea(); }

RECT CTDocument::ViewRect() const { return GetVisibleArea(); }

void CTDocument::Redraw(const RECT& rect) {
  if (m_pViewer) m_pViewer->Redraw(rect);
}

// --- tree -------------------------------------------------------------------------------------

void CTDocument::Draw(CDC* dc, const RECT& area) {
  // The drop marks are painted after the base drawing so that they lie on top of the rows.
  CTContainer::Draw(dc, area);
  CTContainer::DrawFilterDropTarget(dc, area);
  CTContainer::DrawFilterDropHighlight(dc, area);
  CTContainer::DrawAudioEffectDropTarget(dc, area);
}

CTElementHandle CTDocument::FindElementById(int32_t id) {
  // May run on a worker: the shared lock keeps the lists still while they are walked.
  std::shared_lock<std::shared_mutex> lock(m_treeLock);
  for (const CTElementHandle& child : m_children) {
    if (auto* track = dynamic_cast<CTContainer*>(child.Get()))
      if (CTElementHandle found = track->FindElementById(id)) return found;
  }
  return {};
}

// Shared tail of the add, insert and remove methods. A successful change shifts the numbers of the
// rows above it, while a failed one leaves the names alone.
void CTDocument::AfterChildrenChanged(bool changed) {
  if (changed) RenumberTracks();
}

bool CTDocument::AddChild(CTElementHandle child) {
  const bool ok = CTContainer::AddChild(std::move(child));
  AfterChildrenChanged(ok);
  return ok;
}

bool CTDocument::InsertChild(CTElementHandle child, int32_t index) {
  const bool ok = CTContainer::InsertChild(std::move(child), index);
  AfterChildrenChanged(ok);
  return ok;
}

bool CTDocument::RemoveChildAt(int32_t index) {
  const bool ok = CTContainer::RemoveChildAt(index);
  AfterChildrenChanged(ok);
  return ok;
}

bool CTDocument::RemoveChild(CTElementHandle child) {
  const bool ok = CTContainer::RemoveChild(std::move(child));
  AfterChildrenChanged(ok);
  return ok;
}

// An index out of range or a child that is no CTTrack gives null, so callers may pass a computed
// index unchecked.
CTTrack* CTDocument::GetTrack(int32_t index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return dynamic_cast<CTTrack*>(m_children[index].Get());
}

// Builds the row with this document as parent but does not put it in the child list; that is left
// to whoever receives the handle.
void CTDocument::CreateTrack(CTElementHandle& out, int32_t isVirtual) {
  auto* track = new CTTrack(this);
  track->SetId(NextElementId());
  track->SetVirtual(isVirtual);
  track->SetHeight(GetDefaultTrackHeight(isVirtual));
  out = CTElementHandle(track);
}

// A larger factor gives a lower row. If the scaled steps come to 55 and 5, factor 0 gives 55 + 5 *
// 30 = 205 and factor 10 gives 155. Virtual rows ignore the factor.
int32_t CTDocument::GetDefaultTrackHeight(int32_t isVirtual) const {
  const int32_t base = CDpiScale::ScaleXStep(55);
  if (isVirtual) return base;
  // Factors outside the option's range would give rows of no height or a negative one.
  const int32_t factor = std::clamp<int32_t>(m_nTrackSizeOption, 0, CTrackOptions::kMaxTrackHeightFactor);
  const int32_t height = base + CDpiScale::ScaleYStep(5) * (30 - factor);
  return std::max(1, std::min(height, CDpiScale::ScaleYStep(5) * 30 + base));
}

void CTDocument::SetAllTrackHeights(int32_t height) {
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && !track->IsVirtual()) track->SetHeight(std::max(1, height));
  }
  CTContainer::LayoutVolumeLine();
}

// Numbers run from the bottom up: with four children, index 3 becomes 1 and index 1 becomes 3. A
// virtual row at index 0 gets empty names without disturbing the numbers below it.
void CTDocument::RenumberTracks() {
  const int32_t count = GetChildCount();
  for (int32_t i = count - 1; i >= 0; --i) {
    auto* track = dynamic_cast<CTTrack*>(m_children[i].Get());
    if (!track) continue;
    if (track->IsVirtual()) {
      track->SetName(CString());
      track->SetDefaultName(CString());
      continue;
    }
    const CString label = DocumentNumberedLabel(count - i);
    // A name equal to its default counts as unedited and follows the new number; any other name
    // stays. The comparison has to come before SetDefaultName overwrites the old default.
    if (track->GetName() == track->GetDefaultName()) track->SetName(label);
    track->SetDefaultName(label);
  }
}

// With four children, one of them virtual, a set lessOne gives 3, the number of real rows, and 0
// gives 4, the number the next new row would get.
CString CTDocument::MakeDefaultTrackName(int32_t lessOne) const {
  return DocumentNumberedLabel(GetChildCount() - (lessOne ? 1 : 0));
}

CTTrack* CTDocument::GetVirtualTrack() const {
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && track->IsVirtual()) return track;
  }
  return nullptr;
}

// Gives an unnamed virtual row the name a new track would get, or empties the name when clear is
// set. The notification goes out whenever a virtual row exists, even if its name stayed the same.
void CTDocument::UpdateVirtualTrackName(int32_t clear) {
  CTTrack* track = GetVirtualTrack();
  if (!track) return;
  if (clear) {
    if (!track->GetName().IsEmpty()) track->SetName(CString());
  } else if (track->GetName().IsEmpty()) {
    track->SetName(MakeDefaultTrackName(0));
  }
  CUpdateNotificationData data(CUpdateNotificationData::TrackNameChanged);
  data.m_rcArea = track->GetScrolledRect();
  Notify(&data);
}

void CTDocument::SortTracks() {
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTTrack*>(child.Get())) track->SortChildren();
}

int32_t CTDocument::CountFlaggedTracks() const {
  int32_t n = 0;
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && track->IsTemporary()) ++n;
  }
  return n;
}

int32_t CTDocument::GetTracksHeight() const {
  const CTTrack* first = GetTrack(0);
  return m_nHeight - (first && first->IsVirtual() ? first->GetHeight() : 0);
}

// Media id -1 makes a caption, which needs no media entry; for other ids the type of the entry
// picks the class. Because out is released first, a missing manager, an unknown id or an unhandled
// type leaves the caller with an empty handle.
void CTDocument::CreateElement(CTElementHandle& out, CTElement* parent, int32_t mediaId) {
  out.Release();
  if (mediaId == -1) {
    out = CTElementHandle(new CTCaption(parent));
  } else {
    CRefHandle<CMediaInfo> item = m_pMediaManager ? m_pMediaManager->FindById(mediaId) : CRefHandle<CMediaInfo>();
    if (!item) return;
    switch (item->GetType()) {
      case 1:
        out = CTElementHandle(new CTVideo(parent, item));
        break;
      case 2:
        out = CTElementHandle(new CTAudio(parent, item));
        break;
      case 3:
        out = CTElementHandle(new CTImage(parent, item));
        break;
      default:
        return;
    }
  }
  out->SetId(NextElementId());
}

void CTDocument::MakeElementKey(CString& out, const CTElement* a, const CTElement* b) const {
  out.Format(u"%d:%d:%d", a ? a->GetId() : 0, static_cast<int>(GetTickCount()), b ? b->GetId() : 0);
}

// --- lookups ----------------------------------------------------------------------------------

CTElementHandle CTDocument::FindTrackOf(POINT pt) const {
  // PtInRect leaves out the bottom edge, so a point on the line between two rows belongs to the
  // lower one.
  for (const CTElementHandle& child : m_children) {
    const RECT r = child->GetRect();
    if (child->IsType(u"TRACK") && PtInRect(&r, pt)) return child;
  }
  return {};
}

bool CTDocument::FindTrackByTitlePoint(CTElementHandle& out, POINT pt) const {
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && track->TitleContains(pt)) {
      out = child;
      return true;
    }
  }
  return false;
}

bool CTDocument::FindTrackByRowPoint(CTElementHandle& out, POINT pt) const {
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track && track->HitRow(pt)) {
      out = child;
      return true;
    }
  }
  return false;
}

int32_t CTDocument::CountClips() const {
  int32_t n = 0;
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTContainer*>(child.Get())) n += track->GetChildCount();
  return n;
}

// Looks at the duration and not at the clips, so HasContent can be true for a document that counts
// as empty here.
bool CTDocument::IsEmpty() const { return GetDuration().ToSeconds() == 0.0; }

bool CTDocument::HasContent() const { return CountClips() > 0 || !IsSameTimeStamp(m_begin, m_end); }

CString CTDocument::GetMediaFileName(int32_t mediaId) const {
  CRefHandle<CMediaInfo> item = m_pMediaManager ? m_pMediaManager->FindById(mediaId) : CRefHandle<CMediaInfo>();
  return item ? item->GetFileName() : CString();
}

int32_t CTDocument::GetMediaKind(int32_t mediaId) const {
  CRefHandle<CMediaInfo> item = m_pMediaManager ? m_pMediaManager->FindById(mediaId) : CRefHandle<CMediaInfo>();
  return item ? item->GetType() : 0;
}

void CTDocument::ClearTrackTitleHover() {
  for (const CTElementHandle& child : m_children)
    if (auto* track = dynamic_cast<CTTrack*>(child.Get())) track->ClearTitleHover();
}

CTElement* CTDocument::HitTestExpanded(POINT pt) {
  CTElement* expanded = CTContainer::FindExpandedElement();
  return expanded && expanded != this ? expanded->HitTest(pt) : nullptr;
}

// --- captions ---------------------------------------------------------------------------------

CTCaption* CTDocument::FindCaptionAt(const CTimeStamp& time, int32_t flag) const {
  // Rows are walked from the top, so the uppermost match wins. A caption from 2 to 5 seconds is
  // found at 2 but not at 5. A non-zero flag also demands that it is selected and active.
  const double t = time.ToSeconds();
  for (const CTElementHandle& child : m_children) {
    auto* track = dynamic_cast<CTContainer*>(child.Get());
    if (!track) continue;
    for (const CTElementHandle& clip : track->GetChildren()) {
      auto* caption = dynamic_cast<CTCaption*>(clip.Get());
      if (!caption || !caption->IsEnabled()) continue;
      if (!(caption->GetBegin().ToSeconds() <= t && t < caption->GetEnd().ToSeconds())) continue;
      if (flag && !(caption->IsSelected() && caption->IsActive())) continue;
      return caption;
    }
  }
  return nullptr;
}

// Tells whether captions in enabled rows above leave this one uncovered. The time is not compared
// with the caption's own range, so the caller must pass one inside it.
bool CTDocument::IsCaptionShownAt(int32_t id, const CTimeStamp& time) {
  CTElementHandle element = FindElementById(id);
  if (!element || !element->IsType(u"CAPTION") || !element->IsEnabled()) return false;
  // The moment tested is one frame long with the rate capped at 30: rate 25 tests 1/25 second,
  // rate 60 tests 1/30.
  const CTimeStamp next = CTimeStamp::Add(time, CTimeStamp(0, 1, std::min(time.rate, 30)));
  const int32_t index = IndexOfChild(element->GetParent());
  if (index == 1) return true;
  for (int32_t i = 1; i < index; ++i) {
    CTTrack* track = GetTrack(i);
    if (!track || !track->IsEnabled()) continue;
    for (const CTElementHandle& clip : track->GetChildren())
      if (clip->IsType(u"CAPTION") && clip->OverlapsRange(time, next, 0)) return false;
  }
  return true;
}

// A caption is covered only from rows above it, so after a change in one row a pass from there
// downwards is enough.
void CTDocument::UpdateCaptionVisibility(int32_t firstTrack) {
  for (int32_t i = std::max(0, firstTrack); i < GetChildCount(); ++i) {
    CTTrack* track = GetTrack(i);
    if (!track || track->IsVirtual()) continue;
    for (const CTElementHandle& clip : track->GetChildren())
      if (auto* caption = dynamic_cast<CTCaption*>(clip.Get())) UpdateCaptionVisibilityOf(caption);
  }
}

// Searches for the first uncovered moment of the caption. If there is one, the caption is visible
// and its text time is set there; if covers fill the whole range, it is hidden.
void CTDocument::UpdateCaptionVisibilityOf(CTCaption* caption) {
  if (!caption) return;
  const int32_t index = IndexOfChild(caption->GetParent());
  const CTimeStamp begin = caption->GetBegin();
  const CTimeStamp end = caption->GetEnd();
  std::vector<std::pair<CTimeStamp, CTimeStamp>> covers;
  for (int32_t i = 1; i < index; ++i) {
    CTTrack* track = GetTrack(i);
    if (!track || !track->IsEnabled()) continue;
    for (const CTElementHandle& clip : track->GetChildren())
      if (clip->IsType(u"CAPTION") && clip->OverlapsRange(begin, end, 0))
        covers.emplace_back(clip->GetBegin(), clip->GetEnd());
  }
  // Set before the early return, so that a text time from an earlier pass does not survive once
  // the covers are gone.
  caption->SetTextTime(begin);
  if (covers.empty()) {
    caption->SetVisible(true);
    return;
  }
  // The covers were gathered row by row, but the walk below works only on ascending begin times.
  std::stable_sort(covers.begin(), covers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The first stretch of the caption's range that no upper caption covers.
  CTimeStamp cursor = begin;
  // For a caption from 0 to 10 with covers 0 to 3, 2 to 6 and 8 to 9, the cursor goes 0, 3, 6 and
  // stops at the gap before 8, so the text time becomes 6.
  for (const auto& [coverBegin, coverEnd] : covers) {
    if (coverBegin > cursor) break;
    if (coverEnd > cursor) cursor = coverEnd;
  }
  if (cursor < end) {
    caption->SetVisible(true);
    caption->SetTextTime(cursor);
  } else {
    caption->SetVisible(false);
  }
}

// A non-zero flag asks for the first selected caption, zero for the first active one. The returned
// pointer owns nothing and is good only while the tree keeps the caption.
CTCaption* CTDocument::FindCurrentCaption(int32_t flag) {
  CTElementList captions;
  CollectCaptions(captions, 0);
  for (const CTElementHandle& clip : captions) {
    auto* caption = static_cast<CTCaption*>(clip.Get());
    if (flag ? caption->IsSelected() != 0 : caption->IsActive()) return caption;
  }
  return nullptr;
}

void CTDocument::ClearActiveCaptions() {
  CTElementList captions;
  CollectCaptions(captions, 0);
  for (const CTElementHandle& clip : captions) static_cast<CTCaption*>(clip.Get())->ClearActive();
}

void CTDocument::DeselectCaptions() {
  CTElementList captions;
  CollectCaptions(captions, 0);
  for (const CTElementHandle& clip : captions) clip->SetSelected(0);
}

// The old caption's rectangle must be read before ClearActiveCaptions, after which it can no
// longer be found. The result joins the old and new areas and is empty if there was neither;
// nothing is redrawn here.
RECT CTDocument::UpdateCaptionAtPlayhead() {
  RECT area{0, 0, 0, 0};
  if (CTCaption* old = FindCurrentCaption(0)) area = old->GetScrolledRect();
  ClearActiveCaptions();
  CTimeStamp p;
  GetPlayheadTime(p);
  if (CTCaption* now = FindCaptionAt(p, 0)) {
    now->SetActive(true);
    const RECT r = now->GetScrolledRect();
    if (IsRectEmpty(&area))
      area = r;
    else
      UnionRect(&area, &area, &r);
  }
  return area;
}

// --- selection --------------------------------------------------------------------------------

void CTDocument::SelectAllElements(int32_t flag) {
  CTContainer::SetSelected(flag);
  NotifySelectionChanged(0);
}

// A negative id clears the selection and succeeds. An unknown or locked element is refused before
// the old selection is touched, so false means nothing changed.
bool CTDocument::SelectElementById(int32_t id) {
  if (id < 0) {
    CTContainer::SetSelected(0);
    NotifySelectionChanged(0);
    Redraw(RECT{0, 0, 0, 0});
    return true;
  }
  CTElementHandle element = FindElementById(id);
  if (!element || element->IsLocked()) return false;
  CTContainer::SetSelected(0);
  element->SetSelected(1);
  NotifySelectionChanged(0);
  Redraw(RECT{0, 0, 0, 0});
  return true;
}

int32_t CTDocument::GetSelectedCount() {
  CTElementList list;
  CollectSelected(list);
  return static_cast<int32_t>(list.size());
}

// --- geometry ---------------------------------------------------------------------------------

int32_t CTDocument::ComputeContentHeight(const RECT& view) const {
  // Rows that do not fill the view are given its height; Layout stacks from the bottom, so the
  // spare space lies above the top row.
  const int32_t viewHeight = std::max<int32_t>(0, view.bottom - view.top);
  if (m_children.empty()) return viewHeight;
  int32_t sum = 0;
  for (const CTElementHandle& child : m_children) sum += child->GetHeight();
  return std::max(sum, viewHeight);
}

// With content up to 10 seconds and the playhead at 12, the width covers 12 seconds plus a margin,
// unless the view is wider. A selection handle past the end counts in the same way.
int32_t CTDocument::ComputeTimelineWidth(const RECT& view) const {
  const int32_t viewWidth = view.right - view.left;
  if (IsEmpty()) return viewWidth;
  CTimeStamp latest = m_end;
  for (const CTimelineToolItemBase* item :
       {static_cast<const CTimelineToolItemBase*>(m_pPlayhead.get()), static_cast<const CTimelineToolItemBase*>(m_pSelectionEnd.get()),
        static_cast<const CTimelineToolItemBase*>(m_pSelectionStart.get())}) {
    if (item && item->GetTime() > latest) latest = item->GetTime();
  }
  const int32_t pixels = TimeToX(GetTimeUnit(), CTimeStamp::Subtract(latest, m_begin));
  return std::max(viewWidth, pixels + CDpiScale::ScaleXStep(90));
}

// While the playhead or a selection handle lies past the content end, the width may grow but not
// shrink: a computed 1500 against a current 2000 stays 2000. m_nScrollWidth is a lower limit in
// either case.
int32_t CTDocument::ComputeLayoutWidth(const RECT& view) const {
  int32_t width = ComputeTimelineWidth(view);
  if (!IsEmpty()) {
    bool beyond = false;
    for (const CTimelineToolItemBase* item :
         {static_cast<const CTimelineToolItemBase*>(m_pPlayhead.get()), static_cast<const CTimelineToolItemBase*>(m_pSelectionEnd.get()),
          static_cast<const CTimelineToolItemBase*>(m_pSelectionStart.get())})
      if (item && item->GetTime() > m_end) beyond = true;
    if (beyond) width = std::max(width, m_nWidth);
  }
  return std::max(width, m_nScrollWidth);
}

// The width is computed before m_nWidth is overwritten, because ComputeLayoutWidth reads the old
// value. Row heights of 30, 100 and 100 in a view 400 high give 300 to 400 for the last row, 200
// to 300 for the middle one and 170 to 200 for the first.
void CTDocument::Layout(const RECT& view) {
  const int32_t width = ComputeLayoutWidth(view);
  const int32_t height = ComputeContentHeight(view);
  m_nX = 0;
  m_nY = 0;
  m_nWidth = width;
  m_nHeight = height;
  int32_t bottom = height;
  for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
    const CTElementHandle& track = m_children[i];
    const int32_t top = bottom - track->GetHeight();
    track->Layout(RECT{0, top, width, bottom});
    bottom = top;
  }
}

// Also recomputes m_end, so callers pass a zero time just to refresh it after clips have moved.
// Preview clips are kept in a separate list; they lie end to end, so the last one has the latest
// end.
void CTDocument::MoveTo(const CTimeStamp& time) {
  m_begin = time;
  GetContentEnd(m_end);
  if (m_bDropPreviewActive && !m_dropPreviewClips.empty()) {
    const CTimeStamp previewEnd = m_dropPreviewClips.back()->GetEnd();
    if (previewEnd > m_end) m_end = previewEnd;
  }
}

void CTDocument::SetWidth(int32_t width) {
  m_nWidth = width;
  for (const CTElementHandle& child : m_children) child->SetWidth(width);
}

void CTDocument::ClearLayerFocus(int32_t notify) {
  CTContainer::ClearLayerFocus(notify);
  CTElementList selected;
  CollectSelected(selected);
  if (selected.size() == 1) NotifyLayersChanged(selected.front().Get(), selected);
}

// --- notifications ----------------------------------------------------------------------------

void CTDocument::NotifyKind(int32_t kind) {
  CUpdateNotificationData data(kind);
  Notify(&data);
}

void CTDocument::NotifyPlayheadMoved() {
  CUpdateNotificationData data(CUpdateNotificationData::PlayheadMoved);
  GetPlayheadTime(data.m_time);
  Notify(&data);
}

// The reset of sound editing runs before Notify, so listeners see the state that belongs to the
// new selection.
void CTDocument::NotifySelectionChanged(int32_t value) {
  // A video clip leaves sound editing once it is no longer selected.
  ResetVideoAudioEdit();
  CUpdateNotificationData data(CUpdateNotificationData::SelectionChanged);
  data.m_nValue = value;
  Notify(&data);
}

void CTDocument::NotifyElementActivated(CTElement* element) {
  CUpdateNotificationData data(CUpdateNotificationData::ElementActivated);
  data.m_pSubject = element;
  Notify(&data);
}

void CTDocument::NotifyLayersChanged(CTElement* element, const CTElementList& clips) {
  CUpdateNotificationData data(CUpdateNotificationData::LayersChanged);
  data.m_pSubject = element;
  for (const CTElementHandle& clip : clips) data.m_elements.push_back(clip.Get());
  Notify(&data);
}

void CTDocument::NotifyImagePropertiesChanged(const CTElementList& clips) {
  CUpdateNotificationData data(CUpdateNotificationData::ImagePropertiesChanged);
  for (const CTElementHandle& clip : clips) data.m_elements.push_back(clip.Get());
  Notify(&data);
}

// The clip's rectangle is moved down, not cut, so the reported area reaches below the clip by the
// same offset. A null clip sends nothing.
void CTDocument::NotifyAudioLineChanged(CTElement* clip) {
  if (!clip) return;
  CUpdateNotificationData data(CUpdateNotificationData::AudioLineChanged);
  data.m_rcArea = clip->GetScrolledRect();
  OffsetRect(&data.m_rcArea, 0, CDpiScale::ScaleYStep(46));
  data.m_pSubject = clip;
  Notify(&data);
}

void CTDocument::NotifyPlayheadTime() {
  CUpdateNotificationData data(CUpdateNotificationData::PlayheadJumped);
  GetPlayheadTime(data.m_time);
  Notify(&data);
}

void CTDocument::NotifyTransitionsChanged(const CTElementList& clips) {
  CUpdateNotificationData data(CUpdateNotificationData::TransitionsChanged);
  for (const CTElementHandle& clip : clips) data.m_elements.push_back(clip.Get());
  Notify(&data);
}
