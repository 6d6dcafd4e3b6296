// The output duplication of the recorder's DXGI path: one held desktop frame at a time, its
// move and dirty rectangles, the pointer record, and pointer shapes made into opaque BGRA.
// Used only by the record thread once the recorder has initialised it.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d11.h"
#include "dxgi1_2.h"

// Results of the duplicator's operations.
enum DuplicationResult { kDuplicationOk = 0, kDuplicationExpected = 1, kDuplicationUnexpected = 2 };

// The last known mouse pointer.
struct PointerInfo {
  std::vector<BYTE> pShape;                // the last pointer shape; its size is the capacity
  DXGI_OUTDUPL_POINTER_SHAPE_INFO shape{};  // type, width, height, pitch, hot spot (type 0: none yet)
  POINT ptPosition = {0, 0};                // top-left of the pointer image in output coordinates
  bool bVisible = false;
  UINT nLastOutput = 0;      // output that updated the position last
  int64_t nLastTimeStamp = 0;  // time of that update
};

struct DuplicatedFrame {
  ID3D11Texture2D* pImage = nullptr;  // the held desktop image (not a reference of the caller's)
  DXGI_OUTDUPL_FRAME_INFO info{};
  BYTE* pMetaData = nullptr;  // move rectangles, then dirty rectangles
  UINT nDirtyCount = 0;
  UINT nMoveCount = 0;
};

class CDesktopDuplicator {
 public:
  CDesktopDuplicator() = default;
  ~CDesktopDuplicator();
  CDesktopDuplicator(const CDesktopDuplicator&) = delete;
  CDesktopDuplicator& operator=(const CDesktopDuplicator&) = delete;

  // 0 when the duplication of output `output` is ready, 1 when not.
  int Initialize(ID3D11Device* device, ID3D11DeviceContext* context, UINT output);
  int Reinitialize();
  // One frame: the region (output coordinates) copied into a new staging texture the caller
  // owns. The part of the region off the output stays black.
  int GetFrame(const RECT& region, DuplicatedFrame* frame, ID3D11Texture2D** texture, bool* timedOut);
  int DoneWithFrame();
  int GetMouse(PointerInfo* pointer, const DXGI_OUTDUPL_FRAME_INFO& info);
  // A monochrome or masked-colour shape as opaque BGRA over the held desktop image: the part of
  // the pointer on the desktop, `width` x `height` at (`left`, `top`), also given as `box`.
  int ConvertPointerShape(bool monochrome, const PointerInfo& pointer, int* width, int* height, int* left, int* top,
                          std::vector<DWORD>* pixels, D3D11_BOX* box);
  const DXGI_OUTPUT_DESC& OutputDesc() const { return m_outputDesc; }
  bool HasDuplication() const { return m_pDupl != nullptr; }

 private:
  int Chain();
  int Classify(HRESULT hr);

  IDXGIOutputDuplication* m_pDupl = nullptr;
  ID3D11Texture2D* m_pAcquiredImage = nullptr;
  std::vector<BYTE> m_pMetaData;  // grows, never shrinks
  UINT m_nMetaDataSize = 0;
  UINT m_nOutput = 0;
  DXGI_OUTPUT_DESC m_outputDesc{};
  ID3D11Device* m_pDevice = nullptr;
  ID3D11DeviceContext* m_pContext = nullptr;  // borrowed
};
