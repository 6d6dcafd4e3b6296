/*
 * Finds a compiled shader file by a path relative to the running executable's folder and hands its
 * bytes to Direct2D under the given id.
 */
#include "D2DSinglePassEffect.h"

#include <Shlwapi.h>
#include <WinUser.h>

#include "Direct2DUtils.h"
#include "Win32Utils.h"

bool BuildShaderPathBesideExecutable(LPCWSTR relativePath, WCHAR (&path)[261]) {
  path[0] = 0;
  WCHAR module[261] = {0};
  DWORD n = GetModuleFileNameW(nullptr, module, 261);
  // A truncated name returns the full buffer size, 261.
  if (n == 0 || n >= 261) return false;
  CString folder, name;
  SplitPathAtBackslash(module, folder, name, 0);
  if (folder.GetLength() >= 261) return false;
  memcpy(path, folder.GetString(), (folder.GetLength() + 1) * sizeof(WCHAR));
  return PathAppendW(path, relativePath) != FALSE;
}

HRESULT LoadShaderBesideExecutable(ID2D1EffectContext* context, REFGUID shaderId, LPCWSTR relativePath) {
  WCHAR path[261];
  // S_FALSE passes SUCCEEDED: callers must compare with S_OK to know a shader was loaded.
  if (!BuildShaderPathBesideExecutable(relativePath, path)) return S_FALSE;
  std::shared_ptr<const BYTE[]> bytes;
  UINT32 count = 0;
  if (!LoadEffectFromFileOnce(path, bytes, count)) return S_FALSE;
  HRESULT hr = context ? context->LoadPixelShader(shaderId, bytes.get(), count) : E_INVALIDARG;
  return FAILED(hr) ? hr : S_OK;
}
