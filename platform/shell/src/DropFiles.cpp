// Dropped-file blocks (CF_HDROP): reading them bounded by the block's size, and making them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ShellAPI.h"
#include "ShellExtras.h"
#include "WinGlobal.h"

namespace {

// The names of a locked block as views of its bytes; a name that runs past the end ends there.
struct CDropNames {
  std::vector<std::u16string> names;
};

CDropNames ReadNames(HDROP hDrop) {
  CDropNames out;
  HGLOBAL h = reinterpret_cast<HGLOBAL>(hDrop);
  SIZE_T size = GlobalSize(h);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return out;
  DROPFILES df;
  if (size >= sizeof df) {
    memcpy(&df, p, sizeof df);
    SIZE_T at = df.pFiles;
    SIZE_T unit = df.fWide ? 2 : 1;
    while (at + unit <= size) {
      std::u16string name;
      bool ended = false;
      for (; at + unit <= size; at += unit) {
        char16_t c;
        if (df.fWide) {
          memcpy(&c, p + at, 2);
        } else {
          c = p[at];  // narrow names: one code unit per byte
        }
        if (!c) {
          at += unit;
          ended = true;
          break;
        }
        name.push_back(c);
      }
      if (name.empty()) break;  // the closing NUL (or an empty name, which also ends the list)
      out.names.push_back(std::move(name));
      if (!ended) break;
    }
  }
  GlobalUnlock(h);
  return out;
}

}  // namespace

UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  CDropNames names = ReadNames(hDrop);
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(names.names.size());
  if (iFile >= names.names.size()) return 0;
  const std::u16string& name = names.names[iFile];
  if (!lpszFile) return static_cast<UINT>(name.size());
  if (cch == 0) return 0;
  UINT n = static_cast<UINT>(std::min<size_t>(name.size(), cch - 1));
  memcpy(lpszFile, name.data(), n * sizeof(char16_t));
  lpszFile[n] = 0;
  return n;
}

BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt) {
  HGLOBAL h = reinterpret_cast<HGLOBAL>(hDrop);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return FALSE;
  DROPFILES df{};
  if (GlobalSize(h) >= sizeof df) memcpy(&df, p, sizeof df);
  GlobalUnlock(h);
  if (ppt) *ppt = df.pt;
  return !df.fNC;
}

void WINAPI DragFinish(HDROP hDrop) { GlobalFree(reinterpret_cast<HGLOBAL>(hDrop)); }

HGLOBAL WINAPI ShellCreateHDrop(const std::vector<std::u16string>& files, POINT pt, BOOL fNC) {
  SIZE_T units = 1;
  for (const auto& f : files) units += f.size() + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(char16_t));
  if (!h) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  DROPFILES df{sizeof(DROPFILES), pt, fNC, TRUE};
  memcpy(p, &df, sizeof df);
  SIZE_T at = sizeof df;
  for (const auto& f : files) {
    memcpy(p + at, f.data(), f.size() * sizeof(char16_t));
    at += (f.size() + 1) * sizeof(char16_t);  // the NUL is already zero
  }
  GlobalUnlock(h);
  return h;
}
