// The crash filter: a fault that nothing handles tells the user the editor will close and writes a
// report ("DBGHELP.DLL" MiniDumpWriteDump) to
//   <temp>/OrvaneCrashDumps/OrvaneMontrix3/<app>_<a.b.c.d>_<yyyy-mm-dd>_<hh-mm-ss>_<pid>_<tid>.dmp
// with the executable's file version (0.0.0.0 when it has none). Runs on the crashing thread, in
// a signal handler: that thread may hold the allocator's or any other lock, so the filter
// allocates nothing and takes no lock. The message, the folders and the version are made ahead
// (PrepareCrashDumps, PrepareCrashMessage); the file calls it makes are the kernel's lock-free
// ones for the crash filter.
#pragma once

#include "AfxString.h"
#include "DbgHelp.h"

typedef BOOL(WINAPI* MINIDUMP_WRITE_DUMP)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
// Bound by PrepareCrashDumps; null when the library or the function is missing.
extern MINIDUMP_WRITE_DUMP g_pfnMiniDumpWriteDump;

// Lets exceptions in callbacks reach the filter (the process exception policy of "kernel32.dll"),
// binds MiniDumpWriteDump and makes the filter's message, folders and version.
void PrepareCrashDumps();
// Makes the filter's message again, in the language now loaded.
void PrepareCrashMessage();
// The unhandled-exception filter: the message (section "MontrixDlg", key
// "IDS_PROJECT_SYSTEM_ERROR"), then the report. Always EXCEPTION_EXECUTE_HANDLER.
LONG WINAPI CrashExceptionFilter(PEXCEPTION_POINTERS pointers);
// Writes one report; 1 in every case.
LONG WriteCrashDump(PEXCEPTION_POINTERS pointers);
// The report's full path for a local time, version, process and thread, written into out (size
// characters with the terminator) without allocating; FALSE when it does not fit.
BOOL CrashDumpFileName(LPWSTR out, size_t size, LPCWSTR folder, const SYSTEMTIME& time, const WORD version[4],
                       DWORD processId, DWORD threadId);
// text with its first "%s" replaced by argument: a translated text is never used as a format.
CString FormatTextArgument(const CString& text, const CString& argument);
