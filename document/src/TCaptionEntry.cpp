// The caption library's entry of a caption: the time label and the card with the compact text.
#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "SkinTables.h"
#include "TCaption.h"
#include "TrackLook.h"

void CTCaption::DrawContent(CDC* dc) {
  if (!dc) return;
  const bool locked = IsLocked() != 0;
  const bool current = IsSelected() && IsActive();
  // Locked wins over current, and current needs the caption to be both selected and active.
  const COLORREF frame = locked ? SkinColorAt(105) : current ? SkinColorAt(103) : SkinColorAt(101);
  CRect time(m_rcTime), card(m_rcText);
  // The stored rectangles don't include the list's scrolling, so copies are shifted and the
  // members stay valid for the next draw.
  time.OffsetRect(0, -m_nListScroll);
  card.OffsetRect(0, -m_nListScroll);

  dc->FillSolidRect(&time, frame);
  CString label;
  const CTimeStamp begin = GetBegin();
  // 3725 seconds give 01:02:05, with the frame number after the semicolon.
  const int32_t hours = begin.seconds / 3600, minutes = begin.seconds / 60 % 60, seconds = begin.seconds % 60;
  label.Format(u"%02i:%02i:%02i;%02i", hours, minutes, seconds, begin.frame);
  CFont* font = GetTrackLook().text;
  // The previous font is remembered so that it can be selected back once the text is drawn.
  CFont* old = font ? dc->SelectObject(font) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(locked ? SkinColorAt(107) : SkinColorAt(100));
  dc->DrawText(label, &time, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

  dc->FillSolidRect(&card, locked ? SkinColorAt(106) : SkinColorAt(102));
  CCaptionInfo* info = GetCaptionInfo();
  // An empty caption shows the translated placeholder instead of a blank card.
  if (info && !GetText().IsEmpty()) {
    info->Draw(dc, m_nListScroll);
  } else {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    const CString blank = language ? language->GetString(u"LibraryCaption", u"IDS_LIBRARY_CAPTION_BLANK", u"Blank Caption")
                                   : CString(u"Blank Caption");
    CRect r = card;
    r.DeflateRect(CDpiScale::ScaleXStep(13), CDpiScale::ScaleYStep(6));
    dc->SetTextColor(locked ? GetSkinColorCaptionTextDimmed() : GetSkinColorCaptionText());
    // DT_NOPREFIX keeps an ampersand in the translated text from turning into an underline.
    dc->DrawText(blank, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (old) dc->SelectObject(old);
  // The border is drawn last, so that neither the card's fill nor the text covers it.
  CBrush border(frame);
  dc->FrameRect(&card, &border);
}
