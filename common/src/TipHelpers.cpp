/*
 * Shows and hides a tip window, doing nothing if the pointer is null or its window does not exist.
 */
#include "TipHelpers.h"

void HideTipWindow(CXTPTipWindow* tip) {
  if (tip == nullptr || AfxSafeHwnd(tip) == nullptr) return;
  tip->HideTipWindow();
}

void ShowTipWindow(CXTPTipWindow* tip, const CPoint& point, const CString& message, const CString& title,
                   DWORD dwTipStyle, UINT nDelay, UINT nElapse, BOOL bCenterHorz, BOOL bShowTitle) {
  if (tip == nullptr || AfxSafeHwnd(tip) == nullptr) return;
  HideTipWindow(tip);
  CString text = message;
  // A backslash followed by the letter n in the message becomes a real line break.
  text.Replace(u"\\n", u"\n");
  tip->SetTipText(title, text, FALSE);
  tip->ShowTipWindow(point, dwTipStyle, nDelay, nElapse, bCenterHorz, bShowTitle);
}
