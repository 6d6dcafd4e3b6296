#include "PhotoEffectResourceSource.h"

#include <cstring>
#include <string_view>

#include "Dib.h"
#include "GdiExtras.h"
#include "WinResource.h"

namespace {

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

CPhotoEffectResourceSource::Entry CPhotoEffectResourceSource::GetEntry(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= m_entries.size())
    return Entry{nullptr, 0, 0};
  return m_entries[static_cast<size_t>(position)];
}

int CPhotoEffectResourceSource::FindIdText(LPCWSTR text) const {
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
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), u"PNG");
  if (!info) return nullptr;
  HGLOBAL data = LoadResource(module, info);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(data));
  const DWORD size = SizeofResource(module, info);
  if (!bytes || size == 0) return nullptr;
  GDI_PNG_IMAGE png;
  if (!GdiDecodePng(bytes, size, &png) || png.width <= 0 || png.height <= 0) return nullptr;
  const int bitCount = png.alpha ? 32 : 24;
  std::unique_ptr<CDIB> dib;
  try {
    dib = std::make_unique<CDIB>(png.width, png.height, bitCount, 0, nullptr, nullptr, FALSE, FALSE, 0);
  } catch (...) {
    return nullptr;
  }
  const int bytesPerPixel = bitCount / 8;
  for (int y = 0; y < png.height; ++y) {
    // The decoder gives the top row first; the image keeps its rows bottom-up.
    const BYTE* src = png.bgra.data() + static_cast<size_t>(y) * png.width * 4;
    BYTE* dst = dib->GetScanLine(png.height - 1 - y);
    if (!dst) return nullptr;
    for (int x = 0; x < png.width; ++x) memcpy(dst + x * bytesPerPixel, src + x * 4, bytesPerPixel);
  }
  return dib;
}
