// What the recorder's option pages share: the dialog colours of a page.
#pragma once

#include "RoundButton.h"
#include "afxwin.h"
#include "capture/MXTextPosWnd.h"

#include <cstdint>

namespace Capture {

class CAnnotationOptions;

// A page's background and its labels' text.
constexpr COLORREF kOptionPageBack = 0x322B21;  // #212B32
constexpr COLORREF kOptionPageText = 0xB5B0AA;  // #AAB0B5

// WM_CTLCOLOR of a page: for the page itself the recorder's background and text colours and a
// brush of the background; for its controls the answer of the page's base class (defaultBrush).
HBRUSH OnOptionPageCtlColor(CWnd* page, CDC* pDC, CWnd* pWnd, UINT nCtlColor, HBRUSH defaultBrush);

// Fills the page's client area with the background through a memory bitmap.
void PaintOptionPage(CWnd* page);

// WM_CTLCOLOR of a page whose check boxes and labels take its colours: statics and buttons get the
// recorder's background and text colours and a brush of the background, the rest defaultBrush.
HBRUSH OnOptionPageButtonCtlColor(CDC* pDC, UINT nCtlColor, HBRUSH defaultBrush);

// The nine position buttons of an annotation: the application's position strip, no text.
void InitPositionButtons(CRoundButton (&buttons)[9]);
// Checks the button of the position (5 for a value outside 1-9), unchecks the others and moves the
// preview there.
void SelectPositionButton(CRoundButton (&buttons)[9], CMXTextPosWnd& preview, int position);

// The system font dialog on an annotation's font and text colour (screen fonts, effects, no script
// choice); on OK both and the preview take the choice and TRUE is returned.
BOOL ChooseAnnotationFont(CWnd* parent, LOGFONTW& font, COLORREF& color, CMXTextPosWnd& preview);
// The system colour dialog, opened on black; on OK the colour and the preview's background take
// the choice.
BOOL ChooseAnnotationBkColor(CWnd* parent, COLORREF& color, CMXTextPosWnd& preview);
// The preview of an annotation's text as a page loads it.
void ShowAnnotationLook(CMXTextPosWnd& preview, const CString& text, const LOGFONTW& font, COLORREF textColor,
                        COLORREF bkColor, int transparent);
// A position button's click: the position reaches the annotation group at once.
void StoreAnnotationPosition(void (CAnnotationOptions::*set)(int32_t), int position);

}  // namespace Capture
