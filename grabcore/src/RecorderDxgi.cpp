// The recorder's desktop-duplication path: choosing the adapter and output, one frame per
// interval (the last one again on a still desktop), the pointer and the overlays.
#include <algorithm>
#include <cstring>

#include "RecorderView.h"

namespace {

// Weighted mean of the two bytes, rounded to the nearest without a division: adding 128,
// multiplying by 257 and shifting by 16 divides by 255. Frame 100, pointer 200 and alpha 128 give
// 38300, then 150. Alpha has to stay within 0 to 255, or 255 - alpha wraps round.
inline BYTE MixPointer(BYTE frame, BYTE pointer, DWORD alpha) {
  DWORD v = (DWORD)frame * (255 - alpha) + (DWORD)pointer * alpha;
  return (BYTE)(((v + 128) * 257) >> 16);
}

}  // namespace

// Returns 1 only when an output holds the whole region and both the device and its duplication
// start; on 0, Init leaves the recorder on the GDI capture. A device made before a late failure
// stays in the members until the destructor.
int CRecorderView::InitDxgiCapture() {
  m_ptDxgiOrigin = POINT{0, 0};
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) return 0;
  const VideoParams& v = Video();
  POINT origin = RegionOrigin();
  IDXGIAdapter1* chosen = nullptr;
  UINT chosenOutput = 0;
  for (UINT a = 0; !chosen; ++a) {
    IDXGIAdapter1* adapter = nullptr;
    if (factory->EnumAdapters1(a, &adapter) == DXGI_ERROR_NOT_FOUND) break;
    DXGI_ADAPTER_DESC1 desc{};
    IDXGIOutput* first = nullptr;
    // Adapters without dedicated video memory or without an output are passed over.
    if (FAILED(adapter->GetDesc1(&desc)) || desc.DedicatedVideoMemory == 0 || FAILED(adapter->EnumOutputs(0, &first))) {
      SafeRelease(adapter);
      continue;
    }
    SafeRelease(first);
    for (UINT o = 0;; ++o) {
      IDXGIOutput* output = nullptr;
      if (FAILED(adapter->EnumOutputs(o, &output))) break;
      DXGI_OUTPUT_DESC out{};
      // The region must lie wholly within one attached output. Right and bottom are exclusive, so
      // a region may end exactly on them.
      bool fits = SUCCEEDED(output->GetDesc(&out)) && out.AttachedToDesktop &&
                  origin.x >= out.DesktopCoordinates.left && origin.y >= out.DesktopCoordinates.top &&
                  origin.x + v.m_nWidth <= out.DesktopCoordinates.right &&
                  origin.y + v.m_nHeight <= out.DesktopCoordinates.bottom;
      SafeRelease(output);
      if (fits) {
        // Added to a desktop position, this gives a position on the output: with the output's left
        // edge at 1920, a region at x = 2000 starts at 80.
        m_ptDxgiOrigin = POINT{-out.DesktopCoordinates.left, -out.DesktopCoordinates.top};
        // The adapter's reference passes to chosen, which is why the release after the loop skips
        // it.
        chosen = adapter;
        chosenOutput = o;
        GrabcoreTrace(u"Mx_Debug: Use GPU[%s] to capture frame! \r\n", desc.Description);
        break;
      }
    }
    if (!chosen) SafeRelease(adapter);
  }
  SafeRelease(factory);
  if (!chosen) return 0;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                      D3D_FEATURE_LEVEL_9_1};
  D3D_FEATURE_LEVEL level{};
  // Given an explicit adapter, Direct3D accepts only the UNKNOWN driver type.
  HRESULT hr = D3D11CreateDevice(chosen, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, levels, 4, D3D11_SDK_VERSION, &m_pDevice,
                                 &level, &m_pContext);
  SafeRelease(chosen);
  if (SUCCEEDED(hr)) {
    if (HDESK desk = OpenInputDesktop(0, FALSE, GENERIC_ALL)) {
      SetThreadDesktop(desk);  // a refusal changes nothing
      CloseDesktop(desk);
    }
    if (m_duplicator.Initialize(m_pDevice, m_pContext, chosenOutput) == 0) return 1;
  }
  GrabcoreTrace(u"D3D ERROR!");
  return 0;
}

void CRecorderView::CaptureDxgiFrame() {
  const VideoParams& v = Video();
  POINT origin = RegionOrigin();
  RECT region = {origin.x + m_ptDxgiOrigin.x, origin.y + m_ptDxgiOrigin.y, origin.x + m_ptDxgiOrigin.x + v.m_nWidth,
                 origin.y + m_ptDxgiOrigin.y + v.m_nHeight};
  DuplicatedFrame frame;
  ID3D11Texture2D* texture = nullptr;
  bool timedOut = false;
  m_duplicator.GetFrame(region, &frame, &texture, &timedOut);
  // With no new picture the last texture is encoded again under the present time. Before the first
  // picture there is nothing to repeat, and the interval passes without a frame.
  if (timedOut || !texture) {
    if (timedOut) GrabcoreTrace(u"Mx_Debug: GetFrame bTimeOut\n");
    SafeRelease(texture);
    if (m_pLastFrame) EncodeDxgiFrame(m_pLastFrame, FrameTime());
    return;
  }
  // The texture is kept past this call for still intervals, so the one it replaces is released
  // first.
  SafeRelease(m_pLastFrame);
  m_pLastFrame = texture;
  // Without pointer data this interval encodes nothing, but the texture is already stored and can
  // serve the next still one.
  if (m_duplicator.GetMouse(&m_pointer, frame.info) != kDuplicationOk) {
    GrabcoreTrace(u"Mx_Debug: GetMouse Faild\n");
    m_duplicator.DoneWithFrame();
    return;
  }
  EncodeDxgiFrame(texture, FrameTime());
  m_duplicator.DoneWithFrame();
}

void CRecorderView::EncodeDxgiFrame(ID3D11Texture2D* texture, int64_t time) {
  const RecorderSettings& s = *m_pSettings;
  const VideoParams& v = Video();
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(m_pContext->Map(texture, 0, D3D11_MAP_READ, 0, &mapped))) {
    GrabcoreTrace(u"Mx_Debug: QueryInterface_IDXGISurface Failed");
    return;
  }
  const int width = v.m_nWidth, height = v.m_nHeight;
  // Drawing goes straight into the encoder's sample, so Encode skips its own copy. The texture
  // stays free of pointer and overlays, and a repeat shows no trace of the old pointer position.
  BYTE* frame = m_pSample->GetBuffer();
  const size_t row = (size_t)width * 4;
  const int rows = std::min<int>(height, (int)desc.Height);
  // One copy works only when the mapped rows have no padding; otherwise each row would start
  // further off.
  if (mapped.RowPitch == row && (int)desc.Width == width) {
    std::memcpy(frame, mapped.pData, row * rows);
  } else {
    // Row by row on this thread: the copy is bound by memory, and a thread team would tie a
    // run-time library to a library that is unloaded after every recording.
    const size_t copy = std::min<size_t>(row, (size_t)desc.Width * 4);
    for (int y = 0; y < rows; ++y)
      std::memcpy(frame + y * row, static_cast<const BYTE*>(mapped.pData) + (size_t)y * mapped.RowPitch, copy);
  }

  // The pointer, only while it is visible.
  const PointerInfo& p = m_pointer;
  const BYTE* pointer = nullptr;
  int pw = 0, ph = 0, pleft = 0, ptop = 0;
  size_t ppitch = 0;
  // Declared out here because pointer may refer to its data until the blending is done.
  std::vector<DWORD> converted;
  if (p.bVisible && !p.pShape.empty()) {
    if (p.shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME ||
        p.shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR) {
      D3D11_BOX box{};
      if (m_duplicator.ConvertPointerShape(p.shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME, p, &pw, &ph,
                                           &pleft, &ptop, &converted, &box) == kDuplicationOk &&
          pw > 0 && ph > 0) {
        pointer = reinterpret_cast<const BYTE*>(converted.data());
        ppitch = (size_t)pw * 4;
      }
    } else if (p.shape.Type == DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR) {
      pointer = p.pShape.data();
      pw = (int)p.shape.Width;
      ph = (int)p.shape.Height;
      pleft = p.ptPosition.x;
      ptop = p.ptPosition.y;
      ppitch = p.shape.Pitch;
    }
    if (!pointer) GrabcoreTrace(u"Mx_Debug: Draw Cursor Failed!");
  }
  if (pointer) {
    POINT origin = RegionOrigin();
    int rx = origin.x + m_ptDxgiOrigin.x, ry = origin.y + m_ptDxgiOrigin.y;
    // Clips the pointer to the region, both in output coordinates. A pointer 32 wide at 70 with
    // the region at 80 gives x0 = 80 and x1 = 102: ten source pixels are skipped, 22 drawn.
    int x0 = std::max(pleft, rx), y0 = std::max(ptop, ry);
    int x1 = std::min(pleft + pw, rx + width), y1 = std::min(ptop + ph, ry + height);
    for (int y = y0; y < y1; ++y) {
      const BYTE* src = pointer + (size_t)(y - ptop) * ppitch + (size_t)(x0 - pleft) * 4;
      BYTE* dst = frame + (size_t)(y - ry) * row + (size_t)(x0 - rx) * 4;
      for (int x = x0; x < x1; ++x, src += 4, dst += 4) {
        DWORD a = src[3];
        dst[0] = MixPointer(dst[0], src[0], a);
        dst[1] = MixPointer(dst[1], src[1], a);
        dst[2] = MixPointer(dst[2], src[2], a);
      }
    }
  }

  // Overlays come after the pointer and so cover it.
  if (s.m_caption.m_bEnabled) DrawCaptionGdiPlus(frame);
  if (s.m_bTimeStamp) DrawTimeStampGdiPlus(frame);
  if (s.m_watermark.m_bEnabled) DrawWatermarkGdiPlus(frame);
  Encode(frame, time);
  m_pSample->SetDataRange(0, width * 4 * height);
  // A texture kept for repeats must be unmapped before it can be mapped again.
  m_pContext->Unmap(texture, 0);
}
