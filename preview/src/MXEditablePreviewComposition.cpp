// The controller's side of the canvas: the layer stack rebuilt from the project (through the
// builder a produce job shares), default placement,
// refitting after the display area changed, alignment points and per-clip forwarding.
#include <algorithm>

#include "Dib.h"
#include "DibFactory.h"
#include "MXEditablePreviewController.h"
#include "MXMultiLayerManager.h"
#include "MediaFrameCacheManager.h"
#include "windows.h"

namespace {

// Gives a null handle for an empty size or when no picture can be made, so callers test the
// result.
CDIBHandle CompositionBlackDIB(const MXLayerSize& size) {
  CDIBHandle out;
  if (size.width <= 0 || size.height <= 0) return out;
  CDIBFactory::CreateInstance();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory.IsNull()) return out;
  factory->GetDIB(out, size.width, size.height, 32);
  if (out.IsNull()) return out;
  // Cleared row by row through GetScanLine, which makes no assumption about row order or padding;
  // 4 bytes per pixel also sets alpha to 0.
  for (int row = 0; row < size.height; ++row) {
    BYTE* line = out->GetScanLine(row);
    if (line) std::fill_n(line, static_cast<size_t>(size.width) * 4, BYTE{0});
  }
  return out;
}

// Copies only what the clip itself knows; the picture, zoom and offset are left to the caller.
CMXLayerDesc CompositionDescOf(const CPreviewClipDesc& clip) {
  CMXLayerDesc desc;
  desc.begin = clip.begin;
  desc.duration = clip.duration;
  desc.elementId = clip.elementId;
  desc.layerProperties = clip.layerProperties;
  desc.imageProperty = clip.imageProperty;
  desc.beginTransition = clip.beginTransition;
  desc.endTransition = clip.endTransition;
  desc.keepAlive = clip.keepAlive;
  return desc;
}

}  // namespace

MXLayerSize CMXEditablePreviewController::DisplayArea() {
  return m_project ? m_project->GetDisplayArea() : MXLayerSize{1920, 1080};
}

// Chooses a zoom, held as a fraction over 10000, and the offset that centres the zoomed preview.
// The source's native size decides the target: a source smaller than the area keeps its own size,
// and any other is fitted to the area.
void CMXEditablePreviewController::ComputeDefaultPlacementIn(const MXLayerSize& area, const MXLayerSize& previewSize,
                                                             const MXLayerSize& nativeSize, int32_t& zoomNum,
                                                             int32_t& zoomDen, int32_t& offsetX, int32_t& offsetY) {
  const int W = area.width, H = area.height;
  const int pw = previewSize.width, ph = previewSize.height, nw = nativeSize.width, nh = nativeSize.height;
  zoomNum = zoomDen = 10000;
  if (pw > 0 && ph > 0) {
    // Single precision on purpose: the stored zoom of existing projects was computed this way.
    if (nw < W && nh < H) {
      // A reduced preview is enlarged to the source's size. In 1920x1080, a 1280x720 source with a
      // 640x360 preview gets 20000 and the offset 320, 180. A preview no smaller than the source
      // stays at 10000.
      if (pw < nw || ph < nh) {
        float z = std::min(static_cast<float>(nw) / static_cast<float>(pw), static_cast<float>(nh) / static_cast<float>(ph));
        zoomNum = static_cast<int32_t>(z * 10000.0f);
      }
    } else {
      // The smaller ratio keeps the whole picture inside: a 960x540 preview of a 3840x2160 source
      // gets 20000 and fills 1920x1080 at offset 0, 0.
      float z = std::min(static_cast<float>(W) / static_cast<float>(pw), static_cast<float>(H) / static_cast<float>(ph));
      zoomNum = static_cast<int32_t>(z * 10000.0f);
    }
  }
  // An empty preview skips the zoom and counts as size 0, so its offset is the area's centre.
  int scaledW = ::MulDiv(pw, zoomNum, zoomDen), scaledH = ::MulDiv(ph, zoomNum, zoomDen);
  offsetX = (W - scaledW) / 2;
  offsetY = (H - scaledH) / 2;
}

void CMXEditablePreviewController::ComputeDefaultPlacement(const MXLayerSize& previewSize, const MXLayerSize& nativeSize,
                                                           int32_t& zoomNum, int32_t& zoomDen, MXLayerPoint& offset) {
  int32_t x = 0, y = 0;
  ComputeDefaultPlacementIn(DisplayArea(), previewSize, nativeSize, zoomNum, zoomDen, x, y);
  offset.x = static_cast<float>(x);
  offset.y = static_cast<float>(y);
}

// Makes one group per child and one layer per known clip type; clips of other types are passed
// over. The still picture comes from a callback, so each caller decides where it is found.
void FillLayerStack(CMXMultiLayerManager& stack, const std::vector<CPreviewChildDesc>& layers,
                    const MXLayerSize& area, const std::function<CDIBHandle(const CPreviewClipDesc&)>& stillPicture) {
  int32_t n = 0;
  for (const CPreviewChildDesc& child : layers) {
    // The counter advances for disabled children too, so group numbers follow the order of the
    // list and a disabled child keeps an empty group.
    const int32_t group = stack.AddGroup(n++);
    if (group < 0) continue;
    stack.SetGroupLayerId(group, child.layerId);
    if (!child.enabled) continue;
    for (const CPreviewClipDesc& clip : child.clips) {
      if (clip.typeName == u"VIDEO") {
        // A black picture of the preview's size until the engine's first frame replaces it.
        CMXLayerDesc desc = CompositionDescOf(clip);
        desc.isStill = 0;
        desc.image = CompositionBlackDIB(clip.displayPreviewSize);
        // Without a picture there is nothing to place, and the layer is added with the
        // description's default zoom and offset.
        if (!desc.image.IsNull())
          CMXEditablePreviewController::ComputeDefaultPlacementIn(
              area, MXLayerSize{desc.image->GetWidth(), desc.image->GetHeight()}, clip.displaySize, desc.zoomNum,
              desc.zoomDen, desc.offsetX, desc.offsetY);
        stack.AddLayer(desc, group, 1);
      } else if (clip.typeName == u"IMAGE") {
        CMXLayerDesc desc = CompositionDescOf(clip);
        desc.isStill = 1;
        if (stillPicture) desc.image = stillPicture(clip);
        desc.keepImage = clip.developed && !desc.image.IsNull() ? 1 : 0;
        if (desc.image.IsNull()) desc.image = CompositionBlackDIB(clip.previewSize);
        if (!desc.image.IsNull())
          CMXEditablePreviewController::ComputeDefaultPlacementIn(
              area, MXLayerSize{desc.image->GetWidth(), desc.image->GetHeight()}, clip.sourceSize, desc.zoomNum,
              desc.zoomDen, desc.offsetX, desc.offsetY);
        stack.AddLayer(desc, group, 0);
      } else if (clip.typeName == u"CAPTION") {
        // A caption carries neither picture nor placement; its source pointer is passed with
        // keepAlive, which shares ownership of what the clip holds.
        CMXLayerDesc desc;
        desc.begin = clip.begin;
        desc.duration = clip.duration;
        desc.elementId = clip.elementId;
        desc.captionSource = clip.captionSource;
        desc.keepAlive = clip.keepAlive;
        stack.AddLayer(desc, group, 1);
      }
    }
  }
}

// Empties the stack and fills it again from the project, so references to earlier layers should
// not be expected to match the new ones.
void CMXEditablePreviewController::RebuildLayers() {
  if (!m_layerStack) return;
  m_layerStack->Clear();
  std::vector<CPreviewChildDesc> layers;
  if (m_project) m_project->CollectPreviewChildren(layers);
  // With no children the owners are dropped and the view is told to draw layers; there are no
  // alignment points to work out.
  if (layers.empty()) {
    {
      std::lock_guard<std::mutex> g(m_layerOwnersMutex);
      m_layerOwners.clear();
    }
    if (m_view) m_view->SetDrawLayers(true);
    return;
  }
  // Gathered before the stack is filled, so what the new layers point to is held throughout.
  std::vector<std::shared_ptr<void>> owners;
  for (const CPreviewChildDesc& child : layers)
    for (const CPreviewClipDesc& clip : child.clips)
      if (clip.keepAlive) owners.push_back(clip.keepAlive);
  FillLayerStack(*m_layerStack, layers, DisplayArea(), [this](const CPreviewClipDesc& clip) {
    CDIBHandle picture;
    const uint64_t key = MakeFrameCacheKey(clip.mediaId, CTimeStamp(0, 0, 30));
    // On a miss the frame is made at preview size and looked up again under the same key. If that
    // fails too, the null picture makes FillLayerStack use black.
    if (m_frameCache && !m_frameCache->GetFrame(key, picture, 1)) {
      MXLayerSize fit = clip.previewSize;
      if (m_frameCache->CacheFrame(key, fit) != 0) m_frameCache->GetFrame(key, picture, 1);
    }
    return picture;
  });
  {
    // The swap keeps the lock short: the old owners move into the local vector and are released
    // when the function returns, outside the mutex.
    std::lock_guard<std::mutex> g(m_layerOwnersMutex);
    m_layerOwners.swap(owners);
  }
  UpdateAlignPoints();
}

// Centres each picture in the new area and keeps its zoom, so a picture fitted to the old area is
// not scaled again.
void CMXEditablePreviewController::RefitLayers() {
  if (!m_layerStack) return;
  const MXLayerSize area = DisplayArea();
  bool moved = false;
  for (const CRefHandle<CMXLayer>& layer : m_layerStack->CollectAllLayers()) {
    // Uploaded pictures and drawn captions were made for the old area: made again on next use.
    layer->SetCachedBitmap(CComPtr<ID2D1Bitmap1>());
    layer->InvalidateCachedBitmap();
    if (layer->IsCaption()) continue;
    CDIBHandle image = layer->GetImage(0);
    if (image.IsNull()) continue;
    int32_t num = 1, den = 1;
    layer->GetZoom(num, den);
    // A zero denominator would leave the scaled size undefined, so such a layer is passed over.
    if (den == 0) continue;
    int scaledW = ::MulDiv(image->GetWidth(), num, den), scaledH = ::MulDiv(image->GetHeight(), num, den);
    int32_t x = (area.width - scaledW) / 2, y = (area.height - scaledH) / 2;
    int32_t oldX = 0, oldY = 0;
    layer->GetOffset(oldX, oldY);
    if (x == oldX && y == oldY) continue;
    MXLayerMatrix m = layer->GetMatrix();
    // The matrix moves by the difference only, which keeps the user's own move or turn. A 1280
    // wide picture going from a 1920 to a 1080 wide area changes from offset 320 to -100, so _31
    // drops by 420.
    m._31 += static_cast<float>(x - oldX);
    m._32 += static_cast<float>(y - oldY);
    layer->SetMatrix(m);
    layer->SetOffset(x, y);
    moved = true;
  }
  if (moved) UpdateAlignPoints();
}

// Gives each picture layer five points for alignment: the corners from top left round to bottom
// left, then the centre. They are in view coordinates when a view exists, otherwise in display
// coordinates.
void CMXEditablePreviewController::UpdateAlignPoints() {
  if (!m_layerStack) return;
  const MXLayerSize area = DisplayArea();
  for (const CRefHandle<CMXLayer>& layer : m_layerStack->CollectAllLayers()) {
    if (layer->IsCaption()) continue;
    CDIBHandle image = layer->GetImage(0);
    if (image.IsNull()) continue;
    const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
    MXLayerMatrix m = layer->GetMatrix();
    // The matrix measures y upwards from the bottom, so its shift is converted from the area's
    // height to the picture's. For height 720 in 1080, _32 of 180 becomes -180, and with no turn
    // or scale the top left corner comes out at y = 720 - (720 - 180) = 180.
    m._32 += h - static_cast<float>(area.height);
    MXLayerPoint corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    std::vector<MXLayerPoint> points;
    for (MXLayerPoint c : corners) {
      if (!m.IsIdentity()) {
        const float Y = h - c.y;
        const float x = c.x * m._11 + Y * m._21 + m._31;
        const float y = h - (c.x * m._12 + Y * m._22 + m._32);
        c = MXLayerPoint{x, y};
      }
      points.push_back(m_view ? m_view->DisplayToView(c) : c);
    }
    // The centre is the midpoint of the diagonal, also for a turned picture.
    points.push_back(MXLayerPoint{(points[0].x + points[2].x) * 0.5f, (points[0].y + points[2].y) * 0.5f});
    layer->SetAlignPoints(points);
  }
}

// Offers the move tool only the layers under the playhead, without captions, which get no
// alignment points.
void CMXEditablePreviewController::RefreshAlignmentGuides() {
  if (!m_view || !m_view->HasMoveTool() || !m_layerStack) return;
  std::vector<CRefHandle<CMXLayer>> alignees;
  for (const CRefHandle<CMXLayer>& layer : m_layerStack->CollectLayersAtPlayhead())
    if (!layer->IsCaption()) alignees.push_back(layer);
  m_view->SetAlignees(alignees);
}

// The argument is inverted: 0 turns the tool on.
void CMXEditablePreviewController::SetMoveToolEnabled(int disabled) {
  if (m_view) m_view->SetMoveTool(disabled == 0);
}

void CMXEditablePreviewController::SelectLayer(int elementId) {
  if (m_layerStack) m_layerStack->SelectLayerByElementId(elementId);
}

// Aims the view's tool at the layer, where SelectLayer changes the selection in the stack. A
// negative group or index means the element was not found.
void CMXEditablePreviewController::SelectLayerInView(int elementId) {
  if (!m_layerStack || !m_view) return;
  MXLayerPosition at = m_layerStack->FindLayerByElementId(elementId);
  if (at.group >= 0 && at.index >= 0) m_view->TargetLayer(MakeLayerId(at.group, at.index));
}

// Only marks the bitmap as outdated. It stays in the layer, so RenderCaptionBitmap can draw a
// caption over it when the size still matches.
void CMXEditablePreviewController::InvalidateLayerCache(int elementId) {
  if (!m_layerStack) return;
  MXLayerPosition at = m_layerStack->FindLayerByElementId(elementId);
  if (at.group < 0 || at.index < 0) return;
  if (CRefHandle<CMXLayer> layer = m_layerStack->GetLayer(MakeLayerId(at.group, at.index)))
    layer->InvalidateCachedBitmap();
}

void CMXEditablePreviewController::SetLayerProperties(int elementId,
                                                      const std::vector<CRefHandle<CPropertyLayer>>& layers) {
  if (!m_layerStack) return;
  MXLayerPosition at = m_layerStack->FindLayerByElementId(elementId);
  if (CRefHandle<CMXLayer> layer = m_layerStack->GetLayer(MakeLayerId(at.group, at.index)))
    layer->SetLayerProperties(layers);
}

// Each clip is looked up on its own, so one without a layer does not hold up the others.
void CMXEditablePreviewController::UpdateTransitions(const std::vector<ClipTransitions>& clips) {
  if (!m_layerStack) return;
  for (const ClipTransitions& clip : clips) {
    MXLayerPosition at = m_layerStack->FindLayerByElementId(clip.elementId);
    if (CRefHandle<CMXLayer> layer = m_layerStack->GetLayer(MakeLayerId(at.group, at.index)))
      layer->SetTransitions(clip.beginTransition, clip.endTransition);
  }
}

// A null image is skipped and nothing is set for its layer, but it still counts in the index
// passed along. The view is invalidated even when no image was set.
void CMXEditablePreviewController::DistributeFrame(const CPreviewFrame& frame) {
  if (m_layerStack) {
    for (size_t i = 0; i < frame.images.size(); ++i)
      if (!frame.images[i].image.IsNull())
        m_layerStack->SetLayerFrameImage(frame.images[i].image, frame.images[i].layerId, static_cast<int>(i),
                                         frame.time);
  }
  InvalidateView(false);
}
