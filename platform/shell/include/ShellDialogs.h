// Answering the folder and file dialogs of this library without a user (tests, tools).
// The dialogs are ordinary dialog windows ("#32770"); see README.md, "Folder and file dialogs".
#pragma once

#include <functional>

#include "WinDef.h"

// Kinds of dialog handed to the answerer.
#define SHELL_DIALOG_BROWSE_FOLDER 1
#define SHELL_DIALOG_OPEN_FILE 2
#define SHELL_DIALOG_SAVE_FILE 3
#define SHELL_DIALOG_CHOOSE_FONT 4
#define SHELL_DIALOG_CHOOSE_COLOR 5

// Control ids of the dialogs (IDOK and IDCANCEL are the buttons).
#define SHELL_IDC_INSTRUCTION 0x3741  // folder browser: lpszTitle
#define SHELL_IDC_STATUS 0x3742       // status line (BFFM_SETSTATUSTEXTW; file dialogs: refusals)
#define SHELL_IDC_LIST 0x3744         // list box of subfolders (and files in the file dialogs)
#define SHELL_IDC_PATH 0x3745         // edit: the folder path / the file name(s)
#define SHELL_IDC_NEWFOLDER 0x3746    // "Make New Folder" (BIF_NEWDIALOGSTYLE)
#define SHELL_IDC_FOLDER 0x3747       // file dialogs: the folder being shown (static)
#define SHELL_IDC_FILTER 0x3748       // file dialogs: the file-type combo box

// The font dialog.
#define SHELL_IDC_FONT_FACE 0x3750       // edit: the face name
#define SHELL_IDC_FONT_FACES 0x3751      // list box of the screen fonts
#define SHELL_IDC_FONT_STYLE 0x3752      // edit (read-only): the style
#define SHELL_IDC_FONT_STYLES 0x3753     // list box: "Regular", "Italic", "Bold", "Bold Italic"
#define SHELL_IDC_FONT_SIZE 0x3754       // edit: the size in points
#define SHELL_IDC_FONT_SIZES 0x3755      // list box of sizes
#define SHELL_IDC_FONT_STRIKEOUT 0x3756  // check box (CF_EFFECTS)
#define SHELL_IDC_FONT_UNDERLINE 0x3757  // check box (CF_EFFECTS)
#define SHELL_IDC_FONT_COLOR 0x3758      // drop-down list of colours, item data the COLORREF (CF_EFFECTS)
#define SHELL_IDC_FONT_SAMPLE 0x3759     // the sample text, drawn in the font and colour

// The colour dialog: 48 basic and 16 custom colour cells (push buttons, row by row, 8 a row).
#define SHELL_IDC_COLOR_BASIC 0x3760   // .. + 47
#define SHELL_IDC_COLOR_CUSTOM 0x3790  // .. + 15
#define SHELL_IDC_COLOR_RED 0x37A0     // edits 0-255 (not with CC_PREVENTFULLOPEN)
#define SHELL_IDC_COLOR_GREEN 0x37A1
#define SHELL_IDC_COLOR_BLUE 0x37A2
#define SHELL_IDC_COLOR_ADD 0x37A3     // "Add to Custom Colors"
#define SHELL_IDC_COLOR_SWATCH 0x37A4  // the colour chosen now

// Called on the dialog's thread from inside its modal loop, once the dialog is initialised (for
// the folder browser after BFFM_INITIALIZED and its answer) and before any user input. The
// answerer may type into the path edit, use the list, post BFFM_* messages and press IDOK or
// IDCANCEL (CUserTestDriver::PressDialogButton), or leave the dialog open. An empty function
// removes the answerer. Applies to every thread.
typedef std::function<void(HWND hDialog, int kind)> SHELLDIALOGANSWERER;
void WINAPI ShellSetDialogAnswerer(SHELLDIALOGANSWERER answerer);

// Puts the text into the dialog's path edit (a folder path; a file name or path; several files as
// "a.png" "b.png", each quoted) and, when bOK is TRUE, presses OK at once, else Cancel. The
// dialog's checks then run as for a user (a refused OK keeps the dialog open). FALSE when hDialog
// is not one of these dialogs.
// The font dialog takes the text as the face name (an empty text keeps the shown one); the colour
// dialog takes "#RRGGBB" (or nothing) as the colour.
BOOL WINAPI ShellDialogAnswer(HWND hDialog, LPCWSTR text, BOOL bOK);
// Navigates the dialog to a folder (the folder browser also selects it). FALSE when it does not exist.
BOOL WINAPI ShellDialogShowFolder(HWND hDialog, LPCWSTR folder);
