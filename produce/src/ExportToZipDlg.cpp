/*
 * Asks where to save a project as a zip and whether to include the Media Bin files. OnInitDialog
 * proposes a path from the export folder and document name, OnBrowse lets the user pick another,
 * and both only fill the edit box. OnOK does the checking through CompleteZipPath and leaves the
 * finished path in m_strZipPath. The checkbox state is loaded from the generic options and written
 * back by OnOK.
 */
#include "ExportToZipDlg.h"

#include "AfxFileDialog.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "Shlwapi.h"
#include "SkinTables.h"

using namespace produce;

namespace {

CString ExportText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"CommonDialog", key, defaultText); }

CString ExportFolder() {
  CString folder;
  WithAdvancedOptions([&folder](CAdvancedOptions& o) { folder = o.GetExportFolder(); });
  return folder;
}

// MFC filter format: a label and a pattern split by a bar, with a double bar ending the list, as
// in "Zip Files (*.zip)|*.zip||".
CString ZipFilter() { return ExportText(u"IDS_COMMON_DLG_EXPORT_FILTER", u"Zip Files") + u" (*.zip)|*.zip||"; }

}  // namespace

IMPLEMENT_DYNAMIC(CExportToZipDlg, CZipDialogBase)

BEGIN_MESSAGE_MAP(CExportToZipDlg, CZipDialogBase)
  ON_BN_CLICKED(IDC_EXPORT_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CExportToZipDlg::CExportToZipDlg(CWnd* pParent) : CZipDialogBase(IDD_EXPORT_TO_ZIP, pParent) {}

CExportToZipDlg::~CExportToZipDlg() = default;

void CExportToZipDlg::DoDataExchange(CDataExchange* pDX) {
  CZipDialogBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EXPORT_PATH_LABEL, m_stcPathLabel);
  DDX_Control(pDX, IDC_EXPORT_ZIP_PATH, m_editZipPath);
  DDX_Control(pDX, IDC_EXPORT_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_EXPORT_INCLUDE_ALL, m_chkIncludeAll);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CExportToZipDlg::OnInitDialog() {
  CZipDialogBase::OnInitDialog();
  SetWindowText(ExportText(u"IDS_COMMON_DLG_EXPORT_ZIP_TITLE", u"Export Project as Zip"));
  m_stcPathLabel.SetRedrawFlag(TRUE);
  m_stcPathLabel.SetText(ExportText(u"IDS_COMMON_DLG_EXPORT_ZIP_PATH", u"Enter a file path for your zipped project:"));
  m_stcPathLabel.SetBkColor(GetSkinColorDialogBk());
  m_stcPathLabel.SetEndEllipsis(TRUE);
  m_stcPathLabel.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 255));
  m_editZipPath.SetTheme(xtpControlThemeVisualStudio2015);
  StyleButton(IDC_EXPORT_BROWSE, u"...");
  StyleButton(IDC_EXPORT_INCLUDE_ALL,
              ExportText(u"IDS_COMMON_DLG_EXPORT_INCLUDE_ALL_IN_ZIP", u"Include all files from Media Bin in zip"));
  m_chkIncludeAll.SendMessage(BM_SETSTYLE, 3, TRUE);
  StyleButton(IDOK, Text(u"Common", u"IDS_APP_OK", u"OK"));
  StyleButton(IDCANCEL, Text(u"Common", u"IDS_APP_CANCEL", u"Cancel"));
  // Starts at 1 so that the box is checked if no stored value is read.
  DWORD include = 1;
  WithGenericOptions([&include](CGenericOptions& o) { include = o.GetExportIncludeMediaBin(); });
  m_chkIncludeAll.SetCheck(include != 0 ? BST_CHECKED : BST_UNCHECKED);

  CString name;
  if (std::shared_ptr<CTDocument> document = GetProduceDocument()) name = document->GetName();
  const int dot = name.ReverseFind(u'.');
  // Cuts only a dot after the last separator: "demo.v2.prj" becomes "demo.v2", while "dir.v1/demo"
  // stays whole.
  if (dot > LastSeparator(name)) name = name.Left(dot);
  m_editZipPath.SetWindowText(ExportFolder() + u"/" + name + u".zip");
  PlaceWindow(490, 180);
  return TRUE;
}

// Returns the path with a .zip extension, or an empty string if it cannot be used. "/work/demo"
// and "/work/demo.prj" both become "/work/demo.zip", provided that /work exists.
CString CExportToZipDlg::CompleteZipPath(const CString& text) {
  CString path = text;
  const CString extension = ExtensionOf(path);
  if (extension.IsEmpty()) {
    // A trailing separator means that no file name was given. The empty test protects the index;
    // empty text goes on as ".zip" and is refused below for having no folder.
    if (!path.IsEmpty() && IsSeparator(path[path.GetLength() - 1])) return CString();
    path += u".zip";
  } else if (extension != u".zip") {
    path = path.Left(path.GetLength() - extension.GetLength()) + u".zip";
  }
  // The folder must exist; the root counts, a bare name (no folder) does not.
  const CString folder = FolderPart(path);
  if ((folder.GetLength() > 1 || folder == u"/") && PathIsDirectoryW(folder)) return path;
  return CString();
}

void CExportToZipDlg::OnBrowse() {
  CString text;
  m_editZipPath.GetWindowText(text);
  CString initial = ExportFolder();
  const int cut = LastSeparator(text);
  // The typed folder is used only if it exists; otherwise the dialog starts in the export folder.
  if (cut > 0 && PathIsDirectoryW(text.Left(cut + 1))) initial = text.Left(cut + 1);
  CString name = text.Mid(cut + 1);
  CString extension = ExtensionOf(name);
  extension.MakeLower();
  // Here .zip is appended, so "demo.prj" is suggested as "demo.prj.zip", whereas CompleteZipPath
  // would replace the extension.
  if (!name.IsEmpty() && extension != u".zip") name += u".zip";
  const CString filter = ZipFilter();
  CFileDialog dialog(FALSE, u"zip", name, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter, this, 0, TRUE);
  // The structure keeps only a pointer, so initial must stay alive and unchanged until DoModal
  // returns.
  dialog.GetOFN().lpstrInitialDir = initial;
  if (dialog.DoModal() != IDOK) return;
  CString chosen = dialog.GetPathName();
  if (ExtensionOf(chosen).IsEmpty()) chosen += u".zip";
  m_editZipPath.SetWindowText(chosen);
}

void CExportToZipDlg::OnOK() {
  // The box's state is kept also when the path is refused.
  const DWORD include = m_chkIncludeAll.GetCheck() == BST_CHECKED ? 1 : 0;
  WithGenericOptions([include](CGenericOptions& o) { o.SetExportIncludeMediaBin(include); });
  m_editZipPath.GetWindowText(m_strZipPath);
  const CString path = CompleteZipPath(m_strZipPath);
  if (path.IsEmpty()) {
    ShowInvalidPath(ExportText(u"IDS_COMMON_DLG_INVALID_ZIP_FILEPATH", u"Invalid file path or zip file name."));
    // The dialog stays open for a correction, and m_strZipPath holds the text as typed until a
    // later OK succeeds.
    return;
  }
  m_strZipPath = path;
  EndDialog(IDOK);
}
