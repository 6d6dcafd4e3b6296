// Feeds arbitrary bytes as a zipped project to the zip component's import, into a fresh folder
// each time: whatever it unpacks stays inside that folder, and a failed import leaves it empty.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "ManagedZipLib.h"
#include "OleAuto.h"
#include "Utf.h"

namespace {

// Created once in LLVMFuzzerInitialize and kept for the whole process, so each input meets the
// same registered component.
IDispatch* g_zip = nullptr;
// Written by FinishedCallback during an import and read right after it; it must be cleared before
// each import, or an earlier success would hide a later failure.
bool g_succeeded = false;

void SaveCallback() {}
void FinishedCallback(const char*, int32_t success) { g_succeeded = success != 0; }

// Resolves the method by name on each call, then invokes it with one argument that the caller
// still owns and clears. An unknown name aborts, while a failed Invoke is returned for the caller
// to judge.
HRESULT Call(const char16_t* method, VARIANT& argument) {
  std::u16string name(method);
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(g_zip->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) abort();
  // One positional argument and no named ones.
  DISPPARAMS params{&argument, nullptr, 1, 0};
  return g_zip->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set before the first COM lookup, so the registry database lands in the scratch folder.
  setenv("ORVANE_REGISTRY", (FuzzScratchFolder() + "/registry.sqlite").c_str(), 1);
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(MANAGED_ZIP_PROGID, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&g_zip))))
    abort();
  VARIANT callbacks;
  VariantInit(&callbacks);
  callbacks.vt = VT_ARRAY;
  callbacks.parray = SafeArrayCreateVector(VT_I8, 0, 10);
  // Slot 0 carries the save callback and slot 1 the finished callback, both as 64-bit integers.
  const LONGLONG values[10] = {LONGLONG(reinterpret_cast<intptr_t>(&SaveCallback)),
                               LONGLONG(reinterpret_cast<intptr_t>(&FinishedCallback)), 0, 3, 4, 5, 6, 7, 8, 9};
  for (LONG i = 0; i < 10; ++i) SafeArrayPutElement(callbacks.parray, &i, const_cast<LONGLONG*>(&values[i]));
  if (FAILED(Call(u"Register", callbacks))) abort();
  VariantClear(&callbacks);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = FuzzWriteFile("fuzz.zip", data, size);
  const std::filesystem::path destination = std::filesystem::path(FuzzScratchFolder()) / "into";
  std::filesystem::create_directories(destination);
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_ARRAY | VT_BSTR;
  argument.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  const std::string paths[2] = {archive, destination.string()};
  for (LONG i = 0; i < 2; ++i) {
    const std::u16string wide = Utf8ToUtf16(paths[i]);
    BSTR text = SysAllocString(wide.c_str());
    // Putting a BSTR into a safe array copies it, so the local string is freed here and the
    // array's copy by VariantClear.
    SafeArrayPutElement(argument.parray, &i, text);
    SysFreeString(text);
  }
  g_succeeded = false;
  const HRESULT hr = Call(u"OnUncompress", argument);
  VariantClear(&argument);
  // All or nothing: a failed import leaves nothing behind.
  if ((FAILED(hr) || !g_succeeded) && !std::filesystem::is_empty(destination)) abort();
  // The folder has to go before the scan below, which would otherwise meet "into" and abort. The
  // scan's rfind at position 0 is a prefix test, so files whose names extend "registry" pass.
  std::filesystem::remove_all(destination);
  // Nothing lands beside the destination either.
  for (const auto& item : std::filesystem::directory_iterator(FuzzScratchFolder()))
    if (item.path().filename() != "fuzz.zip" && item.path().filename().string().rfind("registry", 0) != 0) abort();
  return 0;
}
