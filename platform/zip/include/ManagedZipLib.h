// The zip component the editor drives by late binding: "Register" takes the program's two
// callbacks, "OnCompress" packs a project and its media into one archive, "OnUncompress" unpacks
// one into a folder. Served in-process under its ProgID from the moment the library is loaded.
#pragma once

#include <cstdint>

#include "OAIdl.h"
#include "objbase.h"

#define MANAGED_ZIP_PROGID u"QelManaged.ManagedZipLib"

extern const CLSID CLSID_ManagedZipLib;

// The callbacks "Register" hands over, in that order.
typedef void (*ZIP_SAVE_PROJECT_CALLBACK)();
typedef void (*ZIP_IMPORT_FINISHED_CALLBACK)(const char* path, int32_t success);

// Whether an archive entry's name stays inside the folder it is unpacked into: relative, no ".."
// part, no drive, with '/' or '\\' as separators.
bool ZipEntryNameIsContained(const char* name);
