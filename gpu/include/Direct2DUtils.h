// Small helpers shared by the GPU code: rectangle and colour conversion, loading compiled pixel
// shaders from the "D2DCustomEffects" folder beside the executable, and lookup-table textures.
#pragma once

#include <d2d1effectauthor.h>

#include <atlbase.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

D2D1_RECT_F RectToD2DRectF(const RECT& rect);
D2D1_COLOR_F ColorRefToD2DColor(COLORREF color, int32_t percent);

// Reads a whole file into a new buffer owned by the caller (delete[]); false when it cannot.
bool LoadEffectFromFile(LPCWSTR path, BYTE*& buffer, UINT32& count);
// The whole of a shader file, read once per process and shared after that (effects are made
// again for every frame that uses them); count is its length. False, and nothing kept, when the
// file cannot be read, so that a later call tries again.
bool LoadEffectFromFileOnce(LPCWSTR path, std::shared_ptr<const BYTE[]>& bytes, UINT32& count);
// The shader files the effects of this process could not read (their full paths), in the order
// first met: an effect made without its shader draws nothing of its own.
std::vector<std::u16string> UnreadableEffectShaders();
HRESULT LoadPixelShaderFromCustomEffectsFolder(ID2D1EffectContext* context, REFGUID shaderId, LPCWSTR fileName);

HRESULT CreateOrUpdateResourceTextureLUT2D1(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const float* data, CComPtr<ID2D1ResourceTexture>& texture);
HRESULT SampleLUT2D(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                    const std::function<float(float u, float v)>& f, CComPtr<ID2D1ResourceTexture>& texture);
HRESULT CreateOrUpdateResourceTextureLUT2D4(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const uint8_t* data, CComPtr<ID2D1ResourceTexture>& texture);
HRESULT CreateOrUpdateResourceTextureLUT2D4(ID2D1EffectContext* context, UINT32 width, UINT32 height,
                                            const float* data, CComPtr<ID2D1ResourceTexture>& texture);
