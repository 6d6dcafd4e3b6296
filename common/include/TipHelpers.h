// The balloon tip helpers over the toolkit's tip window (CXTPTipWindow). UI thread only.
#pragma once

#include "afxwin.h"
#include "XTPTipWindow.h"

// Hides the tip when it exists and has a window (stops its timers, releases the mouse capture).
void HideTipWindow(CXTPTipWindow* tip);

// Hides the tip, turns each two-character sequence backslash-n of the message into a line feed,
// sets title and message without redrawing and shows the tip at the point (screen coordinates)
// with the remaining arguments passed to CXTPTipWindow::ShowTipWindow. Nothing without a window.
void ShowTipWindow(CXTPTipWindow* tip, const CPoint& point, const CString& message, const CString& title,
                   DWORD dwTipStyle = TWS_XTP_DROPSHADOW, UINT nDelay = 0, UINT nElapse = 5000,
                   BOOL bCenterHorz = FALSE, BOOL bShowTitle = TRUE);
