// The main frame's private window messages (numbered from WM_USER; the forwarded drag messages
// from WM_APP). Messages that other libraries send are defined with their senders:
// WM_MX_UNDO_CHANGED (commands/Command.h), WM_MX_UPDATE_TIMELINE_SCROLL (document/TDocument.h),
// WM_MX_FRAMES_CACHED (document/FrameRequestQueue.h), WM_MX_MEDIABIN_IMPORTING (media/).
#pragma once

#include "WinUser.h"

#define WM_MX_REFRESH_CANVAS 1125
#define WM_MX_REDRAW_TITLEBAR 1225
#define WM_MX_TITLEBAR_BUTTON 1226
#define WM_MX_EDIT_SPLITTER_MOVED 1227
#define WM_MX_LIBRARY_SPLITTER_MOVED 1228
#define WM_MX_TABTITLE_SPLITTER_MOVED 1229
#define WM_MX_HOOK_LBUTTONDOWN 1230
#define WM_MX_TABPOPUP_SELECT 1231
#define WM_MX_TABPAGE_SELECTED 1232
#define WM_MX_EDIT_UNDO 1237
#define WM_MX_EDIT_REDO 1238
#define WM_MX_TRACK_WHEEL 1247
#define WM_MX_REDRAW_TRACK_VIEWER 1255
#define WM_MX_RELAYOUT_PANES 1257
#define WM_MX_HOOK_SETFOCUS 1258
#define WM_MX_TOGGLE_LIBRARY 1259
#define WM_MX_HOOK_MOUSEWHEEL 1260
#define WM_MX_WAVEFORM_READY 1261
#define WM_MX_ACTIVATE_INSTANCE 1262  // sent by a second instance, across processes
#define WM_MX_PLAYBACK_POSITION 1264
#define WM_MX_PAUSE_PLAYBACK 1265
#define WM_MX_PREVIEW_CLOSED 1266
#define WM_MX_AFTER_STARTUP 1267
#define WM_MX_RECORDING_HANDED_OFF 1270  // the hand-off monitor has queued a recording
#define WM_MX_PRODUCE_FINISHED 1325
#define WM_MX_DRAGENTER 0x8001
#define WM_MX_DRAGOVER 0x8003
#define WM_MX_DROPEX 0x8004
