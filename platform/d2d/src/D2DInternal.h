// Shared pieces of the software renderer: integer rectangles, float pixel buffers, the worker
// pool and the image-source interface through which effect graphs are pulled.
#pragma once

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <atlbase.h>

#include "D2DSoftware.h"
#include "d2d1effects.h"

namespace d2dsw {

// Bounds of "infinite" images (the border effect) and of any rectangle the renderer works on.
constexpr int kFar = 1 << 22;

struct IRect {
  int l = 0, t = 0, r = 0, b = 0;
  int W() const { return r > l ? r - l : 0; }
  int H() const { return b > t ? b - t : 0; }
  bool Empty() const { return r <= l || b <= t; }
  IRect Intersect(const IRect& o) const {
    IRect x{std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
    if (x.Empty()) return IRect{};
    return x;
  }
  IRect Union(const IRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return IRect{std::min(l, o.l), std::min(t, o.t), std::max(r, o.r), std::max(b, o.b)};
  }
  IRect Inflate(int dx, int dy) const {
    if (Empty()) return *this;
    return IRect{std::max(l - dx, -kFar), std::max(t - dy, -kFar), std::min(r + dx, kFar), std::min(b + dy, kFar)};
  }
  bool operator==(const IRect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

// Smallest integer rectangle holding a float rectangle.
IRect OuterRect(float l, float t, float r, float b);

// Pixel buffers of a frame are large and short-lived: their blocks are kept for the next frame
// (a fresh block costs a page fault per page), and resizing leaves new floats unset. A
// `transient` buffer (a drawing's floats) is given back before the drawing ends and may take a
// kept block larger than it asks for.
void* TakeRecycledBlock(size_t bytes, bool transient = false);
void GiveRecycledBlock(void* block, size_t bytes);

// The blocks behind TakeRecycledBlock and GiveRecycledBlock (one for the process; tests make
// their own). Blocks of 32 KB and more are kept when given back; frame-sized ones (1 MB and
// more), kept and handed out together, stay within the most bytes ever asked for at once.
class CBlockRecycler {
 public:
  struct Counts {
    size_t kept = 0;       // frame-sized blocks kept for reuse
    size_t held = 0;       // frame-sized blocks handed out, at their own sizes
    size_t askedMost = 0;  // the most bytes of frame-sized blocks asked for at once
  };
  CBlockRecycler() = default;
  CBlockRecycler(const CBlockRecycler&) = delete;
  CBlockRecycler& operator=(const CBlockRecycler&) = delete;
  ~CBlockRecycler();
  void* Take(size_t bytes, bool transient);
  void Give(void* block);
  Counts Count();

 private:
  struct Kept {
    void* block;
    size_t bytes;
  };
  std::mutex m_lock;
  std::vector<Kept> m_large, m_small;
  size_t m_largeBytes = 0;  // kept frame-sized blocks
  // Frame-sized blocks handed out: the bytes asked for, the most of those at once, and the
  // blocks' own sizes (a block may be larger than asked).
  size_t m_largeAsked = 0, m_largeAskedMost = 0, m_largeHeld = 0;
};

template <class T>
struct RecyclingAllocator {
  using value_type = T;
  RecyclingAllocator() = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(TakeRecycledBlock(n * sizeof(T), std::is_same_v<T, float>)); }
  void deallocate(T* p, size_t n) { GiveRecycledBlock(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const {
    return true;
  }
};

// Premultiplied floats (0..1) in B, G, R, A order for the pixels of `rect`, rows top to bottom.
// An image either owns its pixels (`px`, rows packed) or views part of another image's pixels
// (a drawing's plan hands the inputs it has already rendered to every node that reads them);
// a view keeps what it looks at alive and is only read.
struct FImage {
  IRect rect;
  std::vector<float, RecyclingAllocator<float>> px;  // owned pixels; empty for a view

  FImage() = default;
  FImage(FImage&&) noexcept = default;
  FImage& operator=(FImage&&) noexcept = default;
  FImage(const FImage& other) { *this = other; }
  FImage& operator=(const FImage& other);

  void Reset(const IRect& area, bool zero = true);
  // Sized to `area` with only what lies outside `kept` zeroed (the caller writes `kept`).
  void ResetAround(const IRect& area, const IRect& kept);
  // `area` (inside of.rect) of `of`'s pixels, without copying; `keep` holds them alive.
  void View(const FImage& of, const IRect& area, std::shared_ptr<const void> keep);
  bool IsView() const { return m_keep != nullptr; }
  // False for an extent handed on without pixels.
  bool HasPixels() const { return m_base != nullptr; }
  size_t Stride() const { return m_stride; }  // floats from one row to the next
  float* Row(int y) { return m_base + static_cast<ptrdiff_t>(y - rect.t) * static_cast<ptrdiff_t>(m_stride); }
  const float* Row(int y) const { return m_base + static_cast<ptrdiff_t>(y - rect.t) * static_cast<ptrdiff_t>(m_stride); }
  float* At(int x, int y) { return Row(y) + static_cast<ptrdiff_t>(x - rect.l) * 4; }
  const float* At(int x, int y) const { return Row(y) + static_cast<ptrdiff_t>(x - rect.l) * 4; }

 private:
  float* m_base = nullptr;
  size_t m_stride = 0;
  std::shared_ptr<const void> m_keep;
};

// Runs fn(firstRow, endRow) over [begin, end) in fixed bands of rows across the workers and
// the calling thread; the bands do not depend on the thread count.
void ParallelRows(int begin, int end, const std::function<void(int, int)>& fn, int band = 16);

// Anything a drawing call or an effect can take as input: bitmaps and effect outputs.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual IRect Bounds() = 0;
  // Fills `out` for `rect` (pixels outside Bounds are transparent black).
  virtual void Render(const IRect& rect, FImage& out) = 0;
  // How far beyond a rectangle the image reaches into its inputs to compute it (drawing splits
  // large areas into bands whose height grows with this).
  virtual int Halo() { return 0; }

  // What a drawing's plan needs to know (RenderPlan.cpp): the images Render reads (none for a
  // bitmap), and the part of each it reads to render `rect`, in the same order.
  virtual void PlanInputs(std::vector<ID2D1Image*>&) {}
  virtual void PlanInputRects(const IRect&, std::vector<IRect>&) {}
  // True when the image is exactly its only plan input (a custom effect's output is the output
  // node of its graph): the plan then renders that input only.
  virtual bool PlanForwards() { return false; }
  // True when the image's pixels read only rows near them in its inputs, so that rendering it
  // in short bands over inputs rendered whole costs no more than rendering it whole.
  virtual bool PlanBands() { return false; }
  // The rows of the bands such an image is best rendered in (0: whatever the caller asks).
  virtual int PlanBandRows() { return 0; }
};

// The halo of an image (0 for a missing one).
int ImageHalo(ID2D1Image* image);

ImageSource* AsSource(ID2D1Image* image);

// Evaluates an image for a rectangle; an image that is missing, or too deep a graph (a cycle),
// gives transparent pixels. The outermost call makes a plan of the graph: every node is rendered
// once, over what all its readers need, and handed to them as views (RenderPlan.cpp).
void RenderImage(ID2D1Image* image, const IRect& rect, FImage& out);
IRect ImageBounds(ID2D1Image* image);
// Evaluates an image for a rectangle as RenderImage does, handing it to `sink` in bands of `rows`
// rows (on the workers, in any order) when the image's last node may be rendered so
// (ImageSource::PlanBands): what that node reads is rendered whole first. Otherwise the whole
// rectangle in one call. The pixels are the same either way.
using BandSink = std::function<void(const IRect& band, FImage& pixels)>;
void RenderImageInBands(ID2D1Image* image, const IRect& rect, int rows, const BandSink& sink);

// What a node of the thread's drawing is asked, while the drawing is planned, to make beside its
// pixels for one of its readers (RenderPlan.cpp holds it until the drawing ends): the first ask
// for a node stands, later ones are not kept. Outside a drawing's plan nothing is kept and
// PlanAsked gives null.
void PlanAsk(ImageSource* node, std::shared_ptr<void> ask);
std::shared_ptr<void> PlanAsked(ImageSource* node);
// For `reader`, when it is the node a drawing's plan is rendering: the pixels of its input
// `input` over exactly `rect`, moved into `out` when it is their last reader and nothing but its
// own view of them (`held`, then let go of) holds them, so that it may draw over them; false
// (nothing moved) otherwise.
bool PlanTakeInput(ImageSource* reader, ID2D1Image* input, const IRect& rect, FImage& held, FImage& out);

// Whether the fast forms give way to the float paths (OrvaneD2DSetReferencePaths).
bool UseReferencePaths();
bool UseBaselineVectors();

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Bitmap memory accounting of the devices (for the memory limit setting).
bool ReserveBitmapMemory(size_t bytes);
void ReleaseBitmapMemory(size_t bytes);

// The factory object every resource reports (a resource's GetFactory).
ID2D1Factory* GetResourceFactory();

}  // namespace d2dsw
