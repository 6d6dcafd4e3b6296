// Small pieces the produce dialogs share: locked access to the option groups, the open project's
// frame size, text lookup and path splits ('/' and '\' both separate).
#pragma once

#include "AdvancedOptions.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CustomBaseDlg.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "LockedOptions.h"
#include "Options.h"
#include "ProduceOptions.h"
#include "ProduceServices.h"
#include "TDocument.h"

namespace produce {

// Runs f with the group under its lock, for one read or write; nothing without a store or group.
template <class Group, class F>
void WithGroup(CLockedOptionsRef (COptions::*getter)(), F f) {
  COptions* store = GetAppOptions();
  if (store == nullptr) return;
  CLockedOptionsRef ref = (store->*getter)();
  COptionsLock lock(ref);
  if (auto* group = static_cast<Group*>(lock.Get())) f(*group);
}

template <class F>
void WithProduceOptions(F f) {
  WithGroup<CProduceOptions>(&COptions::GetProduceOptions, f);
}
template <class F>
void WithGenericOptions(F f) {
  WithGroup<CGenericOptions>(&COptions::GetGenericOptions, f);
}
template <class F>
void WithAdvancedOptions(F f) {
  WithGroup<CAdvancedOptions>(&COptions::GetAdvancedOptions, f);
}

// The open project's display-area size (the built-in size without a project).
inline CSize ProjectSize() {
  std::shared_ptr<CCanvasDimensionSettings> canvas = GetAppCanvasDimensionSettings();
  if (!canvas) canvas = std::make_shared<CCanvasDimensionSettings>();
  return CSize(canvas->GetWidth(), canvas->GetHeight());
}

// "%dx%d" of the project size.
inline CString ProjectSizeText() {
  CSize size = ProjectSize();
  CString text;
  text.Format(u"%dx%d", size.cx, size.cy);
  return text;
}

inline CString Text(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  return CCustomBaseDlg::LoadText(section, key, defaultText);
}

// Scaled lengths: XS/YS by the display's scale step, SX/SY by its exact DPI.
inline int XS(int v) { return CDpiScale::ScaleXStep(v); }
inline int YS(int v) { return CDpiScale::ScaleYStep(v); }
inline int SX(int v) { return CDpiScale::ScaleX(v); }
inline int SY(int v) { return CDpiScale::ScaleY(v); }

inline bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }

inline int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (IsSeparator(path[i])) return i;
  return -1;
}

}  // namespace produce
