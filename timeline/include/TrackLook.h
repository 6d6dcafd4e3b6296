// CTrackLook: the colours, pictures and fonts that the timeline's tracks, track headers, clips,
// adjustment-layer bars and volume envelopes are drawn with. The track viewer makes it from the
// loaded skin (TrackLookFromSkin) and hands it to the project model (IViewer::GetTrackLook); the
// model reads no skin table itself.
#pragma once

#include "windows.h"

struct SKINIMAGE;
class CFont;

struct CTrackLook {
  COLORREF clip = RGB(70, 70, 70);             // a clip's body (skin colour 84)
  COLORREF clipDisabled = RGB(40, 40, 40);     // a disabled clip, and an enabled track's row (64)
  COLORREF selectionOutline = RGB(255, 255, 255);  // (83)
  COLORREF layerBar = RGB(90, 90, 90);         // the adjustment-layer bar and its toggle (124)
  COLORREF activeCaption = RGB(90, 90, 90);    // the caption at the playhead (109)
  COLORREF disabledTrack = RGB(30, 30, 30);    // (68)
  COLORREF trackLine = RGB(20, 20, 20);        // the line under a track (67)
  COLORREF blankHeader = RGB(30, 30, 30);      // the virtual track's header without a name (66)
  COLORREF header = RGB(40, 40, 40);           // (65)
  COLORREF headerLine = RGB(20, 20, 20);       // (24)
  COLORREF waveform = RGB(120, 120, 120);      // (111)
  COLORREF envelopeFill = RGB(120, 120, 120);  // (112)
  COLORREF envelopeLine = RGB(255, 255, 255);  // (113)
  COLORREF point = RGB(255, 255, 255);         // (114)
  COLORREF selectedPoint = RGB(0, 120, 215);   // (115)

  // Not owned: the skin keeps them while it is loaded.
  const SKINIMAGE* layerArrowUp = nullptr;
  const SKINIMAGE* layerArrowDown = nullptr;
  const SKINIMAGE* missingMedia = nullptr;  // the pattern over a clip whose file is missing
  const SKINIMAGE* lockedTrack = nullptr;   // the pattern over a locked track
  const SKINIMAGE* trackEnable = nullptr;   // its state size is every header button's
  const SKINIMAGE* trackDisable = nullptr;
  const SKINIMAGE* trackLock = nullptr;
  const SKINIMAGE* trackUnlock = nullptr;
  CFont* text = nullptr;  // labels and track names
  CFont* italicText = nullptr;
};

// The look without a skin: the colours above, no pictures, the DC's font.
const CTrackLook& DefaultTrackLook();

// The look of the loaded skin.
CTrackLook TrackLookFromSkin();
