/*
 * Describes decoder plug-ins and forwards image calls to their exported functions. OpenImage makes
 * its own guarded call, since it must choose between a wide and an ANSI entry and has no handle
 * yet; the later calls go through GuardedCall with the handle it produced. A successful open
 * records the image with the manager's quarantine under that handle, and CloseImage removes the
 * record. The two lookups at the end search the formats in m_info and find nothing while it is
 * null.
 */
#include "QDE_PlugIn.h"

#include <cstring>

namespace {

// QDE_OpenImage and QDE_OpenImageW share the number 3, and OpenImage below works with either one.
const PlugInExport kQDEExports[] = {
    {"QDE_Init", 1},
    {"QDE_Free", 0},
    {"QDE_GetPlugInInfo", 2},
    {"QDE_ShowPlugInDialog", 0},
    {"QDE_GetError", 0},
    {"QDE_OpenImage", 3},
    {"QDE_OpenImageW", 3},
    {"QDE_CloseImage", 4},
    {"QDE_GetImageInfo", 5},
    {"QDE_GetPageInfo", 6},
    {"QDE_IsAutoRotated", 0},
    {"QDE_GetRAWRotateInfo", 0},
    {"QDE_PageDecode", 7},
    {"QDE_PageDecodeStart", 0},
    {"QDE_PageDecodeStep", 0},
    {"QDE_PageDecodeStop", 0},
    {"QDE_GetMetadata", 0},
    {"QDE_FreeMetadata", 0},
    {"QDE_GetEmbeddeddata", 0},
    {"QDE_FreeEmbeddeddata", 0},
    {"QDE_GetAudio", 0},
    {"QDE_GetColorProfile", 0},
    {"QDE_GetColorProfileW", 0},
    {"QDE_GetMetadataList", 0},
    {"QDE_GetSupportedMetadata", 0},
    {"QDE_Help", 0},
    {"QDE_CreateView", 0},
    {"QDE_PreTranslateMessage", 0},
    {"QDE_ErrorHandler", 0},
};

const PlugInKindInfo kQDEKind = {"QDE_", PLUGIN_KIND_DECODER, u"QDE", kQDEExports,
                                 int(sizeof(kQDEExports) / sizeof(kQDEExports[0])), -14, -4, 200};

}  // namespace

QDE_PlugIn::QDE_PlugIn(CPlugInManager* manager) : PlugIn(manager) {}

QDE_PlugIn::~QDE_PlugIn() {
  Unload();
  FreeInfo();
}

const PlugInKindInfo& QDE_PlugIn::GetKind() const { return kQDEKind; }
const PlugInKindInfo& QDE_PlugIn::GetKindInfo() { return kQDEKind; }

#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

// Entries arrive as untyped addresses and are cast to these signatures. The compiler cannot check
// the match, so a change here must agree with what the plug-ins export.
typedef int32_t (*QdeOpenFn)(const ImageOpenRecord*, uint64_t*);
typedef int32_t (*QdeImageInfoFn)(uint64_t, ImageInfoRecord*);
typedef int32_t (*QdePageInfoFn)(uint64_t, int32_t, PageInfoRecord*);
typedef int32_t (*QdeHandleFn)(uint64_t);
typedef int32_t (*QdeDecodeFn)(uint64_t, const PageDecodeParams*, PageDecodeOutput*);
typedef int32_t (*QdeDecodeStartFn)(uint64_t, const PageDecodeParams*, PageDecodeStartOutput*);
typedef int32_t (*QdeDecodeStepFn)(uint64_t, PageDecodeProgress*);

}  // namespace

// Returns -1 for null arguments, a QDE_E code when the call cannot be made or faults, and
// otherwise the plug-in's own result.
int32_t QDE_PlugIn::OpenImage(const ImageOpenRecord* record, uint64_t* handle) {
  if (!record || !handle) return -1;
  *handle = 0;
  PlugInQuarantine& quarantine = m_manager->GetQuarantine();
  // Tested before loading, so a quarantined image is refused without bringing the plug-in in.
  if (quarantine.IsQuarantined(*record)) return QDE_E_QUARANTINED;
  if (!IsEnabled()) return QDE_E_UNAVAILABLE;
  if (!m_loaded && Load() != 0) return QDE_E_UNAVAILABLE;
  EnterCall();
  void* wide = GetEntry("OpenImageW");
  void* ansi = GetEntry("OpenImage");
  // m_loaded is tested again because Load ran before EnterCall; its value is copied before
  // LeaveCall so that the returned code reflects the state seen inside the bracket.
  if (!m_loaded || (!wide && !ansi)) {
    bool loaded = m_loaded;
    LeaveCall();
    return loaded ? QDE_E_NO_ENTRY : QDE_E_UNAVAILABLE;
  }
  int32_t result = QDE_E_OPEN_FAULT;
  // Declared outside the if because copy.path points into it until the plug-in call has returned.
  std::string ansiPath;
  ImageOpenRecord copy = *record;
  // Only an ANSI-only plug-in needs the converted path; a null path is passed on unchanged.
  if (!wide && record->path) {
    ansiPath = PlugInNarrow(static_cast<LPCWSTR>(record->path), CP_ACP);
    copy.path = ansiPath.c_str();
  }
  auto call = [&] {
    result = wide ? reinterpret_cast<QdeOpenFn>(wide)(record, handle) : reinterpret_cast<QdeOpenFn>(ansi)(&copy, handle);
  };
  // The guard takes a plain function and a context pointer, so a captureless lambda unpacks the
  // capturing one from the pointer.
  bool completed = RunInGuard([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call, m_manager->GetHandleExceptions());
  LeaveCall();
  // The plug-in may have written a handle before it faulted, so it is cleared again and no image
  // is recorded.
  if (!completed) {
    *handle = 0;
    OnFault(static_cast<LPCWSTR>(record->path));
    return QDE_E_OPEN_FAULT;
  }
  if (result == 0) quarantine.RememberImage(*handle, *record);
  return result;
}

int32_t QDE_PlugIn::GetImageInfo(uint64_t handle, ImageInfoRecord* info) {
  return GuardedCall("GetImageInfo", handle,
                     [=](void* entry) { return reinterpret_cast<QdeImageInfoFn>(entry)(handle, info); });
}

int32_t QDE_PlugIn::GetPageInfo(uint64_t handle, int32_t page, PageInfoRecord* info) {
  return GuardedCall("GetPageInfo", handle,
                     [=](void* entry) { return reinterpret_cast<QdePageInfoFn>(entry)(handle, page, info); });
}

int32_t QDE_PlugIn::IsAutoRotated(uint64_t handle) {
  // A plug-in without this entry gives -1 here, before GuardedCall is involved.
  if (!GetEntry("IsAutoRotated")) return -1;
  return GuardedCall("IsAutoRotated", handle, [=](void* entry) { return reinterpret_cast<QdeHandleFn>(entry)(handle); });
}

int32_t QDE_PlugIn::PageDecode(uint64_t handle, const PageDecodeParams* params, PageDecodeOutput* output) {
  return GuardedCall("PageDecode", handle,
                     [=](void* entry) { return reinterpret_cast<QdeDecodeFn>(entry)(handle, params, output); });
}

int32_t QDE_PlugIn::PageDecodeStart(uint64_t handle, const PageDecodeParams* params, PageDecodeStartOutput* output) {
  return GuardedCall("PageDecodeStart", handle,
                     [=](void* entry) { return reinterpret_cast<QdeDecodeStartFn>(entry)(handle, params, output); });
}

int32_t QDE_PlugIn::PageDecodeStep(uint64_t handle, PageDecodeProgress* progress) {
  return GuardedCall("PageDecodeStep", handle,
                     [=](void* entry) { return reinterpret_cast<QdeDecodeStepFn>(entry)(handle, progress); });
}

int32_t QDE_PlugIn::PageDecodeStop(uint64_t handle) {
  return GuardedCall("PageDecodeStop", handle, [=](void* entry) { return reinterpret_cast<QdeHandleFn>(entry)(handle); });
}

int32_t QDE_PlugIn::CloseImage(uint64_t handle) {
  int32_t result =
      GuardedCall("CloseImage", handle, [=](void* entry) { return reinterpret_cast<QdeHandleFn>(entry)(handle); });
  // Runs after the call and whatever its result, so the handle stays known during the close and a
  // failed close leaves no record behind.
  m_manager->GetQuarantine().ForgetImage(handle);
  return result;
}

// Each format packs its extensions as terminated strings ended by an empty one. For jpg, jpeg the
// scan advances 4 characters, then 5, and stops at the empty string. The comparison ignores case.
bool QDE_PlugIn::ListsExtension(const char* extension) const {
  if (!m_info || !extension || !*extension) return false;
  for (const PlugInFormat& format : m_info->formats)
    for (const char* at = format.extensions.data(); *at; at += strlen(at) + 1)
      if (lstrcmpiA(at, extension) == 0) return true;
  return false;
}

// The first match wins. The pointer refers into m_info and must not outlive it; index is left
// untouched when nothing matches.
const PlugInFormat* QDE_PlugIn::FindFormat(uint32_t formatCode, int* index) const {
  if (!m_info) return nullptr;
  for (size_t i = 0; i < m_info->formats.size(); ++i)
    if (m_info->formats[i].formatCode == formatCode) {
      if (index) *index = int(i);
      return &m_info->formats[i];
    }
  return nullptr;
}
