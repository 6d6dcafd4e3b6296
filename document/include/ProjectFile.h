// The project file (".mtxpx"): one JSON text, written by WriteProjectFile from the document's
// tree and read back by ReadProjectFile, which the caller hands to CTDocument::LoadProject.
//
// Saving is atomic: the text goes to a temporary file in the target's folder, is flushed to disk
// and renamed over the target, so a crash or a full disk leaves the previous file whole. A failed
// write returns false and leaves the document's modified and untitled flags as they were.
#pragma once

#include <cstdint>
#include <string>

#include "AfxString.h"

namespace Json {
class Value;
}
class CTDocument;

// The fixed "appclient" header.
extern const char kProjectAppName[];
extern const char kProjectAppPlatform[];
extern const char kProjectAppVersion[];

// A JSON tree as the project file's text: three-space indentation, UTF-8, CR LF line ends.
std::string FormatProjectJson(const Json::Value& root);
// Writes through a temporary file in the same folder, flushed and renamed over the target.
bool WriteFileAtomically(const CString& path, const std::string& text);
// The whole project as the styled JSON text (CR LF line ends) that WriteProjectFile stores.
std::string BuildProjectFileText(const CTDocument& document, int32_t isZip, int32_t isAutosave);
// After a successful write with isAutosave 0 the document's untitled and modified flags are cleared.
bool WriteProjectFile(CTDocument& document, const CString& path, int32_t isZip, int32_t isAutosave);
// True when the file parses, its root is an object and no member of the root is null.
bool ReadProjectFile(const CString& path, Json::Value& root);
// The same checks on a text in memory.
bool ParseProjectText(const std::string& text, Json::Value& root);
// "The project file cannot be opened. ..." in the user's language.
CString GetProjectFileInvalidText();

// The autosave copy: folder + "/" + the document's autosave file name, written as a whole
// project marked as an autosave (the modified flag stays). The folder is created when missing.
// False when nothing could be written; the previous copy is then left as it was.
bool WriteAutoSaveCopy(CTDocument& document, const CString& folder, CString* writtenPath = nullptr);
// The autosave of the timer and of crash recovery: only when the AutoSaveEnable option is set or
// force is; the target folder is the AutoSaveFolder option, and the AutoSaveFile option records
// the path written.
bool AutoSaveProject(CTDocument& document, int32_t force);
