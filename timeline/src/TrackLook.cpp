/*
 * Supplies the colours, images and fonts for drawing tracks, either as built-in defaults or as
 * read from the skin tables.
 */
#include "TrackLook.h"

#include "SkinImage.h"
#include "SkinLoader.h"
#include "SkinTables.h"

const CTrackLook& DefaultTrackLook() {
  // Created on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const CTrackLook kDefault;
  return kDefault;
}

CTrackLook TrackLookFromSkin() {
  // Starts from the defaults, so a field not assigned below keeps its default value. Each call
  // reads the tables again, so a look obtained earlier is not updated by this one.
  CTrackLook look;
  look.clip = GetSkinColorTimelineElementBk();
  look.clipDisabled = GetSkinColorTimelineElementDimBk();
  look.selectionOutline = GetSkinColor83();
  look.layerBar = GetSkinColor124();
  look.activeCaption = GetSkinColor109();
  look.disabledTrack = GetSkinColor68();
  look.trackLine = GetSkinColor67();
  look.blankHeader = GetSkinColorTrackBk();
  look.header = GetSkinColor65();
  look.headerLine = SkinColorAt(24);
  look.waveform = GetSkinColor111();
  look.envelopeFill = GetSkinColor112();
  look.envelopeLine = GetSkinColor113();
  look.point = GetSkinColor114();
  look.selectedPoint = GetSkinColor115();
  look.layerArrowUp = GetSkinImageLayerPropertyArrowUp();
  look.layerArrowDown = GetSkinImageLayerPropertyArrowDown();
  look.missingMedia = GetSkinImageMissingMediaEffect();
  look.lockedTrack = GetSkinImageTrackLockEffect();
  look.trackEnable = GetSkinImageTrackEnable();
  look.trackDisable = GetSkinImageTrackDisable();
  look.trackLock = GetSkinImageTrackLock();
  look.trackUnlock = GetSkinImageTrackUnlock();
  look.text = SkinFontTahoma14;
  look.italicText = SkinFontTahoma14Italic;
  return look;
}
