/*
 * Holds the skin's shared state: the image sets and colour tables per theme, the index of the
 * theme in use, and the fixed lists that say which file or colour belongs in which slot. The
 * loader walks those lists through GetSkinImageFile and GetDarkSkinColorValues and writes the
 * results into the global tables. Drawing code reads them back through the named getters, which
 * pass a slot number to SkinImageAt or SkinColorAt. The slot number is the only link between list
 * and getter, so both must change together. Until the loader has run, the getters have no loaded
 * pictures or colours to give.
 */
#include "SkinTables.h"

#include <new>

// One set per theme. The loaded bitmaps stay in these slots, and the getters hand out pointers
// into them, so callers must not delete what they receive.
SKINIMAGESET g_SkinImageSets[SKIN_THEME_COUNT];
SKINCOLORS g_SkinColors[SKIN_THEME_COUNT];
// Image and colour themes are selected separately; InitSkin sets both to 0.
int g_nSkinImageTheme = 0;
int g_nSkinColorTheme = 0;

namespace {

// The row's position is its slot number, so a row inserted in the middle would shift the later
// ones away from their getters. A row gives the file name relative to the scale folder, the number
// of states in the picture and whether they lie side by side. Too many rows would not compile, but
// too few would leave null file names at the end.
const SKINIMAGEFILE kSkinImageFiles[SKIN_IMAGE_COUNT] = {
    {u"Caption_Close.png", 1, 1},  // 0
    {u"Caption_Min.png", 1, 1},  // 1
    {u"Caption_Max.png", 1, 1},  // 2
    {u"Caption_Restore.png", 1, 1},  // 3
    {u"Caption_Record.png", 1, 1},  // 4
    {u"Caption_Percentage.png", 2, 1},  // 5
    {u"Caption_Edit.png", 2, 1},  // 6
    {u"Caption_Crop.png", 2, 1},  // 7
    {u"Caption_Pan.png", 2, 1},  // 8
    {u"Caption_Share.png", 1, 1},  // 9
    {u"Caption_Orvane.png", 1, 1},  // 10
    {u"Caption_Orvane_Message.png", 1, 1},  // 11
    {u"Library_Media.png", 1, 1},  // 12
    {u"Library_Caption.png", 1, 1},  // 13
    {u"Library_Audio_Recorder.png", 1, 1},  // 14
    {u"Library_Audio_Effect.png", 1, 1},  // 15
    {u"Library_Transition.png", 1, 1},  // 16
    {u"Library_Filter.png", 1, 1},  // 17
    {u"Track_Zoomout.png", 1, 1},  // 18
    {u"Track_Zoomin.png", 1, 1},  // 19
    {u"Track_Undo.png", 2, 1},  // 20
    {u"Track_Redo.png", 2, 1},  // 21
    {u"Track_Split.png", 2, 1},  // 22
    {u"Track_Copy.png", 2, 1},  // 23
    {u"Track_Cut.png", 2, 1},  // 24
    {u"Track_Paste.png", 2, 1},  // 25
    {u"Track_SeekLeft.png", 2, 1},  // 26
    {u"Track_SeekRight.png", 2, 1},  // 27
    {u"Track_SeekPlayhead.png", 2, 1},  // 28
    {u"Track_Slider_Channel_Left.png", 1, 1},  // 29
    {u"Track_Slider_Channel_Right.png", 1, 1},  // 30
    {u"Track_Slider_Channel_Top.png", 1, 1},  // 31
    {u"Track_Slider_Channel_Bottom.png", 1, 1},  // 32
    {u"Track_Slider_Button.png", 1, 1},  // 33
    {u"Track_Slider_Button_Small.png", 1, 1},  // 34
    {u"Slider_Flag.png", 1, 1},  // 35
    {u"Track_Add.png", 4, 0},  // 36
    {u"Track_Enable.png", 2, 1},  // 37
    {u"Track_Disable.png", 2, 1},  // 38
    {u"Track_Lock.png", 2, 1},  // 39
    {u"Track_Unlock.png", 2, 1},  // 40
    {u"Track_Lock_Effect.png", 1, 1},  // 41
    {u"Player_Play.png", 4, 1},  // 42
    {u"Player_Pause.png", 4, 1},  // 43
    {u"Player_Previous_Frame.png", 4, 1},  // 44
    {u"Player_Next_Frame.png", 4, 1},  // 45
    {u"Player_Previous_Media.png", 4, 1},  // 46
    {u"Player_Next_Media.png", 4, 1},  // 47
    {u"Player_Slider_Head.png", 1, 1},  // 48
    {u"Player_Slider_Left.png", 1, 1},  // 49
    {u"Player_Slider_Right.png", 1, 1},  // 50
    {u"Player_Volume.png", 4, 1},  // 51
    {u"Player_Volume_Slider_Head.png", 1, 1},  // 52
    {u"Player_Volume_Slider_Bottom.png", 1, 1},  // 53
    {u"Player_Volume_Slider_Top.png", 1, 1},  // 54
    {u"Player_Mute.png", 4, 1},  // 55
    {u"Horizontal_Scroll.png", 4, 0},  // 56
    {u"Vertical_Scroll.png", 4, 1},  // 57
    {u"Media_Add.png", 2, 1},  // 58
    {u"Media_Bin_Empty.png", 1, 1},  // 59
    {u"Media_Bin_Import.png", 4, 0},  // 60
    {u"Media_Remove.png", 2, 1},  // 61
    {u"Media_Thumb_View.png", 2, 1},  // 62
    {u"Media_List_View.png", 2, 1},  // 63
    {u"Thumbnail_Video.png", 1, 1},  // 64
    {u"Thumbnail_Audio.png", 1, 1},  // 65
    {u"Thumbnail_Image.png", 1, 1},  // 66
    {u"Audio_Thumnail_Default.png", 1, 1},  // 67
    {u"Invalid_Media.png", 1, 1},  // 68
    {u"Missing_Media.png", 1, 1},  // 69
    {u"Transitions/Trans_From.png", 1, 1},  // 70
    {u"Transitions/Trans_To.png", 1, 1},  // 71
    {u"Timeline_Left.png", 1, 1},  // 72
    {u"Timeline_Right.png", 1, 1},  // 73
    {u"Timeline_Playhead.png", 1, 1},  // 74
    {u"Transitions/Trans_SlideLeft.png", 1, 1},  // 75
    {u"Transitions/Trans_SlideRight.png", 1, 1},  // 76
    {u"Transitions/Trans_Barn.png", 1, 1},  // 77
    {u"Transitions/Trans_Blinds.png", 1, 1},  // 78
    {u"Transitions/Trans_Checkerboard.png", 1, 1},  // 79
    {u"Transitions/Trans_DepositUp.png", 1, 1},  // 80
    {u"Transitions/Trans_Fade.png", 1, 1},  // 81
    {u"Transitions/Trans_Fold.png", 1, 1},  // 82
    {u"Transitions/Trans_Insert.png", 1, 1},  // 83
    {u"Transitions/Trans_Pixelate.png", 1, 1},  // 84
    {u"Transitions/Trans_RoundZoom.png", 1, 1},  // 85
    {u"Transitions/Trans_Skew.png", 1, 1},  // 86
    {u"Transitions/Trans_ZigZag.png", 1, 1},  // 87
    {u"AudioRecorder_CD_Left.png", 1, 1},  // 88
    {u"AudioRecorder_CD_Right.png", 1, 1},  // 89
    {u"AudioRecorder_Device.png", 1, 1},  // 90
    {u"AudioRecorder_Record.png", 4, 0},  // 91
    {u"AudioRecorder_Stop.png", 4, 0},  // 92
    {u"AudioRecorder_Volume_Left.png", 1, 1},  // 93
    {u"AudioRecorder_Volume_Right.png", 1, 1},  // 94
    {u"AudioRecorder_Refresh.png", 2, 1},  // 95
    {u"Filters/ImageFilter_BlackWhite.png", 1, 1},  // 96
    {u"Filters/ImageFilter_Exposure.png", 1, 1},  // 97
    {u"Filters/ImageFilter_RGB.png", 1, 1},  // 98
    {u"Filters/ImageFilter_PhotoEffect.png", 1, 1},  // 99
    {u"Filters/ImageFilter_AddColor.png", 1, 1},  // 100
    {u"Filters/ImageFilter_Blur.png", 1, 1},  // 101
    {u"Filters/ImageFilter_ColorEQ.png", 1, 1},  // 102
    {u"Filters/ImageFilter_TonalLift.png", 1, 1},  // 103
    {u"Filters/ImageFilter_Sharpen.png", 1, 1},  // 104
    {u"Filters/ImageFilter_Vibrance.png", 1, 1},  // 105
    {u"Filters/ImageFilter_Vignette.png", 1, 1},  // 106
    {u"Filters/ImageFilter_WhiteBalance.png", 1, 1},  // 107
    {u"Preview_Close.png", 2, 1},  // 108
    {u"Preview_Max.png", 2, 1},  // 109
    {u"Preview_Restore.png", 2, 1},  // 110
    {u"Preview_Min.png", 2, 1},  // 111
    {u"Preview_Play.png", 4, 1},  // 112
    {u"Preview_Pause.png", 4, 1},  // 113
    {u"Preview_FullScreen.png", 4, 1},  // 114
    {u"Preview_Slider_Head.png", 1, 1},  // 115
    {u"Preview_Slider_Left.png", 1, 1},  // 116
    {u"Preview_Slider_Right.png", 1, 1},  // 117
    {u"Preview_ExitFullScreen.png", 4, 1},  // 118
    {u"CaptionEdit_Option.png", 1, 1},  // 119
    {u"Dialog_Close.png", 2, 1},  // 120
    {u"Msg_Error.png", 1, 1},  // 121
    {u"Msg_Warning.png", 1, 1},  // 122
    {u"Msg_Help.png", 1, 1},  // 123
    {u"CaptionEdit_Bold.png", 2, 1},  // 124
    {u"CaptionEdit_Italic.png", 2, 1},  // 125
    {u"CaptionEdit_Underline.png", 2, 1},  // 126
    {u"CaptionEdit_Slider_Head.png", 1, 1},  // 127
    {u"CaptionEdit_Slider_Left.png", 1, 1},  // 128
    {u"CaptionEdit_Slider_Right.png", 1, 1},  // 129
    {u"CaptionEdit_Normal_Alignment.png", 2, 1},  // 130
    {u"CaptionEdit_Left_Alignment.png", 2, 1},  // 131
    {u"CaptionEdit_Center_Alignment.png", 2, 1},  // 132
    {u"CaptionEdit_Right_Alignment.png", 2, 1},  // 133
    {u"CaptionEdit_Bottom_Position.png", 2, 1},  // 134
    {u"CaptionEdit_Middle_Position.png", 2, 1},  // 135
    {u"CaptionEdit_Top_Position.png", 2, 1},  // 136
    {u"Property_Switch.png", 1, 1},  // 137
    {u"AudioEffect_Fade_In.png", 1, 1},  // 138
    {u"AudioEffect_Fade_Out.png", 1, 1},  // 139
    {u"Canvas_Option_Lock.png", 3, 1},  // 140
    {u"App_Banner.png", 1, 1},  // 141
    {u"AboutDlg_Banner.png", 1, 1},  // 142
    {u"ComboBox_Arrow.png", 3, 1},  // 143
    {u"Watermark_Position.png", 4, 1},  // 144
    {u"Watermark_Slider_Opacity_Left.png", 1, 1},  // 145
    {u"Watermark_Slider_Opacity_Right.png", 1, 1},  // 146
    {u"Watermark_Slider_Opacity_Head.png", 1, 1},  // 147
    {u"Layer_Property_Arrow_Up.png", 1, 1},  // 148
    {u"Layer_Property_Arrow_Down.png", 1, 1},  // 149
    {u"Missing_Media_Effect.png", 1, 1},  // 150
};

// Pairs a slot with its dark colour. The slot is written out because the numbering has gaps, for
// example at 4, 12 and 54 to 63, so the order of the rows does not matter. Several slots share a
// value but stay separate, which lets one part of the interface be recoloured without touching
// another.
const SKINCOLORVALUE kDarkSkinColors[] = {
    {0, RGB(0xCE, 0xD8, 0xDF)},
    {1, RGB(0x18, 0x83, 0xD7)},
    {2, RGB(0x39, 0x39, 0x39)},
    {3, RGB(0x20, 0x2B, 0x32)},
    {5, RGB(0x31, 0x3F, 0x49)},
    {6, RGB(0x18, 0x20, 0x26)},
    {7, RGB(0xB5, 0x27, 0x24)},
    {8, RGB(0x95, 0x10, 0x0E)},
    {9, RGB(0xCE, 0xD8, 0xDF)},
    {10, RGB(0x28, 0x35, 0x3E)},
    {11, RGB(0xDE, 0xE0, 0xE2)},
    {13, RGB(0x31, 0x3F, 0x49)},
    {14, RGB(0x1C, 0x1F, 0x21)},
    {15, RGB(0x2D, 0x36, 0x3D)},
    {18, RGB(0x20, 0x2B, 0x32)},
    {19, RGB(0x17, 0x20, 0x27)},
    {20, RGB(0x15, 0x1D, 0x24)},
    {22, RGB(0x1B, 0x2B, 0x35)},
    {23, RGB(0x20, 0x2B, 0x32)},
    {24, RGB(0x0C, 0x13, 0x1B)},
    {26, RGB(0x28, 0x35, 0x3E)},
    {27, RGB(0x28, 0x35, 0x3E)},
    {28, RGB(0x4F, 0x5C, 0x65)},
    {29, RGB(0x20, 0x2B, 0x32)},
    {30, RGB(0x20, 0x2B, 0x32)},
    {31, RGB(0x19, 0x1B, 0x1E)},
    {32, RGB(0x23, 0x71, 0xC1)},
    {33, RGB(0xDE, 0xE0, 0xE2)},
    {34, RGB(0x23, 0x86, 0xEC)},
    {35, RGB(0x22, 0x2B, 0x32)},
    {36, RGB(0x17, 0x20, 0x27)},
    {37, RGB(0x17, 0x20, 0x27)},
    {38, RGB(0x21, 0x2C, 0x32)},
    {39, RGB(0x20, 0x2B, 0x32)},
    {40, RGB(0x2A, 0x38, 0x40)},
    {41, RGB(0x24, 0x86, 0xEC)},
    {42, RGB(0x33, 0x3C, 0x43)},
    {43, RGB(0x4F, 0x5C, 0x65)},
    {44, RGB(0x20, 0x2B, 0x32)},
    {45, RGB(0x1A, 0x24, 0x29)},
    {46, RGB(0x18, 0x20, 0x24)},
    {47, RGB(0x1C, 0x1F, 0x21)},
    {48, RGB(0x2D, 0x36, 0x3D)},
    {49, RGB(0x12, 0x1A, 0x1D)},
    {50, RGB(0x20, 0x2B, 0x32)},
    {51, RGB(0x0F, 0x14, 0x19)},
    {52, RGB(0x19, 0x24, 0x2B)},
    {53, RGB(0x18, 0x21, 0x27)},
    {64, RGB(0x0F, 0x14, 0x19)},
    {65, RGB(0x28, 0x35, 0x3E)},
    {66, RGB(0x20, 0x2B, 0x32)},
    {67, RGB(0x19, 0x21, 0x26)},
    {68, RGB(0x0B, 0x0F, 0x13)},
    {69, RGB(0x25, 0x29, 0x2D)},
    {70, RGB(0x15, 0x1D, 0x22)},
    {71, RGB(0x20, 0x2B, 0x32)},
    {72, RGB(0x15, 0x1A, 0x20)},
    {73, RGB(0xBB, 0xC5, 0xCB)},
    {74, RGB(0x2A, 0x38, 0x40)},
    {75, RGB(0xBA, 0xC4, 0xCB)},
    {76, RGB(0x10, 0xC0, 0x20)},
    {77, RGB(0x10, 0xC0, 0x20)},
    {78, RGB(0x23, 0x86, 0xEC)},
    {79, RGB(0xF9, 0xC2, 0x03)},
    {80, RGB(0x18, 0x21, 0x27)},
    {82, RGB(0xBB, 0xC6, 0xCC)},
    {83, RGB(0x35, 0xB5, 0xD3)},
    {84, RGB(0x33, 0x3C, 0x43)},
    {85, RGB(0x11, 0x17, 0x1C)},
    {86, RGB(0x30, 0x59, 0x81)},
    {87, RGB(0xBA, 0xC4, 0xCB)},
    {88, RGB(0x5A, 0x64, 0x6B)},
    {89, RGB(0x1A, 0x24, 0x2C)},
    {90, RGB(0x31, 0x59, 0x81)},
    {91, RGB(0x17, 0x20, 0x26)},
    {92, RGB(0x21, 0x2B, 0x32)},
    {93, RGB(0x12, 0x19, 0x1D)},
    {94, RGB(0xCE, 0xD8, 0xDF)},
    {95, RGB(0xAA, 0xB0, 0xB5)},
    {96, RGB(0x21, 0x2B, 0x32)},
    {97, RGB(0xBA, 0xC4, 0xCB)},
    {98, RGB(0x20, 0x2B, 0x32)},
    {100, RGB(0xFF, 0xFF, 0xFF)},
    {101, RGB(0x30, 0x3B, 0x43)},
    {102, RGB(0x1A, 0x24, 0x29)},
    {103, RGB(0x14, 0x73, 0xE6)},
    {104, RGB(0xBA, 0xC4, 0xCB)},
    {105, RGB(0x27, 0x31, 0x38)},
    {106, RGB(0x1F, 0x29, 0x2F)},
    {107, RGB(0x5F, 0x65, 0x69)},
    {108, RGB(0x54, 0x5A, 0x5F)},
    {109, RGB(0x68, 0x68, 0xA8)},
    {110, RGB(0x4C, 0x4C, 0x4C)},
    {111, RGB(0x55, 0x6A, 0x7B)},
    {112, RGB(0xF0, 0xFF, 0x00)},
    {113, RGB(0xDB, 0xE8, 0x10)},
    {114, RGB(0xF3, 0xF9, 0x93)},
    {115, RGB(0x03, 0xA2, 0xC7)},
    {116, RGB(0x15, 0x1A, 0x1F)},
    {117, RGB(0x1A, 0x20, 0x26)},
    {119, RGB(0x21, 0x2B, 0x32)},
    {120, RGB(0x35, 0x44, 0x51)},
    {121, RGB(0xBB, 0xC5, 0xCB)},
    {122, RGB(0x47, 0x51, 0x57)},
    {123, RGB(0x2F, 0x37, 0x3E)},
    {124, RGB(0x7B, 0x33, 0xD1)},
};

// Created on first use by GetAlphaBlendFunction and released by FreeAlphaBlendFunction.
BLENDFUNCTION* g_pBlendFunction = nullptr;

}  // namespace

// The loader's way into the file list. An index outside 0 to SKIN_IMAGE_COUNT - 1 gives null,
// which the caller has to expect.
const SKINIMAGEFILE* GetSkinImageFile(int k) {
  if (k < 0 || k >= SKIN_IMAGE_COUNT) return nullptr;
  return &kSkinImageFiles[k];
}

// Returns the list itself and, if count is given, its number of rows. That is the row count, not
// the highest slot, which is 124; loop over the rows and use each row's slot as the target.
const SKINCOLORVALUE* GetDarkSkinColorValues(int* count) {
  if (count) *count = (int)(sizeof(kDarkSkinColors) / sizeof(kDarkSkinColors[0]));
  return kDarkSkinColors;
}

// Gives the address of the slot in the current theme, not a copy. The address stays valid while
// the program runs, but reloading or resetting the skin changes what it holds.
SKINIMAGE* SkinImageAt(int k) { return &g_SkinImageSets[g_nSkinImageTheme][k]; }

// Returns the colour by value, so code that keeps it must ask again after the colours are
// reloaded.
COLORREF SkinColorAt(int k) { return g_SkinColors[g_nSkinColorTheme][k]; }

// All callers share one structure. A second call changes the constant alpha seen through a pointer
// from the first, so use the result at once: asking for 255 and then 128 leaves both pointers at
// 128.
BLENDFUNCTION* GetAlphaBlendFunction(BYTE constantAlpha) {
  if (!g_pBlendFunction) {
    g_pBlendFunction = new BLENDFUNCTION;
    g_pBlendFunction->BlendOp = AC_SRC_OVER;
    g_pBlendFunction->BlendFlags = 0;
    // Per-pixel alpha makes AlphaBlend expect premultiplied colours, which is what
    // PremultiplyAlpha prepares.
    g_pBlendFunction->AlphaFormat = AC_SRC_ALPHA;
  }
  g_pBlendFunction->SourceConstantAlpha = constantAlpha;
  return g_pBlendFunction;
}

// Pointers handed out before are invalid after this. Calling it twice does no harm, and the next
// request creates a new structure.
void FreeAlphaBlendFunction() {
  delete g_pBlendFunction;
  g_pBlendFunction = nullptr;
}

// From here on each getter names one row of the file list, and its number must match that row.
// GetSkinImageWatermarkPosition, for example, reads slot 144, which the loader fills from
// Watermark_Position.png.
SKINIMAGE* GetSkinImageCaptionClose() { return SkinImageAt(0); }
SKINIMAGE* GetSkinImageCaptionMin() { return SkinImageAt(1); }
SKINIMAGE* GetSkinImageCaptionMax() { return SkinImageAt(2); }
SKINIMAGE* GetSkinImageCaptionRestore() { return SkinImageAt(3); }
SKINIMAGE* GetSkinImageCaptionRecord() { return SkinImageAt(4); }
// This picture and the next one hold two states side by side, while slots 0 to 4 hold a single
// state.
SKINIMAGE* GetSkinImageCaptionPercentage() { return SkinImageAt(5); }
SKINIMAGE* GetSkinImageCaptionEdit() { return SkinImageAt(6); }
// The number goes from 6 to 8 because slot 7 belongs to Caption_Crop.png; count table rows, not
// getters.
SKINIMAGE* GetSkinImageCaptionPan() { return SkinImageAt(8); }
SKINIMAGE* GetSkinImageCaptionShare() { return SkinImageAt(9); }
SKINIMAGE* GetSkinImageCaptionOrvane() { return SkinImageAt(10); }
SKINIMAGE* GetSkinImageCaptionOrvaneMessage() { return SkinImageAt(11); }
// Slots 12 to 17 are single-state pictures, so they carry no separate look for hover or selection.
SKINIMAGE* GetSkinImageLibraryMedia() { return SkinImageAt(12); }
SKINIMAGE* GetSkinImageLibraryCaption() { return SkinImageAt(13); }
SKINIMAGE* GetSkinImageLibraryAudioRecorder() { return SkinImageAt(14); }
SKINIMAGE* GetSkinImageLibraryAudioEffect() { return SkinImageAt(15); }
SKINIMAGE* GetSkinImageLibraryTransition() { return SkinImageAt(16); }
SKINIMAGE* GetSkinImageLibraryFilter() { return SkinImageAt(17); }
// The two zoom pictures have one state each, unlike the track buttons that follow them.
SKINIMAGE* GetSkinImageTrackZoomout() { return SkinImageAt(18); }
SKINIMAGE* GetSkinImageTrackZoomin() { return SkinImageAt(19); }
// Slots 20 to 28 hold two states side by side, so code drawing one of them must pick its half of
// the bitmap.
SKINIMAGE* GetSkinImageTrackUndo() { return SkinImageAt(20); }
SKINIMAGE* GetSkinImageTrackRedo() { return SkinImageAt(21); }
SKINIMAGE* GetSkinImageTrackSplit() { return SkinImageAt(22); }
SKINIMAGE* GetSkinImageTrackCopy() { return SkinImageAt(23); }
SKINIMAGE* GetSkinImageTrackCut() { return SkinImageAt(24); }
SKINIMAGE* GetSkinImageTrackPaste() { return SkinImageAt(25); }
SKINIMAGE* GetSkinImageTrackSeekLeft() { return SkinImageAt(26); }
SKINIMAGE* GetSkinImageTrackSeekRight() { return SkinImageAt(27); }
SKINIMAGE* GetSkinImageTrackSeekPlayhead() { return SkinImageAt(28); }
// The channel comes in two pairs: left and right in slots 29 and 30, top and bottom in 31 and 32.
SKINIMAGE* GetSkinImageTrackSliderChannelLeft() { return SkinImageAt(29); }
SKINIMAGE* GetSkinImageTrackSliderChannelRight() { return SkinImageAt(30); }
SKINIMAGE* GetSkinImageTrackSliderChannelTop() { return SkinImageAt(31); }
SKINIMAGE* GetSkinImageTrackSliderChannelBottom() { return SkinImageAt(32); }
// The thumb exists in two sizes as separate files, in this slot and the next.
SKINIMAGE* GetSkinImageTrackSliderButton() { return SkinImageAt(33); }
SKINIMAGE* GetSkinImageTrackSliderButtonSmall() { return SkinImageAt(34); }
SKINIMAGE* GetSkinImageSliderFlag() { return SkinImageAt(35); }
// Four states that are not side by side: the horizontal flag is 0, as it also is for slots 56, 60,
// 91 and 92.
SKINIMAGE* GetSkinImageTrackAdd() { return SkinImageAt(36); }
// Enable and disable are two files rather than two states of one, and each has two states of its
// own. Lock and unlock work the same way.
SKINIMAGE* GetSkinImageTrackEnable() { return SkinImageAt(37); }
SKINIMAGE* GetSkinImageTrackDisable() { return SkinImageAt(38); }
SKINIMAGE* GetSkinImageTrackLock() { return SkinImageAt(39); }
SKINIMAGE* GetSkinImageTrackUnlock() { return SkinImageAt(40); }
// Has a single state, unlike the lock and unlock pictures before it.
SKINIMAGE* GetSkinImageTrackLockEffect() { return SkinImageAt(41); }
// Slots 42 to 47 share one layout, four states side by side, so play and pause can be exchanged on
// a button without changing how states are cut out.
SKINIMAGE* GetSkinImagePlayerPlay() { return SkinImageAt(42); }
SKINIMAGE* GetSkinImagePlayerPause() { return SkinImageAt(43); }
SKINIMAGE* GetSkinImagePlayerPreviousFrame() { return SkinImageAt(44); }
SKINIMAGE* GetSkinImagePlayerNextFrame() { return SkinImageAt(45); }
SKINIMAGE* GetSkinImagePlayerPreviousMedia() { return SkinImageAt(46); }
SKINIMAGE* GetSkinImagePlayerNextMedia() { return SkinImageAt(47); }
// The slider is made of three single-state parts stored as head, left, right.
SKINIMAGE* GetSkinImagePlayerSliderHead() { return SkinImageAt(48); }
SKINIMAGE* GetSkinImagePlayerSliderLeft() { return SkinImageAt(49); }
SKINIMAGE* GetSkinImagePlayerSliderRight() { return SkinImageAt(50); }
// Has the same four-state layout as the mute picture in slot 55, so either fits the same button.
SKINIMAGE* GetSkinImagePlayerVolume() { return SkinImageAt(51); }
SKINIMAGE* GetSkinImagePlayerVolumeSliderHead() { return SkinImageAt(52); }
// This channel is divided into bottom and top, where the player slider has left and right.
SKINIMAGE* GetSkinImagePlayerVolumeSliderBottom() { return SkinImageAt(53); }
SKINIMAGE* GetSkinImagePlayerVolumeSliderTop() { return SkinImageAt(54); }
SKINIMAGE* GetSkinImagePlayerMute() { return SkinImageAt(55); }
// The flag describes how the states lie in the file, not which way the bar runs:
// Horizontal_Scroll.png has 0 and Vertical_Scroll.png has 1.
SKINIMAGE* GetSkinImageHorizontalScroll() { return SkinImageAt(56); }
SKINIMAGE* GetSkinImageVerticalScroll() { return SkinImageAt(57); }
// Two states side by side, like the remove, thumbnail view and list view pictures in slots 61 to
// 63.
SKINIMAGE* GetSkinImageMediaAdd() { return SkinImageAt(58); }
SKINIMAGE* GetSkinImageMediaBinEmpty() { return SkinImageAt(59); }
// Four states with the horizontal flag 0, while the neighbouring media pictures use 1.
SKINIMAGE* GetSkinImageMediaBinImport() { return SkinImageAt(60); }
SKINIMAGE* GetSkinImageMediaRemove() { return SkinImageAt(61); }
SKINIMAGE* GetSkinImageMediaThumbView() { return SkinImageAt(62); }
SKINIMAGE* GetSkinImageMediaListView() { return SkinImageAt(63); }
// Slots 64 to 66 are single-state pictures, one each for video, audio and image.
SKINIMAGE* GetSkinImageThumbnailVideo() { return SkinImageAt(64); }
SKINIMAGE* GetSkinImageThumbnailAudio() { return SkinImageAt(65); }
SKINIMAGE* GetSkinImageThumbnailImage() { return SkinImageAt(66); }
// The table row spells the file name the same way; the row has to match the file on disk exactly
// as it is named there.
SKINIMAGE* GetSkinImageAudioThumnailDefault() { return SkinImageAt(67); }
// Invalid and missing media have separate pictures, and a missing media effect has its own in slot
// 150.
SKINIMAGE* GetSkinImageInvalidMedia() { return SkinImageAt(68); }
SKINIMAGE* GetSkinImageMissingMedia() { return SkinImageAt(69); }
// This picture and the next lie in the Transitions subfolder of the scale folder, for example
// Dark/100/Transitions/Trans_From.png below the skin root.
SKINIMAGE* GetSkinImageTransFrom() { return SkinImageAt(70); }
SKINIMAGE* GetSkinImageTransTo() { return SkinImageAt(71); }
// The timeline pictures in slots 72 to 74 sit between two runs of transition pictures, so a range
// of slots is not always one topic.
SKINIMAGE* GetSkinImageTimelineLeft() { return SkinImageAt(72); }
SKINIMAGE* GetSkinImageTimelineRight() { return SkinImageAt(73); }
SKINIMAGE* GetSkinImageTimelinePlayhead() { return SkinImageAt(74); }
// Slots 75 to 87 are the transition pictures proper. They have one state each and also come from
// the Transitions subfolder.
SKINIMAGE* GetSkinImageTransSlideLeft() { return SkinImageAt(75); }
SKINIMAGE* GetSkinImageTransSlideRight() { return SkinImageAt(76); }
SKINIMAGE* GetSkinImageTransBarn() { return SkinImageAt(77); }
SKINIMAGE* GetSkinImageTransBlinds() { return SkinImageAt(78); }
SKINIMAGE* GetSkinImageTransCheckerboard() { return SkinImageAt(79); }
SKINIMAGE* GetSkinImageTransDepositUp() { return SkinImageAt(80); }
SKINIMAGE* GetSkinImageTransFade() { return SkinImageAt(81); }
SKINIMAGE* GetSkinImageTransFold() { return SkinImageAt(82); }
SKINIMAGE* GetSkinImageTransInsert() { return SkinImageAt(83); }
SKINIMAGE* GetSkinImageTransPixelate() { return SkinImageAt(84); }
SKINIMAGE* GetSkinImageTransRoundZoom() { return SkinImageAt(85); }
SKINIMAGE* GetSkinImageTransSkew() { return SkinImageAt(86); }
SKINIMAGE* GetSkinImageTransZigZag() { return SkinImageAt(87); }
// The recorder's disc comes as separate left and right files with one state each.
SKINIMAGE* GetSkinImageAudioRecorderCDLeft() { return SkinImageAt(88); }
SKINIMAGE* GetSkinImageAudioRecorderCDRight() { return SkinImageAt(89); }
SKINIMAGE* GetSkinImageAudioRecorderDevice() { return SkinImageAt(90); }
// The record and stop pictures share a layout of four states with the horizontal flag 0, so they
// can replace each other on a button.
SKINIMAGE* GetSkinImageAudioRecorderRecord() { return SkinImageAt(91); }
SKINIMAGE* GetSkinImageAudioRecorderStop() { return SkinImageAt(92); }
// Left and right parts in two files, following the naming of the slider channels.
SKINIMAGE* GetSkinImageAudioRecorderVolumeLeft() { return SkinImageAt(93); }
SKINIMAGE* GetSkinImageAudioRecorderVolumeRight() { return SkinImageAt(94); }
// Two states side by side, unlike the recorder's four-state record and stop pictures.
SKINIMAGE* GetSkinImageAudioRecorderRefresh() { return SkinImageAt(95); }
// The filter pictures from here to slot 107 have one state each and come from the Filters
// subfolder.
SKINIMAGE* GetSkinImageImageFilterBlackWhite() { return SkinImageAt(96); }
SKINIMAGE* GetSkinImageImageFilterExposure() { return SkinImageAt(97); }
SKINIMAGE* GetSkinImageImageFilterRGB() { return SkinImageAt(98); }
SKINIMAGE* GetSkinImageImageFilterPhotoEffect() { return SkinImageAt(99); }
// The number goes from 99 to 101 because slot 100 belongs to ImageFilter_AddColor.png.
SKINIMAGE* GetSkinImageImageFilterBlur() { return SkinImageAt(101); }
// Slot 102, passed over here, belongs to ImageFilter_ColorEQ.png.
SKINIMAGE* GetSkinImageImageFilterTonalLift() { return SkinImageAt(103); }
SKINIMAGE* GetSkinImageImageFilterSharpen() { return SkinImageAt(104); }
SKINIMAGE* GetSkinImageImageFilterVibrance() { return SkinImageAt(105); }
SKINIMAGE* GetSkinImageImageFilterVignette() { return SkinImageAt(106); }
SKINIMAGE* GetSkinImageImageFilterWhiteBalance() { return SkinImageAt(107); }
// The preview's window buttons have two states and run close, max, restore, min; the caption's in
// slots 0 to 3 have one state and run close, min, max, restore. Offsets from one set do not fit
// the other.
SKINIMAGE* GetSkinImagePreviewClose() { return SkinImageAt(108); }
SKINIMAGE* GetSkinImagePreviewMax() { return SkinImageAt(109); }
SKINIMAGE* GetSkinImagePreviewRestore() { return SkinImageAt(110); }
SKINIMAGE* GetSkinImagePreviewMin() { return SkinImageAt(111); }
// Play, pause and full screen have four states side by side, as the player's own buttons do.
SKINIMAGE* GetSkinImagePreviewPlay() { return SkinImageAt(112); }
SKINIMAGE* GetSkinImagePreviewPause() { return SkinImageAt(113); }
SKINIMAGE* GetSkinImagePreviewFullScreen() { return SkinImageAt(114); }
// Same order of parts as the player slider: head, left, right.
SKINIMAGE* GetSkinImagePreviewSliderHead() { return SkinImageAt(115); }
SKINIMAGE* GetSkinImagePreviewSliderLeft() { return SkinImageAt(116); }
SKINIMAGE* GetSkinImagePreviewSliderRight() { return SkinImageAt(117); }
// The counterpart of slot 114, with the same four-state layout, but stored after the slider parts.
SKINIMAGE* GetSkinImagePreviewExitFullScreen() { return SkinImageAt(118); }
SKINIMAGE* GetSkinImageCaptionEditOption() { return SkinImageAt(119); }
// Two states, where Caption_Close.png has one, so the two are not interchangeable in drawing code.
SKINIMAGE* GetSkinImageDialogClose() { return SkinImageAt(120); }
// The three message pictures in slots 121 to 123 have one state each.
SKINIMAGE* GetSkinImageMsgError() { return SkinImageAt(121); }
SKINIMAGE* GetSkinImageMsgWarning() { return SkinImageAt(122); }
SKINIMAGE* GetSkinImageMsgHelp() { return SkinImageAt(123); }
// Bold, italic and underline have two states side by side.
SKINIMAGE* GetSkinImageCaptionEditBold() { return SkinImageAt(124); }
SKINIMAGE* GetSkinImageCaptionEditItalic() { return SkinImageAt(125); }
SKINIMAGE* GetSkinImageCaptionEditUnderline() { return SkinImageAt(126); }
// Parts are stored head, left, right here, but left, right, head for the opacity slider in slots
// 145 to 147, so a shared offset would mix them up.
SKINIMAGE* GetSkinImageCaptionEditSliderHead() { return SkinImageAt(127); }
SKINIMAGE* GetSkinImageCaptionEditSliderLeft() { return SkinImageAt(128); }
SKINIMAGE* GetSkinImageCaptionEditSliderRight() { return SkinImageAt(129); }
// Slots 130 to 136, four alignments and three positions, all have two states side by side.
SKINIMAGE* GetSkinImageCaptionEditNormalAlignment() { return SkinImageAt(130); }
SKINIMAGE* GetSkinImageCaptionEditLeftAlignment() { return SkinImageAt(131); }
SKINIMAGE* GetSkinImageCaptionEditCenterAlignment() { return SkinImageAt(132); }
SKINIMAGE* GetSkinImageCaptionEditRightAlignment() { return SkinImageAt(133); }
// The positions are stored from bottom to top: 134 bottom, 135 middle, 136 top.
SKINIMAGE* GetSkinImageCaptionEditBottomPosition() { return SkinImageAt(134); }
SKINIMAGE* GetSkinImageCaptionEditMiddlePosition() { return SkinImageAt(135); }
SKINIMAGE* GetSkinImageCaptionEditTopPosition() { return SkinImageAt(136); }
SKINIMAGE* GetSkinImagePropertySwitch() { return SkinImageAt(137); }
SKINIMAGE* GetSkinImageAudioEffectFadeIn() { return SkinImageAt(138); }
SKINIMAGE* GetSkinImageAudioEffectFadeOut() { return SkinImageAt(139); }
// Three states side by side; among the listed files only this one and the combo box arrow in slot
// 143 have three.
SKINIMAGE* GetSkinImageCanvasOptionLock() { return SkinImageAt(140); }
SKINIMAGE* GetSkinImageAppBanner() { return SkinImageAt(141); }
SKINIMAGE* GetSkinImageAboutDlgBanner() { return SkinImageAt(142); }
SKINIMAGE* GetSkinImageComboBoxArrow() { return SkinImageAt(143); }
// Four states side by side. The watermark page gives this one picture to all of its position
// cells.
SKINIMAGE* GetSkinImageWatermarkPosition() { return SkinImageAt(144); }
// The watermark page takes the channel height of its opacity slider from this picture.
SKINIMAGE* GetSkinImageWatermarkSliderOpacityLeft() { return SkinImageAt(145); }
SKINIMAGE* GetSkinImageWatermarkSliderOpacityRight() { return SkinImageAt(146); }
// The width of this picture is taken off the opacity slider's length to get the channel length.
SKINIMAGE* GetSkinImageWatermarkSliderOpacityHead() { return SkinImageAt(147); }
// Up and down arrows are separate single-state files.
SKINIMAGE* GetSkinImageLayerPropertyArrowUp() { return SkinImageAt(148); }
SKINIMAGE* GetSkinImageLayerPropertyArrowDown() { return SkinImageAt(149); }
// The last row of the list. Slot 150 is in use, so SKIN_IMAGE_COUNT has to be at least 151.
SKINIMAGE* GetSkinImageMissingMediaEffect() { return SkinImageAt(150); }

// The colour getters follow the same rule as the image getters: the number must match a slot in
// kDarkSkinColors. Numbers without a dark value, such as 4 or 12, have no getter here.
COLORREF GetSkinColorTitleText() { return SkinColorAt(0); }
COLORREF GetSkinColor1() { return SkinColorAt(1); }
COLORREF GetSkinColorFrameBorder() { return SkinColorAt(2); }
COLORREF GetSkinColorCaptionButtonBk() { return SkinColorAt(3); }
COLORREF GetSkinColor5() { return SkinColorAt(5); }
COLORREF GetSkinColor6() { return SkinColorAt(6); }
// The close button turns a bright red on hover, 0xB5 in the red channel, and darkens to 0x95 when
// pressed.
COLORREF GetSkinColorCloseHoverBk() { return SkinColorAt(7); }
COLORREF GetSkinColorClosePressedBk() { return SkinColorAt(8); }
// Currently equal to the title text in slot 0 and the group box text in slot 94, yet set on its
// own.
COLORREF GetSkinColor9() { return SkinColorAt(9); }
COLORREF GetSkinColor10() { return SkinColorAt(10); }
COLORREF GetSkinColor11() { return SkinColorAt(11); }
COLORREF GetSkinColor13() { return SkinColorAt(13); }
COLORREF GetSkinColor14() { return SkinColorAt(14); }
COLORREF GetSkinColor15() { return SkinColorAt(15); }
// Shares its value with the toolbar, button and panel backgrounds, among others; changing this
// slot alone recolours only what reads it.
COLORREF GetSkinColorLibraryBk() { return SkinColorAt(18); }
COLORREF GetSkinColor19() { return SkinColorAt(19); }
COLORREF GetSkinColor20() { return SkinColorAt(20); }
COLORREF GetSkinColor22() { return SkinColorAt(22); }
COLORREF GetSkinColorToolbarBk() { return SkinColorAt(23); }
COLORREF GetSkinColorSeparator() { return SkinColorAt(24); }
COLORREF GetSkinColorTabPopupBk() { return SkinColorAt(26); }
COLORREF GetSkinColor27() { return SkinColorAt(27); }
COLORREF GetSkinColor28() { return SkinColorAt(28); }
COLORREF GetSkinColor29() { return SkinColorAt(29); }
COLORREF GetSkinColor30() { return SkinColorAt(30); }
COLORREF GetSkinColor31() { return SkinColorAt(31); }
COLORREF GetSkinColor32() { return SkinColorAt(32); }
COLORREF GetSkinColorMediaItemText() { return SkinColorAt(33); }
COLORREF GetSkinColor34() { return SkinColorAt(34); }
COLORREF GetSkinColor35() { return SkinColorAt(35); }
// Tab page and library pane use the same dark value in slots 36 and 37, so they look like one
// surface until one of them is changed.
COLORREF GetSkinColorTabPageBk() { return SkinColorAt(36); }
COLORREF GetSkinColorLibraryPaneBk() { return SkinColorAt(37); }
COLORREF GetSkinColor38() { return SkinColorAt(38); }
COLORREF GetSkinColorLibraryListBk() { return SkinColorAt(39); }
COLORREF GetSkinColorMediaItemFrame() { return SkinColorAt(40); }
// Differs from slot 34 by one step of red, 0x24 against 0x23, so comparing the two for equality
// fails although they look alike.
COLORREF GetSkinColorSelection() { return SkinColorAt(41); }
COLORREF GetSkinColorMediaItemBk() { return SkinColorAt(42); }
COLORREF GetSkinColor43() { return SkinColorAt(43); }
// The button background gets darker step by step: red goes from 0x20 here to 0x1A on hover and
// 0x18 when pressed.
COLORREF GetSkinColorButtonBk() { return SkinColorAt(44); }
COLORREF GetSkinColorButtonHoverBk() { return SkinColorAt(45); }
COLORREF GetSkinColorButtonPressedBk() { return SkinColorAt(46); }
COLORREF GetSkinColorButtonCheckedBk() { return SkinColorAt(47); }
COLORREF GetSkinColorButtonBorder() { return SkinColorAt(48); }
COLORREF GetSkinColor49() { return SkinColorAt(49); }
// The watermark page fills its whole client area with this colour.
COLORREF GetSkinColorPanelBk() { return SkinColorAt(50); }
COLORREF GetSkinColorPopupBk() { return SkinColorAt(51); }
COLORREF GetSkinColor52() { return SkinColorAt(52); }
COLORREF GetSkinColor53() { return SkinColorAt(53); }
// The numbering jumps from 53 to 64. This dimmed value is the darker partner of the element
// background in slot 84.
COLORREF GetSkinColorTimelineElementDimBk() { return SkinColorAt(64); }
COLORREF GetSkinColor65() { return SkinColorAt(65); }
COLORREF GetSkinColorTrackBk() { return SkinColorAt(66); }
COLORREF GetSkinColor67() { return SkinColorAt(67); }
COLORREF GetSkinColor68() { return SkinColorAt(68); }
COLORREF GetSkinColor69() { return SkinColorAt(69); }
COLORREF GetSkinColor70() { return SkinColorAt(70); }
COLORREF GetSkinColor71() { return SkinColorAt(71); }
COLORREF GetSkinColor72() { return SkinColorAt(72); }
COLORREF GetSkinColor73() { return SkinColorAt(73); }
// Same value as the media item frame in slot 40.
COLORREF GetSkinColorLibraryItemBk() { return SkinColorAt(74); }
COLORREF GetSkinColorLibraryItemText() { return SkinColorAt(75); }
COLORREF GetSkinColor76() { return SkinColorAt(76); }
COLORREF GetSkinColor77() { return SkinColorAt(77); }
// Same blue as slot 34.
COLORREF GetSkinColorTimelineHandle() { return SkinColorAt(78); }
// A strong yellow, 0xF9, 0xC2, 0x03, that stands out from the blue-grey backgrounds.
COLORREF GetSkinColorAccent() { return SkinColorAt(79); }
COLORREF GetSkinColor80() { return SkinColorAt(80); }
COLORREF GetSkinColor82() { return SkinColorAt(82); }
COLORREF GetSkinColor83() { return SkinColorAt(83); }
COLORREF GetSkinColorTimelineElementBk() { return SkinColorAt(84); }
COLORREF GetSkinColor85() { return SkinColorAt(85); }
COLORREF GetSkinColor86() { return SkinColorAt(86); }
COLORREF GetSkinColor87() { return SkinColorAt(87); }
COLORREF GetSkinColor88() { return SkinColorAt(88); }
COLORREF GetSkinColor89() { return SkinColorAt(89); }
COLORREF GetSkinColor90() { return SkinColorAt(90); }
COLORREF GetSkinColor91() { return SkinColorAt(91); }
// The watermark page uses this for its brush, labels, cells and slider, so these blend together.
// It is one step of red away from the panel colour in slot 50.
COLORREF GetSkinColorDialogBk() { return SkinColorAt(92); }
COLORREF GetSkinColorGroupBoxBk() { return SkinColorAt(93); }
// Lighter than the dialog text in slot 95, so group titles stand out from labels.
COLORREF GetSkinColorGroupBoxText() { return SkinColorAt(94); }
COLORREF GetSkinColorDialogText() { return SkinColorAt(95); }
COLORREF GetSkinColor96() { return SkinColorAt(96); }
COLORREF GetSkinColor97() { return SkinColorAt(97); }
COLORREF GetSkinColor98() { return SkinColorAt(98); }
// Pure white; slot 99 before it has no dark value.
COLORREF GetSkinColor100() { return SkinColorAt(100); }
COLORREF GetSkinColor101() { return SkinColorAt(101); }
COLORREF GetSkinColor102() { return SkinColorAt(102); }
COLORREF GetSkinColor103() { return SkinColorAt(103); }
COLORREF GetSkinColorCaptionText() { return SkinColorAt(104); }
COLORREF GetSkinColor105() { return SkinColorAt(105); }
COLORREF GetSkinColor106() { return SkinColorAt(106); }
COLORREF GetSkinColor107() { return SkinColorAt(107); }
// The muted form of the caption text in slot 104: about half as bright, 0x54 against 0xBA in red.
COLORREF GetSkinColorCaptionTextDimmed() { return SkinColorAt(108); }
COLORREF GetSkinColor109() { return SkinColorAt(109); }
COLORREF GetSkinColor110() { return SkinColorAt(110); }
COLORREF GetSkinColor111() { return SkinColorAt(111); }
// Slots 112 to 114 are three shades of yellow, the last one the palest.
COLORREF GetSkinColor112() { return SkinColorAt(112); }
COLORREF GetSkinColor113() { return SkinColorAt(113); }
COLORREF GetSkinColor114() { return SkinColorAt(114); }
COLORREF GetSkinColor115() { return SkinColorAt(115); }
COLORREF GetSkinColor116() { return SkinColorAt(116); }
COLORREF GetSkinColor117() { return SkinColorAt(117); }
// Follows 117 directly because slot 118 has no dark value.
COLORREF GetSkinColor119() { return SkinColorAt(119); }
COLORREF GetSkinColor120() { return SkinColorAt(120); }
COLORREF GetSkinColor121() { return SkinColorAt(121); }
COLORREF GetSkinColor122() { return SkinColorAt(122); }
COLORREF GetSkinColor123() { return SkinColorAt(123); }
// The highest colour slot in the list, so SKINCOLORS needs room for at least 125 entries.
COLORREF GetSkinColor124() { return SkinColorAt(124); }
