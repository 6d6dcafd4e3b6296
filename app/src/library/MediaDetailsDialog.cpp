/*
 * Shows the properties of one media item in a dialog, with a variant each for video, audio and
 * images. A variant's BuildRows fills two lists, groups and label/value rows, in unscaled dialog
 * coordinates. OnInitDialog then attaches styled controls to the template controls by id and
 * resizes the window, and the size message that follows makes Layout scale and place everything.
 * The item has to be set before the dialog is initialised, since the rows are built there once and
 * hold copies of the formatted text.
 */
#include "MediaDetailsDialog.h"

#include <cmath>

#include "AppNames.h"
#include "AudioInfo.h"
#include "DpiScale.h"
#include "ImageInfo.h"
#include "MediaInfo.h"
#include "SkinTables.h"
#include "TextHelpers.h"
#include "TimeStamp.h"
#include "VideoInfo.h"

namespace {

const char16_t* const kSection = u"LibrarayMedia";

CString Text(const char16_t* key, const char16_t* text) { return AppText(kSection, key, text); }

}  // namespace

IMPLEMENT_DYNAMIC(CMediaDetailsDialog, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CMediaDetailsDialog, CCustomBaseDlg)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CMediaDetailsDialog::CMediaDetailsDialog(UINT templateId, int height)
    : CCustomBaseDlg(templateId, nullptr), m_pItem(nullptr), m_nHeight(height), m_bBound(FALSE) {
  m_rcOK.SetRectEmpty();
}

CMediaDetailsDialog::~CMediaDetailsDialog() = default;

// The duration is split into whole seconds and a frame number, and the time stamp is built on 30
// frames per second.
CString CMediaDetailsDialog::FormatDuration(double seconds) {
  int32_t whole = 0, frame = 0;
  CMediaInfo::DurationToTime(seconds, whole, frame);
  return CTimeStamp(whole, frame, 30).Format();
}

// Mono and stereo get a word after the number, such as "2 (stereo)". Other counts show the bare
// number, so 6 gives "6".
CString CMediaDetailsDialog::FormatChannels(int channels) {
  CString text;
  if (channels == 1) return u"1 (" + Text(u"IDS_LIBRARY_MEDIA_MEDIA_MONO", u"mono") + u")";
  if (channels == 2) return u"2 (" + Text(u"IDS_LIBRARY_MEDIA_MEDIA_STEREO", u"stereo") + u")";
  text.Format(u"%d", channels);
  return text;
}

// Depths up to 8 bits are shown as a number of colours, so 1 gives 2 and 8 gives 256; above that
// the depth itself is shown, as in "24b". A negative depth is treated as 0 and gives 1, which
// keeps the shift valid.
CString CMediaDetailsDialog::FormatColors(int bitDepth) {
  CString text;
  if (bitDepth > 8)
    text.Format(u"%db", bitDepth);
  else
    text.Format(u"%d", 1 << std::max(0, bitDepth));
  return text;
}

// Integer division drops the remainder: 128000 gives "128 kbps" and 999 gives "0 kbps".
CString CMediaDetailsDialog::FormatKbps(int bitsPerSecond) {
  CString text;
  text.Format(u"%d kbps", bitsPerSecond / 1000);
  return text;
}

// A hidden row gives the same empty string as an unknown id.
CString CMediaDetailsDialog::GetValueText(UINT valueId) const {
  for (const Row& row : m_rows)
    if (row.valueId == valueId && row.shown) return row.value;
  return CString();
}

// Appends a row whose label ends at 120 by default. Callers that need something else change
// m_rows.back() straight after the call.
void CMediaDetailsDialog::AddRow(UINT labelId, UINT valueId, const char16_t* key, const char16_t* label, int top,
                                 const CString& value) {
  m_rows.push_back(Row{labelId, valueId, key, label, top, 120, value});
}

// Builds the Source group that the three variants share. Rows are 20 apart: with a duration they
// sit at 30, 50, 70 and 90 in a box ending at 115, and without one they end at 70 in a box that is
// 20 shorter.
void CMediaDetailsDialog::AddSourceRows(bool withDuration, int firstTop, int modifiedLabelRight) {
  m_groups.push_back(Group{323, u"IDS_LIBRARY_MEDIA_MEDIA_SOURCE", u"Source",
                           CRect(15, 10, 465, withDuration ? 115 : 95)});
  int top = firstTop;
  AddRow(324, 325, u"IDS_LIBRARY_MEDIA_MEDIA_SOURCE_FILE", u"Source File:", top, m_pItem->GetFilePath());
  if (withDuration) {
    top += 20;
    AddRow(326, 327, u"IDS_LIBRARY_MEDIA_MEDIA_DURATION", u"Duration:", top, FormatDuration(m_pItem->GetDuration()));
  }
  top += 20;
  AddRow(328, 329, u"IDS_LIBRARY_MEDIA_MEDIA_SIZE", u"Size:", top, FormatFileSize(m_pItem->GetFileSize(), true));
  top += 20;
  AddRow(330, 331, u"IDS_LIBRARY_MEDIA_MEDIA_MODIFIED", u"Modified:", top, m_pItem->GetModificationTimeText());
  // This has to come directly after the Modified row is added, because back() refers to the latest
  // row.
  m_rows.back().labelRight = modifiedLabelRight;
}

void CVideoDetailsDialog::BuildRows() {
  // If the item is not a CVideoInfo the cast gives null, and the rows below fall back to empty
  // text, zeros or N/A.
  auto* video = dynamic_cast<CVideoInfo*>(m_pItem);
  AddSourceRows(true, 30, 125);
  CString text;
  m_groups.push_back(Group{341, u"IDS_LIBRARY_MEDIA_MEDIA_VIDEO", u"Video", CRect(15, 125, 465, 250)});
  AddRow(350, 351, u"IDS_LIBRARY_MEDIA_MEDIA_FORMAT", u"Format:", 145, video ? video->GetCodecName() : CString());
  const CString pixels = Text(u"IDS_LIBRARY_MEDIA_MEDIA_PIXEL", u"pixels");
  text.Format(u"%d ", m_pItem->GetWidth());
  AddRow(342, 343, u"IDS_LIBRARY_MEDIA_MEDIA_WIDTH", u"Width:", 165, text + pixels);
  text.Format(u"%d ", m_pItem->GetHeight());
  AddRow(344, 345, u"IDS_LIBRARY_MEDIA_MEDIA_HEIGHT", u"Height:", 185, text + pixels);
  const int bitRate = video ? video->GetBitRate() : 0;
  AddRow(346, 347, u"IDS_LIBRARY_MEDIA_MEDIA_BITRATE", u"Bitrate:", 205, FormatKbps(bitRate));
  // Below 1 kbps the Bitrate row goes and Rate takes its place.
  const bool withBitRate = bitRate / 1000 >= 1;
  // The row stays in the list although it is hidden, because its controls exist in the dialog and
  // OnInitDialog has to hide them.
  m_rows.back().shown = withBitRate;
  text.Format(u"%.2f fps", video ? video->GetFrameRate() : 0.0);
  AddRow(348, 349, u"IDS_LIBRARY_MEDIA_MEDIA_RATE", u"Rate:", withBitRate ? 225 : 205, text);
  m_groups.push_back(Group{332, u"IDS_LIBRARY_MEDIA_MEDIA_AUDIO", u"Audio", CRect(15, 260, 465, 365)});
  // Without audio information the sample rate, bit rate and channels show N/A. The flag also
  // guards the calls through video, since it is true only when that pointer is set. The codec row
  // decides separately, by whether the name is empty.
  const bool sound = video && video->GetAudioInfo();
  const CString na = u"N/A";
  const CString codec = video ? video->GetAudioCodecName() : CString();
  AddRow(339, 340, u"IDS_LIBRARY_MEDIA_MEDIA_FORMAT", u"Format:", 280, codec.IsEmpty() ? na : codec);
  text.Format(u"%d Hz", sound ? video->GetAudioSampleRate() : 0);
  AddRow(333, 334, u"IDS_LIBRARY_MEDIA_MEDIA_RATE", u"Rate:", 300, sound ? text : na);
  AddRow(335, 336, u"IDS_LIBRARY_MEDIA_MEDIA_BITRATE", u"Bitrate:", 320,
         sound ? FormatKbps(video->GetAudioBitRate()) : na);
  AddRow(337, 338, u"IDS_LIBRARY_MEDIA_MEDIA_CHANNELS", u"Channels:", 340,
         sound ? FormatChannels(video->GetAudioChannels()) : na);
  m_rcOK.SetRect(390, 375, 465, 398);
}

// Missing audio details appear as zeros here, such as "0 Hz", not as N/A.
void CAudioDetailsDialog::BuildRows() {
  auto* audio = dynamic_cast<CAudioInfo*>(m_pItem);
  AddSourceRows(true, 30, 120);
  m_groups.push_back(Group{332, u"IDS_LIBRARY_MEDIA_MEDIA_AUDIO", u"Audio", CRect(15, 125, 465, 230)});
  CString rate;
  rate.Format(u"%d Hz", audio ? audio->GetSampleRate() : 0);
  AddRow(339, 340, u"IDS_LIBRARY_MEDIA_MEDIA_FORMAT", u"Format:", 145, audio ? audio->GetCodecName() : CString());
  AddRow(333, 334, u"IDS_LIBRARY_MEDIA_MEDIA_RATE", u"Rate:", 165, rate);
  AddRow(335, 336, u"IDS_LIBRARY_MEDIA_MEDIA_BITRATE", u"Bitrate:", 185, FormatKbps(audio ? audio->GetBitRate() : 0));
  AddRow(337, 338, u"IDS_LIBRARY_MEDIA_MEDIA_CHANNELS", u"Channels:", 205,
         FormatChannels(audio ? audio->GetChannels() : 0));
  m_rcOK.SetRect(390, 240, 465, 263);
}

// Images have no duration row, so the second group starts at 105 instead of the 125 used by the
// other two variants.
void CImageDetailsDialog::BuildRows() {
  auto* image = dynamic_cast<CImageInfo*>(m_pItem);
  AddSourceRows(false, 30, 120);
  m_groups.push_back(Group{354, u"IDS_LIBRARY_MEDIA_MEDIA_IMAGE", u"Image Info", CRect(15, 105, 465, 190)});
  CString dimension;
  dimension.Format(u"%dx%d", m_pItem->GetWidth(), m_pItem->GetHeight());
  AddRow(359, 360, u"IDS_LIBRARY_MEDIA_MEDIA_FORMAT", u"Format:", 125, image ? image->GetTypeName() : CString());
  AddRow(355, 356, u"IDS_LIBRARY_MEDIA_MEDIA_DIMENSION", u"Dimension:", 145, dimension);
  AddRow(357, 358, u"IDS_LIBRARY_MEDIA_MEDIA_COLORS", u"Colors:", 165, FormatColors(image ? image->GetBitDepth() : 0));
  m_rcOK.SetRect(390, 200, 465, 223);
}

BOOL CMediaDetailsDialog::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(Text(u"IDS_LIBRARY_MEDIA_MEDIA_DETAILS", u"Media Details"));
  // Without an item the lists stay empty, so no group boxes or labels are attached.
  if (m_pItem) BuildRows();
  for (const Group& group : m_groups) {
    auto box = std::make_unique<CMXGroupBox>();
    // A control that the template lacks is skipped. Attached wrappers are moved into a member list
    // because a CWnd that is destroyed while attached takes its window with it.
    if (!box->SubclassDlgItem(group.id, this)) continue;
    box->SetTitle(Text(group.key, group.title), GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
    m_groupBoxes.push_back(std::move(box));
  }
  // Attaches one label and applies the common style. The ellipsis shortens text that is too wide
  // for its control, such as a long file path.
  auto style = [&](UINT id, const CString& text, bool shown) {
    auto label = std::make_unique<CMXStatic>();
    if (!label->SubclassDlgItem(id, this)) return;
    label->SetBkColor(GetSkinColorDialogBk());
    label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    label->SetEndEllipsis(TRUE);
    label->SetText(text);
    label->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    m_statics.push_back(std::move(label));
  };
  for (const Row& row : m_rows) {
    style(row.labelId, Text(row.key, row.label), row.shown);
    style(row.valueId, row.value, row.shown);
  }
  if (m_btnOK.SubclassDlgItem(IDOK, this)) {
    m_btnOK.SetWindowText(AppText(u"Common", u"IDS_APP_OK", u"OK"));
    m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
    m_btnOK.SetChecked(FALSE);
  }
  // This has to be set before MoveWindow. The size message sent by that call reaches Layout
  // through OnSize, and with the flag still FALSE the controls would keep their template
  // positions.
  m_bBound = TRUE;
  MoveWindow(0, 0, CDpiScale::ScaleX(480), CDpiScale::ScaleY(m_nHeight));
  CenterWindow();
  return TRUE;
}

// Converts the unscaled rectangles to window pixels and moves them down by a 30-unit band at the
// top. At 100% scale the image dialog's OK button, defined at 390,200, lands at 390,230.
void CMediaDetailsDialog::Layout() {
  const int band = CDpiScale::ScaleYStep(30);
  auto scaled = [band](const CRect& r) {
    return CRect(CDpiScale::ScaleX(r.left), CDpiScale::ScaleY(r.top) + band, CDpiScale::ScaleX(r.right),
                 CDpiScale::ScaleY(r.bottom) + band);
  };
  auto place = [&](UINT id, const CRect& r) {
    if (CWnd* control = GetDlgItem(id)) control->MoveWindow(scaled(r), TRUE);
  };
  for (const Group& group : m_groups) place(group.id, group.rect);
  for (const Row& row : m_rows) {
    // Controls are 15 high on a row step of 20, which leaves a gap of 5. Hidden rows are moved as
    // well.
    place(row.labelId, CRect(25, row.top, row.labelRight, row.top + 15));
    place(row.valueId, CRect(120, row.top, 460, row.top + 15));
  }
  place(IDOK, m_rcOK);
}

void CMediaDetailsDialog::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  // Size messages can arrive while the dialog is still being created, before the rows and controls
  // are ready, so those are passed over.
  if (m_bBound && GetDlgItem(323)) Layout();
}

void CMediaDetailsDialog::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// Returning TRUE tells Windows that erasing is done. OnPaint draws the frame, which avoids a flash
// of background colour in between.
BOOL CMediaDetailsDialog::OnEraseBkgnd(CDC*) { return TRUE; }
