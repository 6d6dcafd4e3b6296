// CMontrixFrame: Export as Zip and Import Zipped Project, driven through the zip component's
// late-bound methods, and the two callbacks the component calls back.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "AdvancedOptions.h"
#include "AppNames.h"
#include "ExportToZipDlg.h"
#include "GenericOptions.h"
#include "ImportFromZippedDlg.h"
#include "ManagedZipLib.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "OptionAccess.h"
#include "ProjectFile.h"
#include "Shlwapi.h"
#include "TDocument.h"
#include "Utf.h"

namespace {

CTDocument* OpenDocument() {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}

// The component for one command: COM is initialised for as long as it lives. Only the program's
// own in-process class is accepted, whatever the ProgID resolves to.
class CZipComponent {
 public:
  CZipComponent() {
    ::CoInitialize(nullptr);
    CLSID clsid{};
    if (SUCCEEDED(::CLSIDFromProgID(MANAGED_ZIP_PROGID, &clsid)) && IsEqualCLSID(clsid, CLSID_ManagedZipLib))
      ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&m_pZip));
  }
  ~CZipComponent() {
    if (m_pZip) m_pZip->Release();
    ::CoUninitialize();
  }
  CZipComponent(const CZipComponent&) = delete;
  CZipComponent& operator=(const CZipComponent&) = delete;

  bool IsCreated() const { return m_pZip != nullptr; }

  // "Register" with [save callback, import callback, 0, 3, ..., 9].
  bool Register() {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_ARRAY;
    argument.parray = SafeArrayCreateVector(VT_I8, 0, 10);
    if (!argument.parray) return false;
    LONGLONG values[10] = {LONGLONG(reinterpret_cast<intptr_t>(&ZipSaveProjectCallback)),
                           LONGLONG(reinterpret_cast<intptr_t>(&ZipImportFinishedCallback)), 0};
    for (LONG i = 0; i < 10; ++i) {
      if (i >= 3) values[i] = i;
      SafeArrayPutElement(argument.parray, &i, &values[i]);
    }
    bool ok = Call(u"Register", argument);
    VariantClear(&argument);
    return ok;
  }

  // A method taking one array of strings.
  bool CallWithStrings(const char16_t* method, const std::vector<CString>& texts) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_ARRAY | VT_BSTR;
    argument.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
    if (!argument.parray) return false;
    for (LONG i = 0; i < LONG(texts.size()); ++i) {
      BSTR text = ::SysAllocString(texts[size_t(i)].GetString());
      SafeArrayPutElement(argument.parray, &i, text);
      ::SysFreeString(text);
    }
    bool ok = Call(method, argument);
    VariantClear(&argument);
    return ok;
  }

 private:
  bool Call(const char16_t* method, VARIANT& argument) {
    if (!m_pZip) return false;
    std::u16string name(method);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(m_pZip->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    return SUCCEEDED(m_pZip->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                                    nullptr));
  }

  IDispatch* m_pZip = nullptr;
};

// The component packs every file under its own name. A media file that the exported project
// names otherwise (a second file of one name) goes in as a link of that name, in a folder of links
// that lives as long as the packing.
class CZipNameLinks {
 public:
  CZipNameLinks() = default;
  ~CZipNameLinks() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  CZipNameLinks(const CZipNameLinks&) = delete;
  CZipNameLinks& operator=(const CZipNameLinks&) = delete;

  // The path to pack for an item: its file, or a link to it under its export name; empty when
  // no link could be made (the file is then left out rather than packed under the wrong name).
  CString PathFor(const CMediaInfo& item) {
    if (item.GetExportName() == item.GetFileName()) return item.GetFilePath();
    if (m_folder.empty()) {
      std::error_code error;
      std::string pattern = (std::filesystem::temp_directory_path(error) / "orvane-zip-XXXXXX").string();
      if (error || !::mkdtemp(pattern.data())) return CString();
      m_folder = pattern;
    }
    const std::filesystem::path link = m_folder / Utf16ToUtf8(item.GetExportName().GetString());
    const std::filesystem::path target = Utf16ToUtf8(item.GetFilePath().GetString());
    std::error_code error;
    std::filesystem::create_symlink(target, link, error);
    if (error) std::filesystem::copy_file(target, link, error);
    return error ? CString() : CString(Utf8ToUtf16(link.string()).c_str());
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace

void ZipSaveProjectCallback() {
  CTDocument* document = OpenDocument();
  if (!document) return;
  CString path = document->GetFilePath();
  // The archive's copy is made: the project file becomes a normal one again. It holds what the
  // export wrote, so whether the project has unsaved changes stays as it was.
  const int32_t modified = document->IsModified();
  WriteProjectFile(*document, path, 0, 0);
  document->SetModified(modified);
  document->SetFilePath(path);
}

void ZipImportFinishedCallback(const char* path, int32_t success) {
  DWORD open = 0;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { open = g.GetOpenProjectAfterImport(); });
  if (!open || !success || !path) return;
  CMontrixApp* app = GetMontrixApp();
  CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr;
  // The component passes file-system text, which is UTF-8 here.
  CString wide(Utf8ToUtf16(path).c_str());
  if (!OpenProjectFile(frame, wide)) return;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.AddRecentProject(wide); });
  if (frame) frame->UpdateRecentProjectsMenu();
}

void CMontrixFrame::OnExportAsZip() {
  CTDocument* document = Document();
  if (!document) return;
  // An untitled project (or a copy that is not the user's file) is saved where the user says
  // first: the export writes the project file, and it must be the user's own.
  if (document->IsUntitled() || document->IsAutoSave() || document->IsConvertedFromOlderFormat()) {
    if (!SaveProject(true, false)) return;
    WithOptions<CGenericOptions>(COptions::SlotGeneric,
                                 [&](CGenericOptions& g) { g.AddRecentProject(document->GetFilePath()); });
    UpdateRecentProjectsMenu();
    UpdateWindowTitle();
  }
  CExportToZipDlg dialog(nullptr);
  INT_PTR answer = dialog.DoModal();
  if (answer == IDCANCEL || answer == IDCLOSE) return;
  DWORD includeMediaBin = 1;
  WithOptions<CGenericOptions>(COptions::SlotGeneric,
                               [&](CGenericOptions& g) { includeMediaBin = g.GetExportIncludeMediaBin(); });
  CString zipPath = dialog.GetZipPath();
  if (::PathFileExistsW(zipPath)) {
    CString text = AppText(u"MontrixDlg", u"IDS_FILE_EXIST_WARNNING", u"This file already exists:") + u"\n" + zipPath +
                   u"\n\n" + AppText(u"MontrixDlg", u"IDS_FILE_EXIST_OVERWRITE_PROMPT", u"Do you want to overwrite it?");
    if (AppMessageBox(this, text, 2, 0, 1) != IDYES) return;
  }
  CZipComponent zip;
  if (!zip.IsCreated() || !zip.Register()) return;

  CString projectPath = document->GetFilePath();
  EnsureProjectExtension(projectPath);
  // The archived copy carries the zip flag and names each media file as it lies in the archive,
  // every one under a name of its own; writing it is not a save of the project.
  CMediaInfoManager* media = document->GetMediaInfoManager();
  if (media) media->SetExportNames(1);
  const int32_t modified = document->IsModified(), untitled = document->IsUntitled();
  const bool written = WriteProjectFile(*document, projectPath, 1, 0);
  document->SetModified(modified);
  document->SetUntitled(untitled);
  if (!written) {
    if (media) media->SetExportNames(0);
    AppMessageBox(this,
                  AppText(u"MontrixDlg", u"IDS_PROJECT_SAVE_FAILED", u"The project could not be saved to:") + u"\n" +
                      projectPath,
                  0, 1);
    return;
  }
  std::vector<CString> paths{zipPath, projectPath};
  CZipNameLinks links;
  if (media) {
    CMediaInfoVector packed;
    if (includeMediaBin) {
      for (int32_t i = 0, n = media->GetCount(0); i < n; ++i) packed.push_back(media->GetItemAt(i));
    } else {
      media->CollectItemsByUse(packed, 1, 0);
    }
    for (const CRefHandle<CMediaInfo>& item : packed) {
      const CString path = item ? links.PathFor(*item) : CString();
      if (!path.IsEmpty()) paths.push_back(path);
    }
  }
  const bool packed = zip.CallWithStrings(u"OnCompress", paths);
  if (media) media->SetExportNames(0);
  if (!packed) {
    // An archive that was not written is no export: the user hears of it.
    AppMessageBox(this,
                  AppText(u"MontrixDlg", u"IDS_EXPORT_ZIP_FAILED", u"The zipped project could not be written to:") +
                      u"\n" + zipPath,
                  0, 1);
    return;
  }

  const int slash = std::max(zipPath.ReverseFind(u'\\'), zipPath.ReverseFind(u'/'));
  if (slash > 0) {
    CString folder = zipPath.Left(slash);
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetExportFolder(folder); });
  }
}

void CMontrixFrame::OnImportZippedProject() {
  CImportFromZippedDlg dialog(nullptr);
  INT_PTR answer = dialog.DoModal();
  if (answer == IDCANCEL || answer == IDCLOSE) return;
  if (!PromptSaveProject(TRUE)) return;
  CZipComponent zip;
  if (!zip.IsCreated() || !zip.Register()) return;
  // The import-finished callback opens the unpacked project.
  zip.CallWithStrings(u"OnUncompress", {dialog.GetZipPath(), dialog.GetTargetFolder()});
}
