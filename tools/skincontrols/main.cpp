// orvane-skincontrols [--screenshot <file.png>]
// Opens the skinned dialog frame (CMXDialog) holding one of each of the program's own controls,
// painted with the dark skin from "<program folder>/theme": combo box, tool, toggle, check and
// image-and-text buttons, statics, group boxes, the time display, the seek, progress and volume
// sliders, the value slider with its edit and spin, the flat track, the skinned scroll bars and
// the plain and numeric edits. With --screenshot it pumps until the dialog is painted, checks a
// few pixels, saves the whole window as PNG and exits: 0 when saved, 2 when the skin images are
// missing, 3 when the picture is one colour (nothing drawn), 4 when the file cannot be written,
// 5 when a control did not paint as expected. The splitter's tracking bar is left out: it is a
// top-level popup of its own and never part of this window's picture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../support/DemoSupport.h"
#include "AMSNumericEdit.h"
#include "BitmapSlider.h"
#include "CheckButton.h"
#include "FancySlider.h"
#include "MXButton.h"
#include "MXCheckButton.h"
#include "MXComboBox.h"
#include "MXDialog.h"
#include "MXGroupBox.h"
#include "MXImageTextButton.h"
#include "MXProgress.h"
#include "MXScrollControl.h"
#include "MXSlider.h"
#include "MXStatic.h"
#include "MXTimerStatic.h"
#include "MXVolumeSlider.h"
#include "QelEdit.h"
#include "RoundButton.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "UserTestDriver.h"
#include "Utf.h"
#include "afxwin.h"

namespace {

const int kWidth = 640, kHeight = 480;

// An in-memory DLGTEMPLATEEX without items: the dialog's controls are made in OnInitDialog.
std::vector<WORD> EmptyTemplate(DWORD style, const char16_t* title) {
  std::vector<WORD> t{1, 0xFFFF, 0, 0, 0, 0};  // version, signature, help id, extended style
  t.push_back(LOWORD(style));
  t.push_back(HIWORD(style));
  for (WORD w : {0, 0, 0, 320, 240, 0, 0}) t.push_back(w);  // items, x, y, cx, cy, no menu, no class
  for (const char16_t* p = title; *p; ++p) t.push_back(*p);
  t.push_back(0);
  t.push_back(8);  // point size, weight, italic and charset
  t.push_back(FW_NORMAL);
  t.push_back(0x0100);
  for (const char16_t* p = u"MS Shell Dlg"; *p; ++p) t.push_back(*p);
  t.push_back(0);
  return t;
}

// Child ids.
enum : UINT {
  IdGroupClip = 100, IdGroupPlayback, IdResolutionLabel, IdResolution, IdClipNameLabel, IdClipName,
  IdFrameRateLabel, IdFrameRate, IdWaveform, IdThumbView, IdListView, IdTimer, IdSplit, IdPreview,
  IdPositionLabel, IdPosition, IdRenderLabel, IdRender, IdOpacity, IdBrightness, IdVolumeLabel, IdMute, IdVolume, IdHint, IdTimelineScroll, IdTracksScroll,
};

class CSkinControlsDlg : public CMXDialog {
 public:
  CSkinControlsDlg() : CMXDialog(0) {}

  BOOL OnInitDialog() override;

  // Controls the screenshot checks look at.
  CMXSlider m_position;
  CMXProgress m_render;
  CBitmapSlider m_brightness;
  CFancySlider m_opacity;
  CMXComboBox m_resolution;

 protected:
  void LayoutClient(const CRect&) override {}  // a fixed layout, made once in OnInitDialog
  void DrawTitle(CDC* pDC, const CRect&) override;
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 private:
  void MakeLabel(CMXStatic& label, const char16_t* text, const CRect& rc, UINT id);
  void MakeSlider(CMXSlider& slider, SKINIMAGE* filled, SKINIMAGE* empty, SKINIMAGE* head, const CRect& rc, UINT id,
                  int pos, BOOL horizontal = TRUE);
  void MakeScrollBar(CMXScrollControl& bar, DWORD style, const CRect& rc, UINT id, int max, int page, int pos);
  void FollowScroll(UINT nSBCode, CScrollBar* pScrollBar);

  CMXGroupBox m_groupClip, m_groupPlayback;
  CMXStatic m_labels[6];
  CMXStatic m_hint;
  CQelEdit m_clipName;
  CAMSNumericEdit m_frameRate{3, 2};
  CCheckButton m_waveform;
  CMXCheckButton m_thumbView, m_listView;
  CMXTimerStatic m_timer;
  CMXButton m_split;
  CMXImageTextButton m_preview;
  CRoundButton m_mute;
  CMXVolumeSlider m_volume;
  CMXScrollControl m_timelineScroll, m_tracksScroll;
  // The whole scroll bar images, selected into DCs the bars cut their state images from.
  CDC m_horizontalSource, m_verticalSource;
  HGDIOBJ m_oldHorizontal = nullptr, m_oldVertical = nullptr;
};

BEGIN_MESSAGE_MAP(CSkinControlsDlg, CMXDialog)
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_WM_SYSCOMMAND()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

void CSkinControlsDlg::MakeLabel(CMXStatic& label, const char16_t* text, const CRect& rc, UINT id) {
  label.Create(u"", WS_CHILD | WS_VISIBLE, rc, this, id);
  label.SetBkColor(GetSkinColorDialogBk());
  label.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  label.SetTextFont(SkinFontArial14);
  label.SetText(text);
}

void CSkinControlsDlg::MakeSlider(CMXSlider& slider, SKINIMAGE* filled, SKINIMAGE* empty, SKINIMAGE* head,
                                  const CRect& rc, UINT id, int pos, BOOL horizontal) {
  // As the option pages do: the channel runs the slider's length less the thumb, as thick as its picture.
  int length = std::max(1, horizontal ? rc.Width() - head->width : rc.Height() - head->height);
  SIZE channel = horizontal ? SIZE{length, std::max(1, filled->height)} : SIZE{std::max(1, filled->width), length};
  slider.SetSkin(GetSkinColorDialogBk(), filled->bitmap, empty->bitmap, head->bitmap, head->GetSize(), channel, horizontal);
  slider.Create(WS_CHILD | WS_VISIBLE | (horizontal ? TBS_HORZ : TBS_VERT), rc, this, id);
  slider.SetRange(0, 100);
  slider.SetPos(pos);
}

void CSkinControlsDlg::MakeScrollBar(CMXScrollControl& bar, DWORD style, const CRect& rc, UINT id, int max, int page,
                                     int pos) {
  bar.Create(WS_CHILD | WS_VISIBLE | style, rc, this, id);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  si.nMax = max;
  si.nPage = page;
  si.nPos = pos;
  bar.SendMessage(SBM_SETSCROLLINFO, FALSE, (LPARAM)&si);
  bar.PrepareImages(&m_horizontalSource, &m_verticalSource);
}

BOOL CSkinControlsDlg::OnInitDialog() {
  CMXDialog::OnInitDialog();
  m_strTitle = u"Skinned controls";
  const COLORREF bk = GetSkinColorDialogBk();

  // Group frames first and at the bottom of the z-order, so the controls inside paint over them.
  m_groupClip.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(12, 6, 312, 196), this, IdGroupClip);
  m_groupPlayback.Create(u"", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(324, 6, 624, 196), this, IdGroupPlayback);
  m_groupClip.SetTitle(u"Clip", GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  m_groupPlayback.SetTitle(u"Playback", GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  for (CMXGroupBox* g : {&m_groupClip, &m_groupPlayback}) {
    g->SetFont(SkinFontArial14);
    ::SetWindowPos(g->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // Clip: resolution selector, clip name, frame rate, waveform check and the bin's view switches.
  MakeLabel(m_labels[0], u"Resolution", CRect(26, 34, 112, 54), IdResolutionLabel);
  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  m_resolution.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_resolution.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                      CRect(116, 30, 298, 230), this, IdResolution);
  m_resolution.SetBkColor(GetSkinColorButtonBk());
  m_resolution.SetTextFont(SkinFontArial14);
  m_resolution.SetItemHeight(22);
  m_resolution.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, 22 - 6);
  m_resolution.SetReadOnly();
  for (const char16_t* item : {u"1920 x 1080", u"1280 x 720", u"3840 x 2160", u"720 x 480"}) {
    int i = m_resolution.AddString(item);
    m_resolution.CComboBox::SetItemHeight(i, 22);
  }
  m_resolution.SetCurSel(0);

  MakeLabel(m_labels[1], u"Clip name", CRect(26, 72, 112, 92), IdClipNameLabel);
  m_clipName.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(116, 68, 298, 92), this, IdClipName);
  m_clipName.SetFont(SkinFontArial14);
  m_clipName.SetWindowText(u"Sunset over the bay.mp4");

  MakeLabel(m_labels[2], u"Frame rate", CRect(26, 108, 112, 128), IdFrameRateLabel);
  m_frameRate.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT, CRect(116, 104, 186, 128), this, IdFrameRate);
  m_frameRate.SetLimits(1, 120);
  m_frameRate.SetFont(SkinFontArial14);
  m_frameRate.SetWindowText(u"29.97");

  SKINIMAGE* lock = GetSkinImageCanvasOptionLock();
  m_waveform.Create(u"", WS_CHILD | WS_VISIBLE, CRect(22, 142, 182, 170), this, IdWaveform);
  m_waveform.m_pFont = new CFont;  // the button deletes it
  m_waveform.m_pFont->CreatePointFont(90, u"Tahoma");
  m_waveform.m_nTextGap = 6;
  m_waveform.SetColors(bk, bk, GetSkinColorButtonHoverBk(), GetSkinColorButtonCheckedBk(), RGB(255, 255, 255));
  m_waveform.SetImage(lock->bitmap, lock->GetSize(), lock->stateCount, lock->horizontal, GetSkinColorButtonBorder(),
                      u"Show waveform", 1);
  m_waveform.SetChecked(TRUE);

  SKINIMAGE* thumbs = GetSkinImageMediaThumbView();
  SKINIMAGE* list = GetSkinImageMediaListView();
  m_thumbView.Create(u"", WS_CHILD | WS_VISIBLE, CRect(234, 146, 256, 168), this, IdThumbView);
  m_thumbView.SetImage(thumbs->bitmap, thumbs->GetSize(), thumbs->stateCount, thumbs->horizontal, bk, u"Thumbnail view");
  m_thumbView.SetCheck(TRUE);
  m_listView.Create(u"", WS_CHILD | WS_VISIBLE, CRect(262, 146, 284, 168), this, IdListView);
  m_listView.SetImage(list->bitmap, list->GetSize(), list->stateCount, list->horizontal, bk, u"List view");

  // Playback: time display, a tool button, the preview button, the seek bar and the render progress.
  m_timer.Create(u"", WS_CHILD | WS_VISIBLE, CRect(338, 30, 448, 62), this, IdTimer);
  m_timer.SetBkColor(GetSkinColorPanelBk());
  m_timer.m_clrText = GetSkinColorCaptionText();
  m_timer.SetTextFont(SkinFontTahoma16);
  m_timer.SetText(u"00:01:25");

  SKINIMAGE* split = GetSkinImageTrackSplit();
  m_split.Create(u"", WS_CHILD | WS_VISIBLE, CRect(458, 32, 486, 60), this, IdSplit);
  m_split.SetImage(split->bitmap, split->GetSize(), split->stateCount, split->horizontal, bk, GetSkinColorButtonHoverBk(),
                   GetSkinColorButtonPressedBk(), GetSkinColorButtonCheckedBk(), GetSkinColorButtonBorder(), u"Split");

  SKINIMAGE* play = GetSkinImagePreviewPlay();
  m_preview.m_strText = u"Preview";
  m_preview.m_strip.Set(play->bitmap, play->GetSize(), play->stateCount, play->horizontal);
  m_preview.m_nContentMode = 2;
  m_preview.m_clrNormal = GetSkinColorButtonBk();
  m_preview.m_clrHover = GetSkinColorButtonHoverBk();
  m_preview.m_clrPressed = GetSkinColorButtonPressedBk();
  m_preview.m_clrChecked = GetSkinColorButtonCheckedBk();
  m_preview.m_clrBorder = GetSkinColorButtonBorder();
  m_preview.m_clrTextNormal = m_preview.m_clrTextChecked = GetSkinColorDialogText();
  m_preview.m_clrTextHover = m_preview.m_clrTextPressed = RGB(255, 255, 255);
  m_preview.m_bInactive = FALSE;
  m_preview.Create(u"", WS_CHILD | WS_VISIBLE, CRect(496, 30, 612, 62), this, IdPreview);

  MakeLabel(m_labels[3], u"Position", CRect(338, 76, 420, 94), IdPositionLabel);
  MakeSlider(m_position, GetSkinImagePlayerSliderLeft(), GetSkinImagePlayerSliderRight(),
             GetSkinImagePlayerSliderHead(), CRect(338, 98, 612, 118), IdPosition, 40);
  MakeLabel(m_labels[4], u"Rendering 65%", CRect(338, 132, 500, 150), IdRenderLabel);
  MakeSlider(m_render, GetSkinImagePreviewSliderLeft(), GetSkinImagePreviewSliderRight(),
             GetSkinImagePreviewSliderHead(), CRect(338, 154, 612, 174), IdRender, 65);

  // Below the groups: the value slider and the flat track (both labelled inside), the level meter
  // with its mute toggle.
  m_opacity.Create(FANCYSLIDER_CLASSNAME, u"", WS_CHILD | WS_VISIBLE, CRect(26, 214, 36, 224), this, IdOpacity);
  m_opacity.SetLabelAndRange(u"Opacity", 0, 100, 100);
  m_opacity.Initialize(36);
  m_opacity.SetValue(80);

  m_brightness.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(26, 254, 236, 284), this, IdBrightness);
  m_brightness.m_strLabel = u"Brightness";
  m_brightness.SetChannelBitmaps(0, 0, FALSE, 0, 0, 0);
  m_brightness.SetThumbBitmaps(0, 0, FALSE, 0, 0, 0);
  m_brightness.SetMargins(2, 3, 2, 0);
  m_brightness.SetRange(-100, 100, TRUE);
  m_brightness.SetDrawFocusRect(FALSE);
  m_brightness.SetStyle(0, FALSE);
  m_brightness.m_bBorder = TRUE;
  m_brightness.m_bBorderClosed = TRUE;
  m_brightness.SetPos(20);

  MakeLabel(m_labels[5], u"Volume", CRect(26, 304, 112, 324), IdVolumeLabel);
  SKINIMAGE* speaker = GetSkinImagePlayerVolume();
  m_mute.Create(u"", WS_CHILD | WS_VISIBLE, CRect(116, 302, 140, 326), this, IdMute);
  m_mute.SetImage(TRUE, speaker->bitmap, speaker->GetSize(), speaker->stateCount, speaker->horizontal, bk, u"", 0);
  MakeSlider(m_volume, GetSkinImagePlayerVolumeSliderBottom(), GetSkinImagePlayerVolumeSliderTop(),
             GetSkinImagePlayerVolumeSliderHead(), CRect(150, 300, 166, 424), IdVolume, 30, FALSE);

  // A timeline-like area with its two skinned scroll bars.
  m_horizontalSource.CreateCompatibleDC(nullptr);
  m_verticalSource.CreateCompatibleDC(nullptr);
  m_oldHorizontal = ::SelectObject(m_horizontalSource.m_hDC, GetSkinImageHorizontalScroll()->bitmap);
  m_oldVertical = ::SelectObject(m_verticalSource.m_hDC, GetSkinImageVerticalScroll()->bitmap);
  m_hint.Create(u"", WS_CHILD | WS_VISIBLE, CRect(400, 214, 600, 320), this, IdHint);
  m_hint.SetBkColor(GetSkinColorPanelBk());
  m_hint.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_hint.SetTextFont(SkinFontArial14);
  m_hint.SetText(u"Video 1: Sunset over the bay.mp4\nAudio 1: Voice-over.wav\nMusic: Theme.mp3");
  MakeScrollBar(m_tracksScroll, SBS_VERT, CRect(604, 214, 621, 340), IdTracksScroll, 99, 30, 20);
  MakeScrollBar(m_timelineScroll, SBS_HORZ, CRect(400, 323, 600, 340), IdTimelineScroll, 199, 50, 60);
  return TRUE;
}

void CSkinControlsDlg::DrawTitle(CDC* pDC, const CRect&) {
  CRect rc;
  GetWindowRect(&rc);
  CRect band(12, 0, rc.Width() - 120, CaptionHeight());
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSkinColorCaptionText());
  CFont* old = pDC->SelectObject(&m_fontTitle);
  pDC->DrawText(m_strTitle, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  pDC->SelectObject(old);
}

void CSkinControlsDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, GetSkinColorDialogBk());
}

void CSkinControlsDlg::OnDestroy() {
  // The skin owns the scroll bar images: give them back before it frees them.
  if (m_horizontalSource.GetSafeHdc()) ::SelectObject(m_horizontalSource.m_hDC, m_oldHorizontal);
  if (m_verticalSource.GetSafeHdc()) ::SelectObject(m_verticalSource.m_hDC, m_oldVertical);
  CMXDialog::OnDestroy();
  PostQuitMessage(0);
}

void CSkinControlsDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == SC_CLOSE)
    DestroyWindow();
  else
    CMXDialog::OnSysCommand(nID, lParam);
}

// The scroll bars follow their own notifications, as an owner would move its view.
void CSkinControlsDlg::FollowScroll(UINT nSBCode, CScrollBar* pScrollBar) {
  if (pScrollBar != &m_tracksScroll && pScrollBar != &m_timelineScroll) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  pScrollBar->SendMessage(SBM_GETSCROLLINFO, 0, (LPARAM)&si);
  int pos = si.nPos;
  switch (nSBCode) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= (int)si.nPage; break;
    case SB_PAGEDOWN: pos += (int)si.nPage; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    default: return;
  }
  pScrollBar->SendMessage(SBM_SETPOS, pos, TRUE);
}

void CSkinControlsDlg::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) { FollowScroll(nSBCode, pScrollBar); }
void CSkinControlsDlg::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) { FollowScroll(nSBCode, pScrollBar); }

DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A few colours each control is known to draw; false (and the findings on stderr) when one is off.
bool ControlsPainted(CSkinControlsDlg& dlg, const std::vector<DWORD>& px, int w, int h) {
  HWND top = dlg.m_hWnd;
  // The frame's caption band.
  DWORD caption = px[static_cast<size_t>(18) * w + 200] & 0xFFFFFF;
  // The flat track: light up to the value, dark after it.
  int at = dlg.m_brightness.ValueToPixel(20);
  DWORD light = DemoChildPixel(top, dlg.m_brightness.m_hWnd, at - 20, 15, px, w, h);
  DWORD dark = DemoChildPixel(top, dlg.m_brightness.m_hWnd, at + 20, 15, px, w, h);
  // The value slider's buddy edit keeps its own light background.
  DWORD edit = DemoChildPixel(top, dlg.m_opacity.GetEdit()->m_hWnd, 3, 3, px, w, h);
  // The seek bar: the thumb is drawn over the background, the channel is not the background.
  CPoint thumb = dlg.m_position.GetSkinThumbRect().CenterPoint();
  const CRect& ch = dlg.m_position.GetSkinChannelRect();
  DWORD thumbPx = DemoChildPixel(top, dlg.m_position.m_hWnd, thumb.x, thumb.y, px, w, h);
  DWORD filledPx = DemoChildPixel(top, dlg.m_position.m_hWnd, ch.left + 4, ch.CenterPoint().y, px, w, h);
  const DWORD bk = Rgb(GetSkinColorDialogBk());
  bool ok = caption == Rgb(GetSkinColorCaptionButtonBk()) && light == 0xC7C7C7 && dark == 0x939393 &&
            edit == 0xF6F6F6 && thumbPx != bk && filledPx != bk;
  if (!ok)
    std::fprintf(stderr,
                 "orvane-skincontrols: controls not painted: caption %06X track %06X/%06X edit %06X seek thumb %06X "
                 "channel %06X (background %06X)\n",
                 caption, light, dark, edit, thumbPx, filledPx, bk);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* screenshot = nullptr;
  if (!DemoParseScreenshot(argc, argv, "orvane-skincontrols", screenshot)) return 1;
  SetSkinRootFolder(CString((LPCWSTR)(DemoProgramFolder() + u"/theme").c_str()));
  InitSkin(0);
  if (!GetSkinImageComboBoxArrow()->bitmap || !GetSkinImagePlayerSliderHead()->bitmap ||
      !GetSkinImageVerticalScroll()->bitmap) {
    std::fprintf(stderr, "orvane-skincontrols: no skin images in %s\n",
                 Utf16ToUtf8(std::u16string(GetSkinThemeFolder())).c_str());
    ReleaseSkin();
    return 2;
  }

  int result = 0;
  {
    CSkinControlsDlg dlg;
    std::vector<WORD> tmpl = EmptyTemplate(DS_SETFONT | WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU |
                                               WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                           u"Skinned controls");
    if (!dlg.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(tmpl.data()), nullptr)) {
      ReleaseSkin();
      return 1;
    }
    dlg.SetWindowPos(nullptr, 80, 80, kWidth, kHeight, SWP_NOZORDER | SWP_FRAMECHANGED);
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();

    if (screenshot) {
      CUserTestDriver::PumpUntilIdle(2000);
      CUserTestDriver::PumpFor(200);  // a presented window gets its first frame
      std::vector<DWORD> px;
      int w = 0, h = 0;
      std::set<DWORD> colours;
      if (CUserTestDriver::ReadPixels(dlg.m_hWnd, false, px, w, h) && !px.empty())
        colours.insert(px.begin(), px.end());
      if (colours.size() < 2) {
        std::fprintf(stderr, "orvane-skincontrols: the window is one colour\n");
        result = 3;
      } else if (!ControlsPainted(dlg, px, w, h)) {
        result = 5;
      } else if (!CUserTestDriver::SavePng(dlg.m_hWnd, screenshot, false)) {
        std::fprintf(stderr, "orvane-skincontrols: cannot write %s\n", screenshot);
        result = 4;
      } else {
        std::printf("orvane-skincontrols: saved %s (%dx%d, %zu colours)\n", screenshot, w, h, colours.size());
      }
      if (dlg.m_hWnd) dlg.DestroyWindow();
      CUserTestDriver::PumpUntilIdle(500);
    } else {
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!CWnd::WalkPreTranslateTree(dlg.m_hWnd, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    }
  }
  ReleaseSkin();
  return result;
}
