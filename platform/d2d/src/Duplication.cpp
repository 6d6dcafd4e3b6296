// The X screen's outputs and their duplication: frames when the screen changed (XDamage), the
// pointer from XFixes, and access lost when the output's rectangle changes or it goes away.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "D3DTextures.h"
#include "GdiXScreen.h"
#include "KernelClock.h"
#include "Utf.h"

namespace d2dsw {
namespace {

// Presents X screen outputs as DXGI outputs and lets a client copy their contents frame by frame.
// CreateScreenOutput wraps one entry of the current output list, and its DuplicateOutput makes a
// duplication that keeps its own copy of that entry. A client then loops: AcquireNextFrame waits
// for a change and fills the dirty rectangles and pointer state, the GetFrame calls read them, and
// ReleaseFrame must come before the next acquire. A process-wide settings object, guarded by its
// lock, can replace the pointer's image and holds the device removed reason.
struct DuplicationSettings {
  std::mutex lock;
  std::unique_ptr<OrvanePointerShape> shape;
  // Goes up on each OrvaneD2DSetPointerShape call, so duplications can tell a new shape without
  // comparing its bytes.
  unsigned long shapeSerial = 0;
  HRESULT removedReason = S_OK;
};

// The object is allocated once and not freed, so a call made while statics are being destroyed at
// exit still finds it.
DuplicationSettings& DuplicationSettingsOf() {
  static DuplicationSettings* settings = new DuplicationSettings;
  return *settings;
}

LONGLONG PerformanceNow() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

bool SameOutputRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The pointer as a duplication reports it: a shape, its hot spot and the image's serial.
struct CPointer {
  POINT position = {0, 0};  // hot spot on the root
  bool visible = false;
  unsigned long serial = 0;
  // This and the bytes are refreshed only when the serial changes; between changes they still
  // describe the last image read.
  DXGI_OUTDUPL_POINTER_SHAPE_INFO info{};
  std::vector<BYTE> bytes;
};

// Fills in the pointer, copying the image only when its serial differs from `known`. The position
// comes from the X screen even when a set shape replaces the cursor's image. On false nothing in
// `p` has been touched.
bool ReadPointer(CPointer* p, unsigned long known) {
  GDI_X_CURSOR cursor;
  if (!GdiXScreenCursor(&cursor, 0)) return false;
  p->position = cursor.position;
  DuplicationSettings& s = DuplicationSettingsOf();
  // Held while the bytes are copied, since OrvaneD2DSetPointerShape may replace the shape from
  // another thread.
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.shape) {
    p->visible = true;
    // The offset puts set shapes in a number range of their own: the first one set has shapeSerial
    // 1 and reports 0x80000001.
    p->serial = 0x80000000ul + s.shapeSerial;
    if (p->serial != known) {
      p->info = DXGI_OUTDUPL_POINTER_SHAPE_INFO{s.shape->type, s.shape->width, s.shape->height, s.shape->pitch,
                                                s.shape->hotSpot};
      p->bytes = s.shape->bytes;
    }
    return true;
  }
  p->visible = cursor.visible;
  p->serial = cursor.serial;
  if (p->serial != known) {
    // Cursor pixels take 4 bytes each, so a cursor 24 wide has a pitch of 96.
    p->info = DXGI_OUTDUPL_POINTER_SHAPE_INFO{DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR, (UINT)cursor.width,
                                              (UINT)cursor.height, (UINT)cursor.width * 4, cursor.hotSpot};
    p->bytes.resize(cursor.pixels.size() * 4);
    std::memcpy(p->bytes.data(), cursor.pixels.data(), p->bytes.size());
  }
  return true;
}

class CScreenDuplication final : public OrvaneComObject<IDXGIOutputDuplication> {
 public:
  CScreenDuplication(const GDI_X_OUTPUT& output) : m_output(output) {}
  bool Valid() const { return m_watch.Valid(); }

  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  // The rotation is stored from 0 while DXGI's enumeration has identity at 1, hence the + 1.
  void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* desc) override {
    if (!desc) return;
    *desc = DXGI_OUTDUPL_DESC{(UINT)(m_output.rect.right - m_output.rect.left),
                              (UINT)(m_output.rect.bottom - m_output.rect.top), DXGI_FORMAT_B8G8R8A8_UNORM,
                              static_cast<DXGI_MODE_ROTATION>(m_output.rotation + 1), TRUE};
  }

  HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT timeout, DXGI_OUTDUPL_FRAME_INFO* info,
                                             IDXGIResource** resource) override {
    if (resource) *resource = nullptr;
    if (!info || !resource) return E_INVALIDARG;
    // One frame may be out at a time; ReleaseFrame clears this.
    if (m_held) return DXGI_ERROR_INVALID_CALL;
    // Loss is permanent for this object: even if the output comes back with its old rectangle, the
    // client has to call DuplicateOutput again.
    if (m_lost || !StillThere()) {
      m_lost = true;
      return DXGI_ERROR_ACCESS_LOST;
    }
    // Milliseconds to nanoseconds, widened before multiplying: a timeout of 5000 gives 5000000000,
    // which would not fit in 32 bits. The deadline is fixed once, so changes on other outputs
    // don't extend the wait.
    ULONGLONG deadline = KernelClockNanoseconds() + static_cast<ULONGLONG>(timeout) * 1000000ull;
    m_dirty.clear();
    // The first frame counts as changed at once and marks the whole output dirty, so a client
    // starts from a full picture.
    bool changed = m_first;
    if (m_first) m_dirty.push_back(RECT{0, 0, m_output.rect.right - m_output.rect.left, m_output.rect.bottom - m_output.rect.top});
    m_first = false;
    bool pointer = PointerChanged();
    std::vector<RECT> parts;
    while (!changed && !pointer) {
      if (!m_watch.Wait(deadline, &parts)) {
        // The pointer is read once more when the wait gives up, so a move made meanwhile yields a
        // frame instead of a timeout.
        pointer = PointerChanged();
        if (!pointer) return DXGI_ERROR_WAIT_TIMEOUT;
        break;
      }
      for (const RECT& r : parts) {
        RECT on = r.right <= r.left ? m_output.rect : r;  // a change of unknown extent
        // Clips the change to this output. With the output at x 1920 to 3840, a change at 1900 to
        // 2000 becomes 1920 to 2000, and is stored below relative to the output as 0 to 80.
        RECT part = {std::max(on.left, m_output.rect.left), std::max(on.top, m_output.rect.top),
                     std::min(on.right, m_output.rect.right), std::min(on.bottom, m_output.rect.bottom)};
        // A change wholly on another output leaves nothing here, so the loop goes on waiting.
        if (part.right <= part.left || part.bottom <= part.top) continue;
        m_dirty.push_back(RECT{part.left - m_output.rect.left, part.top - m_output.rect.top,
                               part.right - m_output.rect.left, part.bottom - m_output.rect.top});
        changed = true;
      }
    }
    *info = DXGI_OUTDUPL_FRAME_INFO{};
    LONGLONG now = PerformanceNow();
    // A frame caused by the pointer alone keeps LastPresentTime and AccumulatedFrames at zero,
    // which tells the client that the picture is the same.
    if (changed) {
      info->LastPresentTime.QuadPart = now;
      info->AccumulatedFrames = 1;
      info->TotalMetadataBufferSize = static_cast<UINT>(m_dirty.size() * sizeof(RECT));
    }
    info->PointerPosition.Position = ReportedPosition();
    info->PointerPosition.Visible = ReportedVisible();
    if (pointer) {
      info->LastMouseUpdateTime.QuadPart = now;
      // The size stays zero once the client has fetched this shape, so it asks for the bytes only
      // when they are new.
      if (m_pointer.serial != m_shapeSerial) info->PointerShapeBufferSize = static_cast<UINT>(m_pointer.bytes.size());
    }
    *resource = CSoftwareTexture::ForScreen(m_output.rect);
    m_held = true;
    return S_OK;
  }

  // The needed size is reported even when the buffer is too small, so a caller can ask with size 0
  // and retry. A frame without dirty rectangles succeeds with a null buffer.
  HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT size, RECT* rects, UINT* required) override {
    if (!m_held) return DXGI_ERROR_INVALID_CALL;
    UINT need = static_cast<UINT>(m_dirty.size() * sizeof(RECT));
    if (required) *required = need;
    if (size < need || (need && !rects)) return DXGI_ERROR_MORE_DATA;
    if (need) std::memcpy(rects, m_dirty.data(), need);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT* required) override {
    if (!m_held) return DXGI_ERROR_INVALID_CALL;
    if (required) *required = 0;  // the server tells of no moves
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT size, void* buffer, UINT* required,
                                                 DXGI_OUTDUPL_POINTER_SHAPE_INFO* shape) override {
    if (!m_held) return DXGI_ERROR_INVALID_CALL;
    UINT need = static_cast<UINT>(m_pointer.bytes.size());
    if (required) *required = need;
    if (!shape || size < need || !buffer) return need ? DXGI_ERROR_MORE_DATA : E_INVALIDARG;
    std::memcpy(buffer, m_pointer.bytes.data(), need);
    *shape = m_pointer.info;
    // Recorded only after the copy. A call that fails for want of space leaves the shape pending,
    // and PointerChanged goes on reporting it.
    m_shapeSerial = m_pointer.serial;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ReleaseFrame() override {
    if (!m_held) return DXGI_ERROR_INVALID_CALL;
    m_held = false;
    return S_OK;
  }

 private:
  // Matches by name and then demands the same rectangle, so an output that was moved or resized
  // counts as gone.
  bool StillThere() {
    for (const GDI_X_OUTPUT& o : GdiXScreenOutputs())
      if (o.name == m_output.name) return SameOutputRect(o.rect, m_output.rect);
    return false;
  }
  // The shape's top left corner relative to the output, not the hot spot. A hot spot at x 1930 on
  // the root, 5 into the image, on an output starting at 1920 gives 1930 - 5 - 1920 = 5.
  POINT ReportedPosition() const {
    return POINT{m_pointer.position.x - m_pointer.info.HotSpot.x - m_output.rect.left,
                 m_pointer.position.y - m_pointer.info.HotSpot.y - m_output.rect.top};
  }
  // The pointer counts as visible on the output its hot spot is on.
  BOOL ReportedVisible() const {
    const POINT& p = m_pointer.position;
    return m_pointer.visible && p.x >= m_output.rect.left && p.x < m_output.rect.right && p.y >= m_output.rect.top &&
           p.y < m_output.rect.bottom;
  }
  // Reads the pointer; true when its position, visibility or shape changed since the last report.
  bool PointerChanged() {
    // Taken before ReadPointer overwrites m_pointer, as the comparison below needs the old values.
    POINT was = ReportedPosition();
    BOOL wasVisible = ReportedVisible();
    if (!ReadPointer(&m_pointer, m_pointer.serial)) return false;
    bool changed = !m_pointerKnown || was.x != ReportedPosition().x || was.y != ReportedPosition().y ||
                   wasVisible != ReportedVisible() || m_pointer.serial != m_shapeSerial;
    m_pointerKnown = true;
    return changed;
  }

  GDI_X_OUTPUT m_output;
  CGdiXScreenWatch m_watch;
  bool m_first = true;
  bool m_held = false;
  bool m_lost = false;
  std::vector<RECT> m_dirty;
  CPointer m_pointer;
  bool m_pointerKnown = false;
  // Starts at a value unlike the pointer's initial serial, so the first image read counts as not
  // yet handed out.
  unsigned long m_shapeSerial = ~0ul;  // the shape last handed out
};

class CScreenOutput final : public OrvaneComObject<IDXGIOutput1> {
 public:
  CScreenOutput(const GDI_X_OUTPUT& output, UINT index, IDXGIAdapter* adapter)
      : m_output(output), m_index(index), m_adapter(adapter) {}
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override {
    if (!parent) return E_INVALIDARG;
    return m_adapter->QueryInterface(riid, parent);
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    // The zeroes also end DeviceName, because the copy below writes no terminator.
    std::memset(desc, 0, sizeof(*desc));
    // Names count from 1: index 0 becomes DISPLAY1.
    std::u16string name = u"\\\\.\\DISPLAY" + Utf8ToUtf16(std::to_string(m_index + 1));
    std::copy(name.begin(), name.end(), desc->DeviceName);
    desc->DesktopCoordinates = m_output.rect;
    desc->AttachedToDesktop = TRUE;
    desc->Rotation = static_cast<DXGI_MODE_ROTATION>(m_output.rotation + 1);
    // A value made from the index, nonzero and different for each output.
    desc->Monitor = reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x10000 + m_index));
    return S_OK;
  }
  // The device only has to answer for ID3D11Device; the duplication does not keep it.
  HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* device, IDXGIOutputDuplication** duplication) override {
    if (!duplication) return E_INVALIDARG;
    *duplication = nullptr;
    CComPtr<ID3D11Device> d3d;
    if (!device || FAILED(device->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(&d3d))))
      return E_INVALIDARG;
    CComPtr<CScreenDuplication> dup;
    // Attach takes over the new object's reference, so the early return below frees it and Detach
    // passes it to the caller.
    dup.Attach(new CScreenDuplication(m_output));
    if (!dup->Valid()) return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    *duplication = dup.Detach();
    return S_OK;
  }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(IDXGIOutput) || riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGIOutput1*>(this);
      return true;
    }
    return false;
  }
  GDI_X_OUTPUT m_output;
  UINT m_index;
  CComPtr<IDXGIAdapter> m_adapter;
};

}  // namespace

HRESULT CreateScreenOutput(UINT index, IDXGIAdapter* adapter, IDXGIOutput** output) {
  if (!output) return E_INVALIDARG;
  *output = nullptr;
  if (!GdiXScreenAvailable()) return DXGI_ERROR_NOT_FOUND;
  std::vector<GDI_X_OUTPUT> outputs = GdiXScreenOutputs();
  // The index counts within the list as it is now; running past its end is how enumeration stops.
  if (index >= outputs.size()) return DXGI_ERROR_NOT_FOUND;
  *output = new CScreenOutput(outputs[index], index, adapter);
  return S_OK;
}

HRESULT DeviceRemovedReason() {
  DuplicationSettings& s = DuplicationSettingsOf();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.removedReason;
}

}  // namespace d2dsw

using namespace d2dsw;

void OrvaneD2DSetPointerShape(const OrvanePointerShape* shape) {
  DuplicationSettings& s = DuplicationSettingsOf();
  std::lock_guard<std::mutex> hold(s.lock);
  s.shape = shape ? std::make_unique<OrvanePointerShape>(*shape) : nullptr;
  // Clearing the shape counts too: set, clear and set again gives 1, 2 and 3, so a shape set again
  // is reported as new.
  ++s.shapeSerial;
}

void OrvaneD2DSetDeviceRemovedReason(HRESULT reason) {
  DuplicationSettings& s = DuplicationSettingsOf();
  std::lock_guard<std::mutex> hold(s.lock);
  s.removedReason = reason;
}
