// CMediaItemLook: the colours, pictures and fonts that the media bin's items and the transition
// library's items are drawn with. The program makes it from the loaded skin (MediaItemLookFromSkin)
// and puts it into its context (AppMediaItemLook); the items read no skin table themselves. Without
// one they draw in the colours below, without pictures and in the DC's font.
#pragma once

#include <memory>

#include "AppContext.h"
#include "windows.h"

struct SKINIMAGE;
class CFont;

struct CMediaItemLook {
  enum { TransitionStillCount = 13 };

  COLORREF itemFrame = RGB(58, 58, 58);
  COLORREF itemText = RGB(255, 255, 255);
  COLORREF itemBackground = RGB(45, 45, 45);
  COLORREF selection = RGB(0, 120, 215);
  COLORREF paneBackground = RGB(32, 32, 32);
  COLORREF separator = RGB(20, 20, 20);
  COLORREF rowHighlight = RGB(64, 64, 64);  // a hovered list row
  COLORREF libraryItemBackground = RGB(45, 45, 45);
  COLORREF libraryItemText = RGB(255, 255, 255);

  // Not owned: the skin keeps them while it is loaded.
  const SKINIMAGE* missingMedia = nullptr;
  const SKINIMAGE* invalidMedia = nullptr;
  const SKINIMAGE* videoIcon = nullptr;  // its size is every kind icon's
  const SKINIMAGE* imageIcon = nullptr;
  const SKINIMAGE* audioIcon = nullptr;
  const SKINIMAGE* audioPicture = nullptr;  // an audio item's thumbnail
  const SKINIMAGE* transitionFrom = nullptr;
  const SKINIMAGE* transitionTo = nullptr;
  const SKINIMAGE* transitionStills[TransitionStillCount] = {};  // by transition type id
  CFont* nameFont = nullptr;
  CFont* libraryFont = nullptr;

  // The size of the kind icons ({0, 0} without pictures).
  SIZE IconSize() const;
};

extern const CAppServiceSlot<CMediaItemLook> AppMediaItemLook;

// The context's look, or one of the defaults above.
std::shared_ptr<const CMediaItemLook> GetMediaItemLook();

// The look of the loaded skin (its colours 24, 33, 37, 40 to 43, 74 and 75, the media, kind and
// transition pictures and the Tahoma 14 and 15 fonts), for the program to put into its context.
CMediaItemLook MediaItemLookFromSkin();
