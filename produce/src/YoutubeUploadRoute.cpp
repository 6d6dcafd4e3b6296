/*
 * Plugs YouTube into the application's upload routes by storing three callbacks in the context:
 * one creates the page, one runs the sign-in and one uploads a file. Sign-in yields an
 * authorization code, which the upload expects inside its info argument. Settings are loaded anew
 * for each sign-in and each upload, so a changed value counts from the next call.
 */
#include "YoutubeUploadRoute.h"

#include "ProduceHelpers.h"
#include "ProduceUploadYoutubePage.h"
#include "YoutubeLoginDlg.h"
#include "YoutubeUploader.h"

namespace {

YoutubeUploadSettings CurrentSettings() {
  COptions* store = GetAppOptions();
  if (store == nullptr) return YoutubeUploadSettings::Defaults();
  return YoutubeUploadSettings::Load(HKEY_CURRENT_USER, store->GetKeyName());
}

}  // namespace

void RegisterYoutubeUploadRoute(CAppContext& context) {
  CProduceUploadRoute route;
  route.createPage = [] { return std::unique_ptr<CProduceUploadPage>(new CProduceUploadYoutubePage()); };
  route.signIn = [](CWnd* pOwner, CString& code) -> INT_PTR {
    const YoutubeUploadSettings settings = CurrentSettings();
    if (!settings.IsConfigured()) {
      ::MessageBoxW(pOwner != nullptr ? pOwner->m_hWnd : nullptr,
                    produce::Text(u"UploadYoutube", u"IDS_YOUTUBE_NOT_CONFIGURED",
                                  u"Uploading to YouTube is not configured: the OAuth client id or secret is empty."),
                    GetProduceAppName(), MB_OK | MB_ICONEXCLAMATION);
      return IDCANCEL;
    }
    CYoutubeLoginDlg dialog(settings, pOwner);
    const INT_PTR result = dialog.DoModal();
    // Copied after a cancelled dialog too, so the return value, not the code, tells how the
    // sign-in ended.
    code = dialog.GetCode();
    return result;
  };
  route.uploadFile = [](const YoutubeUploadInfo& info, IUploadFileCallback* callback) {
    CYoutubeUploader uploader(CurrentSettings());
    return uploader.UploadFile(info, callback);
  };
  context.SetValue(AppProduceUploadRoute, route);
}
