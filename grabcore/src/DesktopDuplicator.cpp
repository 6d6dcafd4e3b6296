/*
 * Captures one output through DXGI desktop duplication and hands out frame regions, change
 * rectangles and pointer data. Initialize stores the device, and Chain builds the duplication from
 * it. GetFrame acquires a frame, holds its image in m_pAcquiredImage and copies the wanted region
 * to a texture the CPU can read. ConvertPointerShape reads that held image and GetMouse asks the
 * duplication about the current frame, so both belong between GetFrame and DoneWithFrame, which
 * gives the frame back.
 */
#include "DesktopDuplicator.h"

#include <algorithm>
#include <cstring>

#include "GrabcorePrivate.h"

namespace {

bool Expected(HRESULT hr) { return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_ACCESS_LOST; }

}  // namespace

// A set m_pAcquiredImage marks a frame still held, which goes back before its duplication is
// released. The context is borrowed, so it is not released here.
CDesktopDuplicator::~CDesktopDuplicator() {
  if (m_pAcquiredImage && m_pDupl) m_pDupl->ReleaseFrame();
  SafeRelease(m_pAcquiredImage);
  SafeRelease(m_pDupl);
  SafeRelease(m_pDevice);
}

// Maps a failure to a DuplicationResult. The device's own removal reason, if it has one, overrides
// hr, because a lost device makes later calls fail with less telling codes.
int CDesktopDuplicator::Classify(HRESULT hr) {
  if (m_pDevice) {
    HRESULT reason = m_pDevice->GetDeviceRemovedReason();
    // These three reasons fold into the one code that Expected accepts. Another reason, such as
    // DXGI_ERROR_DEVICE_HUNG, replaces hr and ends as kDuplicationUnexpected.
    if (reason == DXGI_ERROR_DEVICE_REMOVED || reason == DXGI_ERROR_DEVICE_RESET || reason == E_OUTOFMEMORY)
      hr = DXGI_ERROR_DEVICE_REMOVED;
    else if (reason != S_OK)
      hr = reason;
  }
  return Expected(hr) ? kDuplicationExpected : kDuplicationUnexpected;
}

int CDesktopDuplicator::Initialize(ID3D11Device* device, ID3D11DeviceContext* context, UINT output) {
  m_nOutput = output;
  // Taking the new reference first keeps the device alive when the same one is passed again.
  if (device) device->AddRef();
  SafeRelease(m_pDevice);
  m_pDevice = device;
  m_pContext = context;
  return Chain();
}

// The old duplication goes first, since DXGI refuses a second one of the same output in a process.
// If Chain fails, m_pDupl stays null and the next GetFrame tries again.
int CDesktopDuplicator::Reinitialize() {
  SafeRelease(m_pAcquiredImage);
  SafeRelease(m_pDupl);
  return Chain();
}

// Walks from the device to its adapter, to output m_nOutput and to the duplication. The && chain
// stops at the first failure, leaving the pointers after it null, which SafeRelease accepts.
int CDesktopDuplicator::Chain() {
  if (!m_pDevice) return 1;
  IDXGIDevice* dxgi = nullptr;
  IDXGIAdapter* adapter = nullptr;
  IDXGIOutput* output = nullptr;
  IDXGIOutput1* output1 = nullptr;
  int result = 1;
  if (SUCCEEDED(m_pDevice->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi))) &&
      SUCCEEDED(dxgi->GetParent(__uuidof(IDXGIAdapter), reinterpret_cast<void**>(&adapter))) &&
      SUCCEEDED(adapter->EnumOutputs(m_nOutput, &output)) && SUCCEEDED(output->GetDesc(&m_outputDesc)) &&
      SUCCEEDED(output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(&output1))) &&
      SUCCEEDED(output1->DuplicateOutput(m_pDevice, &m_pDupl)))
    result = 0;
  SafeRelease(output1);
  SafeRelease(output);
  SafeRelease(adapter);
  SafeRelease(dxgi);
  return result;
}

int CDesktopDuplicator::GetFrame(const RECT& region, DuplicatedFrame* frame, ID3D11Texture2D** texture,
                                 bool* timedOut) {
  *texture = nullptr;
  *timedOut = false;
  // This call only builds the duplication: even on 0 the texture is null and timedOut false, so
  // callers must check the texture.
  if (!m_pDupl) return Reinitialize();
  IDXGIResource* resource = nullptr;
  DXGI_OUTDUPL_FRAME_INFO info{};
  ULONGLONG began = GetTickCount64();
  HRESULT hr = m_pDupl->AcquireNextFrame(30, &info, &resource);
  // No desktop change within 30 ms: no frame was acquired, and `frame` keeps its earlier contents.
  if (hr == DXGI_ERROR_WAIT_TIMEOUT) {
    *timedOut = true;
    return kDuplicationOk;
  }
  GrabcoreTrace(u"Mx_Debug: AcquireNextFrame %d ms\n", (int)(GetTickCount64() - began));
  // After either code the duplication is rebuilt for a later call; this one still reports failure,
  // even if the rebuild works.
  if (hr == DXGI_ERROR_ACCESS_LOST || hr == DXGI_ERROR_INVALID_CALL) {
    Reinitialize();
    return kDuplicationUnexpected;
  }
  if (FAILED(hr)) return kDuplicationUnexpected;
  SafeRelease(m_pAcquiredImage);
  // The query takes its own reference, so the resource can be released whichever way it went.
  hr = resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&m_pAcquiredImage));
  SafeRelease(resource);
  if (FAILED(hr)) return kDuplicationUnexpected;

  // The region's box, kept on the output: what lies beyond it stays black.
  D3D11_TEXTURE2D_DESC desktop;
  m_pAcquiredImage->GetDesc(&desktop);
  LONG width = region.right - region.left, height = region.bottom - region.top;
  // Clips the region to the desktop: columns -100 to 700 become 0 to 700, and the copy below puts
  // them at x = 100 of the 800 wide texture.
  RECT on = {std::max<LONG>(region.left, 0), std::max<LONG>(region.top, 0),
             std::min<LONG>(region.right, (LONG)desktop.Width), std::min<LONG>(region.bottom, (LONG)desktop.Height)};
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = (UINT)width;
  desc.Height = (UINT)height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D11_USAGE_STAGING;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Texture2D* staging = nullptr;
  // The size is tested before the texture is made, as a negative one cast to UINT would be huge.
  if (width <= 0 || height <= 0 || FAILED(m_pDevice->CreateTexture2D(&desc, nullptr, &staging)))
    return kDuplicationUnexpected;
  if (on.right > on.left && on.bottom > on.top) {
    D3D11_BOX box = {(UINT)on.left, (UINT)on.top, 0, (UINT)on.right, (UINT)on.bottom, 1};
    m_pContext->CopySubresourceRegion(staging, 0, (UINT)(on.left - region.left), (UINT)(on.top - region.top), 0,
                                      m_pAcquiredImage, 0, &box);
  }
  *texture = staging;

  // Cleared first, so a frame without metadata, or one whose rectangles can't be read, reports
  // none.
  frame->nMoveCount = frame->nDirtyCount = 0;
  frame->pMetaData = nullptr;
  if (info.TotalMetadataBufferSize) {
    if (m_nMetaDataSize < info.TotalMetadataBufferSize) {
      m_pMetaData.resize(info.TotalMetadataBufferSize);
      m_nMetaDataSize = info.TotalMetadataBufferSize;
    }
    UINT moveBytes = 0, dirtyBytes = 0;
    hr = m_pDupl->GetFrameMoveRects(m_nMetaDataSize, reinterpret_cast<DXGI_OUTDUPL_MOVE_RECT*>(m_pMetaData.data()),
                                    &moveBytes);
    // Dirty rectangles go right behind the move rectangles in the same buffer: two moves of 24
    // bytes put the first dirty one at byte 48.
    if (SUCCEEDED(hr))
      hr = m_pDupl->GetFrameDirtyRects(m_nMetaDataSize - moveBytes,
                                       reinterpret_cast<RECT*>(m_pMetaData.data() + moveBytes), &dirtyBytes);
    // The staging texture has already been handed out and is the caller's to release on this path
    // too.
    if (FAILED(hr)) {
      frame->info = info;
      frame->info.TotalMetadataBufferSize = 0;
      return kDuplicationUnexpected;
    }
    frame->nMoveCount = moveBytes / sizeof(DXGI_OUTDUPL_MOVE_RECT);
    frame->nDirtyCount = dirtyBytes / sizeof(RECT);
    frame->pMetaData = m_pMetaData.data();
  }
  frame->pImage = m_pAcquiredImage;
  frame->info = info;
  return kDuplicationOk;
}

// On failure the image stays held; the next successful acquire, Reinitialize or the destructor
// releases it.
int CDesktopDuplicator::DoneWithFrame() {
  if (!m_pDupl) return kDuplicationOk;
  HRESULT hr = m_pDupl->ReleaseFrame();
  if (FAILED(hr)) return Classify(hr);
  SafeRelease(m_pAcquiredImage);
  return kDuplicationOk;
}

int CDesktopDuplicator::GetMouse(PointerInfo* pointer, const DXGI_OUTDUPL_FRAME_INFO& info) {
  // A zero time means the pointer neither moved nor changed since the last frame.
  if (info.LastMouseUpdateTime.QuadPart == 0) return kDuplicationOk;
  bool update = true;
  bool otherOutput = pointer->nLastOutput != m_nOutput;
  // One PointerInfo can serve several outputs: an output without the pointer must not hide one
  // that another output reported. When both show it, the later time stamp wins.
  if (!info.PointerPosition.Visible && otherOutput) update = false;
  if (info.PointerPosition.Visible && pointer->bVisible && otherOutput &&
      pointer->nLastTimeStamp > info.LastMouseUpdateTime.QuadPart)
    update = false;
  if (update) {
    pointer->ptPosition = info.PointerPosition.Position;
    pointer->nLastOutput = m_nOutput;
    pointer->nLastTimeStamp = info.LastMouseUpdateTime.QuadPart;
    pointer->bVisible = info.PointerPosition.Visible != 0;
  }
  // No new shape came with this frame, so the stored one stays valid.
  if (info.PointerShapeBufferSize == 0) return kDuplicationOk;
  if (pointer->pShape.size() < info.PointerShapeBufferSize) {
    try {
      pointer->pShape.resize(info.PointerShapeBufferSize);
    } catch (const std::bad_alloc&) {
      pointer->pShape.clear();
      return kDuplicationUnexpected;
    }
  }
  UINT required = 0;
  HRESULT hr = m_pDupl->GetFramePointerShape((UINT)pointer->pShape.size(), pointer->pShape.data(), &required,
                                             &pointer->shape);
  if (FAILED(hr)) {
    pointer->pShape.clear();
    pointer->pShape.shrink_to_fit();
    pointer->shape = DXGI_OUTDUPL_POINTER_SHAPE_INFO{};
    return Classify(hr);
  }
  return kDuplicationOk;
}

int CDesktopDuplicator::ConvertPointerShape(bool monochrome, const PointerInfo& pointer, int* width, int* height,
                                            int* left, int* top, std::vector<DWORD>* pixels, D3D11_BOX* box) {
  *width = *height = 0;
  if (!m_pAcquiredImage) return kDuplicationUnexpected;
  D3D11_TEXTURE2D_DESC desktop;
  m_pAcquiredImage->GetDesc(&desktop);
  const int desktopWidth = (int)desktop.Width, desktopHeight = (int)desktop.Height;
  const int shapeWidth = (int)pointer.shape.Width;
  // A monochrome shape stacks its AND mask above its XOR mask, so a Height of 64 is a pointer of
  // 32 rows.
  const int shapeHeight = monochrome ? (int)pointer.shape.Height / 2 : (int)pointer.shape.Height;
  const int px = pointer.ptPosition.x, py = pointer.ptPosition.y;
  // Visible part only: a 32 wide shape at x = -10 leaves 22 columns, and at x = 1900 on a 1920
  // wide desktop it leaves 20.
  int w = px < 0 ? shapeWidth + px : (px + shapeWidth > desktopWidth ? desktopWidth - px : shapeWidth);
  int h = py < 0 ? shapeHeight + py : (py + shapeHeight > desktopHeight ? desktopHeight - py : shapeHeight);
  *left = std::max(px, 0);
  *top = std::max(py, 0);
  if (w <= 0 || h <= 0) return kDuplicationOk;  // nothing of it on the desktop
  *box = D3D11_BOX{(UINT)*left, (UINT)*top, 0, (UINT)(*left + w), (UINT)(*top + h), 1};

  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = (UINT)w;
  desc.Height = (UINT)h;
  desc.MipLevels = desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D11_USAGE_STAGING;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  ID3D11Texture2D* under = nullptr;
  HRESULT hr = m_pDevice->CreateTexture2D(&desc, nullptr, &under);
  if (FAILED(hr)) return Classify(hr);
  // The pixels beneath are needed because a shape can invert them.
  m_pContext->CopySubresourceRegion(under, 0, 0, 0, 0, m_pAcquiredImage, 0, box);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  hr = m_pContext->Map(under, 0, D3D11_MAP_READ, 0, &mapped);
  if (FAILED(hr)) {
    SafeRelease(under);
    return Classify(hr);
  }
  try {
    pixels->assign((size_t)w * h, 0);
  } catch (const std::bad_alloc&) {
    m_pContext->Unmap(under, 0);
    SafeRelease(under);
    return kDuplicationUnexpected;
  }
  // Shape columns and rows cut off by the left and top edges; x = -10 skips 10 columns.
  const int skipX = px < 0 ? -px : 0, skipY = py < 0 ? -py : 0;
  const UINT pitch = pointer.shape.Pitch;
  const BYTE* shape = pointer.pShape.data();
  auto desktopPixel = [&](int row, int col) {
    return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(mapped.pData) + (size_t)row * mapped.RowPitch)[col];
  };
  if (!monochrome) {
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        DWORD s;
        std::memcpy(&s, shape + (size_t)(row + skipY) * pitch + (size_t)(col + skipX) * 4, 4);
        // In a masked-colour shape a zero top byte replaces the desktop pixel, otherwise the
        // colours are XORed: 0xFFFFFFFF over 0xFF102030 gives 0xFFEFDFCF.
        DWORD d = desktopPixel(row, col);
        (*pixels)[(size_t)row * w + col] = (s & 0xFF000000u) == 0 ? s | 0xFF000000u : (s ^ d) | 0xFF000000u;
      }
  } else {
    for (int row = 0; row < h; ++row) {
      // Bits run from the highest down: with 10 columns skipped, reading starts in byte 1 with
      // mask 0x20.
      BYTE mask = (BYTE)(0x80 >> (skipX % 8));
      for (int col = 0; col < w; ++col) {
        size_t byte = (size_t)(col + skipX) / 8;
        bool andBit = (shape[byte + (size_t)(row + skipY) * pitch] & mask) != 0;
        bool xorBit = (shape[byte + (size_t)(row + skipY + shapeHeight) * pitch] & mask) != 0;
        // AND 1 keeps the desktop colour and 0 blackens it; XOR 1 then inverts the result. So 1
        // and 0 is transparent, 0 and 1 is white, 1 and 1 inverts the desktop.
        DWORD d = desktopPixel(row, col);
        (*pixels)[(size_t)row * w + col] = (d & (andBit ? 0xFFFFFFFFu : 0xFF000000u)) ^ (xorBit ? 0x00FFFFFFu : 0u);
        mask = mask == 0x01 ? 0x80 : (BYTE)(mask >> 1);
      }
    }
  }
  m_pContext->Unmap(under, 0);
  SafeRelease(under);
  *width = w;
  *height = h;
  return kDuplicationOk;
}
