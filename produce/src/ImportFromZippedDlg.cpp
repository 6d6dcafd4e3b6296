/*
 * Runs a dialog that asks for a zip file and a target folder and, on OK, leaves both paths in
 * members. The two browse handlers fill the edit boxes, starting from the open folder in the
 * advanced options. OnOK reads the boxes back, lets IsAcceptable judge them and closes the dialog
 * only if both pass. The choice to open the project afterwards goes out through the generic
 * options, not through a member.
 */
#include "ImportFromZippedDlg.h"

#include "AfxFileDialog.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "SkinTables.h"
#include "WinBase.h"

using namespace produce;

namespace {

CString ImportText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"CommonDialog", key, defaultText); }

// Stays empty when there is no options store or group, because WithGroup then never runs the
// lambda.
CString OpenFolder() {
  CString folder;
  WithAdvancedOptions([&folder](CAdvancedOptions& o) { folder = o.GetOpenFolder(); });
  return folder;
}

}  // namespace

IMPLEMENT_DYNAMIC(CImportFromZippedDlg, CZipDialogBase)

BEGIN_MESSAGE_MAP(CImportFromZippedDlg, CZipDialogBase)
  ON_BN_CLICKED(IDC_IMPORT_BROWSE_ZIP, OnBrowseZip)
  ON_BN_CLICKED(IDC_IMPORT_BROWSE_FOLDER, OnBrowseFolder)
END_MESSAGE_MAP()

CImportFromZippedDlg::CImportFromZippedDlg(CWnd* pParent) : CZipDialogBase(IDD_IMPORT_FROM_ZIP, pParent) {}

CImportFromZippedDlg::~CImportFromZippedDlg() = default;

void CImportFromZippedDlg::DoDataExchange(CDataExchange* pDX) {
  CZipDialogBase::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IMPORT_ZIP_LABEL, m_stcZipLabel);
  DDX_Control(pDX, IDC_IMPORT_FOLDER_LABEL, m_stcFolderLabel);
  DDX_Control(pDX, IDC_IMPORT_ZIP_PATH, m_editZipPath);
  DDX_Control(pDX, IDC_IMPORT_TARGET_FOLDER, m_editTargetFolder);
  DDX_Control(pDX, IDC_IMPORT_BROWSE_ZIP, m_btnBrowseZip);
  DDX_Control(pDX, IDC_IMPORT_BROWSE_FOLDER, m_btnBrowseFolder);
  DDX_Control(pDX, IDC_IMPORT_OPEN_AFTER, m_chkOpenAfterImport);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CImportFromZippedDlg::OnInitDialog() {
  // The base call comes first: everything below works on control members that must already be
  // attached to their windows.
  CZipDialogBase::OnInitDialog();
  SetWindowText(ImportText(u"IDS_COMMON_DLG_IMPORT_ZIPPED_TITLE", u"Import Zipped Project File"));
  struct Label {
    CMXStatic* label;
    LPCWSTR key;
    LPCWSTR text;
  } labels[] = {{&m_stcZipLabel, u"IDS_COMMON_DLG_IMPORT_ZIPPED_FILE_PATH", u"Zipped project file to import:"},
                {&m_stcFolderLabel, u"IDS_COMMON_DLG_IMPORT_ZIPPED_FILE_TO", u"Import into project directory:"}};
  for (const Label& l : labels) {
    l.label->SetRedrawFlag(TRUE);
    l.label->SetText(ImportText(l.key, l.text));
    l.label->SetBkColor(GetSkinColorDialogBk());
    l.label->SetEndEllipsis(TRUE);
    l.label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  }
  // Both boxes and the check box are reset here, so earlier input does not come back when the
  // dialog opens again.
  for (CXTPEdit* edit : {&m_editZipPath, &m_editTargetFolder}) {
    edit->SetTheme(xtpControlThemeVisualStudio2015);
    edit->SetWindowText(u"");
  }
  StyleButton(IDC_IMPORT_BROWSE_ZIP, u"...");
  StyleButton(IDC_IMPORT_BROWSE_FOLDER, u"...");
  StyleButton(IDC_IMPORT_OPEN_AFTER,
              ImportText(u"IDS_COMMON_DLG_IMPORT_OPEN_PROJECT_AFTER_IMPORT", u"Open project after import"));
  m_chkOpenAfterImport.SendMessage(BM_SETSTYLE, 3, TRUE);
  m_chkOpenAfterImport.SetCheck(BST_UNCHECKED);
  StyleButton(IDOK, Text(u"Common", u"IDS_APP_OK", u"OK"));
  StyleButton(IDCANCEL, Text(u"Common", u"IDS_APP_CANCEL", u"Cancel"));
  PlaceWindow(490, 240);
  return TRUE;
}

bool CImportFromZippedDlg::IsAcceptable(const CString& zipPath, const CString& targetFolder) {
  // The text after the last dot counts, in lower case: "Trip.old.ZIP" gives "zip" and passes this
  // part, while an empty path or one without a dot fails before the disk is asked.
  const int dot = zipPath.ReverseFind(u'.');
  if (dot < 0) return false;
  CString extension = zipPath.Mid(dot + 1);
  extension.MakeLower();
  if (extension != u"zip") return false;
  if (::GetFileAttributesW(zipPath) == INVALID_FILE_ATTRIBUTES) return false;
  return ::GetFileAttributesW(targetFolder) != INVALID_FILE_ATTRIBUTES;
}

void CImportFromZippedDlg::OnBrowseZip() {
  const CString filter = ImportText(u"IDS_COMMON_DLG_EXPORT_FILTER", u"Zip Files") + u" (*.zip)|*.zip||";
  CFileDialog dialog(TRUE, u"zip", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter, this, 0,
                     TRUE);
  // The open-file structure holds just a pointer to this text, so the local must live until
  // DoModal returns.
  const CString initial = OpenFolder();
  dialog.GetOFN().lpstrInitialDir = initial;
  if (dialog.DoModal() == IDOK) m_editZipPath.SetWindowText(dialog.GetPathName());
}

void CImportFromZippedDlg::OnBrowseFolder() {
  CFolderPickerDialog dialog(OpenFolder() + u"/", 0, this);
  if (dialog.DoModal() == IDOK) m_editTargetFolder.SetWindowText(dialog.GetPathName());
}

void CImportFromZippedDlg::OnOK() {
  m_editZipPath.GetWindowText(m_strZipPath);
  m_editTargetFolder.GetWindowText(m_strTargetFolder);
  // On failure the dialog stays open, since EndDialog is not reached, and the stored option is
  // unchanged; the two path members already hold the rejected text.
  if (!IsAcceptable(m_strZipPath, m_strTargetFolder)) {
    ShowInvalidPath(ImportText(u"IDS_COMMON_DLG_INVALID_ZIP_FILEPATH", u"Invalid Zip file path."));
    return;
  }
  const DWORD open = m_chkOpenAfterImport.GetCheck() == BST_CHECKED ? 1 : 0;
  WithGenericOptions([open](CGenericOptions& o) { o.SetOpenProjectAfterImport(open); });
  EndDialog(IDOK);
}
