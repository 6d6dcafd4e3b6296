// Pulling an image graph for a rectangle. The outermost RenderImage call of a thread makes a plan:
// it walks the graph once, gives every node the union of what its readers need of it (each node
// maps its rectangle to its inputs' rectangles), renders the nodes inputs first, each exactly
// once, and hands a node's pixels to every reader as a view. A node shared by several readers
// (a pyramid level, a smoothed copy read by several passes) is thus computed once per drawing
// instead of once per reader and per band, and its pixels are let go once its last reader is
// done. A bitmap read by one node is converted by it; one read by several (or handed on by an
// effect that forwards it) is converted once for all of them.
//
// A graph the plan cannot walk (a cycle, or deeper than the limit) is pulled the old way, node
// by node, where the depth guard makes it transparent.
#include <algorithm>
#include <unordered_map>

#include "D2DBitmap.h"
#include "D2DInternal.h"

namespace d2dsw {
namespace {

// How deep an effect graph may be pulled; deeper graphs (cycles) come out transparent.
constexpr int kMaxGraphDepth = 64;
thread_local int t_graphDepth = 0;

struct GraphDepthGuard {
  GraphDepthGuard() { ++t_graphDepth; }
  ~GraphDepthGuard() { --t_graphDepth; }
  bool TooDeep() const { return t_graphDepth > kMaxGraphDepth; }
};

class CRenderPlan;

thread_local CRenderPlan* t_plan = nullptr;

// The plan of the thread's drawing while in scope; the one before after it (a worker drawing a
// band of a plan's node may be the drawing thread itself).
struct PlanScope {
  explicit PlanScope(CRenderPlan* plan) : m_previous(t_plan) { t_plan = plan; }
  ~PlanScope() { t_plan = m_previous; }
  CRenderPlan* m_previous;
};

class CRenderPlan {
 public:
  // Walks the graph of `root`; false when it cannot be planned.
  bool Build(ImageSource* root, ID2D1Image* rootImage) {
    m_nodes.reserve(16);
    return Visit(root, rootImage, 0) >= 0;
  }

  // Renders `rect` of the root into `out`.
  void Run(const IRect& rect, FImage& out) {
    PlanNeeds(rect);
    for (int index : m_order) RenderNode(index);
    TakeRoot(rect, out);
  }

  // Renders `rect` of the root and hands it to `sink` in bands of `rows` rows, on the workers,
  // when the node the root hands on reads only nearby rows of its inputs (ImageSource::PlanBands):
  // everything below that node is rendered whole first, then the node band by band, so its
  // pixels over the whole rectangle are never held at once. Otherwise the whole rectangle in one.
  void RunInBands(const IRect& rect, int rows, const BandSink& sink) {
    PlanNeeds(rect);
    const int banded = BandedNode();
    // A node that works the rows around its bands itself takes bands of its own height.
    if (banded >= 0 && rows > 0) rows = std::max(rows, m_nodes[banded].source->PlanBandRows());
    if (banded < 0 || rows <= 0 || rows >= rect.H()) {
      for (int index : m_order) RenderNode(index);
      FImage out;
      TakeRoot(rect, out);
      sink(rect, out);
      return;
    }
    // The banded node and the nodes handing it on come last in the post-order.
    for (int index : m_order) {
      if (index == banded) break;
      RenderNode(index);
    }
    // The bands read the plan from several threads: every bound is asked here, once, and the
    // bands then only look things up.
    for (Node& n : m_nodes)
      if (!n.boundsKnown) {
        n.bounds = n.source->Bounds();
        n.boundsKnown = true;
      }
    ImageSource* source = m_nodes[banded].source;
    const int count = (rect.H() + rows - 1) / rows;
    ParallelRows(0, count, [&](int i0, int i1) {
      PlanScope scope(this);
      for (int i = i0; i < i1; ++i) {
        const IRect band{rect.l, rect.t + i * rows, rect.r, std::min(rect.b, rect.t + (i + 1) * rows)};
        FImage pixels;
        source->Render(band, pixels);
        sink(band, pixels);
      }
    }, 1);
    for (Node& n : m_nodes) n.result.reset();
  }

  // A view of what the plan rendered of `source` when it covers `rect`.
  bool Lookup(ImageSource* source, const IRect& rect, FImage& out) {
    auto found = m_index.find(source);
    if (found == m_index.end()) return false;
    const std::shared_ptr<FImage>& result = m_nodes[found->second].result;
    if (!result) return false;
    const IRect& have = result->rect;
    if (rect.l < have.l || rect.t < have.t || rect.r > have.r || rect.b > have.b) return false;
    out.View(*result, rect, result);
    return true;
  }

  void Ask(ImageSource* source, std::shared_ptr<void> ask) { m_asks.emplace(source, std::move(ask)); }

  // The pixels of `source` over `rect`, moved into `out`, when `reader` is the node being
  // rendered and the last to read them, and nothing but its view of them (`held`, let go of
  // then) holds them.
  bool TakeInput(ImageSource* reader, ImageSource* source, const IRect& rect, FImage& held, FImage& out) {
    if (m_current < 0 || m_nodes[m_current].source != reader) return false;
    auto found = m_index.find(source);
    if (found == m_index.end()) return false;
    Node& input = m_nodes[found->second];
    const std::vector<int>& read = m_nodes[m_current].inputs;
    const int edges = static_cast<int>(std::count(read.begin(), read.end(), found->second));
    std::shared_ptr<FImage>& result = input.result;
    if (edges == 0 || input.readers != edges || !result || result->IsView() || !(result->rect == rect)) return false;
    const bool viewed = held.IsView() && held.HasPixels() && held.rect == rect && held.Row(rect.t) == result->Row(rect.t);
    if (result.use_count() != (viewed ? 2 : 1)) return false;
    if (viewed) held = FImage();
    out = std::move(*result);
    result.reset();
    return true;
  }

  std::shared_ptr<void> Asked(ImageSource* source) const {
    auto found = m_asks.find(source);
    return found == m_asks.end() ? nullptr : found->second;
  }

  // The bounds of a node, computed once per plan (a node's bounds ask its inputs' bounds, so a
  // shared node would otherwise be asked once per path to it). Only after the walk: preparing an
  // effect may change its graph and so its bounds.
  bool Bounds(ImageSource* source, IRect& bounds) {
    if (!m_walked) return false;
    auto found = m_index.find(source);
    if (found == m_index.end()) return false;
    Node& n = m_nodes[found->second];
    if (!n.boundsKnown) {
      n.bounds = source->Bounds();
      n.boundsKnown = true;
    }
    bounds = n.bounds;
    return true;
  }

 private:
  struct Node;
  // Gives every node the union of what its readers need of it, the root `rect`.
  void PlanNeeds(const IRect& rect) {
    m_walked = true;
    m_nodes[0].need = rect;
    // Readers come before what they read in the reverse of the post-order.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
      Node& n = m_nodes[*it];
      if (n.inputs.empty() || n.need.Empty()) continue;
      m_rects.clear();
      n.source->PlanInputRects(n.need, m_rects);
      for (size_t i = 0; i < n.inputs.size() && i < m_rects.size(); ++i) {
        Node& input = m_nodes[n.inputs[i]];
        input.need = input.need.Union(m_rects[i]);
      }
    }
  }

  // The root's pixels of `rect`, which the plan then lets go of.
  void TakeRoot(const IRect& rect, FImage& out) {
    Node& top = m_nodes[0];
    if (!top.result) {
      out.Reset(rect);
    } else if (top.result->rect == rect && top.result.use_count() == 1 && !top.result->IsView()) {
      out = std::move(*top.result);
    } else {
      out.View(*top.result, rect, top.result);
    }
    top.result.reset();
  }

  // Renders the node at `index` over its need (its inputs are done), and lets go of the inputs
  // it was the last reader of.
  void RenderNode(int index) {
    Node& n = m_nodes[index];
    if (n.inputs.empty() && index != 0 && !n.forwarded && (n.readers < 2 || ConvertedByEachReader(n))) return;
    if (!n.need.Empty()) {
      if (n.forwards && m_nodes[n.inputs[0]].result) {
        n.result = m_nodes[n.inputs[0]].result;
      } else {
        n.result = std::make_shared<FImage>();
        m_current = index;
        n.source->Render(n.need, *n.result);
        m_current = -1;
      }
    }
    for (int input : n.inputs)
      if (--m_nodes[input].readers == 0) m_nodes[input].result.reset();
  }

  // The node the root is or hands on when it may be rendered in bands: read by nothing else,
  // with inputs of its own; -1 if none.
  int BandedNode() {
    int index = 0;
    while (m_nodes[index].forwards && m_nodes[index].inputs.size() == 1) {
      index = m_nodes[index].inputs[0];
      if (m_nodes[index].readers != 1) return -1;
    }
    const Node& n = m_nodes[index];
    return !n.inputs.empty() && n.need == m_nodes[0].need && n.source->PlanBands() ? index : -1;
  }

  // A large 8-bit picture read by several nodes is converted by each of them: its floats (16
  // bytes a pixel, 33 MB at 1080p) would otherwise stay from its first reader to its last, across
  // all the work between them (a local contrast's whole pyramid), for a conversion that costs
  // little beside what its readers do with it.
  static bool ConvertedByEachReader(const Node& n) {
    constexpr int64_t kLargePixels = int64_t(1) << 20;
    if (static_cast<int64_t>(n.need.W()) * n.need.H() < kLargePixels) return false;
    auto* bitmap = dynamic_cast<CSoftwareBitmap*>(n.source);
    return bitmap && BytesPerPixel(bitmap->Store().format) == 4;
  }

  struct Node {
    ImageSource* source = nullptr;
    CComPtr<ID2D1Image> image;  // held: an effect prepared again may let go of its old nodes
    std::vector<int> inputs;
    bool forwards = false;
    bool forwarded = false;  // the only input of a node that forwards it
    int readers = 0;
    IRect need;
    bool boundsKnown = false;
    IRect bounds;
    std::shared_ptr<FImage> result;
    int state = 0;  // 1 while its inputs are walked, 2 when done
  };

  // The node of `source` with its inputs walked; -1 for a cycle or too deep a graph.
  int Visit(ImageSource* source, ID2D1Image* image, int depth) {
    auto found = m_index.find(source);
    if (found != m_index.end()) return m_nodes[found->second].state == 2 ? found->second : -1;
    if (depth > kMaxGraphDepth) return -1;
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes[index].source = source;
    m_nodes[index].image = image;
    m_nodes[index].state = 1;
    m_index[source] = index;
    std::vector<ID2D1Image*> images;
    source->PlanInputs(images);
    const bool forwards = source->PlanForwards() && images.size() == 1;
    std::vector<int> inputs;
    for (ID2D1Image* inputImage : images) {
      ImageSource* input = AsSource(inputImage);
      if (!input) return -1;  // a missing input: pulled the old way, which makes it transparent
      const int at = Visit(input, inputImage, depth + 1);
      if (at < 0) return -1;
      inputs.push_back(at);
      ++m_nodes[at].readers;
    }
    Node& n = m_nodes[index];
    if (forwards) m_nodes[inputs[0]].forwarded = true;
    n.inputs = std::move(inputs);
    n.forwards = forwards;
    n.state = 2;
    m_order.push_back(index);
    return index;
  }

  std::vector<Node> m_nodes;
  std::unordered_map<ImageSource*, int> m_index;
  std::unordered_map<ImageSource*, std::shared_ptr<void>> m_asks;
  std::vector<int> m_order;  // post-order: inputs before their readers
  std::vector<IRect> m_rects;
  bool m_walked = false;
  int m_current = -1;  // the node RenderNode is rendering
};

}  // namespace

ImageSource* AsSource(ID2D1Image* image) { return image ? dynamic_cast<ImageSource*>(image) : nullptr; }

IRect ImageBounds(ID2D1Image* image) {
  GraphDepthGuard guard;
  ImageSource* source = AsSource(image);
  if (!source || guard.TooDeep()) return IRect{};
  IRect bounds;
  if (t_plan && t_plan->Bounds(source, bounds)) return bounds;
  return source->Bounds();
}

int ImageHalo(ID2D1Image* image) {
  GraphDepthGuard guard;
  ImageSource* source = AsSource(image);
  if (!source || guard.TooDeep()) return 0;
  return source->Halo();
}

void PlanAsk(ImageSource* node, std::shared_ptr<void> ask) {
  if (t_plan && node) t_plan->Ask(node, std::move(ask));
}
std::shared_ptr<void> PlanAsked(ImageSource* node) { return t_plan && node ? t_plan->Asked(node) : nullptr; }
bool PlanTakeInput(ImageSource* reader, ID2D1Image* input, const IRect& rect, FImage& held, FImage& out) {
  ImageSource* source = AsSource(input);
  return t_plan && reader && source && t_plan->TakeInput(reader, source, rect, held, out);
}

void RenderImageInBands(ID2D1Image* image, const IRect& rect, int rows, const BandSink& sink) {
  GraphDepthGuard guard;
  ImageSource* source = AsSource(image);
  if (!source || guard.TooDeep() || rect.Empty() || t_plan) {
    FImage out;
    RenderImage(image, rect, out);
    sink(rect, out);
    return;
  }
  CRenderPlan plan;
  PlanScope scope(&plan);
  if (!plan.Build(source, image)) {
    t_plan = nullptr;
    FImage out;
    source->Render(rect, out);
    sink(rect, out);
    return;
  }
  plan.RunInBands(rect, rows, sink);
}

void RenderImage(ID2D1Image* image, const IRect& rect, FImage& out) {
  GraphDepthGuard guard;
  ImageSource* source = AsSource(image);
  if (!source || guard.TooDeep() || rect.Empty()) {
    out.Reset(rect);
    return;
  }
  if (t_plan) {
    if (!t_plan->Lookup(source, rect, out)) source->Render(rect, out);
    return;
  }
  CRenderPlan plan;
  PlanScope scope(&plan);
  if (!plan.Build(source, image)) {
    t_plan = nullptr;
    source->Render(rect, out);
    return;
  }
  plan.Run(rect, out);
}

}  // namespace d2dsw
