/*
 * Maps filter numbers to translation keys and built-in English names; an entry found by number is
 * then turned into display text.
 */
#include "ImageFilterNames.h"

#include <iterator>

#include "AppServices.h"
#include "MultiLanguage.h"

namespace {

// Look entries up by number, not position: 3 stands before 2, and 5 and 7 are absent.
const ImageFilterName kImageFilterNames[] = {
    {1, u"IDS_FILTER_BLACK_WHITE", u"Black & White"},
    {3, u"IDS_FILTER_RGB", u"RGB"},
    {2, u"IDS_FILTER_EXPOSURE", u"Exposure"},
    {4, u"IDS_FILTER_PHOTO_EFFECT", u"Photo Effect"},
    {6, u"IDS_FILTER_BLUR", u"Blur"},
    {8, u"IDS_FILTER_TONALLIFT", u"Tonal Lift"},
    {9, u"IDS_FILTER_SHARPEN", u"Sharpen"},
    {10, u"IDS_FILTER_VIBRANCE", u"Vibrance"},
    {11, u"IDS_FILTER_VIGNETTE", u"Vignette"},
    {12, u"IDS_FILTER_WHITEBALANCE", u"White Balance"},
};

}  // namespace

const ImageFilterName* GetImageFilterNames(int* count) {
  // The count may be null for a caller that needs just the table.
  if (count) *count = int(std::size(kImageFilterNames));
  return kImageFilterNames;
}

const ImageFilterName* FindImageFilterName(int32_t filterNumber) {
  for (const ImageFilterName& entry : kImageFilterNames)
    if (entry.filterNumber == filterNumber) return &entry;
  return nullptr;
}

CString LoadImageFilterName(const ImageFilterName& entry) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  // Without a language object the English name is used.
  return language ? language->GetString(u"LibraryFilter", entry.key, entry.name) : CString(entry.name);
}
