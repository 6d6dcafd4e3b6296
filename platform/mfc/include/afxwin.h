// Window classes of the MFC stand-in: command targets and message maps, CWnd, threads and the
// application object. The GDI wrappers, CFile and the geometry types come with it.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"
#include "AfxString.h"
#include "AfxObject.h"
#include "AfxTypes.h"
#include "AfxGdi.h"
#include "AfxFile.h"

// Turns window messages, commands and notifications into calls of typed member functions. The ON_
// macros fill one static table per class, where each row pairs a message, code and id range with
// an argument signature and an untyped member pointer, and each table names a function giving its
// base class's table. CWnd joins an object to an HWND and hands many calls straight to Win32 on
// that handle. CWinThread declares the message loop, CWinApp adds the application's state, and
// CFrameWnd is a heap-made window that deletes itself. The control and dialog headers come last,
// after the window classes above them.
struct tagDRAWITEMSTRUCT;
struct tagMEASUREITEMSTRUCT;
struct tagCOMPAREITEMSTRUCT;
struct tagDELETEITEMSTRUCT;
// Only the pointer types are needed for the handler signatures below; code that reads the fields
// must also have the full structures.
typedef tagDRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
typedef tagMEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// Notification codes used by the ON_xN_ macros (the controls may define them too).
#ifndef BN_CLICKED
#define BN_CLICKED 0
// The guard tests BN_CLICKED alone, so a header seen earlier that defines it has to define this
// whole group.
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#endif
#ifndef EN_CHANGE
// These values are compared with the high word of WM_COMMAND's wParam, so each has to fit in 16
// bits.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#endif
#ifndef LBN_SELCHANGE
// List box codes overlap those of other controls: 4 is LBN_SETFOCUS here but CBN_KILLFOCUS for a
// combo box. A code means something only together with the control's id, which is why the macros
// take both.
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#endif
#ifndef CTLCOLOR_MSGBOX
// The numbers follow the order of the Win32 messages WM_CTLCOLORMSGBOX (0x0132) to
// WM_CTLCOLORSTATIC (0x0138), so a kind is the message minus 0x0132; for static text that is
// 0x0138 - 0x0132 = 6.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif
#ifndef STN_CLICKED
#define STN_CLICKED 0
#define STN_DBLCLK 1
#endif

// Private messages and codes of the command routing.
#define WM_CTLCOLOR 0x0019
// Added to a message number to mark the copy sent back to the control: WM_NOTIFY (0x004E) becomes
// 0xBC4E and WM_COMMAND (0x0111) becomes 0xBD11. The sums stay below 0xC000, where registered
// messages begin, but lie in the WM_APP range, so an application's own messages must keep clear of
// them.
#define WM_REFLECT_BASE 0xBC00
#define WM_IDLEUPDATECMDUI 0x0363
// Zero is also what a menu choice carries in the high word of wParam, so a menu command needs no
// translation before the table lookup.
#define CN_COMMAND 0
// As a 32-bit value this is 0xFFFFFFFF. The control macros cut their codes to a WORD, at most
// 0xFFFF, so an update row can never be taken for a notification row.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

class CCmdTarget;
class CWnd;
class CCmdUI;
class CScrollBar;
class CWinThread;
class CWinApp;

// Declared ahead of CWnd because CWnd's inline members call it; the body needs m_hWnd and so has
// to wait until the class is complete.
inline HWND AfxSafeHwnd(const CWnd* p);
// The common storage type for handlers of every signature. A pointer held this way must be cast
// back to its real type before the call, and the row's nSig is what tells which type that is.
typedef void (CCmdTarget::*AFX_PMSG)();
typedef void (CWnd::*AFX_PMSGW)();

// How a handler's arguments are cracked from the message.
enum AfxSig : UINT_PTR {
  // Zero is reserved for the closing row that END_MESSAGE_MAP adds. The enum's base type is
  // UINT_PTR, the type of nSig, so a signature fits the same field as an address.
  AfxSig_end = 0,
  AfxSig_v,          // void ()
  AfxSig_b,          // BOOL ()
  AfxSig_u,          // UINT ()
  AfxSig_iCs,        // int (LPCREATESTRUCT)
  AfxSig_bD,         // BOOL (CDC*)
  // WM_SIZE packs the client width into the low word of lParam and the height into the high word:
  // 0x01E00280 means cx 640 and cy 480.
  AfxSig_vwii,       // void (UINT, int, int)        WM_SIZE
  AfxSig_vii,        // void (int, int)              WM_MOVE
  AfxSig_vt,         // void (UINT_PTR)              WM_TIMER
  AfxSig_vwp,        // void (UINT, CPoint)          mouse buttons and moves
  // The wheel movement is signed, hence the short: a high word of 0xFF88 in wParam is -120, one
  // notch towards the user. Windows gives the point of this message in screen coordinates.
  AfxSig_bwsp,       // BOOL (UINT, short, CPoint)   WM_MOUSEWHEEL
  AfxSig_vwsp,       // void (UINT, short, CPoint)   WM_MOUSEHWHEEL
  AfxSig_bWww,       // BOOL (CWnd*, UINT, UINT)     WM_SETCURSOR
  AfxSig_iWww,       // int (CWnd*, UINT, UINT)      WM_MOUSEACTIVATE
  // The three values are the key or character, the repeat count from the low word of lParam, and
  // the flags from its high word.
  AfxSig_vwww,       // void (UINT, UINT, UINT)      keys and characters
  AfxSig_vW,         // void (CWnd*)                 focus, capture
  AfxSig_vwwW,       // void (UINT, UINT, CScrollBar*)
  AfxSig_hDWw,       // HBRUSH (CDC*, CWnd*, UINT)   WM_CTLCOLOR
  // There is no CWnd argument as in AfxSig_hDWw, because the control being coloured is itself the
  // receiver.
  AfxSig_hDw,        // HBRUSH (CDC*, UINT)          reflected WM_CTLCOLOR
  // One signature serves handlers whose structure types differ, such as OnDrawItem and
  // OnMeasureItem. That works because each takes an int and then one pointer.
  AfxSig_vOWNER,     // void (int, LPDRAWITEMSTRUCT) and the other owner-draw messages
  AfxSig_vs,         // void (LPDRAWITEMSTRUCT) and the reflected owner-draw messages
  AfxSig_lp,         // LRESULT (CPoint)             WM_NCHITTEST
  AfxSig_vbs,        // void (BOOL, NCCALCSIZE_PARAMS*)
  AfxSig_bb,         // BOOL (BOOL)                  WM_NCACTIVATE
  // Shared by MINMAXINFO and WINDOWPOS handlers, which differ only in the type their pointer has.
  AfxSig_vs2,        // void (pointer in lParam)     WM_GETMINMAXINFO, WM_WINDOWPOS*
  AfxSig_vbw,        // void (BOOL, UINT)            WM_SHOWWINDOW
  AfxSig_vb,         // void (BOOL)                  WM_ENABLE
  AfxSig_vWp,        // void (CWnd*, CPoint)         WM_CONTEXTMENU
  AfxSig_vwl,        // void (UINT, LPARAM)          WM_SYSCOMMAND
  AfxSig_vwWb,       // void (UINT, CWnd*, BOOL)     WM_ACTIVATE
  AfxSig_vbh,        // void (BOOL, DWORD)           WM_ACTIVATEAPP
  AfxSig_vwr,        // void (UINT, LPRECT)          WM_SIZING, WM_MOVING
  AfxSig_bWc,        // BOOL (CWnd*, COPYDATASTRUCT*)
  // Kept apart from AfxSig_vwp although the handler type is the same, since the coordinates mean
  // something else.
  AfxSig_vwp2,       // void (UINT, CPoint) with the point in screen coordinates (non-client)
  AfxSig_vwc,        // void (UINT, LPCTSTR)         WM_SETTINGCHANGE
  AfxSig_vh,         // void (HDROP)                 WM_DROPFILES
  AfxSig_vw,         // void (UINT)
  // The raw form: both message parameters go to the handler unchanged, so it must crack them
  // itself.
  AfxSig_lwl,        // LRESULT (WPARAM, LPARAM)     ON_MESSAGE, ON_REGISTERED_MESSAGE
  AfxSig_vww,        // void (UINT, UINT)            reflected scrolling
  AfxSig_vMwb,       // void (CMenu*, UINT, BOOL)    WM_INITMENUPOPUP
  // Commands and notifications.
  AfxSigCmd_v,       // void ()
  AfxSigCmd_b,       // BOOL ()   reflected command, FALSE lets the parent see it too
  AfxSigCmd_RANGE,   // void (UINT)
  AfxSigCmd_EX,      // BOOL (UINT)
  AfxSigCmdUI,       // void (CCmdUI*)
  AfxSigCmdUI_RANGE, // void (CCmdUI*, UINT)
  AfxSigNotify_v,    // void (NMHDR*, LRESULT*)
  AfxSigNotify_b,    // BOOL (NMHDR*, LRESULT*)
  AfxSigNotify_RANGE,// void (UINT, NMHDR*, LRESULT*)
  AfxSigNotify_EX,   // BOOL (UINT, NMHDR*, LRESULT*)
  AfxSig_registered, // marks ON_REGISTERED_MESSAGE; nID.. holds nothing, nSig the UINT's address
};

// One row of a message map. The macros fill it by position, so the order of the fields must not
// change without changing every macro. Window-message rows leave the code and both ids at zero.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  // First id of an inclusive range that ends at nLastID. A row for a single id holds the same
  // value in both, while a range of 100 to 109 covers ten ids.
  UINT nID;
  UINT nLastID;
  UINT_PTR nSig;  // an AfxSig, or for registered messages the address of the message number
  // Meaningful only together with nSig: calling it with arguments of another signature is
  // undefined behaviour.
  AFX_PMSG pfn;
};

// Links a class's rows to those of its base class. A search that finds nothing in one table goes
// on with the next map in the chain.
struct AFX_MSGMAP {
  // A function and not a pointer to a map, because each map is a static inside its class's
  // GetThisMessageMap and exists only once that function has run.
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when a caller passes one: it then reports the object and member that would
// handle a command instead of running it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// Bundles the two pointers of a WM_NOTIFY so that they fit through the single pExtra argument of
// OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Declares both map functions; a matching BEGIN_MESSAGE_MAP in one source file defines them.
// GetMessageMap is an override, so the class must derive from CCmdTarget. The macro ends with
// private access, so members declared after it are private unless another access label follows.
#define DECLARE_MESSAGE_MAP()                           \
 protected:                                             \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;     \
                                                        \
 private:

// Handlers are stored as one untyped member pointer, as the table needs.
#define AFX_PTM_WARNING_DISABLE _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wcast-function-type\"")
// Must follow every AFX_PTM_WARNING_DISABLE; END_MESSAGE_MAP does this, so the warning stays off
// only within the map.
#define AFX_PTM_WARNING_RESTORE _Pragma("GCC diagnostic pop")

// Opens GetThisMessageMap and its static row table, which END_MESSAGE_MAP has to close. The rows
// between them need no separators, as each macro brings its own comma. ThisClass is the name
// AFX_MSG_FN looks handlers up in, and the sizeof keeps a map without rows from leaving that
// typedef unused.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  AFX_PTM_WARNING_DISABLE                                                           \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    (void)sizeof(ThisClass);                                                        \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the closing row, then ties the table to the map of the base class named in
// BEGIN_MESSAGE_MAP. Naming a class further up than the direct base would leave the handlers of
// the classes between them out of the chain.
#define END_MESSAGE_MAP()                                                           \
  {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}                                             \
  }                                                                                 \
  ;                                                                                 \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                               \
  }                                                                                 \
  AFX_PTM_WARNING_RESTORE

// The handler's type is checked against the signature, then stored untyped.
#define AFX_MSG_FN(type, memberFxn) (reinterpret_cast<AFX_PMSG>(static_cast<type>(&ThisClass::memberFxn)))
// The static_cast inside AFX_MSG_FN makes a wrong handler a compile error: an OnSize taking only
// two integers cannot become a void (CWnd::*)(UINT, int, int). The sig argument has no such check
// and must be kept in step with type by hand.
#define AFX_WM_ENTRY(msg, sig, type, memberFxn) {msg, 0, 0, 0, sig, AFX_MSG_FN(type, memberFxn)},

#define ON_MESSAGE(message, memberFxn) \
  AFX_WM_ENTRY(message, AfxSig_lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)
// The number of a registered message is known only at run time, so the row keeps the address of
// the variable holding it where other rows keep a signature. The variable must be a UINT that
// lives as long as the map, and must hold the number before the message arrives.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                      \
  {0xC000, 0, 0, 0, (UINT_PTR)(const UINT*)(&nMessageVariable),                 \
   AFX_MSG_FN(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)},
// The handler belongs to a CWinThread and returns nothing, since a message posted to a thread has
// no sender waiting for a result.
#define ON_THREAD_MESSAGE(message, memberFxn) \
  {message, 0, 0, 0, AfxSig_vwl, AFX_MSG_FN(void (CWinThread::*)(WPARAM, LPARAM), memberFxn)},
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)          \
  {0xC000, 0, 0, 0, (UINT_PTR)(const UINT*)(&nMessageVariable),            \
   AFX_MSG_FN(void (CWinThread::*)(WPARAM, LPARAM), memberFxn)},

// The casts match the 16 bits that WM_COMMAND carries for an id: -1 is stored as 65535, and
// 0x18001 would be cut to 0x8001.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_v, AFX_MSG_FN(void (CCmdTarget::*)(), memberFxn)},
// The handler receives the id, so several rows can share it. Its result matters: FALSE lets the
// command go on to further handlers.
#define ON_COMMAND_EX(id, memberFxn)                        \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_EX, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(UINT), memberFxn)},
// Both ends belong to the range, and the handler gets the actual id to tell the commands apart.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                       \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, \
   AFX_MSG_FN(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                  \
  {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(idLast), AfxSigCmd_EX, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(UINT), memberFxn)},
// Stored under WM_COMMAND like the command itself but with the update code, so one id can have
// both a command row and an update row.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                    \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(id), AfxSigCmdUI, \
   AFX_MSG_FN(void (CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                 \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)(id), (WORD)(idLast), AfxSigCmdUI_RANGE, \
   AFX_MSG_FN(void (CCmdTarget::*)(CCmdUI*, UINT), memberFxn)},
// Matches the notification code as well as the id. The code arrives in the high word of wParam,
// hence the cast to WORD.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigCmd_v, AFX_MSG_FN(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                      \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigCmd_RANGE, \
   AFX_MSG_FN(void (CCmdTarget::*)(UINT), memberFxn)},
// Common-control codes are negative numbers, and the cast keeps their low 16 bits: NM_CLICK, -2,
// is stored as 0xFFFE. A lookup has to cut the incoming code in the same way or no row matches.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                    \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigNotify_v, \
   AFX_MSG_FN(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                              \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigNotify_RANGE, \
   AFX_MSG_FN(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
// As ON_NOTIFY, but the handler also gets the control id and returns a BOOL; FALSE lets the
// notification continue to other handlers.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                  \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigNotify_EX, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                        \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(idLast), AfxSigNotify_EX, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},

// Notifications reflected back to the control that sent them.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                     \
  {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSigNotify_v, \
   AFX_MSG_FN(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
// Returning FALSE lets the parent handle the notification as well, while the plain
// ON_NOTIFY_REFLECT keeps it with the control.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                  \
  {WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSigNotify_b, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
// The ids are zero because the control receives its own notification and has no sender to pick
// out.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                               \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(wNotifyCode), 0, 0, AfxSigCmd_v, \
   AFX_MSG_FN(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                            \
  {WM_COMMAND + WM_REFLECT_BASE, (WORD)(wNotifyCode), 0, 0, AfxSigCmd_b, \
   AFX_MSG_FN(BOOL (CCmdTarget::*)(), memberFxn)},
// Maps CtlColor, not OnCtlColor, which is the name for the parent's handler. A null brush from it
// leaves the choice of colours to the parent.
#define ON_WM_CTLCOLOR_REFLECT() \
  AFX_WM_ENTRY(WM_CTLCOLOR + WM_REFLECT_BASE, AfxSig_hDw, HBRUSH (CWnd::*)(CDC*, UINT), CtlColor)
#define ON_WM_DRAWITEM_REFLECT() \
  AFX_WM_ENTRY(WM_DRAWITEM + WM_REFLECT_BASE, AfxSig_vs, void (CWnd::*)(LPDRAWITEMSTRUCT), DrawItem)
#define ON_WM_MEASUREITEM_REFLECT() \
  AFX_WM_ENTRY(WM_MEASUREITEM + WM_REFLECT_BASE, AfxSig_vs, void (CWnd::*)(LPMEASUREITEMSTRUCT), MeasureItem)
// Maps a function with two arguments: the scroll code and position, without the CScrollBar pointer
// that OnHScroll has, since the control is the scroll bar itself.
#define ON_WM_HSCROLL_REFLECT() \
  AFX_WM_ENTRY(WM_HSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), HScroll)
#define ON_WM_VSCROLL_REFLECT() \
  AFX_WM_ENTRY(WM_VSCROLL + WM_REFLECT_BASE, AfxSig_vww, void (CWnd::*)(UINT, UINT), VScroll)

// BN_CLICKED and CN_COMMAND are both 0, so this produces the same row as ON_COMMAND with that id.
// One handler can therefore serve a button and a menu item sharing an id, and the first matching
// row wins if both macros are used.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// An edit control sends EN_UPDATE before it redraws the changed text and EN_CHANGE after it.
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
// At this moment the edit part of a combo box still shows the old text, so a handler should ask
// for the selected item and not for the window text.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// A list box sends this only when it has the LBS_NOTIFY style.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
// A static control reports clicks only when it has the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// Window message handlers with their MFC signatures.
#define ON_WM_CREATE() AFX_WM_ENTRY(WM_CREATE, AfxSig_iCs, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, AfxSig_v, void (CWnd::*)(), OnDestroy)
// WM_NCDESTROY is the last message a window gets, after its children are gone, whereas WM_DESTROY
// comes while the children still exist.
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, AfxSig_v, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AfxSig_v, void (CWnd::*)(), OnPaint)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, AfxSig_v, void (CWnd::*)(), OnNcPaint)
// A nonzero result tells Windows the background is done; with zero the window stays marked for
// erasing.
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM_ENTRY(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
// Common form of the client-area mouse rows. The UINT holds the MK_ flags of the keys and buttons
// held down.
#define AFX_MOUSE_ENTRY(msg, fn) AFX_WM_ENTRY(msg, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), fn)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// Windows sends double clicks only to windows whose class has CS_DBLCLKS; otherwise a second
// button-down message comes.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// Hover and leave messages arrive only after a TrackMouseEvent request, and each request is used
// up when its message is sent.
#define ON_WM_MOUSEHOVER() AFX_MOUSE_ENTRY(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() AFX_WM_ENTRY(WM_MOUSELEAVE, AfxSig_v, void (CWnd::*)(), OnMouseLeave)
#define ON_WM_NCMOUSELEAVE() AFX_WM_ENTRY(WM_NCMOUSELEAVE, AfxSig_v, void (CWnd::*)(), OnNcMouseLeave)
#define ON_WM_MOUSEWHEEL() \
  AFX_WM_ENTRY(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_MOUSEHWHEEL() \
  AFX_WM_ENTRY(WM_MOUSEHWHEEL, AfxSig_vwsp, void (CWnd::*)(UINT, short, CPoint), OnMouseHWheel)
// Here the UINT is a hit-test code such as HTCAPTION and not a set of key flags, and the point is
// in screen coordinates.
#define AFX_NCMOUSE_ENTRY(msg, fn) AFX_WM_ENTRY(msg, AfxSig_vwp2, void (CWnd::*)(UINT, CPoint), fn)
#define ON_WM_NCLBUTTONDOWN() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_NCMOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() AFX_NCMOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() AFX_NCMOUSE_ENTRY(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_NCMOUSEMOVE() AFX_NCMOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCMOUSEHOVER() AFX_NCMOUSE_ENTRY(WM_NCMOUSEHOVER, OnNcMouseHover)
#define ON_WM_SETCURSOR() AFX_WM_ENTRY(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
// The int result is one of the MA_ values, which decides whether the window is activated and
// whether the click is thrown away.
#define ON_WM_MOUSEACTIVATE() \
  AFX_WM_ENTRY(WM_MOUSEACTIVATE, AfxSig_iWww, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define AFX_KEY_ENTRY(msg, fn) AFX_WM_ENTRY(msg, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), fn)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
// The window passed is the one gaining the capture, not the one losing it.
#define ON_WM_CAPTURECHANGED() \
  AFX_WM_ENTRY(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_HSCROLL() \
  AFX_WM_ENTRY(WM_HSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() \
  AFX_WM_ENTRY(WM_VSCROLL, AfxSig_vwwW, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
// One row covers all the Win32 control-colour messages; the UINT given to the handler is the
// CTLCOLOR_ kind.
#define ON_WM_CTLCOLOR() \
  AFX_WM_ENTRY(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() \
  AFX_WM_ENTRY(WM_DRAWITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() \
  AFX_WM_ENTRY(WM_MEASUREITEM, AfxSig_vOWNER, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
// The point is in screen coordinates, and the result is a hit-test code such as HTCLIENT.
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, AfxSig_lp, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_NCCALCSIZE() \
  AFX_WM_ENTRY(WM_NCCALCSIZE, AfxSig_vbs, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_NCACTIVATE() AFX_WM_ENTRY(WM_NCACTIVATE, AfxSig_bb, BOOL (CWnd::*)(BOOL), OnNcActivate)
#define ON_WM_GETMINMAXINFO() \
  AFX_WM_ENTRY(WM_GETMINMAXINFO, AfxSig_vs2, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, AfxSig_vs2, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
// Comes before the change, so the handler may still alter the WINDOWPOS; in WM_WINDOWPOSCHANGED it
// describes what has already happened.
#define ON_WM_WINDOWPOSCHANGING() \
  AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_vs2, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_SHOWWINDOW() AFX_WM_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AfxSig_v, void (CWnd::*)(), OnClose)
#define ON_WM_CONTEXTMENU() \
  AFX_WM_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_SYSCOMMAND() AFX_WM_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, AfxSig_v, void (CWnd::*)(), OnCancelMode)
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, AfxSig_u, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_ACTIVATE() AFX_WM_ENTRY(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_WM_ENTRY(WM_ACTIVATEAPP, AfxSig_vbh, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
// The rectangle is the drag rectangle in screen coordinates, and a handler may change it to limit
// the size.
#define ON_WM_SIZING() AFX_WM_ENTRY(WM_SIZING, AfxSig_vwr, void (CWnd::*)(UINT, LPRECT), OnSizing)
#define ON_WM_MOVING() AFX_WM_ENTRY(WM_MOVING, AfxSig_vwr, void (CWnd::*)(UINT, LPRECT), OnMoving)
#define ON_WM_ENTERSIZEMOVE() AFX_WM_ENTRY(WM_ENTERSIZEMOVE, AfxSig_v, void (CWnd::*)(), OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() AFX_WM_ENTRY(WM_EXITSIZEMOVE, AfxSig_v, void (CWnd::*)(), OnExitSizeMove)
// The data belongs to the sender and is valid only during the call, so a handler must copy what it
// wants to keep.
#define ON_WM_COPYDATA() \
  AFX_WM_ENTRY(WM_COPYDATA, AfxSig_bWc, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_SETTINGCHANGE() \
  AFX_WM_ENTRY(WM_SETTINGCHANGE, AfxSig_vwc, void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)
// The drop handle holds memory that is released with DragFinish once the file names are read.
#define ON_WM_DROPFILES() AFX_WM_ENTRY(WM_DROPFILES, AfxSig_vh, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_ENTRY(WM_SYSCOLORCHANGE, AfxSig_v, void (CWnd::*)(), OnSysColorChange)

// Command routing.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
public:
  CCmdTarget() = default;
  // The entry point of command routing. What pExtra points to depends on the kind of call: a
  // CCmdUI for an update, an AFX_NOTIFY for a notification. TRUE means a handler was found;
  // overrides try further targets when the base call returns FALSE.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  // The wait-cursor calls do nothing, so the cursor stays as it is and the calls need no pairing.
  void BeginWaitCursor() {}
  void EndWaitCursor() {}
  void RestoreWaitCursor() {}

protected:
  // The static function names the map of one class, as the chain needs, while the virtual
  // GetMessageMap gives the map of the object's most derived class, where a search starts.
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // A table carries no length, so the search relies on the closing AfxSig_end row. It looks
  // through one table only; following the base maps is up to the caller.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                  UINT nID);
};

// Updates one user-interface item for a command id.
class CCmdUI {
public:
  CCmdUI();
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  // Radio items have no state of their own here: TRUE becomes check value 1 and FALSE becomes 0.
  virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
  virtual void SetText(LPCTSTR lpszText);
  // Sends the update request for m_nID to pTarget, whose ON_UPDATE_COMMAND_UI handler then calls
  // Enable, SetCheck or SetText on this object. With bDisableIfNoHndler set, an item that nobody
  // handles is disabled.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  // Called by an update handler that does not want to settle the item, so that the routing goes on
  // to the next target.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  UINT m_nID;
  UINT m_nIndex;
  // Set when the item is part of a menu, with m_nIndex as its position; for other items m_pOther
  // is the window to update.
  class CMenu* m_pMenu;
  class CMenu* m_pSubMenu;
  CWnd* m_pOther;
  // Tells DoUpdate that a handler has already decided the enabled state, so the automatic
  // disabling must not override it.
  BOOL m_bEnableChanged;
  BOOL m_bContinueRouting;
  UINT m_nIndexMax;
  class CMenu* m_pParentMenu;
};

// Object and window have separate lifetimes: creating, attaching or subclassing joins them, and
// destroying or detaching parts them. The inline members pass m_hWnd to Win32 unchecked, so on an
// object without a window they act on a null handle, which some functions read as the desktop or
// the whole screen.
class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
public:
  CWnd();
  explicit CWnd(HWND hWnd);
  ~CWnd() override;
  // Copying is ruled out because the handle map links a window to a single object.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;
  operator HWND() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }
  // Gives NULL for a null object as well as for one without a window. Members such as GetStyle
  // read m_hWnd directly and need a real object.
  HWND GetSafeHwnd() const { return AfxIsNullObject(this) ? nullptr : m_hWnd; }
  // Compares windows, not objects: two wrappers of one HWND are equal, and so are two objects that
  // both hold no window.
  BOOL operator==(const CWnd& wnd) const { return wnd.m_hWnd == m_hWnd; }
  BOOL operator!=(const CWnd& wnd) const { return wnd.m_hWnd != m_hWnd; }

  // Handle map of the calling thread; FromHandle makes a temporary object if needed.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  // Unlike FromHandle this makes no temporary object, so NULL means no lasting CWnd is attached to
  // the window on this thread.
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  // Pointers obtained from FromHandle may die here, so code should keep the HWND and never store
  // such a CWnd pointer between messages.
  static void PASCAL DeleteTempMap();
  // Records the pairing only; the window keeps its procedure, so message-map handlers do not run.
  // SubclassWindow is the call for that.
  BOOL Attach(HWND hWndNew);
  // The window goes on living without its object. Needed before deleting a wrapper whose window
  // should remain.
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Puts back the procedure kept in m_pfnSuper and detaches the object, the reverse of
  // SubclassWindow.
  HWND UnsubclassWindow();

  // Creation
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  // nIDorHMenu has two uses, as in Win32: a child window passes its control id cast to HMENU,
  // other windows pass a menu.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                        int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  // Runs before the window exists; an override may change the class, style or size in cs, and
  // returning FALSE cancels the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  // Returns before the message is handled, so lParam must not point to the caller's local
  // variables. SendMessage waits and has no such limit.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendNotifyMessageW(m_hWnd, message, wParam, lParam);
  }
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  // Passes on the message now being handled with its original parameters, which is why changes a
  // handler makes to its own arguments do not reach the default processing.
  LRESULT Default();
  // Central point for the window's messages: OnWndMsg looks for a handler first, and DefWindowProc
  // gets what it leaves.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The return value says whether the message was handled; the answer for the sender travels
  // separately through pResult.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Sees a queued message before it is translated and dispatched. TRUE means it is used up and
  // must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Offers the message to the window it is for and then to each parent in turn, ending with
  // hWndStop or at the first TRUE.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // wParam holds the id in its low word and the notification code in its high word; lParam is the
  // control's handle, or 0 when a menu or accelerator sent it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Hands a parent's message to the child that caused it, with WM_REFLECT_BASE added for the map
  // lookup, so a control can answer for itself before the parent does.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL PASCAL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
  static const MSG* PASCAL GetCurrentMessage();
  virtual void PreSubclassWindow() {}
  // The last call made for a window, after its handle is gone. Only here may an object made with
  // new delete itself, as CFrameWnd does.
  virtual void PostNcDestroy() {}
  // Returns the address and not the value, so that subclassing can write the replaced procedure
  // into the slot.
  virtual WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
  virtual void OnFinalRelease() {}
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  virtual BOOL ContinueModal() { return FALSE; }

  // Window state and geometry
  DWORD GetStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_STYLE); }
  DWORD GetExStyle() const { return (DWORD)::GetWindowLongW(m_hWnd, GWL_EXSTYLE); }
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) {
    return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags);
  }
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0) {
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
  }
  // Removal comes before addition, so a bit in both sets ends up on: style 0x6 with remove 0x2 and
  // add 0x1 gives 0x5. FALSE means the style already had that value. Nonzero nFlags also trigger a
  // SetWindowPos, which a frame change needs to become visible.
  static BOOL PASCAL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL PASCAL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
  BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, AfxSafeHwnd(pWnd)); }
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
  }
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
    // Win32 wants a size where RECT has edges: (10, 20, 110, 70) becomes position 10, 20 with
    // width 100 and height 50.
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
  }
  // A null pWndInsertAfter gives a null handle, which is HWND_TOP; pass SWP_NOZORDER to keep the
  // present order.
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, AfxSafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
  }
  void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
  void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
  void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, AfxSafeHwnd(pwndTo), lpPoint, nCount);
  }
  // Treats the RECT as two consecutive POINTs, top left and bottom right, hence the count of 2. A
  // null pwndTo stands for screen coordinates.
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, AfxSafeHwnd(pwndTo), (LPPOINT)lpRect, 2);
  }
  // Unlike GetScrollInfo below, this does not fill in the structure's size; the caller must set
  // its length field first.
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  // After success the system owns the region, so the caller must neither use nor delete hRgn.
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
  int GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }
  // Takes effect only on a window with the WS_EX_LAYERED style.
  BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    return ::SetLayeredWindowAttributes(m_hWnd, crKey, bAlpha, dwFlags);
  }

  // Text
  void SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
  // nMaxCount includes the terminating zero, so a buffer of 10 holds at most 9 characters.
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
  }
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  // The window only remembers the handle, so the font must outlive its use there. A null pFont
  // sends a null handle, which selects the system font.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE) {
    SendMessage(WM_SETFONT, (WPARAM)AfxSafeHandle(pFont), bRedraw);
  }
  CFont* GetFont() const { return CFont::FromHandle((HFONT)SendMessage(WM_GETFONT)); }
  void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetWindowTextW(::GetDlgItem(m_hWnd, nID), lpszString); }
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  // lpTrans tells a real 0 from text that is not a number, since both return 0.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;

  // Relations
  CWnd* GetParent() const { return CWnd::FromHandle(::GetParent(m_hWnd)); }
  CWnd* SetParent(CWnd* pWndNewParent) { return CWnd::FromHandle(::SetParent(m_hWnd, AfxSafeHwnd(pWndNewParent))); }
  // Asks for GW_OWNER, which is null for a child window, while GetParent gives a child's parent.
  CWnd* GetOwner() const { return CWnd::FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
  CWnd* GetTopLevelParent() const;
  CWnd* GetParentOwner() const;
  CWnd* GetWindow(UINT nCmd) const { return CWnd::FromHandle(::GetWindow(m_hWnd, nCmd)); }
  CWnd* GetDlgItem(int nID) const { return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID)); }
  // Gives the bare handle and so makes no temporary CWnd.
  void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  CWnd* ChildWindowFromPoint(POINT point) const {
    return CWnd::FromHandle(::ChildWindowFromPoint(m_hWnd, point));
  }
  CWnd* GetLastActivePopup() const { return CWnd::FromHandle(::GetLastActivePopup(m_hWnd)); }
  static CWnd* PASCAL GetDesktopWindow() { return CWnd::FromHandle(::GetDesktopWindow()); }
  static CWnd* PASCAL FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
    return CWnd::FromHandle(::FindWindowW(lpszClassName, lpszWindowName));
  }
  static CWnd* PASCAL WindowFromPoint(POINT point) { return CWnd::FromHandle(::WindowFromPoint(point)); }

  // Focus, capture, activation
  CWnd* SetFocus() { return CWnd::FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* PASCAL GetFocus() { return CWnd::FromHandle(::GetFocus()); }
  CWnd* SetCapture() { return CWnd::FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* PASCAL GetCapture() { return CWnd::FromHandle(::GetCapture()); }
  CWnd* SetActiveWindow() { return CWnd::FromHandle(::SetActiveWindow(m_hWnd)); }
  static CWnd* PASCAL GetActiveWindow() { return CWnd::FromHandle(::GetActiveWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* PASCAL GetForegroundWindow() { return CWnd::FromHandle(::GetForegroundWindow()); }

  // Painting
  CDC* GetDC();
  CDC* GetWindowDC();
  CDC* GetDCEx(CRgn* prgnClip, DWORD flags);
  // Each DC from GetDC, GetWindowDC or GetDCEx has to come back through here; only BeginPaint is
  // matched by EndPaint instead.
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }
  // The null rectangle means the whole client area. Nothing is painted yet; WM_PAINT follows when
  // the queue has no other messages, or at once through UpdateWindow.
  void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE) { ::InvalidateRgn(m_hWnd, (HRGN)AfxSafeHandle(pRgn), bErase); }
  void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
  void ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, (HRGN)AfxSafeHandle(pRgn)); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  // With the default arguments the whole client area is erased and painted before the call
  // returns.
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, (HRGN)AfxSafeHandle(prgnUpdate), flags);
  }
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
  // Turning drawing on again does not repaint what changed meanwhile, so follow it with
  // Invalidate.
  void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw, 0); }
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
  }
  // Scroll bars of the window (no sibling scroll-bar controls here).
  int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
  }
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
  }
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, (int)nBar, bShow); }
  // Shows or hides the bar, whereas EnableScrollBar leaves it visible and greys its arrows.
  void EnableScrollBarCtrl(int nBar, BOOL bEnable = TRUE) { ::ShowScrollBar(m_hWnd, nBar, bEnable); }
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH) {
    return ::EnableScrollBar(m_hWnd, (UINT)nSBFlags, nArrowFlags);
  }
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) {
    // Size and mask are overwritten, so the caller may pass an uninitialised structure and choose
    // the fields through nMask.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
  }
  BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    // Only the size is set here; fMask stays the caller's and must name the fields that are valid.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    // The Win32 function returns the resulting scroll position, for which 0 is a normal value, so
    // that number is not passed on as success or failure.
    return TRUE;
  }
  int GetScrollLimit(int nBar) {
    // Zeroed so that a window without this scroll bar yields a limit of 0 and no leftover values.
    SCROLLINFO si{};
    GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE);
    // The last position that still shows a full page: range 0 to 99 with a page of 10 gives 99 - 9
    // = 90. A page of 0 or 1 takes nothing off.
    int limit = si.nMax - (si.nPage > 1 ? (int)si.nPage - 1 : 0);
    // A page larger than the range would go below the minimum: range 0 to 5 with a page of 10
    // gives -4, so nMin, 0, is returned.
    return limit < si.nMin ? si.nMin : limit;
  }
  virtual CScrollBar* GetScrollBarCtrl(int nBar) const { (void)nBar; return nullptr; }
  BOOL PrintWindow(CDC* pDC, UINT nFlags) const { return ::PrintWindow(m_hWnd, AfxSafeHdc(pDC), nFlags); }

  // Timers
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
    // With a null callback the timer sends WM_TIMER to the window and reaches OnTimer. Reusing an
    // id replaces the running timer.
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
  }
  // WM_TIMER messages already in the queue are not removed, so OnTimer may still run once
  // afterwards.
  BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

  // Properties and window data
  BOOL SetProp(LPCTSTR lpString, HANDLE hData) { return ::SetPropW(m_hWnd, lpString, hData); }
  HANDLE GetProp(LPCTSTR lpString) const { return ::GetPropW(m_hWnd, lpString); }
  // Returns the stored handle, which the caller then has to release if it owns it. Properties
  // should be removed before the window is gone.
  HANDLE RemoveProp(LPCTSTR lpString) { return ::RemovePropW(m_hWnd, lpString); }
  HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
    // The result is the previous icon; the window does not destroy either one.
    return (HICON)SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, (LPARAM)hIcon);
  }
  HICON GetIcon(BOOL bBigIcon) const { return (HICON)SendMessage(WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0); }
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = 0);

  // Default handlers of the mapped messages; they pass the message on.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  // These handlers are not virtual. A derived class's version runs because its own map names it,
  // so defining OnDestroy without ON_WM_DESTROY has no effect.
  afx_msg void OnDestroy();
  // Unlinks the object from the window and ends in PostNcDestroy, so an override must call it, and
  // call it last because the object may be deleted by then.
  afx_msg void OnNcDestroy();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // A minimised window reports SIZE_MINIMIZED with a size of 0 by 0, so layout code must cope with
  // an empty client area.
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnNcMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseHWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseHover(UINT nHitTest, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  // pScrollBar is null for the window's own scroll bars. nPos counts only for the thumb codes and
  // has 16 bits; longer ranges need GetScrollInfo with the tracking position.
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // The system does not delete the returned brush, so it must outlive the call; a member brush is
  // the usual choice.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnClose();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnCancelMode();
  // Menus (AfxMenu.cpp). A frame's default OnInitMenuPopup updates the items through
  // ON_UPDATE_COMMAND_UI handlers; other windows pass the message on.
  afx_msg void OnInitMenuPopup(class CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  class CMenu* GetMenu() const;
  // The menu being replaced is not destroyed, so its owner still has to do that.
  BOOL SetMenu(class CMenu* pMenu);
  // Needed after changing items of the menu bar, which does not redraw by itself.
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  class CMenu* GetSystemMenu(BOOL bRevert) const;
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnEnterSizeMove();
  afx_msg void OnExitSizeMove();
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnSysColorChange();
  // Reflected-message handlers a control class may map (named as MFC names them).
  afx_msg HBRUSH CtlColor(CDC*, UINT) { return nullptr; }
  // The empty bodies give the reflect macros a name to find in a control class that defines no
  // version of its own. They are not virtual, so a call through a CWnd pointer reaches these.
  afx_msg void DrawItem(LPDRAWITEMSTRUCT) {}
  afx_msg void MeasureItem(LPMEASUREITEMSTRUCT) {}
  afx_msg void HScroll(UINT, UINT) {}
  afx_msg void VScroll(UINT, UINT) {}

  WNDPROC m_pfnSuper;  // the procedure subclassing replaced, or NULL for a class of our own

protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  // Uses the row's nSig to unpack wParam and lParam and to cast pfn back to its real type, so a
  // new AfxSig value needs matching code here.
  BOOL DispatchMapEntry(const AFX_MSGMAP_ENTRY* pEntry, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT* pResult);
  friend LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
};

// A null pointer becomes a null handle, which lets optional window arguments go straight into
// Win32 calls.
inline HWND AfxSafeHwnd(const CWnd* p) { return p != nullptr ? p->m_hWnd : nullptr; }

// The window procedure shared by all classes registered here; it finds the CWnd for hWnd and
// passes the message to AfxCallWndProc.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Remembers the message while WindowProc runs, which is what Default and GetCurrentMessage read,
// and restores the previous one afterwards because handlers can send messages that nest.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers (once) a class whose procedure is AfxWndProc and returns its name.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL AfxRegisterClass(WNDCLASSW* lpWndClass);
// The next window the calling thread creates is attached to pWnd and subclassed before its first
// message, as CreateEx does (used for windows made by the system, such as dialogs);
// AfxUnhookWindowCreate ends that and tells whether the window was attached.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();
// The class CWnd::Create uses when none is named.
#define AFX_WND_CLASS_NAME u"AfxWnd"

// Threads
typedef UINT (*AFX_THREADPROC)(LPVOID);

// Serves two kinds of thread: one made with a thread procedure runs just that function, while one
// without it runs InitInstance, the message loop in Run, and ExitInstance.
class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
  BOOL SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  // Fails until the target thread has a message queue, so a thread just started may not be
  // reachable yet.
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
  }
  operator HANDLE() const { return AfxIsNullObject(this) ? nullptr : m_hThread; }
  virtual CWnd* GetMainWnd();

  // FALSE ends the thread without entering Run, so a thread class that wants a message loop must
  // override this and return TRUE.
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance();
  // Alternates between idle work while the queue is empty and PumpMessage, until WM_QUIT arrives.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Takes one message, waiting if there is none, and returns FALSE for WM_QUIT.
  virtual BOOL PumpMessage();
  // lCount grows with each call in one idle period and starts again at 0 after real messages.
  // Returning nonzero asks for another call.
  virtual BOOL OnIdle(LONG lCount);
  // Returns FALSE for messages that should not start a new round of idle work, such as a mouse
  // move without movement.
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual void Delete();

  CWnd* m_pMainWnd;
  CWnd* m_pActiveWnd;
  // When TRUE the object deletes itself as the thread ends. Code that waits on m_hThread must
  // clear it first, best while the thread is still suspended, and then delete the object itself.
  BOOL m_bAutoDelete;
  HANDLE m_hThread;
  DWORD m_nThreadID;
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
  MSG m_msgCur;

protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  BOOL DispatchThreadMessage(MSG* pMsg);
  // Together with m_nMsgLast the memory of IsIdleMessage, which compares a mouse move with the
  // previous one.
  POINT m_ptCursorLast;
  UINT m_nMsgLast;
  friend DWORD WINAPI AfxThreadEntry(LPVOID);
};

// Starts a worker thread. pParam must stay valid for as long as the thread uses it, as only the
// pointer is handed over.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Starts a thread with a message loop from a class that can be created at run time, so that class
// needs DECLARE_DYNCREATE.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Never returns, so destructors of the caller's local objects do not run.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
CWinThread* AfxGetThread();

#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01
#define AFX_RESTART_MANAGER_SUPPORT_RECOVERY 0x02
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_RESTART 0x04
#define AFX_RESTART_MANAGER_AUTOSAVE_AT_INTERVAL 0x08
#define AFX_RESTART_MANAGER_REOPEN_PREVIOUS_FILES 0x10
#define AFX_RESTART_MANAGER_RESTORE_AUTOSAVED_FILES 0x20
// 0x13 is 0x01 + 0x02 + 0x10: restart, recovery and reopening of files, without either autosave
// flag.
#define AFX_RESTART_MANAGER_SUPPORT_NO_AUTOSAVE 0x13
#define AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS 0x3F

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
public:
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication() { return TRUE; }
  // TRUE here, unlike in CWinThread, so an application that does not override it still goes on to
  // Run.
  BOOL InitInstance() override { return TRUE; }
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;

  // The null instance selects the system's own cursors, such as IDC_ARROW; these are shared and
  // must not be destroyed.
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }

  // The class library's own profile goes under HKCU\Software\<key>\<application name>;
  // the id form loads the key from the string table.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  LPCTSTR GetRegistryKey() const { return m_pszRegistryKey; }
  // Restart-manager support is kept as values: nothing registers with a restart manager here.
  DWORD m_dwRestartManagerSupportFlags;
  int m_nAutosaveInterval;
  // Tests one bit, so combined values work: 0x13 has 0x01 set and gives TRUE.
  BOOL SupportsRestartManager() const { return (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RESTART) != 0; }
  BOOL SupportsApplicationRecovery() const {
    return (m_dwRestartManagerSupportFlags & AFX_RESTART_MANAGER_SUPPORT_RECOVERY) != 0;
  }
  // In milliseconds, so the default is five seconds.
  virtual DWORD GetApplicationRecoveryPingInterval() { return 5000; }
  // Only stores the setting for IsTaskbarInteractionEnabled to return.
  void EnableTaskbarInteraction(BOOL bEnable = TRUE) { m_bTaskbarInteraction = bEnable; }
  BOOL IsTaskbarInteractionEnabled() const { return m_bTaskbarInteraction; }
  // Shows a message box owned by the main window with the application name as caption; a type
  // without an icon gets the warning icon (OK, OK/Cancel) or the question icon (yes/no kinds).
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  HINSTANCE m_hInstance;
  LPTSTR m_lpCmdLine;
  int m_nCmdShow;
  LPCTSTR m_pszAppName;
  LPCTSTR m_pszExeName;
  LPCTSTR m_pszRegistryKey;
  LPCTSTR m_pszProfileName;

protected:
  CString m_strAppName;
  CString m_strRegistryKey, m_strProfileName;
  BOOL m_bTaskbarInteraction;
};

// The application's message box (CWinApp::DoMessageBox); the id form shows string resource
// nIDPrompt of the resource module.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The default (UINT)-1 for nIDHelp means that the prompt's own id serves as help id.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// OLE for the calling thread (COM here; drag and drop lives in the OLE classes).
BOOL AfxOleInit();
void AfxOleTerm(BOOL bJustRevoke = FALSE);

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// Changes where later resource lookups by id go, for the whole application; callers that switch it
// briefly should save AfxGetResourceHandle and put it back.
void AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AfxGetAppName();
// Runs the application object: InitApplication, InitInstance, then Run (or ExitInstance).
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// Ignores name and type: there is one resource module, so a non-null result does not show that the
// resource exists.
inline HINSTANCE AfxFindResourceHandle(LPCTSTR, LPCTSTR) { return AfxGetResourceHandle(); }
inline void AfxEnableControlContainer() {}  // no hosted controls here
// Ends the thread's temporary wrappers (windows and GDI), as idle time does.
void AfxLockTempMaps();
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

// These private styles sit in the low 16 bits of the window style, which Windows leaves to each
// window class, so they must not be used for controls whose own styles share those bits.
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

// Travels as a plain pointer through the pContext arguments of LoadFrame and Create, so it has to
// live only until creation is finished.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  void* m_pCurrentDoc = nullptr;
};

// A top-level frame: ends the application when it is the main window, deletes itself.
class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
public:
  CFrameWnd();
  static const CRect rectDefault;
  // Creates the frame from resource nIDResource: its title is the string of that id (up to the
  // first '\n'), its class carries the icon of that id, its accelerators are the table of that
  // id and its menu the menu of that id, each when the resource exists.
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  UINT m_nIDHelp;
  // Its parameters differ from CWnd::Create, taking a menu name and extended style in place of a
  // child id, so this hides that function and does not override it.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, void* pContext = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Does nothing here; a frame that arranges bars or views overrides it.
  virtual void RecalcLayout(BOOL bNotify = TRUE) { (void)bNotify; }
  void ActivateFrame(int nCmdShow = -1);
  // The frame must therefore be made with new, and no pointer to it may be used after its window
  // is destroyed.
  void PostNcDestroy() override { delete this; }

  // Decides whether menu items without any handler are greyed when a menu opens.
  BOOL m_bAutoMenuEnable;
  HACCEL m_hAccelTable;

protected:
  HICON m_hFrameIcon;  // the class icon LoadFrame found, for PreCreateWindow
  afx_msg void OnClose();
  // Handles WM_IDLEUPDATECMDUI, the idle-time request to refresh user-interface items.
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

#include "AfxDialog.h"

// Menus and the control wrappers.
#include "AfxMenu.h"
#include "AfxCtlButton.h"
#include "AfxCtlList.h"
#include "AfxCtlScroll.h"
#include "AfxControlBar.h"
#include "AfxFileDialog.h"
