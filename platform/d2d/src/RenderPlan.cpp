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

class CRenderPlan {
 public:
  // Walks the graph of `root`; false when it cannot be planned.
  bool Build(ImageSource* root, ID2D1Image* rootImage) {
    m_nodes.reserve(16);
    return Visit(root, rootImage, 0) >= 0;
  }

  // Renders `rect` of the root into `out`.
  void Run(const IRect& rect, FImage& out) {
    m_walked = true;
    const int root = 0;
    m_nodes[root].need = rect;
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
    for (int index : m_order) {
      Node& n = m_nodes[index];
      if (n.inputs.empty() && index != root && !n.forwarded && (n.readers < 2 || ConvertedByEachReader(n))) continue;
      if (!n.need.Empty()) {
        if (n.forwards && m_nodes[n.inputs[0]].result) {
          n.result = m_nodes[n.inputs[0]].result;
        } else {
          n.result = std::make_shared<FImage>();
          n.source->Render(n.need, *n.result);
        }
      }
      for (int input : n.inputs)
        if (--m_nodes[input].readers == 0) m_nodes[input].result.reset();
    }
    Node& top = m_nodes[root];
    if (!top.result) {
      out.Reset(rect);
    } else if (top.result->rect == rect && top.result.use_count() == 1 && !top.result->IsView()) {
      out = std::move(*top.result);
    } else {
      out.View(*top.result, rect, top.result);
    }
    top.result.reset();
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
  std::vector<int> m_order;  // post-order: inputs before their readers
  std::vector<IRect> m_rects;
  bool m_walked = false;
};

thread_local CRenderPlan* t_plan = nullptr;

struct PlanScope {
  explicit PlanScope(CRenderPlan* plan) { t_plan = plan; }
  ~PlanScope() { t_plan = nullptr; }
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
