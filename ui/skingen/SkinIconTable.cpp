/*
 * Maps skin picture file names to the theme icons they are made from, and hands out single entries
 * or the whole table. The data is one constant array; FindSkinIconPicture walks it with SameName,
 * while GetSkinIconPictures exposes it with its length. Both return pointers into that array, so
 * callers neither free them nor need to copy an entry to keep it. Entries are filled by position:
 * those that stop after the state letters get the struct's defaults, a centred icon and no plate,
 * and one that sets the plate has to spell out -1 for the icon's top first.
 */
#include "SkinIconTable.h"

#include <iterator>

namespace {

// State letters by the control that draws the picture: CMXButton "ND" (disabled second),
// CRoundButton "NHDP", CMXCheckButton and the title bar's check buttons "NP", the track header
// buttons "NH", the combo box arrow "DHN", CCheckButton "NDP", CMXDialog's caption buttons "ND"
// (the latched look second), pictures "N".
const SkinIconPicture kPictures[] = {
    // Title bar of the main frame.
    {"Caption_Close.png", "window-close", 16, "N"},
    {"Caption_Min.png", "window-minimize", 16, "N"},
    {"Caption_Max.png", "window-maximize", 16, "N"},
    {"Caption_Restore.png", "window-restore", 16, "N"},
    {"Caption_Record.png", "media-record", 16, "N"},
    {"Caption_Percentage.png", "zoom-fit-best", 16, "NP"},
    {"Caption_Edit.png", "edit-select", 16, "NP"},
    {"Caption_Crop.png", "transform-crop", 16, "NP"},
    {"Caption_Pan.png", "transform-browse", 16, "NP"},
    {"Caption_Share.png", "document-share", 16, "N"},
    {"Property_Switch.png", "document-properties", 16, "N"},
    // Tabs of the library pane.
    {"Library_Media.png", "folder-videos", 22, "N"},
    {"Library_Caption.png", "draw-text", 22, "N"},
    {"Library_Audio_Recorder.png", "audio-input-microphone", 22, "N"},
    {"Library_Audio_Effect.png", "kdenlive-show-audio", 22, "N"},
    {"Library_Transition.png", "auto-transition", 22, "N"},
    {"Library_Filter.png", "colorfx", 22, "N"},
    // Edit toolbar above the timeline.
    {"Track_Zoomout.png", "zoom-out", 16, "N"},
    {"Track_Zoomin.png", "zoom-in", 16, "N"},
    {"Track_Undo.png", "edit-undo", 16, "ND"},
    {"Track_Redo.png", "edit-redo", 16, "ND"},
    {"Track_Split.png", "split", 16, "ND"},
    {"Track_Copy.png", "edit-copy", 16, "ND"},
    {"Track_Cut.png", "edit-cut", 16, "ND"},
    {"Track_Paste.png", "edit-paste", 16, "ND"},
    {"Track_SeekLeft.png", "go-first", 16, "ND"},
    {"Track_SeekRight.png", "go-last", 16, "ND"},
    {"Track_SeekPlayhead.png", "go-jump", 16, "ND"},
    // Add Track strip and track headers.
    {"Track_Add.png", "edit-table-insert-row-below", 16, "NHDP"},
    {"Track_Enable.png", "view-visible", 16, "NH"},
    {"Track_Disable.png", "view-hidden", 16, "NH"},
    {"Track_Lock.png", "object-locked", 16, "NH"},
    {"Track_Unlock.png", "object-unlocked", 16, "NH"},
    {"Layer_Property_Arrow_Up.png", "arrow-up", 10, "N"},
    {"Layer_Property_Arrow_Down.png", "arrow-down", 10, "N"},
    // Player toolbar.
    {"Player_Play.png", "media-playback-start", 16, "NHDP"},
    {"Player_Pause.png", "media-playback-pause", 16, "NHDP"},
    {"Player_Previous_Frame.png", "media-seek-backward", 16, "NHDP"},
    {"Player_Next_Frame.png", "media-seek-forward", 16, "NHDP"},
    {"Player_Previous_Media.png", "media-skip-backward", 16, "NHDP"},
    {"Player_Next_Media.png", "media-skip-forward", 16, "NHDP"},
    {"Player_Volume.png", "audio-volume-high", 16, "NHDP"},
    {"Player_Mute.png", "audio-volume-muted", 16, "NHDP"},
    // Media bin and caption library.
    {"Media_Add.png", "list-add", 16, "ND"},
    {"Media_Remove.png", "list-remove", 16, "ND"},
    {"Media_Thumb_View.png", "view-list-icons", 16, "NP"},
    {"Media_List_View.png", "view-list-details", 16, "NP"},
    {"Media_Bin_Empty.png", "folder-videos", 48, "N"},
    // The kind icons of media bin items, and the pictures of items without one of their own.
    {"Thumbnail_Video.png", "video-x-generic", 16, "N"},
    {"Thumbnail_Audio.png", "audio-x-generic", 16, "N"},
    {"Thumbnail_Image.png", "image-x-generic", 16, "N"},
    {"Audio_Thumnail_Default.png", "audio-x-generic", 32, "N", -1, true},
    {"Invalid_Media.png", "dialog-error", 16, "N", 2},
    {"Missing_Media.png", "dialog-warning", 16, "N", 2},
    // Audio recorder pane.
    {"AudioRecorder_CD_Left.png", "media-optical-audio", 48, "N"},
    {"AudioRecorder_CD_Right.png", "media-optical-audio", 48, "N"},
    {"AudioRecorder_Device.png", "audio-input-microphone", 16, "N"},
    {"AudioRecorder_Record.png", "media-record", 32, "NHDP"},
    {"AudioRecorder_Stop.png", "media-playback-stop", 32, "NHDP"},
    {"AudioRecorder_Refresh.png", "view-refresh", 16, "ND"},
    // Preview dialogs.
    {"Preview_Close.png", "window-close", 12, "ND"},
    {"Preview_Max.png", "window-maximize", 12, "ND"},
    {"Preview_Restore.png", "window-restore", 12, "ND"},
    {"Preview_Min.png", "window-minimize", 12, "ND"},
    {"Preview_Play.png", "media-playback-start", 16, "NHDP"},
    {"Preview_Pause.png", "media-playback-pause", 16, "NHDP"},
    {"Preview_FullScreen.png", "view-fullscreen", 16, "NHDP"},
    {"Preview_ExitFullScreen.png", "view-restore", 16, "NHDP"},
    // Dialogs and message boxes.
    {"Dialog_Close.png", "window-close", 16, "ND"},
    {"Msg_Error.png", "dialog-error", 32, "N"},
    {"Msg_Warning.png", "dialog-warning", 32, "N"},
    {"Msg_Help.png", "dialog-question", 32, "N"},
    // Caption panel and its style popup.
    {"CaptionEdit_Option.png", "configure", 16, "N"},
    {"CaptionEdit_Bold.png", "format-text-bold", 16, "NP"},
    {"CaptionEdit_Italic.png", "format-text-italic", 16, "NP"},
    {"CaptionEdit_Underline.png", "format-text-underline", 16, "NP"},
    {"CaptionEdit_Normal_Alignment.png", "format-justify-fill", 16, "NP"},
    {"CaptionEdit_Left_Alignment.png", "format-justify-left", 16, "NP"},
    {"CaptionEdit_Center_Alignment.png", "format-justify-center", 16, "NP"},
    {"CaptionEdit_Right_Alignment.png", "format-justify-right", 16, "NP"},
    {"CaptionEdit_Bottom_Position.png", "format-align-vertical-bottom", 16, "NP"},
    {"CaptionEdit_Middle_Position.png", "format-align-vertical-center", 16, "NP"},
    {"CaptionEdit_Top_Position.png", "format-align-vertical-top", 16, "NP"},
    // Options and settings.
    {"Canvas_Option_Lock.png", "insert-link", 16, "NDP"},
    // The screen recorder's panel.
    {"Screen Capture/Screen_Capture_Lock.png", "insert-link", 16, "NHDP"},
    {"Screen Capture/Screen_Capture_Save.png", "document-save", 22, "NHDP"},
    {"Screen Capture/Screen_Capture_Discard.png", "edit-delete", 22, "NHDP"},
    {"Screen Capture/Screen_Capture_Record.png", "media-record", 32, "NHDP"},
    {"Screen Capture/Screen_Capture_Start.png", "media-playback-start", 32, "NHDP"},
    {"Screen Capture/Screen_Capture_Pause.png", "media-playback-pause", 32, "NHDP"},
    {"Screen Capture/Screen_Capture_Extend.png", "arrow-down", 16, "NHDP"},
    {"Screen Capture/Screen_Capture_Shrink.png", "arrow-up", 16, "NHDP"},
    {"Menu_Checked.png", "checkmark", 16, "N"},
    {"Screen Capture/Screen_Capture_Camera_View.png", "camera-web", 64, "N", -1, true},
};

// Compares a narrow table name with a UTF-16 name unit by unit, without converting either string
// or allocating. The match is exact: upper and lower case differ, and a name in a subfolder
// matches only with the forward slash used in the table, as in "Screen
// Capture/Screen_Capture_Lock.png".
bool SameName(const char* a, const std::u16string& b) {
  size_t i = 0;
  // The loop stops at the end of the shorter name, so neither string is read past its end. The
  // cast through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
  // different 16-bit value.
  for (; a[i] && i < b.size(); ++i)
    if (static_cast<char16_t>(static_cast<unsigned char>(a[i])) != b[i]) return false;
  // Both names must end at the same place, or a mere prefix would match. For "Track_Cut.png"
  // against "Track_Cu" the loop ends with i at 8, where b is used up but a still has a "t", so the
  // result is false. An empty b likewise matches none of the entries, as their names all have at
  // least one character.
  return a[i] == 0 && i == b.size();
}

}  // namespace

// Scans from the top and returns the first match, so if a file name were entered twice, the later
// entry would never be found. The order of the entries does not matter otherwise, and they can
// stay grouped by the part of the window they belong to. The scan costs one pass over the table
// for a name that is not in it.
const SkinIconPicture* FindSkinIconPicture(const std::u16string& fileName) {
  for (const SkinIconPicture& p : kPictures)
    if (SameName(p.file, fileName)) return &p;
  // Null is an ordinary answer here, not an error: it tells the caller that the picture is not
  // made from an icon. Callers have to test for it before reading the entry.
  return nullptr;
}

// The length is written without a null check, so count must point to a valid int. It is computed
// from the array itself, so adding or removing an entry needs no change here.
const SkinIconPicture* GetSkinIconPictures(int* count) {
  *count = static_cast<int>(std::size(kPictures));
  // The array decays to a pointer to its first entry; valid indices run from 0 to *count - 1, and
  // no end marker follows the last one.
  return kPictures;
}
