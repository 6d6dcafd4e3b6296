// The skin tables of every theme and their accessors. One theme exists (the dark theme, 0);
// each accessor reads the entry of the current theme. Filled once by InitSkin (SkinLoader.h)
// before any window exists and read-only afterwards, so readers need no lock.
#pragma once

#include "SkinColors.h"
#include "SkinImage.h"

// Sizes both tables below, so 0 is the only valid theme index. A second theme needs this count
// raised and its entries filled in both tables, since the image and colour sets sit in separate
// arrays.
#define SKIN_THEME_COUNT 1

// Each record owns its bitmap and cannot be copied or moved, so a set has to be filled in place
// and cannot be assigned from another one. ReleaseSkin leaves these bitmaps alone; the records'
// destructors delete them when the process ends.
extern SKINIMAGESET g_SkinImageSets[SKIN_THEME_COUNT];
// The slots start at 0, so a colour read before InitSkin, for example from a static object's
// constructor, comes back as black rather than as an error. SKINCOLORS is plain data and, unlike
// the image sets, can be copied.
extern SKINCOLORS g_SkinColors[SKIN_THEME_COUNT];
// Current-theme indices; InitSkin sets both to 0.
extern int g_nSkinImageTheme;
// Kept apart from the image index, and nothing in the declarations ties the two together: code
// that switches theme has to set both, or images and colours come from different themes. It
// subscripts g_SkinColors, so it must stay below SKIN_THEME_COUNT.
extern int g_nSkinColorTheme;

// Member k (0..150) of the current image set and slot k (0..124) of the current colours.
SKINIMAGE* SkinImageAt(int k);
// Returns the colour by value, so a caller cannot change the table through it, and a copy kept by
// a control does not follow a later change of theme. SkinImageAt differs: it hands out a pointer
// to the table's own record.
COLORREF SkinColorAt(int k);

// The shared blend block {AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA}, made on first use.
// Every call overwrites SourceConstantAlpha, so use the result at once.
BLENDFUNCTION* GetAlphaBlendFunction(BYTE constantAlpha);
// Ends the life of the shared block, so a pointer obtained earlier from GetAlphaBlendFunction must
// not be used after this call. ReleaseSkin calls it at exit, when painting has to be over.
void FreeAlphaBlendFunction();

// Image accessors (members 7, 100 and 102 have none).
SKINIMAGE* GetSkinImageCaptionClose();
// The result points into a static table, so the address stays good until the process ends. The
// bitmap handle inside does not have to: ResetSkin deletes it, so read it from the record at each
// use instead of storing it.
SKINIMAGE* GetSkinImageCaptionMin();
SKINIMAGE* GetSkinImageCaptionMax();
SKINIMAGE* GetSkinImageCaptionRestore();
SKINIMAGE* GetSkinImageCaptionRecord();
SKINIMAGE* GetSkinImageCaptionPercentage();
SKINIMAGE* GetSkinImageCaptionEdit();
SKINIMAGE* GetSkinImageCaptionPan();
SKINIMAGE* GetSkinImageCaptionShare();
SKINIMAGE* GetSkinImageCaptionOrvane();
SKINIMAGE* GetSkinImageCaptionOrvaneMessage();
SKINIMAGE* GetSkinImageLibraryMedia();
SKINIMAGE* GetSkinImageLibraryCaption();
SKINIMAGE* GetSkinImageLibraryAudioRecorder();
SKINIMAGE* GetSkinImageLibraryAudioEffect();
SKINIMAGE* GetSkinImageLibraryTransition();
SKINIMAGE* GetSkinImageLibraryFilter();
// To blend such an image, pass GetAlphaBlendFunction(255) to AlphaBlend for the picture's own
// alpha alone; a smaller constant fades the whole picture. The pixels are already premultiplied,
// as AC_SRC_ALPHA requires: a channel of 200 at alpha 128 is stored as 200 x 128 / 255 = 100,
// truncated.
SKINIMAGE* GetSkinImageTrackZoomout();
SKINIMAGE* GetSkinImageTrackZoomin();
SKINIMAGE* GetSkinImageTrackUndo();
SKINIMAGE* GetSkinImageTrackRedo();
SKINIMAGE* GetSkinImageTrackSplit();
SKINIMAGE* GetSkinImageTrackCopy();
SKINIMAGE* GetSkinImageTrackCut();
SKINIMAGE* GetSkinImageTrackPaste();
SKINIMAGE* GetSkinImageTrackSeekLeft();
SKINIMAGE* GetSkinImageTrackSeekRight();
SKINIMAGE* GetSkinImageTrackSeekPlayhead();
SKINIMAGE* GetSkinImageTrackSliderChannelLeft();
SKINIMAGE* GetSkinImageTrackSliderChannelRight();
SKINIMAGE* GetSkinImageTrackSliderChannelTop();
SKINIMAGE* GetSkinImageTrackSliderChannelBottom();
// Take sizes from the record and not from constants: the files come from the 100, 125, 150 or 200
// folder, chosen by the screen's DPI step, so the pixel size of one member can differ between
// screens.
SKINIMAGE* GetSkinImageTrackSliderButton();
SKINIMAGE* GetSkinImageTrackSliderButtonSmall();
SKINIMAGE* GetSkinImageSliderFlag();
SKINIMAGE* GetSkinImageTrackAdd();
SKINIMAGE* GetSkinImageTrackEnable();
SKINIMAGE* GetSkinImageTrackDisable();
SKINIMAGE* GetSkinImageTrackLock();
SKINIMAGE* GetSkinImageTrackUnlock();
SKINIMAGE* GetSkinImageTrackLockEffect();
// All users of an image share one bitmap, and GDI lets a bitmap be selected into only one DC at a
// time. Select the old bitmap back after drawing, or the next user's SelectObject fails.
SKINIMAGE* GetSkinImagePlayerPlay();
SKINIMAGE* GetSkinImagePlayerPause();
SKINIMAGE* GetSkinImagePlayerPreviousFrame();
SKINIMAGE* GetSkinImagePlayerNextFrame();
SKINIMAGE* GetSkinImagePlayerPreviousMedia();
SKINIMAGE* GetSkinImagePlayerNextMedia();
SKINIMAGE* GetSkinImagePlayerSliderHead();
SKINIMAGE* GetSkinImagePlayerSliderLeft();
SKINIMAGE* GetSkinImagePlayerSliderRight();
SKINIMAGE* GetSkinImagePlayerVolume();
SKINIMAGE* GetSkinImagePlayerVolumeSliderHead();
SKINIMAGE* GetSkinImagePlayerVolumeSliderBottom();
SKINIMAGE* GetSkinImagePlayerVolumeSliderTop();
SKINIMAGE* GetSkinImagePlayerMute();
// The direction in the name says nothing about how states are arranged in the strip; the record's
// horizontal field does (1 side by side, 0 stacked).
SKINIMAGE* GetSkinImageHorizontalScroll();
SKINIMAGE* GetSkinImageVerticalScroll();
SKINIMAGE* GetSkinImageMediaAdd();
SKINIMAGE* GetSkinImageMediaBinEmpty();
SKINIMAGE* GetSkinImageMediaBinImport();
SKINIMAGE* GetSkinImageMediaRemove();
SKINIMAGE* GetSkinImageMediaThumbView();
SKINIMAGE* GetSkinImageMediaListView();
SKINIMAGE* GetSkinImageThumbnailVideo();
SKINIMAGE* GetSkinImageThumbnailAudio();
SKINIMAGE* GetSkinImageThumbnailImage();
SKINIMAGE* GetSkinImageAudioThumnailDefault();
// A file that failed to load shows up as a null bitmap and a 0 x 0 size in the record. Code that
// scales or centres by the image size must test for that before it divides by width or height.
SKINIMAGE* GetSkinImageInvalidMedia();
SKINIMAGE* GetSkinImageMissingMedia();
SKINIMAGE* GetSkinImageTransFrom();
SKINIMAGE* GetSkinImageTransTo();
SKINIMAGE* GetSkinImageTimelineLeft();
SKINIMAGE* GetSkinImageTimelineRight();
SKINIMAGE* GetSkinImageTimelinePlayhead();
SKINIMAGE* GetSkinImageTransSlideLeft();
SKINIMAGE* GetSkinImageTransSlideRight();
SKINIMAGE* GetSkinImageTransBarn();
SKINIMAGE* GetSkinImageTransBlinds();
SKINIMAGE* GetSkinImageTransCheckerboard();
SKINIMAGE* GetSkinImageTransDepositUp();
SKINIMAGE* GetSkinImageTransFade();
SKINIMAGE* GetSkinImageTransFold();
SKINIMAGE* GetSkinImageTransInsert();
SKINIMAGE* GetSkinImageTransPixelate();
SKINIMAGE* GetSkinImageTransRoundZoom();
SKINIMAGE* GetSkinImageTransSkew();
SKINIMAGE* GetSkinImageTransZigZag();
SKINIMAGE* GetSkinImageAudioRecorderCDLeft();
SKINIMAGE* GetSkinImageAudioRecorderCDRight();
SKINIMAGE* GetSkinImageAudioRecorderDevice();
SKINIMAGE* GetSkinImageAudioRecorderRecord();
SKINIMAGE* GetSkinImageAudioRecorderStop();
SKINIMAGE* GetSkinImageAudioRecorderVolumeLeft();
SKINIMAGE* GetSkinImageAudioRecorderVolumeRight();
SKINIMAGE* GetSkinImageAudioRecorderRefresh();
SKINIMAGE* GetSkinImageImageFilterBlackWhite();
SKINIMAGE* GetSkinImageImageFilterExposure();
SKINIMAGE* GetSkinImageImageFilterRGB();
SKINIMAGE* GetSkinImageImageFilterPhotoEffect();
SKINIMAGE* GetSkinImageImageFilterBlur();
SKINIMAGE* GetSkinImageImageFilterTonalLift();
SKINIMAGE* GetSkinImageImageFilterSharpen();
SKINIMAGE* GetSkinImageImageFilterVibrance();
SKINIMAGE* GetSkinImageImageFilterVignette();
SKINIMAGE* GetSkinImageImageFilterWhiteBalance();
SKINIMAGE* GetSkinImagePreviewClose();
SKINIMAGE* GetSkinImagePreviewMax();
SKINIMAGE* GetSkinImagePreviewRestore();
SKINIMAGE* GetSkinImagePreviewMin();
SKINIMAGE* GetSkinImagePreviewPlay();
SKINIMAGE* GetSkinImagePreviewPause();
SKINIMAGE* GetSkinImagePreviewFullScreen();
SKINIMAGE* GetSkinImagePreviewSliderHead();
SKINIMAGE* GetSkinImagePreviewSliderLeft();
SKINIMAGE* GetSkinImagePreviewSliderRight();
SKINIMAGE* GetSkinImagePreviewExitFullScreen();
SKINIMAGE* GetSkinImageCaptionEditOption();
SKINIMAGE* GetSkinImageDialogClose();
SKINIMAGE* GetSkinImageMsgError();
SKINIMAGE* GetSkinImageMsgWarning();
SKINIMAGE* GetSkinImageMsgHelp();
SKINIMAGE* GetSkinImageCaptionEditBold();
SKINIMAGE* GetSkinImageCaptionEditItalic();
SKINIMAGE* GetSkinImageCaptionEditUnderline();
SKINIMAGE* GetSkinImageCaptionEditSliderHead();
SKINIMAGE* GetSkinImageCaptionEditSliderLeft();
SKINIMAGE* GetSkinImageCaptionEditSliderRight();
SKINIMAGE* GetSkinImageCaptionEditNormalAlignment();
SKINIMAGE* GetSkinImageCaptionEditLeftAlignment();
SKINIMAGE* GetSkinImageCaptionEditCenterAlignment();
SKINIMAGE* GetSkinImageCaptionEditRightAlignment();
SKINIMAGE* GetSkinImageCaptionEditBottomPosition();
SKINIMAGE* GetSkinImageCaptionEditMiddlePosition();
SKINIMAGE* GetSkinImageCaptionEditTopPosition();
SKINIMAGE* GetSkinImagePropertySwitch();
SKINIMAGE* GetSkinImageAudioEffectFadeIn();
SKINIMAGE* GetSkinImageAudioEffectFadeOut();
SKINIMAGE* GetSkinImageCanvasOptionLock();
SKINIMAGE* GetSkinImageAppBanner();
SKINIMAGE* GetSkinImageAboutDlgBanner();
SKINIMAGE* GetSkinImageComboBoxArrow();
SKINIMAGE* GetSkinImageWatermarkPosition();
SKINIMAGE* GetSkinImageWatermarkSliderOpacityLeft();
SKINIMAGE* GetSkinImageWatermarkSliderOpacityRight();
SKINIMAGE* GetSkinImageWatermarkSliderOpacityHead();
SKINIMAGE* GetSkinImageLayerPropertyArrowUp();
SKINIMAGE* GetSkinImageLayerPropertyArrowDown();
// There are 148 image accessors for 151 members, the difference being the three without one. A new
// member needs SKIN_IMAGE_COUNT raised and an entry in the table behind GetSkinImageFile, from
// which the loader takes file name, state count and layout.
SKINIMAGE* GetSkinImageMissingMediaEffect();

// Colour accessors, with their slots.
COLORREF GetSkinColorTitleText();  // 0
// Where a name ends in a number, that number is the slot; for the other names only the trailing
// comment gives it. The value is a COLORREF (0x00BBGGRR, no alpha), so GDI+ code has to convert it
// to ARGB first.
COLORREF GetSkinColor1();  // 1
COLORREF GetSkinColorFrameBorder();  // 2
COLORREF GetSkinColorCaptionButtonBk();  // 3
// Slot 4 has no accessor; SkinColorAt(4) reads it.
COLORREF GetSkinColor5();  // 5
COLORREF GetSkinColor6();  // 6
COLORREF GetSkinColorCloseHoverBk();  // 7
COLORREF GetSkinColorClosePressedBk();  // 8
COLORREF GetSkinColor9();  // 9
COLORREF GetSkinColor10();  // 10
COLORREF GetSkinColor11();  // 11
COLORREF GetSkinColor13();  // 13
COLORREF GetSkinColor14();  // 14
COLORREF GetSkinColor15();  // 15
// Slots 16 and 17 are skipped here, as 12 is above, so a slot cannot be worked out from a
// declaration's position in the list.
COLORREF GetSkinColorLibraryBk();  // 18
COLORREF GetSkinColor19();  // 19
COLORREF GetSkinColor20();  // 20
COLORREF GetSkinColor22();  // 22
COLORREF GetSkinColorToolbarBk();  // 23
COLORREF GetSkinColorSeparator();  // 24
COLORREF GetSkinColorTabPopupBk();  // 26
COLORREF GetSkinColor27();  // 27
COLORREF GetSkinColor28();  // 28
COLORREF GetSkinColor29();  // 29
COLORREF GetSkinColor30();  // 30
COLORREF GetSkinColor31();  // 31
COLORREF GetSkinColor32();  // 32
COLORREF GetSkinColorMediaItemText();  // 33
COLORREF GetSkinColor34();  // 34
COLORREF GetSkinColor35();  // 35
COLORREF GetSkinColorTabPageBk();  // 36
COLORREF GetSkinColorLibraryPaneBk();  // 37
COLORREF GetSkinColor38();  // 38
COLORREF GetSkinColorLibraryListBk();  // 39
COLORREF GetSkinColorMediaItemFrame();  // 40
COLORREF GetSkinColorSelection();  // 41
COLORREF GetSkinColorMediaItemBk();  // 42
COLORREF GetSkinColor43();  // 43
// A brush or pen made from one of these colours belongs to the code that made it and has to be
// deleted there; the skin holds only the colour value.
COLORREF GetSkinColorButtonBk();  // 44
COLORREF GetSkinColorButtonHoverBk();  // 45
COLORREF GetSkinColorButtonPressedBk();  // 46
COLORREF GetSkinColorButtonCheckedBk();  // 47
COLORREF GetSkinColorButtonBorder();  // 48
COLORREF GetSkinColor49();  // 49
COLORREF GetSkinColorPanelBk();  // 50
COLORREF GetSkinColorPopupBk();  // 51
COLORREF GetSkinColor52();  // 52
COLORREF GetSkinColor53();  // 53
// The numbering jumps from 53 to 64: slots 54 to 63 are the longest run without accessors and can
// be reached only by number.
COLORREF GetSkinColorTimelineElementDimBk();  // 64
COLORREF GetSkinColor65();  // 65
COLORREF GetSkinColorTrackBk();  // 66
COLORREF GetSkinColor67();  // 67
COLORREF GetSkinColor68();  // 68
COLORREF GetSkinColor69();  // 69
COLORREF GetSkinColor70();  // 70
COLORREF GetSkinColor71();  // 71
COLORREF GetSkinColor72();  // 72
COLORREF GetSkinColor73();  // 73
COLORREF GetSkinColorLibraryItemBk();  // 74
COLORREF GetSkinColorLibraryItemText();  // 75
COLORREF GetSkinColor76();  // 76
COLORREF GetSkinColor77();  // 77
COLORREF GetSkinColorTimelineHandle();  // 78
COLORREF GetSkinColorAccent();  // 79
COLORREF GetSkinColor80();  // 80
COLORREF GetSkinColor82();  // 82
COLORREF GetSkinColor83();  // 83
COLORREF GetSkinColorTimelineElementBk();  // 84
COLORREF GetSkinColor85();  // 85
COLORREF GetSkinColor86();  // 86
COLORREF GetSkinColor87();  // 87
COLORREF GetSkinColor88();  // 88
COLORREF GetSkinColor89();  // 89
COLORREF GetSkinColor90();  // 90
COLORREF GetSkinColor91();  // 91
COLORREF GetSkinColorDialogBk();  // 92
COLORREF GetSkinColorGroupBoxBk();  // 93
COLORREF GetSkinColorGroupBoxText();  // 94
// A shade without a slot of its own can be derived with LightenColor, which limits each channel
// separately: 250 raised by 20 becomes 255, so a strong change can shift the hue.
COLORREF GetSkinColorDialogText();  // 95
COLORREF GetSkinColor96();  // 96
COLORREF GetSkinColor97();  // 97
COLORREF GetSkinColor98();  // 98
COLORREF GetSkinColor100();  // 100
COLORREF GetSkinColor101();  // 101
COLORREF GetSkinColor102();  // 102
COLORREF GetSkinColor103();  // 103
COLORREF GetSkinColorCaptionText();  // 104
COLORREF GetSkinColor105();  // 105
COLORREF GetSkinColor106();  // 106
COLORREF GetSkinColor107();  // 107
COLORREF GetSkinColorCaptionTextDimmed();  // 108
COLORREF GetSkinColor109();  // 109
COLORREF GetSkinColor110();  // 110
COLORREF GetSkinColor111();  // 111
COLORREF GetSkinColor112();  // 112
COLORREF GetSkinColor113();  // 113
COLORREF GetSkinColor114();  // 114
COLORREF GetSkinColor115();  // 115
COLORREF GetSkinColor116();  // 116
COLORREF GetSkinColor117();  // 117
COLORREF GetSkinColor119();  // 119
COLORREF GetSkinColor120();  // 120
COLORREF GetSkinColor121();  // 121
COLORREF GetSkinColor122();  // 122
COLORREF GetSkinColor123();  // 123
// Slot 124 is the last, SKIN_COLOR_COUNT - 1. SKINCOLORS does not check its index, so a new slot
// 125 needs the count raised first; otherwise it would lie outside the array.
COLORREF GetSkinColor124();  // 124
