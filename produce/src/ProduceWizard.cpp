/*
 * Runs the produce dialog through up to three pages: 0 picks the format, 1 the output path, and 2
 * the upload details for types other than the plain file. OnNext and OnBack move between them
 * through ShowPage, which keeps m_nPage, the visible page and the Next button's text in step. The
 * welcome page owns the parameter choices, and the wizard reads them by reference. OnNext must
 * have left page 0 before GetProduceJob is called, since that step commits the choices and lowers
 * the file extension that ends up in the settings.
 */
#include "ProduceWizard.h"

#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "Win32Utils.h"

using namespace produce;

namespace {


CString WizardText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"ProduceWizard", key, defaultText); }

}  // namespace

IMPLEMENT_DYNAMIC(CProduceWizard, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CProduceWizard, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_PRODUCE_BACK, OnBack)
  ON_BN_CLICKED(IDC_PRODUCE_NEXT, OnNext)
END_MESSAGE_MAP()

CProduceWizard::CProduceWizard(CWnd* pParent) : CCustomBaseDlg(IDD_PRODUCE_WIZARD, pParent) {
  // Starts each run from the project's size, so a size stored in an earlier run doesn't show in
  // the welcome page's summary.
  const CString size = ProjectSizeText();
  WithProduceOptions([&size](CProduceOptions& o) { o.SetOutputVideoFrameSize(size); });
}

CProduceWizard::~CProduceWizard() = default;

void CProduceWizard::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PRODUCE_BACK, m_btnBack);
  DDX_Control(pDX, IDC_PRODUCE_NEXT, m_btnNext);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CProduceWizard::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(WizardText(u"IDS_PRODUCE_ASSISTANT_TITLE", u"Production Assistant"));
  MoveWindow(0, 0, XS(640), YS(520));
  CenterWindow();
  // The resize above sends WM_SIZE while the pages have no windows yet, so they need the explicit
  // layout below. Its rectangle is built the same way as in OnSize.
  CreatePages();
  CRect rc;
  GetClientRect(&rc);
  LayoutControls(CRect(0, YS(30), rc.Width() - 1, rc.Height()));
  m_btnBack.EnableWindow(FALSE);
  ShowPage(0);
  m_btnNext.SetFocus();
  m_btnNext.SetChecked(TRUE);
  return FALSE;  // the focus is set
}

void CProduceWizard::CreatePages() {
  m_welcomePage.Create(IDD_PRODUCE_WELCOME, this);
  m_savePage.Create(IDD_PRODUCE_SAVE, this);
  // The upload page is optional. Without a registered factory, or when its window can't be
  // created, m_pUploadPage stays null, and each use has to test for that.
  if (CProduceUploadRoute route = GetProduceUploadRoute(); route.createPage) {
    m_pUploadPage = route.createPage();
    if (m_pUploadPage && !m_pUploadPage->CreatePage(this)) m_pUploadPage.reset();
  }
  m_btnBack.SetWindowText(WizardText(u"IDS_PRODUCE_BACKBUTTON", u"< Back"));
  m_btnNext.SetWindowText(WizardText(u"IDS_PRODUCE_NEXTBUTTON", u"Next >"));
  m_btnCancel.SetWindowText(WizardText(u"IDS_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnBack, &m_btnNext, &m_btnCancel}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetFont(SkinFontArial14);
  }
}

void CProduceWizard::LayoutControls(const CRect& rc) {
  // Pages are made hidden; ShowPage shows one.
  const int pageHeight = rc.bottom - YS(60) - YS(30);
  if (m_welcomePage.m_hWnd != nullptr)
    m_welcomePage.SetWindowPos(nullptr, rc.right - 1 - XS(420), rc.top, XS(420), pageHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
  CDialog* wide[] = {&m_savePage, m_pUploadPage.get()};
  for (CDialog* page : wide)
    if (page != nullptr && page->m_hWnd != nullptr)
      page->SetWindowPos(nullptr, rc.left + 1, rc.top, rc.Width() - 2, pageHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_btnCancel.m_hWnd == nullptr) return;
  // Centers the buttons in the strip and places them from the right edge, each measured from the
  // one before. With the same numbers y is 480, Cancel spans 519 to 599, Next 429 to 509 and Back
  // 331 to 419, as Back is 8 wider.
  const int y = rc.bottom - YS(60) + (YS(60) - YS(20)) / 2;
  CRect cancel(rc.right - XS(40) - XS(80), y, rc.right - XS(40), y + YS(20));
  CRect next(cancel.left - XS(10) - XS(80), y, cancel.left - XS(10), y + YS(20));
  CRect back(next.left - XS(10) - XS(80) - XS(8), y, next.left - XS(10), y + YS(20));
  m_btnCancel.MoveWindow(&cancel);
  m_btnNext.MoveWindow(&next);
  m_btnBack.MoveWindow(&back);
}

bool CProduceWizard::IsFileType() const { return m_welcomePage.GetOutputTypeId() == u"IDS_GENERAL_PC_FORMAT"; }

void CProduceWizard::UpdateNextState() {
  // Without a loaded type there is nothing to produce (the empty type is no upload type either).
  m_btnNext.EnableWindow(m_nPage != 0 || !m_welcomePage.GetOutputTypeId().IsEmpty());
}

void CProduceWizard::ShowPage(int index) {
  m_nPage = index;
  m_welcomePage.ShowWindow(index == 0 ? SW_SHOW : SW_HIDE);
  m_savePage.ShowWindow(index == 1 ? SW_SHOW : SW_HIDE);
  if (m_pUploadPage && m_pUploadPage->m_hWnd != nullptr) m_pUploadPage->ShowWindow(index == 2 ? SW_SHOW : SW_HIDE);
  // The last page differs by type: a plain file is done after the save page, an upload after page
  // 2.
  const bool complete = index == 2 || (index == 1 && IsFileType());
  m_btnNext.SetWindowText(complete ? WizardText(u"IDS_BUTTON_COMPLETE", u"Produce")
                                   : WizardText(u"IDS_PRODUCE_NEXTBUTTON", u"Next >"));
  UpdateNextState();
  Invalidate(FALSE);
}

void CProduceWizard::OnNext() {
  if (m_nPage == 0) {
    // Return reaches this method without a button click, so the empty type is tested here as well
    // as in UpdateNextState.
    if (m_welcomePage.GetOutputTypeId().IsEmpty()) return;
    m_welcomePage.CommitChoices();
    m_nPage = 1;
    ProduceParameterChoices& choices = m_welcomePage.GetChoices();
    // UpdateSummary on the welcome page left the extension in capitals. GetChoices gives a
    // reference, so MP4 becomes mp4 for the save page and later for containerName too.
    choices.strFileExt.MakeLower();
    m_savePage.SetExtension(u"." + choices.strFileExt);
    ShowPage(1);
    m_btnBack.EnableWindow(TRUE);
  } else if (m_nPage == 1) {
    const bool valid = m_savePage.Validate();
    if (IsFileType()) {
      if (valid) {
        EndDialog(IDOK);
        return;
      }
    } else if (valid) {
      // The upload page is shown before signing in, so it is already in place while the sign-in
      // runs.
      ShowPage(2);
      CProduceUploadRoute route = GetProduceUploadRoute();
      CString code;
      // Starts as a refusal, so a missing route or page ends the wizard in the same way as a
      // cancelled sign-in.
      INT_PTR signedIn = IDCANCEL;
      if (route.signIn && m_pUploadPage)
        signedIn = route.signIn(this, code);
      else
        DebugTrace(u"produce wizard: no upload page and sign-in registered\n");
      if (signedIn != IDOK) {
        EndDialog(IDCANCEL);
        return;
      }
      // The page can't be null here, because signedIn becomes IDOK only inside the branch that
      // tested it.
      m_pUploadPage->SetSignInCode(code);
    }
  } else if (m_nPage == 2) {
    if (m_pUploadPage && m_pUploadPage->Validate()) {
      EndDialog(IDOK);
      return;
    }
  }
  // Reached after a page change and also when validation fails; in that case the page stays and
  // Next gets the focus again. The paths that end the dialog return earlier.
  m_btnBack.EnableWindow(TRUE);
  m_btnBack.SetChecked(FALSE);
  m_btnNext.SetFocus();
  m_btnNext.SetChecked(TRUE);
}

void CProduceWizard::OnBack() {
  if (m_nPage == 1 || m_nPage == 2) {
    // Back leads to the first page even from page 2, so the save page and the sign-in are passed
    // again on the way forward.
    ShowPage(0);
    m_btnBack.EnableWindow(FALSE);
  }
  m_btnBack.SetChecked(FALSE);
  m_btnNext.SetFocus();
  m_btnNext.SetChecked(TRUE);
}

BOOL CProduceWizard::PreTranslateMessage(MSG* pMsg) {
  // Accepts keys aimed at the dialog or at a control at any depth, including those the welcome
  // page posts to its parent. Return is swallowed even while Next is disabled, so it can't trigger
  // a default button.
  if (pMsg->message == WM_KEYDOWN && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
    if (pMsg->wParam == VK_RETURN) {
      if (m_btnNext.IsWindowEnabled()) OnNext();
      return TRUE;
    }
    if (pMsg->wParam == VK_ESCAPE) {
      OnCancel();
      return TRUE;
    }
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CProduceWizard::BuildProduceSettings(ProduceSettings& settings) {
  const ProduceParameterChoices& c = m_welcomePage.GetChoices();
  CString size;
  // Same bounds as in CommitChoices: index 0 or -1 takes the size from the options.
  if (c.frameSize.nCurrent >= 1 && c.frameSize.nCurrent < static_cast<int32_t>(c.frameSize.values.size()))
    size = c.frameSize.GetCurrentValue();
  else
    WithProduceOptions([&size](CProduceOptions& o) { size = o.GetOutputVideoFrameSize(); });
  // Splits at the last x: 1920x1080 gives x = 4, with 1920 to its left and 1080 to its right. A
  // text without an x counts as a height alone, and the width is 0.
  const int x = size.ReverseFind(u'x');
  if (x >= 0) {
    settings.width = ProduceLeadingInteger(size.Left(x));
    settings.height = ProduceLeadingInteger(size.Mid(x + 1));
  } else {
    settings.width = 0;
    settings.height = ProduceLeadingInteger(size);
  }
  settings.videoCodecName = c.videoCodec.GetCurrentValue();
  settings.videoCodecName.MakeLower();
  settings.videoBitRate = ProduceLeadingInteger(c.videoBitrate.GetCurrentValue());
  settings.frameRate = c.videoFrameRate.GetCurrentValue();
  settings.audioCodecName = c.audioCodec.GetCurrentValue();
  settings.audioCodecName.MakeLower();
  settings.audioSampleRate = ProduceLeadingInteger(c.audioSampleRate.GetCurrentValue());
  settings.audioChannels = ProduceChannelCount(c.audioChannels.GetCurrentValue());
  settings.audioBitRate = ProduceLeadingInteger(c.audioBitrate.GetCurrentValue());
  settings.containerName = c.strFileExt;
  settings.outputPath = m_savePage.GetOutputPath();
}

void CProduceWizard::GetProduceJob(ProduceJob& job) {
  BuildProduceSettings(job.settings);
  if (IsFileType()) {
    job.nKind = ProduceJobFile;
    // Replaces details the caller's job may still hold from earlier use.
    job.uploadInfo = YoutubeUploadInfo();
  } else {
    job.nKind = ProduceJobFileAndUpload;
    job.uploadInfo = m_pUploadPage ? m_pUploadPage->GetUploadInfo() : YoutubeUploadInfo();
    // Set after the page's details are copied, so that the upload names the very file the settings
    // produce.
    job.uploadInfo.strFilePath = job.settings.outputPath;
  }
}

void CProduceWizard::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
  CRect rc;
  GetClientRect(&rc);
  if (SKINIMAGE* banner = GetSkinImageAppBanner(); banner != nullptr && banner->bitmap != nullptr) {
    const CSize size = banner->GetSize();
    HDC mem = ::CreateCompatibleDC(dc.m_hDC);
    HGDIOBJ old = ::SelectObject(mem, banner->bitmap);
    ::AlphaBlend(dc.m_hDC, XS(1), YS(30), size.cx, size.cy, mem, 0, 0, size.cx, size.cy, *GetAlphaBlendFunction(255));
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  }
  // The line lies on the top edge of the button strip, just where LayoutControls ends the pages.
  dc.FillSolidRect(XS(1), rc.Height() - YS(60), rc.Width() - 2 * XS(1), YS(1), GetSkinColorGroupBoxBk());
}

BOOL CProduceWizard::OnEraseBkgnd(CDC*) { return TRUE; }

void CProduceWizard::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  if (cx > 0 && cy > 0 && m_btnCancel.m_hWnd != nullptr) LayoutControls(CRect(0, YS(30), cx - 1, cy));
}
