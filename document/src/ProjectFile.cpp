/*
 * Turns the open document into JSON project text and reads such text back. WriteProjectFile
 * gathers the canvas settings, the caption options and what SaveJson adds, then hands the text to
 * WriteFileAtomically, which replaces the target only when the new content is complete.
 * ReadProjectFile passes the bytes it read to ParseProjectText, which checks the outer shape
 * before the caller's root changes. The converter for 2.0 projects also uses FormatProjectJson,
 * WriteFileAtomically and the application constants, so a change to them alters its output too.
 */
#include "ProjectFile.h"

#include <fcntl.h>
#include <json/json.h>

#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "TDocument.h"
#include "Utf.h"

const char kProjectAppName[] = "Orvane Montrix";
const char kProjectAppPlatform[] = "Windows";
const char kProjectAppVersion[] = "3.0.0.236";

namespace {

std::string ProjectFileNativePath(const CString& path) {
  std::u16string text(static_cast<LPCWSTR>(path));
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  return Utf16ToUtf8(text);
}

Json::Value ProjectFileColour(COLORREF colour) {
  Json::Value c(Json::objectValue);
  c["r"] = static_cast<int>(GetRValue(colour));
  c["g"] = static_cast<int>(GetGValue(colour));
  c["b"] = static_cast<int>(GetBValue(colour));
  return c;
}

Json::Value ProjectFileCanvas(const CTDocument& document) {
  Json::Value canvas(Json::objectValue);
  const CCanvasDimensionSettings defaults;
  // A document without canvas settings is written with the class defaults; the reference avoids a
  // copy and needs defaults to stay alive beside it.
  const CCanvasDimensionSettings& s = document.GetCanvasSettings() ? *document.GetCanvasSettings() : defaults;
  canvas["dimensionpreset"] = s.GetDimensionPreset();
  canvas["width"] = s.GetWidth();
  canvas["height"] = s.GetHeight();
  canvas["editrate"] = 30;
  canvas["lockratio"] = s.GetLockRatio() ? 1 : 0;
  canvas["backgroundcolor"] = ProjectFileColour(s.GetBackgroundColor());
  Json::Value scale(Json::objectValue);
  scale["scalefitchecked"] = s.IsFitToWindow() ? 1 : 0;
  scale["scaletype"] = s.GetScaleType();
  scale["scalevalue"] = s.GetScaleValue();
  scale["scaletext"] = Utf16ToUtf8(static_cast<LPCWSTR>(s.GetScaleText()));
  canvas["scale"] = std::move(scale);
  return canvas;
}

Json::Value ProjectFileCaptionAttributes(const CTDocument& document) {
  Json::Value attributes(Json::objectValue);
  CCaptionOptions* options = nullptr;
  CLockedOptionsRef ref;
  if (COptions* store = document.GetOptions()) ref = store->GetCaptionOptions();
  // The lock is held until all attributes are copied. Without caption options the fallbacks below
  // apply: size 36, opacity 100, white text on black.
  COptionsLock lock(ref);
  options = dynamic_cast<CCaptionOptions*>(lock.Get());
  attributes["fontname"] = options ? Utf16ToUtf8(static_cast<LPCWSTR>(options->GetFontType())) : std::string();
  attributes["fontsize"] = options ? options->GetFontSize() : 36;
  attributes["alignment"] = options ? options->GetAlignmentPreset() : 0;
  attributes["opacity"] = options ? options->GetOpacity() : 100;
  attributes["position"] = options ? options->GetPosition() : 0;
  attributes["backgroundcolor"] = ProjectFileColour(options ? options->GetBkgColor() : 0);
  attributes["foregroundcolor"] = ProjectFileColour(options ? options->GetTextColor() : 0xFFFFFF);
  return attributes;
}

bool ProjectFileWriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so the loop goes on from what is done. An interrupted
    // call is repeated and any other error gives up.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string FormatProjectJson(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "   ";
  builder["emitUTF8"] = true;
  const std::string text = Json::writeString(builder, root);
  // Line ends of a text-mode file; newlines inside strings are escaped, so every one is a line end.
  std::string out;
  // Leaves room for the added carriage returns, about one for every 16 characters; the string
  // still grows if there are more.
  out.reserve(text.size() + text.size() / 16 + 2);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  out += "\r\n";
  return out;
}

std::string BuildProjectFileText(const CTDocument& document, int32_t isZip, int32_t isAutosave) {
  Json::Value root(Json::objectValue);
  Json::Value app(Json::objectValue);
  app["name"] = kProjectAppName;
  app["platform"] = kProjectAppPlatform;
  app["version"] = kProjectAppVersion;
  root["appclient"] = std::move(app);
  Json::Value setting(Json::objectValue);
  setting["iszip"] = isZip ? 1 : 0;
  setting["isautosave"] = isAutosave ? 1 : 0;
  root["projectsetting"] = std::move(setting);
  root["canvassetting"] = ProjectFileCanvas(document);
  root["globalcaptionattributes"] = ProjectFileCaptionAttributes(document);
  // Runs after the sections above are in place and adds to the same root.
  document.SaveJson(root, isZip);

  return FormatProjectJson(root);
}

// Writes a temporary file beside the target and renames it over the target. Staying in one folder
// keeps the rename within one file system, so a reader finds the old content or the new, and a
// failure before the rename leaves the old file untouched.
bool WriteFileAtomically(const CString& path, const std::string& text) {
  const std::string target = ProjectFileNativePath(path);
  if (target.empty()) return false;
  std::vector<char> pattern(target.begin(), target.end());
  const char suffix[] = ".tmp-XXXXXX";
  // sizeof counts the closing zero as well, which mkstemp needs to find the end of the pattern.
  pattern.insert(pattern.end(), suffix, suffix + sizeof(suffix));
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  const std::string temporary(pattern.data());
  // Keep the permissions of the file being replaced; a new one gets the usual 0666 less umask.
  struct stat old {};
  // mkstemp creates the file with access for its owner alone, so the mode has to be set before the
  // rename.
  if (::stat(target.c_str(), &old) == 0) {
    (void)::fchmod(fd, old.st_mode & 07777);
  } else {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a new
    // file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  // The data is forced to disk before the rename, so that after a crash the target's name does not
  // stand for content that was never stored.
  bool ok = ProjectFileWriteAll(fd, text) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even when the write failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable.
  const size_t slash = target.rfind('/');
  // For "/a.mtxpx" the slash is at 0 and the folder is "/"; a name without a slash uses the
  // current folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash ? slash : 1);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  // A failed folder sync is not reported, since the new file is already in place.
  return true;
}

bool WriteProjectFile(CTDocument& document, const CString& path, int32_t isZip, int32_t isAutosave) {
  if (!WriteFileAtomically(path, BuildProjectFileText(document, isZip, isAutosave))) return false;
  // An autosave is only a copy, so the document keeps its modified and untitled state.
  if (!isAutosave) {
    document.SetModified(0);
    document.SetUntitled(0);
  }
  return true;
}

bool ParseProjectText(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value parsed;
  std::string errors;
  // The parser reports bad text by returning false, but throws when values are nested beyond its
  // limit; both end as false here.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
  } catch (const Json::Exception&) {
    return false;
  }
  if (!parsed.isObject()) return false;
  // A null member at the top level rejects the text; nulls deeper down are accepted, as the
  // writers use them for absent lists.
  for (const std::string& name : parsed.getMemberNames())
    if (parsed[name].isNull()) return false;
  // The swap comes last, so root is unchanged after a failure.
  root.swap(parsed);
  return true;
}

bool ReadProjectFile(const CString& path, Json::Value& root) {
  std::ifstream in(ProjectFileNativePath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  // Catches a read error midway. An empty file gets past this point and is refused by the parser.
  if (in.bad()) return false;
  return ParseProjectText(text.str(), root);
}

CString GetProjectFileInvalidText() {
  const LPCWSTR text = u"The project file cannot be opened. Make sure the selected file is a valid mtxpx file.";
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  // The English text serves as the default for the lookup and as the whole message when no
  // language is loaded.
  return language ? language->GetString(u"MontrixDlg", u"IDS_PROJECT_FILE_INVALID", text) : CString(text);
}
