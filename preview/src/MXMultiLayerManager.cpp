/*
 * Holds the preview's layers in groups and answers which of them are on show at a given time.
 * AddGroup and AddLayer fill m_groups; the time queries then search it, and incoming pictures are
 * routed through it to the layer active at their time. A LayerId is a pair of positions, group and
 * index, which LayerAt resolves, so a miss gives a null handle or a neutral value.
 * SetLayerRotation and SetLayerMatrix change the layer in the stack, while the Commit calls pass
 * old and new values to the document. The public methods take m_lock, which must be recursive
 * because they call one another.
 */
#include "MXMultiLayerManager.h"

#include <cmath>

#include "Dib.h"
#include "ImageProperty.h"
#include "LayerProperty.h"
#include "PreviewDocument.h"
#include "PropertyLayer.h"
#include "TransitionProperty.h"

namespace {

// MakeLayerName both builds new names on this text and looks for it as a prefix in existing names,
// so after a change the numbering ignores layers named with the old text.
const char16_t kLayerNameBase[] = u"Montrix Layer";

bool LayerStackIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// The C runtime's wide atoi: leading blanks, an optional sign, then decimal digits.
int LayerStackReadInt(const CString& text) {
  const char16_t* p = text.GetString();
  while (*p && LayerStackIsBlank(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // The 64-bit accumulator leaves room for one more digit past the int range before the check
  // below. The cap is one above INT_MAX, so that a negative number can still reach INT_MIN.
  long long value = 0;
  while (*p >= u'0' && *p <= u'9') {
    value = value * 10 + (*p++ - u'0');
    if (value > 0x7FFFFFFFLL) value = 0x80000000LL;  // saturates instead of overflowing
  }
  if (negative) value = -value;
  // A positive number capped at 0x80000000 does not fit an int and comes down to INT_MAX here; the
  // negated cap is INT_MIN already and passes.
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<int>(value);
}

// The range is half-open: 2 s to 5 s contains 2 but not 5. Two ranges that meet at 5 s therefore
// do not both match there, and a range of zero length matches nothing.
bool LayerStackInRange(const CTimeStamp& begin, const CTimeStamp& end, const CTimeStamp& t) {
  return begin.ToSeconds() <= t.ToSeconds() && t.ToSeconds() < end.ToSeconds();
}

}  // namespace

CMXMultiLayerManager::CMXMultiLayerManager(IPreviewDocument* document) : m_document(document) {}

CMXMultiLayerManager::~CMXMultiLayerManager() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_groups.clear();
}

// The document may be null: the playhead then reads as a default CTimeStamp, captions count as not
// shown and the Commit calls do nothing.
void CMXMultiLayerManager::SetDocument(IPreviewDocument* document) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_document = document;
}

// An index that already names a group returns -1 and adds nothing. Any other index appends at the
// end and is kept only in trackSlot: with two groups present, index 5 gives a group at position 2
// whose trackSlot is 5. Use the returned position, not the index passed in.
int32_t CMXMultiLayerManager::AddGroup(int index) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (index >= 0 && index < static_cast<int>(m_groups.size())) return -1;
  CRefHandle<CMXLayerGroup> group(new CMXLayerGroup);
  group->trackSlot = index;
  m_groups.push_back(group);
  return static_cast<int32_t>(m_groups.size()) - 1;
}

// Returns the group the layer went into, not the layer's own index. A groupIndex outside the stack
// makes a new group with trackSlot -1, so a caller adding several layers to it must pass the
// returned value on the next call.
int32_t CMXMultiLayerManager::AddLayer(const CMXLayerDesc& desc, int groupIndex, int framePending) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (groupIndex < 0 || groupIndex >= static_cast<int>(m_groups.size())) {
    CRefHandle<CMXLayerGroup> created(new CMXLayerGroup);
    created->trackSlot = -1;
    m_groups.push_back(created);
    groupIndex = static_cast<int>(m_groups.size()) - 1;
  }
  CRefHandle<CMXLayerGroup> group = m_groups[groupIndex];

  CRefHandle<CMXLayer> layer(new CMXLayer);
  layer->SetFrame(desc.image, framePending, 0);
  layer->SetTimeRange(desc.begin, desc.duration);
  layer->SetElementId(desc.elementId);
  layer->SetLayerProperties(desc.layerProperties);
  layer->SetImageProperty(desc.imageProperty);
  layer->SetTransitions(desc.beginTransition, desc.endTransition);
  layer->SetStill(desc.isStill);
  layer->SetKeepImage(desc.keepImage);
  if (desc.captionSource) layer->SetCaptionSource(desc.captionSource);
  layer->SetKeepAlive(desc.keepAlive);
  // The name is made before the layer joins the group, so the numbering looks only at layers
  // already in the stack.
  layer->SetName(MakeLayerName());

  if (CImageProperty* property = desc.imageProperty) {
    // A stored matrix other than identity wins over the placement in desc; identity is taken as
    // "not placed yet", and then the placement in desc is written to both the layer and its
    // property.
    MXLayerMatrix stored = ToLayerMatrix(property->GetMatrix());
    if (!stored.IsIdentity()) {
      // Placed before: keep the stored placement.
      layer->SetZoom(desc.zoomNum, desc.zoomDen);
      // The offset comes from the property here, and desc.offsetX and desc.offsetY are ignored;
      // the zoom is still the one in desc.
      POINT offset = property->GetInternalOffset();
      layer->SetOffset(offset.x, offset.y);
    } else {
      MXLayerMatrix m;
      if (desc.zoomNum != desc.zoomDen) {
        layer->SetZoom(desc.zoomNum, desc.zoomDen);
        // A zoom of 1/2 gives 0.5 on both axes. A zero denominator falls back to a scale of 1
        // instead of dividing by zero.
        float s = desc.zoomDen != 0 ? static_cast<float>(desc.zoomNum) / static_cast<float>(desc.zoomDen) : 1.0f;
        m._11 = s;
        m._22 = s;
        property->SetInternalZoom(desc.zoomNum, desc.zoomDen);
      }
      if (desc.offsetX != 0 || desc.offsetY != 0) {
        layer->SetOffset(desc.offsetX, desc.offsetY);
        m._31 += static_cast<float>(desc.offsetX);
        m._32 += static_cast<float>(desc.offsetY);
        property->SetInternalOffset(desc.offsetX, desc.offsetY);
      }
      // The property stores its matrix together with the picture's width and height, so without a
      // picture only its zoom and offset are updated.
      if (!desc.image.IsNull()) {
        property->SetMatrix(ToImageMatrix(m), desc.image->GetWidth(), desc.image->GetHeight());
      }
    }
  }

  group->layers.push_back(layer);
  return groupIndex;
}

// SetLayerFrameImage matches pictures against this id, and a negative value leaves the group
// reachable by position only. A group outside the stack is ignored.
void CMXMultiLayerManager::SetGroupLayerId(int group, int32_t layerId) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (group >= 0 && group < static_cast<int>(m_groups.size())) m_groups[group]->layerId = layerId;
}

// This list is separate from the layerId kept in each group: setting one does not change the
// other, and only GetEngineLayerId reads it here.
void CMXMultiLayerManager::SetEngineLayerIds(const std::vector<int32_t>& ids) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_engineLayerIds = ids;
}

int32_t CMXMultiLayerManager::GetEngineLayerId(size_t position) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return position < m_engineLayerIds.size() ? m_engineLayerIds[position] : -1;
}

// Since a LayerId is only a pair of positions, one kept across Clear and a refill may name a
// different layer or none.
void CMXMultiLayerManager::Clear() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  m_groups.clear();
  m_engineLayerIds.clear();
}

// Finds the largest number in use after the base text and returns the next one, so gaps are not
// refilled: with "Montrix Layer 1" and "Montrix Layer 4" present the result is "Montrix Layer 5".
// With no matching name it is "Montrix Layer 1".
CString CMXMultiLayerManager::MakeLayerName() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  const CString base(kLayerNameBase);
  const int baseLength = base.GetLength();
  int largest = 0;
  for (const auto& group : m_groups) {
    for (const auto& layer : group->layers) {
      CString name = layer->GetName();
      if (name.GetLength() < baseLength || name.Left(baseLength) != base) continue;
      CString suffix = name.Mid(baseLength);
      int w = LayerStackReadInt(suffix);
      CString expected;
      // The bare base name counts as number 1: its suffix reads as 0, w becomes 1 and expected
      // stays empty, which matches the empty suffix. A suffix of " 0" also gives w = 1 but fails
      // the comparison below.
      if (w <= 0) {
        w = 1;
      } else {
        expected.Format(u"%d", w);
      }
      // Comparing the text with the number printed back rejects suffixes that only begin with a
      // number or are written differently: " 7" matches, while " 7b" and " 07" do not.
      suffix.Trim();
      if (suffix == expected && w > largest) largest = w;
    }
  }
  CString result;
  result.Format(u"%s %d", base.GetString(), largest + 1);
  return result;
}

CRefHandle<CMXLayerGroup> CMXMultiLayerManager::GetGroup(int index) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (index < 0 || index >= static_cast<int>(m_groups.size())) return CRefHandle<CMXLayerGroup>();
  return m_groups[index];
}

// Takes no lock itself, so callers must hold m_lock. Both positions are checked, which lets
// callers pass ids such as (-1, -1) or one step past a group's end and get a null handle.
CRefHandle<CMXLayer> CMXMultiLayerManager::LayerAt(LayerId id) const {
  int32_t group = LayerIdGroup(id);
  int32_t index = LayerIdIndex(id);
  if (group < 0 || index < 0 || group >= static_cast<int32_t>(m_groups.size())) return CRefHandle<CMXLayer>();
  const auto& layers = m_groups[group]->layers;
  if (index >= static_cast<int32_t>(layers.size())) return CRefHandle<CMXLayer>();
  return layers[index];
}

CRefHandle<CMXLayer> CMXMultiLayerManager::GetLayer(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return LayerAt(id);
}

// Returns a list of handles in stack order, group by group, which the caller can walk after the
// lock is released without m_groups changing under it.
std::vector<CRefHandle<CMXLayer>> CMXMultiLayerManager::CollectAllLayers() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  std::vector<CRefHandle<CMXLayer>> all;
  for (const auto& group : m_groups)
    for (const auto& layer : group->layers) all.push_back(layer);
  return all;
}

CTimeStamp CMXMultiLayerManager::GetPlayheadTime() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return PlayheadTime();
}

// Takes no lock itself, so callers must hold m_lock. It may differ from the document's playhead:
// exactly at the end of the latest layer it gives a slightly earlier time, so that time queries
// still find that layer.
CTimeStamp CMXMultiLayerManager::PlayheadTime() {
  const CTimeStamp playhead = m_document ? m_document->GetPlayheadTime() : CTimeStamp();
  // Ranges are half-open, so no layer is active at the very end of the last one, where playback
  // stops and leaves the playhead: the canvas keeps the last frame there instead of going black.
  CTimeStamp end;
  for (const auto& group : m_groups)
    for (const auto& layer : group->layers) {
      CTimeStamp begin, duration;
      layer->GetTimeRange(begin, duration);
      const CTimeStamp layerEnd = CTimeStamp::Add(begin, duration);
      if (layerEnd.ToSeconds() > end.ToSeconds()) end = layerEnd;
    }
  // The end > 0 test leaves an empty stack's playhead alone, and the tolerance absorbs rounding in
  // the two sums of seconds. A playhead clearly past the end is returned unchanged.
  if (end.ToSeconds() > 0.0 && std::fabs(playhead.ToSeconds() - end.ToSeconds()) < 1e-9)
    return CTimeStamp::Subtract(end, CTimeStamp(0, 1, 30));
  return playhead;
}

// Where layers of one group overlap, each active one is listed, unlike FindActiveLayerAt, which
// stops at the first. The enabled flag of the group plays no part.
std::vector<CRefHandle<CMXLayer>> CMXMultiLayerManager::CollectLayersAtPlayhead() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CTimeStamp t = PlayheadTime();
  std::vector<CRefHandle<CMXLayer>> active;
  for (const auto& group : m_groups)
    for (const auto& layer : group->layers)
      if (layer->IsActiveAt(t)) active.push_back(layer);
  return active;
}

// Counts enabled groups only, so the result is not an upper bound for group positions when some
// are disabled.
int CMXMultiLayerManager::CountGroups() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  int count = 0;
  for (const auto& group : m_groups)
    if (group->enabled) ++count;
  return count;
}

bool CMXMultiLayerManager::IsGroupEnabled(int index) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (index < 0 || index >= static_cast<int>(m_groups.size())) return false;
  return m_groups[index]->enabled != 0;
}

// Returns an index within the group, or -1 when the group does not exist or has nothing active.
// Where ranges overlap, the layer added first wins.
int CMXMultiLayerManager::FindActiveLayerAt(int group, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (group < 0 || group >= static_cast<int>(m_groups.size())) return -1;
  const auto& layers = m_groups[group]->layers;
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i]->IsActiveAt(t)) return static_cast<int>(i);
  return -1;
}

int CMXMultiLayerManager::FindActiveLayerAtPlayhead(int group) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return FindActiveLayerAt(group, PlayheadTime());
}

// The lock is held across the search and the access, so the index found is still valid when it is
// used; a valid index also implies that the group was in range.
CRefHandle<CMXLayer> CMXMultiLayerManager::GetActiveLayerAt(int group, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  int index = FindActiveLayerAt(group, t);
  if (index < 0) return CRefHandle<CMXLayer>();
  return m_groups[group]->layers[index];
}

CRefHandle<CMXLayer> CMXMultiLayerManager::GetActiveLayerAtPlayhead(int group) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  return GetActiveLayerAt(group, PlayheadTime());
}

bool CMXMultiLayerManager::IsLayerActiveAt(LayerId id, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer && layer->IsActiveAt(t);
}

CDIBHandle CMXMultiLayerManager::GetLayerImage(LayerId id, int variant) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetImage(variant) : CDIBHandle();
}

MXLayerSize CMXMultiLayerManager::GetLayerImageSize(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetImageSize() : MXLayerSize{};
}

MXLayerMatrix CMXMultiLayerManager::GetLayerMatrix(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetMatrix() : MXLayerMatrix::Identity();
}

float CMXMultiLayerManager::GetLayerRotation(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetRotation() : 0.0f;
}

// The result is a plain pointer that holds no reference for the caller, so it must not outlive the
// property's owner.
CImageProperty* CMXMultiLayerManager::GetLayerImageProperty(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetImageProperty() : nullptr;
}

const void* CMXMultiLayerManager::GetLayerCaptionSource(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetCaptionSource() : nullptr;
}

// The flag is cleared first, so a missing layer reports an invalid bitmap even if the caller's
// variable held something else.
CComPtr<ID2D1Bitmap1> CMXMultiLayerManager::GetLayerCachedBitmap(LayerId id, int32_t& valid) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  valid = 0;
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer) return CComPtr<ID2D1Bitmap1>();
  valid = layer->GetCachedBitmapValid();
  return layer->GetCachedBitmap();
}

void CMXMultiLayerManager::SetLayerCachedBitmap(LayerId id, CComPtr<ID2D1Bitmap1> bitmap) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (CRefHandle<CMXLayer> layer = LayerAt(id)) layer->SetCachedBitmap(bitmap);
  // Drops the parameter's own reference while the lock is still held; left to itself, the
  // parameter would be destroyed after the guard.
  bitmap.Release();
}

int32_t CMXMultiLayerManager::GetLayerElementId(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer ? layer->GetElementId() : -1;
}

bool CMXMultiLayerManager::IsLayerStill(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer && layer->IsStill();
}

bool CMXMultiLayerManager::IsCaptionLayer(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer && layer->IsCaption();
}

bool CMXMultiLayerManager::IsLayerImageReady(LayerId id) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  return layer && layer->IsImageReady();
}

// Each adjustment contributes at most one property, the first whose half-open time range contains
// t; null entries are skipped. The result keeps the order of the layer's adjustments.
std::vector<CRefHandle<CLayerProperty>> CMXMultiLayerManager::GetActiveLayerProperties(LayerId id, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  std::vector<CRefHandle<CLayerProperty>> active;
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer) return active;
  for (const auto& adjustment : layer->GetLayerProperties()) {
    if (!adjustment) continue;
    std::vector<CRefHandle<CLayerProperty>> properties;
    adjustment->GetProperties(properties);
    for (const auto& property : properties) {
      if (!property) continue;
      CTimeStamp begin, end;
      property->GetBeginTime(begin);
      property->GetEndTime(end);
      if (LayerStackInRange(begin, end, t)) {
        active.push_back(property);
        break;
      }
    }
  }
  return active;
}

// The begin transition is tried first, so it wins where both ranges contain t. On false, out is
// left untouched, so callers must test the result before using it.
bool CMXMultiLayerManager::FindTransitionAt(LayerId id, const CTimeStamp& t, CTransitionProperty*& out) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer) return false;
  for (CTransitionProperty* transition : {layer->GetBeginTransition(), layer->GetEndTransition()}) {
    if (transition && LayerStackInRange(transition->GetBegin(), transition->GetEnd(), t)) {
      out = transition;
      return true;
    }
  }
  return false;
}

// The document is called with m_lock held, so another thread that needs the stack waits until it
// answers.
bool CMXMultiLayerManager::IsCaptionShownAt(LayerId id, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer || !layer->IsCaption() || !m_document) return false;
  return m_document->IsCaptionShownAt(layer->GetElementId(), t);
}

// The first match in stack order wins. A miss returns a default position, which callers recognise
// by its negative group.
MXLayerPosition CMXMultiLayerManager::FindLayerByElementId(int elementId) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  for (size_t gi = 0; gi < m_groups.size(); ++gi) {
    const auto& layers = m_groups[gi]->layers;
    for (size_t li = 0; li < layers.size(); ++li)
      if (layers[li]->GetElementId() == elementId) return MXLayerPosition{static_cast<int32_t>(gi), static_cast<int32_t>(li)};
  }
  return MXLayerPosition{};
}

void CMXMultiLayerManager::SelectLayerByElementId(int elementId) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  ClearSelection();
  // -1 means "no element" and only clears the selection. Without this return, a layer whose
  // element id is -1 could be selected.
  if (elementId == -1) return;
  MXLayerPosition found = FindLayerByElementId(elementId);
  if (found.group >= 0) m_groups[found.group]->layers[found.index]->SetSelected(true);
}

void CMXMultiLayerManager::ClearSelection() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  for (const auto& group : m_groups)
    for (const auto& layer : group->layers) layer->SetSelected(false);
}

MXLayerPosition CMXMultiLayerManager::FindSelectedLayer() {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  for (size_t gi = 0; gi < m_groups.size(); ++gi) {
    const auto& layers = m_groups[gi]->layers;
    for (size_t li = 0; li < layers.size(); ++li)
      if (layers[li]->IsSelected()) return MXLayerPosition{static_cast<int32_t>(gi), static_cast<int32_t>(li)};
  }
  return MXLayerPosition{};
}

// Replaces the picture of the one layer active at t. With no such layer, or with one set to keep
// its image, the picture is dropped.
void CMXMultiLayerManager::SetGroupFrameImage(const CDIBHandle& image, int group, const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = GetActiveLayerAt(group, t);
  if (layer && !layer->KeepsImage()) layer->SetFrame(image, 0, 0);
}

// The engine id goes first and the position is the fallback. With group ids 7 and 9, a picture for
// id 9 at position 0 goes to the second group, while one for id 5 at position 0 is dropped,
// because group 0 belongs to id 7.
void CMXMultiLayerManager::SetLayerFrameImage(const CDIBHandle& image, int32_t layerId, int position,
                                              const CTimeStamp& t) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (layerId < 0) {
    SetGroupFrameImage(image, position, t);
    return;
  }
  for (size_t i = 0; i < m_groups.size(); ++i)
    if (m_groups[i]->layerId == layerId) {
      SetGroupFrameImage(image, static_cast<int>(i), t);
      return;
    }
  // A stack built without engine ids takes pictures by position.
  if (position >= 0 && position < static_cast<int>(m_groups.size()) && m_groups[position]->layerId < 0)
    SetGroupFrameImage(image, position, t);
}

void CMXMultiLayerManager::SetLayerRotation(LayerId id, float degrees) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (CRefHandle<CMXLayer> layer = LayerAt(id)) layer->SetRotation(degrees);
}

void CMXMultiLayerManager::SetLayerMatrix(LayerId id, const MXLayerMatrix& matrix) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (CRefHandle<CMXLayer> layer = LayerAt(id)) layer->SetMatrix(matrix);
}

void CMXMultiLayerManager::SetLayerAlignPoints(LayerId id, const std::vector<MXLayerPoint>& points) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  if (CRefHandle<CMXLayer> layer = LayerAt(id)) layer->SetAlignPoints(points);
}

// Only informs the document; the layer's own angle is set through SetLayerRotation. Equal angles
// are skipped, so a gesture that ends where it began makes no document update.
void CMXMultiLayerManager::CommitLayerRotation(LayerId id, float oldDegrees, float newDegrees) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer || !layer->GetImageProperty() || !m_document || oldDegrees == newDegrees) return;
  m_document->UpdateImageRotation(layer->GetElementId(), oldDegrees, newDegrees);
}

// As with the rotation, this leaves the layer's matrix alone and passes the change to the document
// under the layer's element id.
void CMXMultiLayerManager::CommitLayerTransform(LayerId id, const MXLayerMatrix& oldMatrix, const MXLayerMatrix& newMatrix) {
  std::lock_guard<std::recursive_mutex> g(m_lock);
  CRefHandle<CMXLayer> layer = LayerAt(id);
  if (!layer || !layer->GetImageProperty() || !m_document || oldMatrix == newMatrix) return;
  m_document->UpdateImageTransform(layer->GetElementId(), oldMatrix, newMatrix);
}
