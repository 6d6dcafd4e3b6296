#include "capture/AboutDlg.h"

#include "DpiScale.h"
#include "ShellAPI.h"
#include "capture/LanguageString.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CAboutDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CAboutDlg, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_ABOUT_OK, OnOK)
  ON_BN_CLICKED(IDC_ABOUT_CODEC_LINK, OnCodecLink)
  ON_BN_CLICKED(IDC_ABOUT_LICENSE, OnLicense)
END_MESSAGE_MAP()

const char16_t* const CAboutDlg::kCodecCreditKey = u"IDS_ABOUT_CODEC_CREDIT";
const char16_t* const CAboutDlg::kCodecRightsKey = u"IDS_ABOUT_CODEC_COPYRIGHT";
// One key serves both the label and the click, so a language file that changes this string changes
// the address that OnCodecLink opens too.
const char16_t* const CAboutDlg::kCodecLinkKey = u"IDS_ABOUT_CODEC_LINK";

namespace {

const char16_t kCodecLink[] = u"https://ffmpeg.org";

}  // namespace

CAboutDlg::CAboutDlg(CWnd* pParent) : CCustomBaseDlg(IDD_ABOUTBOX, pParent) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ABOUT_PRODUCT, m_stcProduct);
  DDX_Control(pDX, IDC_ABOUT_VERSION_LABEL, m_stcVersionLabel);
  DDX_Control(pDX, IDC_ABOUT_VERSION, m_stcVersion);
  DDX_Control(pDX, IDC_ABOUT_COPYRIGHT, m_stcCopyright);
  DDX_Control(pDX, IDC_ABOUT_SPARE, m_stcSpare);
  DDX_Control(pDX, IDC_ABOUT_CODEC, m_stcCodec);
  DDX_Control(pDX, IDC_ABOUT_CODEC_RIGHTS, m_stcCodecRights);
  DDX_Control(pDX, IDC_ABOUT_CODEC_LINK, m_stcCodecLink);
  DDX_Control(pDX, IDC_ABOUT_LICENSE, m_stcLicense);
  DDX_Control(pDX, IDC_ABOUT_OK, m_btnOK);
}

BOOL CAboutDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(AppString(u"About", u"IDS_ABOUT_TITLE", u"About Orvane Video Recorder 3"));
  // A COLORREF keeps red in its lowest byte, so each value is the web colour with its bytes
  // reversed: 0xB5B0AA is red AA, green B0, blue B5.
  const COLORREF text = 0xB5B0AA /* #AAB0B5 */, dim = 0x79736B /* #6B7379 */, link = 0xB28659 /* #5986B2 */;
  ApplyAboutBoxTexts(
      {
          {&m_stcProduct, AppString(u"About", u"IDS_ABOUT_PRODUCT_NAME", u"Orvane Montrix 3"), &m_fonts.text, text, false,
           false},
          {&m_stcVersionLabel, AppString(u"About", u"IDS_ABOUT_VERSION", u"Version:"), &m_fonts.text, text, false, false},
          {&m_stcVersion, u"3.0.0.236", &m_fonts.text, text, false, true},
          {&m_stcCopyright, AppString(u"About", u"IDS_ABOUT_COPYRIGHT", u"Copyright (C) Qel Systems. All rights reserved."),
           &m_fonts.text, text, false, false},
          {&m_stcCodec, AppString(u"About", kCodecCreditKey, u"Video and audio codecs: the FFmpeg libraries."),
           &m_fonts.text, dim, false, false},
          {&m_stcCodecRights,
           AppString(u"About", kCodecRightsKey, u"Copyright (C) the FFmpeg developers, under the LGPL 2.1."),
           &m_fonts.text, dim, false, false},
          {&m_stcCodecLink, AppString(u"About", kCodecLinkKey, kCodecLink), &m_fonts.underlinedText, link, true, false},
          {&m_stcLicense, AppString(u"About", u"IDS_ABOUT_LICENSE_AGGRENMENT", u"License Agreement"), &m_fonts.link, link,
           true, false},
      },
      kBackground);
  // The spare label gets no text and stays hidden, but it is still bound and laid out, since
  // OnSize waits for its window as well.
  m_stcSpare.ShowWindow(SW_HIDE);
  m_btnOK.SetWindowText(AppString(u"About", u"IDS_STATIC_OK", u"OK"));
  m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnOK.Invalidate();
  // Without SWP_NOMOVE this also moves the window to 0,0; CenterWindow must therefore come after
  // it, when the final size is known.
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleXStep(491), CDpiScale::ScaleYStep(332), SWP_NOZORDER);
  CenterWindow();
  return TRUE;
}

void CAboutDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  CWnd* controls[] = {&m_stcProduct, &m_stcVersionLabel, &m_stcVersion, &m_stcCopyright, &m_stcSpare,
                      &m_stcCodec,   &m_stcCodecRights,  &m_stcCodecLink, &m_stcLicense, &m_btnOK};
  // A size message can arrive during creation, before DoDataExchange has bound the controls.
  // Moving a control without a window would fail, so the layout waits for the whole set.
  for (CWnd* control : controls)
    if (control->m_hWnd == nullptr) return;
  auto X = [](int v) { return CDpiScale::ScaleXStep(v); };
  auto Y = [](int v) { return CDpiScale::ScaleYStep(v); };
  const int line = Y(15), gap = Y(4);
  const int versionY = Y(130) + line + gap;
  m_stcProduct.MoveWindow(X(26), Y(130), X(150), line);
  m_stcVersionLabel.MoveWindow(X(26), versionY, X(55), line);
  m_stcVersion.MoveWindow(X(26) + X(55), versionY, X(56), line);
  m_stcCopyright.MoveWindow(X(26), versionY + line + gap, X(280), line);
  m_stcSpare.MoveWindow(X(26), Y(224) + gap, X(171), line);
  m_stcCodec.MoveWindow(X(26), Y(227), X(280), line);
  m_stcCodecRights.MoveWindow(X(26), Y(227) + line, X(280), line);
  m_stcCodecLink.MoveWindow(X(26), Y(227) + 2 * line, X(280), line);
  m_stcLicense.MoveWindow(X(26), Y(297), X(120), Y(21));
  // The width is the difference of two scaled edges, so the right edge lands exactly on X(476)
  // however the scaling rounds.
  m_btnOK.MoveWindow(X(409), Y(297), X(476) - X(409), Y(21));
}

void CAboutDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
  const CSkinPicture* banner = GetCaptureApp() ? &GetCaptureApp()->GetAboutBannerImage() : nullptr;
  // Only the banner's place is scaled; the picture is drawn with the size it carries.
  if (banner)
    DrawSkinPicture(dc.m_hDC, *banner, CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(30), banner->size.cx,
                    banner->size.cy);
  CRect rc;
  GetClientRect(&rc);
  const COLORREF line = GetCaptureApp() ? GetCaptureApp()->m_crLine : 0x1D1912;
  const int x0 = CDpiScale::ScaleXStep(15), h = CDpiScale::ScaleYStep(1);
  // Distances are measured up from the bottom edge. With a client height of 332 at a scale of one,
  // the lines end at 215 and 287, just above the codec block (227) and the bottom row (297).
  for (int above : {117, 45}) {
    int bottom = rc.bottom - CDpiScale::ScaleYStep(above);
    dc.FillSolidRect(x0, bottom - h, rc.right - x0 - x0, h, line);
  }
}

void CAboutDlg::OnOK() { EndDialog(IDOK); }

void CAboutDlg::OnCodecLink() { OpenWebAddress(AppString(u"About", kCodecLinkKey, kCodecLink)); }

void CAboutDlg::OnLicense() {
  COrvaneCaptureApp* app = GetCaptureApp();
  CString document = (app ? app->GetAppFolder() : CString()) + u"/Orvane Montrix 3.0 EULA.rtf";
  ShellExecuteW(nullptr, u"open", document, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace Capture
