// The version record of a plug-in file. A shared object carries no version resource, so a plug-in
// puts one into its own ELF section ".qelversion", which the host reads from the file without
// loading it: NUL-terminated "name=value" texts ended by an empty text. Names:
//   "FileVersion"           the fixed file version, "major.minor.build.revision";
//   "Translation"           language and code page pairs as 8 hex digits each ("040904e4"),
//                           separated by spaces;
//   "<translation>\<name>"  a string value of one translation, e.g. "040904e4\CompanyName".
#pragma once

#define PLUGIN_VERSION_RECORD(text) \
  extern "C" __attribute__((section(".qelversion"), used, visibility("default"))) const char g_plugInVersionRecord[] = text;
