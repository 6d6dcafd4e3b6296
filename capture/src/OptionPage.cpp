/*
 * Gives the option pages a common look and shared handling of annotation settings. The colour and
 * paint helpers serve the pages' message handlers. The chooser functions put a confirmed choice
 * into the caller's variables and into the preview control, without touching the stored options;
 * StoreAnnotationPosition is the function here that writes to the shared annotation group.
 */
#include "capture/OptionPage.h"

#include "AfxFontDialog.h"
#include "capture/AnnotationOptions.h"
#include "capture/OrvaneCaptureApp.h"

namespace Capture {

HBRUSH OnOptionPageCtlColor(CWnd* page, CDC* pDC, CWnd* pWnd, UINT nCtlColor, HBRUSH defaultBrush) {
  // The page's own surface is coloured here; child controls keep the default brush.
  if (nCtlColor != CTLCOLOR_DLG && pWnd != page) return defaultBrush;
  // Made once and shared by all pages. Windows does not take over a brush returned this way, and
  // callers must not delete it.
  static HBRUSH brush = CreateSolidBrush(kOptionPageBack);
  pDC->SetBkColor(kOptionPageBack);
  pDC->SetTextColor(kOptionPageText);
  return brush;
}

void PaintOptionPage(CWnd* page) {
  CPaintDC dc(page);
  CRect rc;
  page->GetClientRect(&rc);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap bitmap;
  // An empty client area still gets a bitmap of 1 x 1, since a size of 0 would not give a usable
  // one.
  bitmap.CreateCompatibleBitmap(&dc, std::max(1, rc.Width()), std::max(1, rc.Height()));
  CBitmap* old = memory.SelectObject(&bitmap);
  memory.FillSolidRect(&rc, kOptionPageBack);
  dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

HBRUSH OnOptionPageButtonCtlColor(CDC* pDC, UINT nCtlColor, HBRUSH defaultBrush) {
  if (nCtlColor != CTLCOLOR_STATIC && nCtlColor != CTLCOLOR_BTN) return defaultBrush;
  static HBRUSH brush = CreateSolidBrush(kOptionPageBack);
  pDC->SetBkColor(kOptionPageBack);
  pDC->SetTextColor(kOptionPageText);
  return brush;
}

void InitPositionButtons(CRoundButton (&buttons)[9]) {
  COrvaneCaptureApp* app = GetCaptureApp();
  // Being static, the empty picture outlives the reference to it when there is no application.
  static const CSkinPicture none;
  const CSkinPicture& positions = app ? app->GetWatermarkPositionImage() : none;
  for (CRoundButton& button : buttons)
    button.SetImage(FALSE, positions.bitmap, positions.size, 4, TRUE, kOptionPageBack, CString(), 0);
}

void SelectPositionButton(CRoundButton (&buttons)[9], CMXTextPosWnd& preview, int position) {
  // Positions count from 1 and buttons from 0, so position 3 checks buttons[2]. Anything outside 1
  // to 9, such as 0 or 12, becomes 5, the centre.
  if (position < 1 || position > 9) position = 5;
  for (int i = 0; i < 9; ++i) buttons[i].SetChecked(i + 1 == position);
  preview.SetPosition(position);
}

BOOL ChooseAnnotationFont(CWnd* parent, LOGFONTW& font, COLORREF& color, CMXTextPosWnd& preview) {
  CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS | CF_NOSCRIPTSEL, nullptr, parent);
  // A LOGFONT holds no colour, so it travels separately; CF_EFFECTS makes the dialog offer it.
  dialog.m_cf.rgbColors = color;
  // Cancel leaves the font, the colour and the preview as they were.
  if (dialog.DoModal() != IDOK) return FALSE;
  dialog.GetCurrentFont(&font);
  color = dialog.GetColor();
  preview.SetTextFont(&font);
  preview.SetTextColor(color);
  return TRUE;
}

BOOL ChooseAnnotationBkColor(CWnd* parent, COLORREF& color, CMXTextPosWnd& preview) {
  CColorDialog dialog(0, 0, parent);
  if (dialog.DoModal() != IDOK) return FALSE;
  color = dialog.GetColor();
  preview.SetBkColor(color);
  return TRUE;
}

void ShowAnnotationLook(CMXTextPosWnd& preview, const CString& text, const LOGFONTW& font, COLORREF textColor,
                        COLORREF bkColor, int transparent) {
  // The setters merely invalidate, so these calls end in a single repaint with all the values.
  preview.SetText(text);
  preview.SetBkColor(bkColor);
  preview.SetTextColor(textColor);
  preview.SetTextFont(&font);
  preview.SetTransparent(transparent);
}

void StoreAnnotationPosition(void (CAnnotationOptions::*set)(int32_t), int position) {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  // The setter is passed in, so one function serves several positions. The temporary access object
  // lives to the end of the statement and so covers the call.
  if (!ref.IsEmpty()) (COptionsAccess<CAnnotationOptions>(ref).operator->()->*set)(position);
}

}  // namespace Capture
