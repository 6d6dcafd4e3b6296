// The media bin's look and where the program takes it from: the one file of this library that
// reads the skin tables, for the views; the items draw with whatever look the context holds.
#include "MediaItemLook.h"

#include "SkinImage.h"
#include "SkinLoader.h"
#include "SkinTables.h"

// The slot GetMediaItemLook asks; as long as it is empty, callers get the built-in defaults.
const CAppServiceSlot<CMediaItemLook> AppMediaItemLook{u"media item look"};

// The video icon alone sets the size reported for icons; with no such image the result is 0 by 0,
// so callers must cope with an empty size.
SIZE CMediaItemLook::IconSize() const { return videoIcon ? SIZE{videoIcon->width, videoIcon->height} : SIZE{0, 0}; }

// Prefers the look registered in the slot and otherwise hands out one shared default object. The
// result is never null, which lets the Draw methods use it without a check.
std::shared_ptr<const CMediaItemLook> GetMediaItemLook() {
  if (std::shared_ptr<CMediaItemLook> look = GetAppService(AppMediaItemLook)) return look;
  static const std::shared_ptr<const CMediaItemLook> kDefaults = std::make_shared<CMediaItemLook>();
  return kDefaults;
}

// Builds a look by value from the current skin tables. Images are taken as pointers, so the look
// refers to the skin's pictures and does not own them; a later change of skin needs a new call.
CMediaItemLook MediaItemLookFromSkin() {
  CMediaItemLook look;
  look.itemFrame = GetSkinColorMediaItemFrame();
  look.itemText = GetSkinColorMediaItemText();
  look.itemBackground = GetSkinColorMediaItemBk();
  look.selection = GetSkinColorSelection();
  look.paneBackground = GetSkinColorLibraryPaneBk();
  look.separator = GetSkinColorSeparator();
  look.rowHighlight = GetSkinColor43();
  look.libraryItemBackground = GetSkinColorLibraryItemBk();
  look.libraryItemText = GetSkinColorLibraryItemText();
  look.missingMedia = GetSkinImageMissingMedia();
  look.invalidMedia = GetSkinImageInvalidMedia();
  look.videoIcon = GetSkinImageThumbnailVideo();
  look.imageIcon = GetSkinImageThumbnailImage();
  look.audioIcon = GetSkinImageThumbnailAudio();
  look.audioPicture = GetSkinImageAudioThumnailDefault();
  look.transitionFrom = GetSkinImageTransFrom();
  look.transitionTo = GetSkinImageTransTo();
  // In transition type order.
  const SKINIMAGE* stills[CMediaItemLook::TransitionStillCount] = {
      GetSkinImageTransSlideLeft(), GetSkinImageTransSlideRight(), GetSkinImageTransBarn(),
      GetSkinImageTransInsert(),    GetSkinImageTransDepositUp(),  GetSkinImageTransBlinds(),
      GetSkinImageTransCheckerboard(), GetSkinImageTransSkew(),    GetSkinImageTransFold(),
      GetSkinImageTransRoundZoom(), GetSkinImageTransFade(),       GetSkinImageTransZigZag(),
      GetSkinImageTransPixelate()};
  // The index is the transition type, and CTransitionItemList::Fill reads the stills back by that
  // number, so a new type needs its entry at the matching place.
  for (int i = 0; i < CMediaItemLook::TransitionStillCount; ++i) look.transitionStills[i] = stills[i];
  look.nameFont = SkinFontTahoma14;
  look.libraryFont = SkinFontTahoma15;
  return look;
}
