// Answering the folder and file dialogs of this library without a user (tests, tools).
// The dialogs are ordinary dialog windows ("#32770"); see README.md, "Folder and file dialogs".
#pragma once

#include <functional>

#include "WinDef.h"

// Kinds of dialog handed to the answerer.
#define SHELL_DIALOG_BROWSE_FOLDER 1
#define SHELL_DIALOG_OPEN_FILE 2
#define SHELL_DIALOG_SAVE_FILE 3

// Control ids of the dialogs (IDOK and IDCANCEL are the buttons).
#define SHELL_IDC_INSTRUCTION 0x3741  // folder browser: lpszTitle
#define SHELL_IDC_STATUS 0x3742       // status line (BFFM_SETSTATUSTEXTW; file dialogs: refusals)
#define SHELL_IDC_LIST 0x3744         // list box of subfolders (and files in the file dialogs)
#define SHELL_IDC_PATH 0x3745         // edit: the folder path / the file name(s)
#define SHELL_IDC_NEWFOLDER 0x3746    // "Make New Folder" (BIF_NEWDIALOGSTYLE)
#define SHELL_IDC_FOLDER 0x3747       // file dialogs: the folder being shown (static)
#define SHELL_IDC_FILTER 0x3748       // file dialogs: the file-type combo box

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
BOOL WINAPI ShellDialogAnswer(HWND hDialog, LPCWSTR text, BOOL bOK);
// Navigates the dialog to a folder (the folder browser also selects it). FALSE when it does not exist.
BOOL WINAPI ShellDialogShowFolder(HWND hDialog, LPCWSTR folder);
