/*
 * Builds the two-line tooltip of a selection marker: its label and time, then the duration.
 */
#include "TimelineToolTipText.h"

#include "AppServices.h"
#include "MultiLanguage.h"

namespace {

CString TimelineItemText(LPCWSTR key, LPCWSTR defaultText) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  // Without a language service the default text is used, so a label is still shown.
  return language ? language->GetString(u"TimelineItem", key, defaultText) : CString(defaultText);
}

}  // namespace

CString BuildSelectionToolTipText(LPCWSTR labelKey, LPCWSTR labelDefault, const CTimeStamp& time,
                                  const CTimeStamp& duration) {
  CString out = TimelineItemText(labelKey, labelDefault);
  out += u"  ";
  out += CTimeStamp::Format(time);
  out += u"\n";
  out += TimelineItemText(u"IDS_TIMELINE_ITEM_DURATION", u"Duration:");
  out += u"  ";
  out += CTimeStamp::Format(duration);
  return out;
}
