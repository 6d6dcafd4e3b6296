// Resource and command ids, private messages and hot-key ids of the recorder.
#pragma once

namespace Capture {

// Dialog templates, the menu and the icon.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_QELSC_DIALOG = 102;
constexpr unsigned IDR_MAINMENU = 129;
// The menu above has the same number. That works because Windows looks a resource up by type and
// id together, so a menu and an accelerator table can both be 129.
constexpr unsigned IDR_ACCELERATOR = 129;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_MESSAGEBOX = 139;
constexpr unsigned IDD_TIME_DLG = 136;
constexpr unsigned IDD_HOTKEY_PAGE = 177;
constexpr unsigned IDD_WEBCAM_PAGE = 179;

// The base dialog's close button.
constexpr int IDC_BASEDLG_CLOSE = 1058;

// Main panel controls.
constexpr int IDC_CMB_REGION_SIZE = 1167;
constexpr int IDC_EDIT_WIDTH = 1139;
constexpr int IDC_SPIN_WIDTH = 1168;
constexpr int IDC_EDIT_HEIGHT = 1099;
constexpr int IDC_SPIN_HEIGHT = 1169;
constexpr int IDC_BTN_LOCK_RATIO = 1140;
constexpr int IDC_STC_CLOCK = 1011;
constexpr int IDC_BTN_SAVE = 1154;
constexpr int IDC_BTN_DISCARD = 1150;
constexpr int IDC_BTN_RECORD = 1149;
constexpr int IDC_BTN_RESUME = 1173;
constexpr int IDC_BTN_PAUSE = 1174;
constexpr int IDC_BTN_EXPAND = 1155;
constexpr int IDC_BTN_COLLAPSE = 1175;
// A control id has to be unique only among the children of one dialog. 1101 is also the start key
// on the hot-key page, the GPU list, the caption prompt's text and the input page's rate, so look
// it up through the right parent window.
constexpr int IDC_CMB_WEBCAM = 1101;
constexpr int IDC_SW_WEBCAM = 1147;
constexpr int IDC_CMB_MICROPHONE = 1082;
constexpr int IDC_SW_MICROPHONE = 1157;
constexpr int IDC_SW_SYSTEM_AUDIO = 1095;
constexpr int IDC_WEBCAM_POS = 1177;
constexpr int IDC_SLIDER_LEVEL = 1176;

// Menu commands.
constexpr int ID_RECORD_START = 32782;
// These commands lie above 32767, so they fit the unsigned low word of WM_COMMAND but not a signed
// 16-bit value: 32789 kept in a short would turn negative.
constexpr int ID_RECORD_EXIT = 32789;
constexpr int ID_ADD_TIME_STAMP = 32797;
constexpr int ID_ADD_CAPTION = 32798;
constexpr int ID_ADD_WATERMARK = 32817;
constexpr int ID_TOOLS_OPTIONS = 32792;
constexpr int ID_HELP_CONTENTS = 32790;
constexpr int ID_HELP_ABOUT = 32776;
// The system menu's About item.
constexpr int IDM_ABOUTBOX = 16;

// Region-size list commands.
constexpr int ID_SIZE_1440X900 = 32823;
constexpr int ID_SIZE_1280X720 = 32824;
constexpr int ID_SIZE_854X480 = 32825;
constexpr int ID_SIZE_1024X768 = 32826;
constexpr int ID_SIZE_640X480 = 32827;
constexpr int ID_SIZE_FULL_SCREEN = 32828;
// The numbers are not one run: the list goes from 32823 to 32828 and then jumps to 32832. A
// handler for the range 32823 to 32832 would also take 32829 to 32831, which name no size here.
constexpr int ID_SIZE_CUSTOM = 32832;

// About box controls.
constexpr int IDC_ABOUT_PRODUCT = 1112;
constexpr int IDC_ABOUT_VERSION_LABEL = 1115;
constexpr int IDC_ABOUT_VERSION = 1283;
constexpr int IDC_ABOUT_COPYRIGHT = 1114;
constexpr int IDC_ABOUT_SPARE = 1127;
constexpr int IDC_ABOUT_CODEC = 1287;
constexpr int IDC_ABOUT_CODEC_RIGHTS = 1288;
constexpr int IDC_ABOUT_CODEC_LINK = 1289;
constexpr int IDC_ABOUT_LICENSE = 1135;
// Differs from the standard IDOK (1), so a click arrives under its own number and needs its own
// handler to close the box.
constexpr int IDC_ABOUT_OK = 1284;

// Message box: the text (and the buttons IDOK, IDCANCEL).
constexpr int IDC_MSG_TEXT = 1056;

// Hot-key page.
constexpr int IDC_HOTKEY_START_GROUP = 1234;
constexpr int IDC_HOTKEY_START_CTRL_LABEL = 1235;
constexpr int IDC_HOTKEY_START_SHIFT_LABEL = 1236;
constexpr int IDC_HOTKEY_START_ALT_LABEL = 1237;
// Outside the run 1234 to 1249 that holds the page's groups, labels and texts, so it cannot be
// reached by counting on from the group's id.
constexpr int IDC_HOTKEY_START_CTRL = 1138;
constexpr int IDC_HOTKEY_START_SHIFT = 1239;
constexpr int IDC_HOTKEY_START_ALT = 1240;
constexpr int IDC_HOTKEY_START_KEY = 1101;
constexpr int IDC_HOTKEY_START_TEXT = 1241;
// The save ids are the start ids plus 8 for the group, the labels, Shift, Alt and the text (1239
// becomes 1247). Ctrl (1138 and 1246) and the key list (1101 and 1167) break that step, so name
// each control instead of computing its id.
constexpr int IDC_HOTKEY_SAVE_GROUP = 1242;
constexpr int IDC_HOTKEY_SAVE_CTRL_LABEL = 1243;
constexpr int IDC_HOTKEY_SAVE_SHIFT_LABEL = 1244;
constexpr int IDC_HOTKEY_SAVE_ALT_LABEL = 1245;
constexpr int IDC_HOTKEY_SAVE_CTRL = 1246;
constexpr int IDC_HOTKEY_SAVE_SHIFT = 1247;
constexpr int IDC_HOTKEY_SAVE_ALT = 1248;
constexpr int IDC_HOTKEY_SAVE_KEY = 1167;
constexpr int IDC_HOTKEY_SAVE_TEXT = 1249;

// Options dialog.
constexpr unsigned IDD_OPTIONS = 132;
// Neither this nor the cancel id is the standard IDOK (1) or IDCANCEL (2), so clicks on these
// buttons do not reach the base dialog's standard handlers. Escape still sends the standard
// IDCANCEL.
constexpr int IDOK_OPTIONS = 1053;
constexpr int IDCANCEL_OPTIONS = 1054;
constexpr int IDC_OPTIONS_RESET = 1178;

// General page.
constexpr unsigned IDD_GENERAL_PAGE = 135;
constexpr int IDC_GENERAL_RECORD_GROUP = 1045;
constexpr int IDC_GENERAL_SCREENSAVER = 1038;
constexpr int IDC_GENERAL_SAVING_GROUP = 1044;
constexpr int IDC_GENERAL_OUTPUT_LABEL = 1042;
constexpr int IDC_GENERAL_OUTPUT = 1040;
constexpr int IDC_GENERAL_OUTPUT_BROWSE = 1041;
constexpr int IDC_GENERAL_PROMPT = 1138;
constexpr int IDC_GENERAL_TEMP_GROUP = 1143;
constexpr int IDC_GENERAL_TEMP = 1144;
constexpr int IDC_GENERAL_TEMP_BROWSE = 1145;
constexpr int IDC_GENERAL_HARDWARE_GROUP = 1179;
constexpr int IDC_GENERAL_USE_GPU = 1180;
constexpr int IDC_GENERAL_GPU_LIST = 1101;

// Watermark page.
constexpr unsigned IDD_WATERMARK_PAGE = 169;
constexpr int IDC_WATERMARK_GROUP = 1122;
constexpr int IDC_WATERMARK_LABEL = 1197;
constexpr int IDC_WATERMARK_PATH = 1198;
constexpr int IDC_WATERMARK_BROWSE = 1199;
constexpr int IDC_WATERMARK_POSITION_GROUP = 1200;
// The nine ids must stay consecutive for a range handler: the position is the id less 1201 plus 1,
// so 1205 is position 5. The preview follows at 1210, which leaves no room to extend the run.
constexpr int IDC_WATERMARK_POSITION_1 = 1201;  // to 1209 for position 9
constexpr int IDC_WATERMARK_POSITION_PREVIEW = 1210;
constexpr int IDC_WATERMARK_OPACITY_GROUP = 1211;
constexpr int IDC_WATERMARK_OPACITY_TEXT = 1212;
constexpr int IDC_WATERMARK_OPACITY_PREVIEW = 1213;
constexpr int IDC_WATERMARK_SLIDER = 1214;

// Time-stamp page.
constexpr unsigned IDD_TIMESTAMP_PAGE = 167;
// The number of this page's template, 167, is also written out as CSystemTimeStampDlg::IDD, so the
// two must change together.
constexpr int IDC_TIMESTAMP_GROUP = 1181;
constexpr int IDC_TIMESTAMP_POSITION_GROUP = 1182;
// The run matches the nine elements of m_btnPosition, counted from 0: id 1183 belongs to index 0
// and 1191 to index 8.
constexpr int IDC_TIMESTAMP_POSITION_1 = 1183;  // to 1191 for position 9
constexpr int IDC_TIMESTAMP_TEXT_GROUP = 1192;
constexpr int IDC_TIMESTAMP_FONT = 1193;
constexpr int IDC_TIMESTAMP_BACKGROUND = 1194;
constexpr int IDC_TIMESTAMP_TRANSPARENT = 1195;
constexpr int IDC_TIMESTAMP_PREVIEW = 1196;

// Caption page.
constexpr unsigned IDD_CAPTION_PAGE = 171;
constexpr int IDC_CAPTION_GROUP = 1032;
constexpr int IDC_CAPTION_TEXT = 1035;
constexpr int IDC_CAPTION_POSITION_GROUP = 1214;
constexpr int IDC_CAPTION_POSITION_1 = 1215;  // to 1223 for position 9
constexpr int IDC_CAPTION_TEXT_GROUP = 1224;
// 1209 is also the ninth position button of the watermark page, so code that handles several pages
// must not decide by the id alone.
constexpr int IDC_CAPTION_FONT = 1209;
constexpr int IDC_CAPTION_BACKGROUND = 1225;
constexpr int IDC_CAPTION_TRANSPARENT = 1226;
constexpr int IDC_CAPTION_PREVIEW = 1227;
constexpr int IDC_CAPTION_PROMPT = 1138;

// Caption prompt.
constexpr unsigned IDD_CAPTION_PROMPT = 181;
constexpr int IDC_PROMPT_TEXT = 1101;
constexpr int IDC_PROMPT_OPTIONS = 1264;
constexpr int IDC_PROMPT_OK = 1265;
constexpr int IDC_PROMPT_CANCEL = 1266;

// Caption prompt options.
constexpr unsigned IDD_CAPTION_PROMPT_OPTIONS = 185;
constexpr int IDC_PROMPT_OPTION_POSITION_GROUP = 1267;
constexpr int IDC_PROMPT_OPTION_POSITION_1 = 1268;  // to 1276 for position 9
constexpr int IDC_PROMPT_OPTION_TEXT_GROUP = 1277;
constexpr int IDC_PROMPT_OPTION_FONT = 1209;
constexpr int IDC_PROMPT_OPTION_BACKGROUND = 1278;
constexpr int IDC_PROMPT_OPTION_TRANSPARENT = 1279;
constexpr int IDC_PROMPT_OPTION_PREVIEW = 1280;
constexpr int IDC_PROMPT_OPTION_OK = 1281;
constexpr int IDC_PROMPT_OPTION_CANCEL = 1282;

// Input page.
constexpr unsigned IDD_INPUT_PAGE = 175;
constexpr int IDC_INPUT_VIDEO_GROUP = 1228;
constexpr int IDC_INPUT_RATE_LABEL = 1229;
constexpr int IDC_INPUT_RATE = 1101;
constexpr int IDC_INPUT_AUDIO_GROUP = 1230;
constexpr int IDC_INPUT_FORMAT_LABEL = 1231;
constexpr int IDC_INPUT_FORMAT = 1167;
constexpr int IDC_INPUT_PROPERTY_LABEL = 1232;
constexpr int IDC_INPUT_PROPERTY = 1233;

// Webcam page.
constexpr int IDC_WEBCAM_GROUP = 1162;
constexpr int IDC_WEBCAM_POSITION_GROUP = 1250;
constexpr int IDC_WEBCAM_POSITION_1 = 1251;  // to 1259 for position 9
constexpr int IDC_WEBCAM_SIZE_GROUP = 1260;
// Same number as the watermark page's slider and the caption page's position group; each sits in a
// different dialog.
constexpr int IDC_WEBCAM_SLIDER = 1214;
constexpr int IDC_WEBCAM_SIZE_TEXT = 1262;
constexpr int IDC_WEBCAM_PREVIEW = 1261;

// Save progress dialog.
constexpr unsigned IDD_SAVE_PROGRESS = 32833;
constexpr int IDC_SAVE_PROGRESS = 32834;
constexpr int IDC_SAVE_CANCEL = 32835;
constexpr int IDC_SAVE_FAILED = 1286;

// Global hot keys.
constexpr int ID_HOTKEY_START = 5001;
// Passed as wParam of WM_HOTKEY, which is how one handler tells the two keys apart.
constexpr int ID_HOTKEY_SAVE = 5002;

// The panel's look at its second-start event, and how often.
constexpr UINT_PTR ID_TIMER_SECOND_START = 0x4453;
// The event is polled, so a second start is noticed up to about a quarter of a second late, or
// later while the panel's thread is busy.
constexpr UINT SECOND_START_CHECK_MS = 250;

// Private messages.
constexpr unsigned WM_OPEN_RECORDING_IN_EDITOR = 0x1400;
// wParam is a RecordProgressKind: 0 for progress, then 1 saved, 2 cancelled or 3 failed. The
// percentage is kept in CTranscribe, which gives out its address.
constexpr unsigned WM_RECORD_PROGRESS = 0x1401;
constexpr unsigned WM_RECORD_CLOCK = 0x1500;
constexpr unsigned WM_RECORDING_ENDED = 0x1501;   // the record thread ended by itself
// The pointer means something only inside this process, and null is a valid value that has to be
// tested before the text is read.
constexpr unsigned WM_LEFTOVERS_RESCUED = 0x1502;  // lParam: a new CString, the notice, or null
// Like the other private messages, this lies in the WM_USER range (0x0400 + 0x68). Control classes
// use numbers of that range for messages of their own, so send these only to windows known to
// handle them and never broadcast them.
constexpr unsigned WM_REGION_SIZE_CHANGED = 0x0468;
constexpr unsigned WM_CANCEL_SAVE = 0x046E;
constexpr unsigned WM_WEBCAM_LOST = 0x052B;

}  // namespace Capture
