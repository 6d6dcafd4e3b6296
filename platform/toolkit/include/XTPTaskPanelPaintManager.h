// Paint themes of the task panel. CXTPTaskPanelPaintManager draws and measures; the Visual
// Studio 2015 theme is the dark look every theme number gets here.
#pragma once

#include "XTPTaskPanelGroup.h"
#include "XTPThemeColors.h"

class CXTPTaskPanelPaintManager {
 public:
  virtual ~CXTPTaskPanelPaintManager() = default;

  // Metrics in pixels for a font of the given cell height.
  virtual int GetGroupCaptionHeight(int nFontHeight) const { return nFontHeight + 12; }
  virtual int GetItemHeight(int nFontHeight) const { return nFontHeight + 10; }
  virtual int GetItemIndent() const { return 18; }
  virtual int GetMargin() const { return 4; }
  virtual int GetGroupSpacing() const { return 6; }

  virtual void FillTaskPanel(CDC* pDC, const CRect& rcClient);
  virtual void DrawGroupCaption(CDC* pDC, CXTPTaskPanelGroup* pGroup, const CRect& rc, BOOL bHot, BOOL bFocused);
  virtual void DrawItem(CDC* pDC, CXTPTaskPanelGroupItem* pItem, const CRect& rc, BOOL bHot, BOOL bPressed,
                        BOOL bFocused);

 protected:
  const XTP_THEME_COLORS& Colors() const { return XTPGetThemeColors(); }
};

class CXTPTaskPanelVisualStudio2015Theme : public CXTPTaskPanelPaintManager {};
