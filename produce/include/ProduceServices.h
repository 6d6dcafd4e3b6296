// What the produce dialogs take from the program beyond the common services (AppServices.h: the
// option store, the language, the tip window, the project's display-area settings): the open
// project (AppOpenDocument, TDocument.h), the application name, the folder of the profile library,
// and the road of the file-and-upload type (its page, the sign-in and the uploader), which the
// upload's own code registers in the context. UI thread for the dialogs; the getters may be read
// on any thread.
#pragma once

#include <functional>
#include <memory>

#include "AppContext.h"
#include "ProduceJob.h"
#include "afxwin.h"

class CTDocument;

// The open project (the context's AppOpenDocument), held while it is used; null without one.
std::shared_ptr<CTDocument> GetProduceDocument();

// The localised application name ("Common", "IDS_APP_NAME", default "Orvane Montrix 3"), looked
// up on the first call and kept; the caption of the produce message boxes.
CString GetProduceAppName();

// The folder whose "Profiles" library is read: the context's AppProfileProgramFolder when set (a
// test's own library), else the program's folder.
extern const CAppServiceSlot<CString> AppProfileProgramFolder;
CString GetProduceProgramFolder();

// The upload type's page: a child dialog of the wizard that checks the upload details and gives
// them in a YoutubeUploadInfo (its file path is set by the wizard).
class CProduceUploadPage : public CDialog {
 public:
  using CDialog::CDialog;
  // Creates the page window as a hidden child of the wizard.
  virtual BOOL CreatePage(CWnd* pWizard) = 0;
  virtual bool Validate() = 0;
  virtual YoutubeUploadInfo GetUploadInfo() const = 0;
  virtual void SetSignInCode(const CString& code) = 0;
};

struct CProduceUploadRoute {
  std::function<std::unique_ptr<CProduceUploadPage>()> createPage;
  // Runs the sign-in modally; IDOK with the authorization code.
  std::function<INT_PTR(CWnd* pOwner, CString& code)> signIn;
  // Runs one upload on the calling thread, ending with one OnFinished call; true on success.
  std::function<bool(const YoutubeUploadInfo& info, IUploadFileCallback* callback)> uploadFile;
};
// The context's route (AppProduceUploadRoute); without one, or with parts missing, the upload
// type's sign-in fails (the wizard cancels) and an upload fails with the connection error, both
// traced.
extern const CAppServiceSlot<CProduceUploadRoute> AppProduceUploadRoute;
CProduceUploadRoute GetProduceUploadRoute();
