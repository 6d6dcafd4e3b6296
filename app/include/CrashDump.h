// The crash filter: a fault that nothing handles tells the user the editor will close and writes a
// report ("DBGHELP.DLL" MiniDumpWriteDump) to
//   <temp>/OrvaneCrashDumps/OrvaneMontrix3/<app>_<a.b.c.d>_<yyyy-mm-dd>_<hh-mm-ss>_<pid>_<tid>.dmp
// with the executable's file version (0.0.0.0 when it has none). Runs on the crashing thread and
// takes no lock of the program.
#pragma once

#include "AfxString.h"
#include "DbgHelp.h"

typedef BOOL(WINAPI* MINIDUMP_WRITE_DUMP)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
// Bound by PrepareCrashDumps; null when the library or the function is missing.
extern MINIDUMP_WRITE_DUMP g_pfnMiniDumpWriteDump;

// Lets exceptions in callbacks reach the filter (the process exception policy of "kernel32.dll")
// and binds MiniDumpWriteDump.
void PrepareCrashDumps();
// The unhandled-exception filter: the message (section "MontrixDlg", key
// "IDS_PROJECT_SYSTEM_ERROR"), then the report. Always EXCEPTION_EXECUTE_HANDLER.
LONG WINAPI CrashExceptionFilter(PEXCEPTION_POINTERS pointers);
// Writes one report; 1 in every case.
LONG WriteCrashDump(PEXCEPTION_POINTERS pointers);
// The report's full path for a local time, version, process and thread.
CString CrashDumpFileName(const CString& folder, const SYSTEMTIME& time, const WORD version[4], DWORD processId,
                          DWORD threadId);
// text with its first "%s" replaced by argument: a translated text is never used as a format.
CString FormatTextArgument(const CString& text, const CString& argument);
