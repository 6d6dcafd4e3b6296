// COleDropSourceEx: the drop source of library drags, and DoOleDragDrop, which runs a drag of a
// data source with it. Escape, the right button and the release end the drag image of the drag
// state; once the drag started the source sets the cursors itself.
#pragma once

#include "afxole.h"

class COleDataSourceEx;

// The program's drag cursor (copy or move over a target).
enum { IDC_MX_DRAG_COPY = 2080 };

class COleDropSourceEx : public COleDropSource {
 public:
  SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
  SCODE GiveFeedback(DROPEFFECT dropEffect) override;
  BOOL OnBeginDrag(CWnd* pWnd) override;
};

// Runs the modal drag of the data source with a COleDropSourceEx; the drop's effect.
DROPEFFECT DoOleDragDrop(COleDataSourceEx* source, DWORD effects, LPCRECT startRect);
