/*
 * Maps look id texts to pairs of resource ids and loads a lookup image from the running module's
 * PNG resources. Lookups walk a table closed by an entry with null text. LoadLUT copies the
 * resource into a memory stream, decodes it and hands the caller a bitmap it owns.
 */
#include "PhotoEffectResourceSource.h"

#include <cstring>
#include <string_view>

#include "Dib.h"
#include "atlbase.h"
#include "atlimage.h"
#include "objbase.h"
#include "WinResource.h"

namespace {

// The order here sets the positions GetEntry and FindIdText use. The last number of each entry is
// the lutResourceId of a look in kPhotoEffectLookTable, so the two tables must stay in step.
const CPhotoEffectResourceSource::Entry kPhotoEffectLooks[] = {
    {u"110", 8873, 8852}, {u"121", 8884, 8863}, {u"103", 8868, 8847}, {u"106", 8871, 8850},
    {u"104", 8869, 8848}, {u"111", 8874, 8853}, {u"113", 8876, 8855}, {u"114", 8877, 8856},
    {u"115", 8878, 8857}, {u"116", 8879, 8858}, {u"107", 8872, 8851}, {u"118", 8881, 8860},
    {u"119", 8882, 8861}, {u"120", 8883, 8862}, {u"105", 8870, 8849}, {u"112", 8875, 8854},
    {u"117", 8880, 8859}, {u"100", 8865, 8844}, {u"122", 8885, 8864}, {u"101", 8866, 8845},
    {u"102", 8867, 8846}, {nullptr, 0, 0},
};

}  // namespace

CPhotoEffectResourceSource::CPhotoEffectResourceSource()
    : m_entries(std::begin(kPhotoEffectLooks), std::end(kPhotoEffectLooks)) {}

// A position out of range gives the same null text as the closing entry, so a caller can count up
// until it meets null.
CPhotoEffectResourceSource::Entry CPhotoEffectResourceSource::GetEntry(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= m_entries.size())
    return Entry{nullptr, 0, 0};
  return m_entries[static_cast<size_t>(position)];
}

int CPhotoEffectResourceSource::FindIdText(LPCWSTR text) const {
  // Building a string_view from null is undefined, so this check must come first.
  if (text == nullptr)
    return -1;
  const std::u16string_view wanted(text);
  for (size_t i = 0; i < m_entries.size() && m_entries[i].idText != nullptr; ++i) {
    if (wanted == m_entries[i].idText)
      return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<CDIB> CPhotoEffectResourceSource::LoadLUT(int32_t resourceId) {
  HMODULE module = GetModuleHandleW(nullptr);
  // Integer resource names are 16 bits wide, hence the mask.
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), u"PNG");
  if (!info) return nullptr;
  HGLOBAL data = LoadResource(module, info);
  const void* bytes = LockResource(data);
  const DWORD size = SizeofResource(module, info);
  if (!bytes || size == 0) return nullptr;
  // CreateStreamOnHGlobal needs a movable global block, so the resource bytes are copied into one.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* copy = GlobalLock(block);
  if (!copy) {
    GlobalFree(block);
    return nullptr;
  }
  memcpy(copy, bytes, size);
  GlobalUnlock(block);
  CComPtr<IStream> stream;
  // FALSE leaves the block with this function, which frees it on failure here and after the
  // stream's release below.
  if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
    GlobalFree(block);
    return nullptr;
  }
  CImage image;
  const HRESULT decoded = image.Load(stream);
  stream.Release();
  GlobalFree(block);
  if (FAILED(decoded) || image.IsNull() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return nullptr;
  // Only 24 and 32 bits pass: an 8-bit image gets 24 here, fails the comparison and is refused.
  const int bitCount = image.GetBPP() == 32 ? 32 : 24;
  if (image.GetBPP() != bitCount) return nullptr;
  const int width = image.GetWidth(), height = image.GetHeight();
  std::unique_ptr<CDIB> dib;
  // An exception while creating the bitmap becomes the same nullptr as the other failures.
  try {
    dib = std::make_unique<CDIB>(width, height, bitCount, 0, nullptr, nullptr, FALSE, FALSE, 0);
  } catch (...) {
    return nullptr;
  }
  // Both hold their rows bottom-up: copy them in memory order from the lowest address.
  const size_t rowBytes = size_t(width) * size_t(bitCount / 8);
  // Copies only the pixel bytes, row by row, so the two images may pad their rows differently.
  for (int y = 0; y < height; ++y) {
    const BYTE* src = static_cast<const BYTE*>(image.GetPixelAddress(0, height - 1 - y));
    BYTE* dst = dib->GetScanLine(y);
    if (!src || !dst) return nullptr;
    memcpy(dst, src, rowBytes);
  }
  return dib;
}
