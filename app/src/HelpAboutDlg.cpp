/*
 * Shows the about box: product name, version, notices, two clickable links and an OK button on a
 * custom-painted frame. Data exchange attaches the control members first; OnInitDialog then gives
 * them text, font and colour and resizes the dialog, and that resize makes OnSize place them. The
 * banner and the separator lines are no controls but are drawn in OnPaint, so the offsets in
 * OnSize and OnPaint must be changed together.
 */
#include "HelpAboutDlg.h"

#include "AppNames.h"
#include "DpiScale.h"
#include "MontrixApp.h"
#include "ShellAPI.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CHelpAboutDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CHelpAboutDlg, CCustomBaseDlg)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_ABOUT_OK, OnOkButton)
ON_BN_CLICKED(IDC_ABOUT_LICENSE, OnLicense)
ON_BN_CLICKED(IDC_ABOUT_CODEC_LINK, OnCodecLink)
END_MESSAGE_MAP()

namespace {

// Fallback for both the displayed link text and the address that gets opened. Both look up the
// same language key, so what the user reads is what opens.
const char16_t kCodecLinkDefault[] = u"https://ffmpeg.org";

}  // namespace

CHelpAboutDlg::CHelpAboutDlg(CWnd* pParent) : CCustomBaseDlg(IDD_HELP_ABOUT, pParent) {}

CHelpAboutDlg::~CHelpAboutDlg() = default;

// Until these calls have run the members have no window handle, which is the state OnSize tests
// for.
void CHelpAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ABOUT_APP_NAME, m_stcName);
  DDX_Control(pDX, IDC_ABOUT_VERSION_LABEL, m_stcVersionLabel);
  DDX_Control(pDX, IDC_ABOUT_VERSION, m_stcVersion);
  DDX_Control(pDX, IDC_ABOUT_NOTICE, m_stcNotice);
  DDX_Control(pDX, IDC_ABOUT_LICENSE, m_stcLicense);
  DDX_Control(pDX, IDC_ABOUT_CODEC, m_stcCodec);
  DDX_Control(pDX, IDC_ABOUT_CODEC_NOTICE, m_stcCodecNotice);
  DDX_Control(pDX, IDC_ABOUT_CODEC_LINK, m_stcCodecLink);
  DDX_Control(pDX, IDC_ABOUT_OK, m_btnOK);
}

// Maps a control id to its member. The name static has no case of its own: its id, like any
// unknown one, ends in the default, so callers always get a valid reference.
CMXStatic& CHelpAboutDlg::GetStatic(int id) {
  switch (id) {
    case IDC_ABOUT_VERSION_LABEL: return m_stcVersionLabel;
    case IDC_ABOUT_VERSION: return m_stcVersion;
    case IDC_ABOUT_NOTICE: return m_stcNotice;
    case IDC_ABOUT_LICENSE: return m_stcLicense;
    case IDC_ABOUT_CODEC: return m_stcCodec;
    case IDC_ABOUT_CODEC_NOTICE: return m_stcCodecNotice;
    case IDC_ABOUT_CODEC_LINK: return m_stcCodecLink;
    default: return m_stcName;
  }
}

BOOL CHelpAboutDlg::OnInitDialog() {
  // Has to come first: it runs the data exchange that attaches the controls, and everything below
  // works on attached controls.
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(AppText(u"AboutDlg", u"IDS_ABOUT_TITLE", u"About Orvane Montrix 3"));
  const COLORREF text = GetSkinColorDialogText(), dim = RGB(0x6B, 0x73, 0x79), link = RGB(0x59, 0x86, 0xB2);
  // Each row ties a static to its text, font and colour. The fifth field is true just for the
  // codec link and the licence text, the two statics that have click handlers in the message map.
  ApplyAboutBoxTexts(
      {
          {&m_stcName, GetAppName(), &m_fonts.text, text, false, false},
          {&m_stcVersionLabel, AppText(u"AboutDlg", u"IDS_ABOUT_VERSION", u"Version:"), &m_fonts.text, text, false, false},
          {&m_stcVersion, u"3.0.0.236", &m_fonts.text, text, false, true},
          {&m_stcNotice,
           AppText(u"SplashWnd", u"IDS_SPLASH_COPYRIGHT", u"Copyright (C) Qel Systems. All rights reserved."),
           &m_fonts.text, text, false, false},
          {&m_stcCodec, AppText(u"AboutDlg", u"IDS_ABOUT_CODEC_CREDIT", u"Video and audio codecs: the FFmpeg libraries."),
           &m_fonts.text, dim, false, false},
          {&m_stcCodecNotice,
           AppText(u"AboutDlg", u"IDS_ABOUT_CODEC_COPYRIGHT", u"Copyright (C) the FFmpeg developers, under the LGPL 2.1."),
           &m_fonts.text, dim, false, false},
          {&m_stcCodecLink, AppText(u"AboutDlg", u"IDS_ABOUT_CODEC_LINK", kCodecLinkDefault), &m_fonts.underlinedText,
           link, true, false},
          {&m_stcLicense, AppText(u"AboutDlg", u"IDS_ABOUT_LICENSE_AGREEMENT", u"License Agreement"), &m_fonts.link, link,
           true, false},
      },
      GetSkinColorDialogBk());
  m_btnOK.SetWindowText(AppText(u"AboutDlg", u"IDS_ABOUT_OK", u"OK"));
  m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
  // Resized only now, with all the controls attached, so the WM_SIZE it causes can lay them out.
  // Centring follows because it depends on the final size.
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleXStep(491), CDpiScale::ScaleYStep(428), SWP_NOZORDER | SWP_NOMOVE);
  CenterWindow();
  return TRUE;
}

BOOL CHelpAboutDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CHelpAboutDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  CWnd* controls[] = {&m_stcName, &m_stcVersionLabel, &m_stcVersion,   &m_stcNotice, &m_stcCodec,
                      &m_stcCodecNotice, &m_stcCodecLink, &m_stcLicense, &m_btnOK};
  // WM_SIZE can arrive during creation, before the controls are attached. Moving one without a
  // handle would fail, so the layout waits until all nine exist.
  for (CWnd* control : controls)
    if (!control->m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleXStep(v); };
  auto Y = [](int v) { return CDpiScale::ScaleYStep(v); };
  // Every term is scaled separately, so a row starts exactly where the scaled rows above it end
  // and rounding opens no gap. Unscaled, the version row is at 125 + 15 + 4 = 144 and the notice
  // at 163.
  const int versionY = Y(125) + Y(15) + Y(4);
  m_stcName.MoveWindow(X(26), Y(125), X(150), Y(15));
  m_stcVersionLabel.MoveWindow(X(26), versionY, X(55), Y(15));
  m_stcVersion.MoveWindow(X(26) + X(55), versionY, X(56), Y(15));
  m_stcNotice.MoveWindow(X(26), versionY + Y(15) + Y(4), X(280), Y(15));
  // Unscaled this comes to 316, which puts the three codec rows at 316, 330 and 344.
  const int codecY = Y(204) + Y(15) + Y(15) + Y(4) + Y(15) + Y(15) + Y(48);
  m_stcCodec.MoveWindow(X(26), codecY, X(450), Y(14));
  m_stcCodecNotice.MoveWindow(X(26), codecY + Y(14), X(450), Y(14));
  m_stcCodecLink.MoveWindow(X(26), codecY + Y(14) + Y(14), X(450), Y(14));
  m_stcLicense.MoveWindow(X(26), Y(383), X(120), Y(21));
  // The width is a difference of two scaled positions, so the right edge lands exactly on X(476),
  // 15 units in from the 491 dialog width like the separator lines.
  m_btnOK.MoveWindow(X(409), Y(383), X(476) - X(409), Y(21));
}

void CHelpAboutDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
  // The banner is drawn at its own pixel size without stretching, so the skin has to supply it
  // already fitted to the current scale. If there is none, the rest is still painted.
  if (SKINIMAGE* banner = GetSkinImageAboutDlgBanner(); banner && banner->bitmap) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = ::SelectObject(memory.m_hDC, banner->bitmap);
    // Blends by the bitmap's own alpha channel at full constant opacity; AC_SRC_ALPHA expects
    // 32-bit pixels with premultiplied colour.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::AlphaBlend(dc.m_hDC, CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(30), banner->width, banner->height,
                 memory.m_hDC, 0, 0, banner->width, banner->height, blend);
    ::SelectObject(memory.m_hDC, old);
  }
  CRect rc;
  GetClientRect(&rc);
  const int x0 = CDpiScale::ScaleXStep(15), h = CDpiScale::ScaleYStep(1);
  // The first line is measured from the top and the other two from the bottom. With a client
  // height of 428 they fall at 194, 302 and 370, unscaled, framing the codec rows and the button
  // row.
  for (int top : {CDpiScale::ScaleYStep(194), (int)rc.bottom - CDpiScale::ScaleYStep(125) - h,
                  (int)rc.bottom - CDpiScale::ScaleYStep(57) - h})
    dc.FillSolidRect(x0, top, rc.Width() - 2 * x0, h, GetSkinColorGroupBoxBk());
}

void CHelpAboutDlg::OnOkButton() { EndDialog(IDOK); }

void CHelpAboutDlg::OnLicense() {
  // Always the program folder's own document, whatever the language file says.
  CMontrixApp* app = GetMontrixApp();
  CString path = (app ? app->GetProgramFolder() : CString()) + u"/Orvane Montrix 3.0 EULA.rtf";
  ::ShellExecuteW(nullptr, u"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

void CHelpAboutDlg::OnCodecLink() {
  OpenWebAddress(AppText(u"AboutDlg", u"IDS_ABOUT_CODEC_LINK", kCodecLinkDefault));
}
