/*
 * Lets the user choose the codec, frame size, bitrate, frame rate and audio values of one output
 * format, and writes them to the produce options on OK. The lists in m_choices fill the combo
 * boxes, and a selection is turned back into a value by its row number, so the rows must keep the
 * order of the lists. A frame size outside the list goes through a Custom row and two number
 * fields, which are checked while typing and clamped when they lose focus. OnInitDialog measures
 * the labels before it sizes the window, because the layout run by OnSize depends on those widths.
 * OnBnClickedOk is the one place here that changes m_choices or the options.
 */
#include "DlgProduceDetailedSetting.h"

#include <algorithm>

#include "DlgProduceDimensionWarning.h"
#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TipHelpers.h"
#include "XTPTipWindow.h"

using namespace produce;

namespace {


CString DetailText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"ProduceDetailedDlg", key, defaultText); }

CString NotAvailable() { return Text(u"Common", u"IDS_APP_NOT_AVAILABLE", u"N/A"); }

// A list that holds "N/A" beside other values does not count, so its entries are shown as they
// are. The comparison ignores case.
bool IsOnlyNotAvailable(const ProduceChoiceList& list) {
  return list.values.size() == 1 && list.values[0].CompareNoCase(u"N/A") == 0;
}

int Clamp(int value) {
  return std::clamp(value, static_cast<int>(CDlgProduceDetailedSetting::kMinSize),
                    static_cast<int>(CDlgProduceDetailedSetting::kMaxSize));
}

// Gives an empty text while the control has no window; _wtoi then reads it as 0.
CString EditText(CWnd& edit) {
  CString text;
  if (edit.m_hWnd != nullptr) edit.GetWindowText(text);
  return text;
}

// The box's chosen value: its selection, the first value when nothing is selected.
int ChosenIndex(const CMXComboBox& combo, const ProduceChoiceList& list) {
  // The Custom row of the size box lies one past the last value and would fall back to 0 here, so
  // callers must test IsCustomSelected first. An empty list gives 0 as well, so test for that
  // before indexing with the result.
  const int selected = combo.m_hWnd != nullptr ? combo.GetCurSel() : -1;
  if (selected < 0 || selected >= static_cast<int>(list.values.size())) return 0;
  return selected;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgProduceDetailedSetting, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CDlgProduceDetailedSetting, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_CBN_SELCHANGE(IDC_DETAIL_SIZE, OnCbnSelchangeSize)
  ON_EN_CHANGE(IDC_DETAIL_WIDTH, OnEnChangeWidth)
  ON_EN_CHANGE(IDC_DETAIL_HEIGHT, OnEnChangeHeight)
  ON_EN_KILLFOCUS(IDC_DETAIL_WIDTH, OnEnKillfocusWidth)
  ON_EN_KILLFOCUS(IDC_DETAIL_HEIGHT, OnEnKillfocusHeight)
  ON_BN_CLICKED(IDC_DETAIL_OK, OnBnClickedOk)
  ON_BN_CLICKED(IDC_DETAIL_CANCEL, OnCancel)
END_MESSAGE_MAP()

CDlgProduceDetailedSetting::CDlgProduceDetailedSetting(CWnd* pParent)
    : CCustomBaseDlg(IDD_PRODUCE_DETAILED, pParent) {
  // Gives each list one empty value with index 0, so the dialog can be filled even when no format
  // has been put into m_choices.
  ResetParameterChoices(m_choices);
}

CDlgProduceDetailedSetting::~CDlgProduceDetailedSetting() = default;

void CDlgProduceDetailedSetting::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DETAIL_FORMAT_GROUP, m_groupFormat);
  DDX_Control(pDX, IDC_DETAIL_FORMAT_LABEL, m_stcFormat);
  DDX_Control(pDX, IDC_DETAIL_FORMAT, m_comboFormat);
  DDX_Control(pDX, IDC_DETAIL_VIDEO_GROUP, m_groupVideo);
  DDX_Control(pDX, IDC_DETAIL_VCODEC_LABEL, m_stcVideoCodec);
  DDX_Control(pDX, IDC_DETAIL_VCODEC, m_comboVideoCodec);
  DDX_Control(pDX, IDC_DETAIL_SIZE_LABEL, m_stcSize);
  DDX_Control(pDX, IDC_DETAIL_SIZE, m_comboSize);
  DDX_Control(pDX, IDC_DETAIL_WIDTH, m_editWidth);
  DDX_Control(pDX, IDC_DETAIL_TIMES, m_stcTimes);
  DDX_Control(pDX, IDC_DETAIL_HEIGHT, m_editHeight);
  DDX_Control(pDX, IDC_DETAIL_VBITRATE_LABEL, m_stcVideoBitrate);
  DDX_Control(pDX, IDC_DETAIL_VBITRATE, m_comboVideoBitrate);
  DDX_Control(pDX, IDC_DETAIL_FRAMERATE_LABEL, m_stcFrameRate);
  DDX_Control(pDX, IDC_DETAIL_FRAMERATE, m_comboFrameRate);
  DDX_Control(pDX, IDC_DETAIL_AUDIO_GROUP, m_groupAudio);
  DDX_Control(pDX, IDC_DETAIL_ACODEC_LABEL, m_stcAudioCodec);
  DDX_Control(pDX, IDC_DETAIL_ACODEC, m_comboAudioCodec);
  DDX_Control(pDX, IDC_DETAIL_SAMPLERATE_LABEL, m_stcSampleRate);
  DDX_Control(pDX, IDC_DETAIL_SAMPLERATE, m_comboSampleRate);
  DDX_Control(pDX, IDC_DETAIL_CHANNEL_LABEL, m_stcChannel);
  DDX_Control(pDX, IDC_DETAIL_CHANNEL, m_comboChannel);
  DDX_Control(pDX, IDC_DETAIL_ABITRATE_LABEL, m_stcAudioBitrate);
  DDX_Control(pDX, IDC_DETAIL_ABITRATE, m_comboAudioBitrate);
  DDX_Control(pDX, IDC_DETAIL_OK, m_btnOK);
  DDX_Control(pDX, IDC_DETAIL_CANCEL, m_btnCancel);
  // The methods here call UpdateData with FALSE only, so these two lines carry the numbers to the
  // edits. What the user types comes back through CheckRange and ClampEdit, one edit at a time,
  // since DDX_Text reports an error for an empty number field.
  DDX_Text(pDX, IDC_DETAIL_WIDTH, m_nCustomWidth);
  DDX_Text(pDX, IDC_DETAIL_HEIGHT, m_nCustomHeight);
}

// An id that is not listed gives the format box, and IDC_DETAIL_FORMAT itself relies on that.
CMXComboBox& CDlgProduceDetailedSetting::GetCombo(UINT id) {
  switch (id) {
    case IDC_DETAIL_VCODEC: return m_comboVideoCodec;
    case IDC_DETAIL_SIZE: return m_comboSize;
    case IDC_DETAIL_VBITRATE: return m_comboVideoBitrate;
    case IDC_DETAIL_FRAMERATE: return m_comboFrameRate;
    case IDC_DETAIL_ACODEC: return m_comboAudioCodec;
    case IDC_DETAIL_SAMPLERATE: return m_comboSampleRate;
    case IDC_DETAIL_CHANNEL: return m_comboChannel;
    case IDC_DETAIL_ABITRATE: return m_comboAudioBitrate;
    default: return m_comboFormat;
  }
}

BOOL CDlgProduceDetailedSetting::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(DetailText(u"IDS_DETAILED_SETTINGS_TITLE", u"Detailed Settings"));
  // The custom fields start from the project's size, not from the frame size stored in the
  // options.
  const CSize project = ProjectSize();
  m_nCustomWidth = project.cx;
  m_nCustomHeight = project.cy;
  // Must come before MoveWindow: the resize leads to LayoutControls, which needs the label widths
  // measured here.
  InitControls();
  FillChoiceLists();
  MoveWindow(0, 0, SX(522), SY(430));
  CenterWindow();
  // Puts the project's size into the width and height edits, even while they are hidden, so that
  // choosing Custom shows numbers at once.
  UpdateData(FALSE);
  return TRUE;
}

// Sets the texts, colours and fonts, and measures the translated labels so that the columns fit
// any language. The flag "left" tells which column's width a label counts towards.
void CDlgProduceDetailedSetting::InitControls() {
  struct Label {
    CMXStatic* label;
    LPCWSTR key;
    LPCWSTR text;
    bool left;
  } labels[] = {
      {&m_stcFormat, u"IDS_STATIC_FORMAT", u"Format:", true},
      {&m_stcVideoCodec, u"IDS_STATIC_VIDEO_CODEC", u"Codec:", true},
      {&m_stcVideoBitrate, u"IDS_STATIC_VIDEO_BITRATE", u"Bitrate:", true},
      {&m_stcAudioCodec, u"IDS_STATIC_AUDIO_CODEC", u"Codec:", true},
      {&m_stcChannel, u"IDS_STATIC_CHANNEL", u"Channel:", true},
      {&m_stcSize, u"IDS_STATIC_SIZE", u"Size:", false},
      {&m_stcFrameRate, u"IDS_STATIC_FRAMERATE", u"Frame rate:", false},
      {&m_stcSampleRate, u"IDS_STATIC_SAMPLERATE", u"Sample rate:", false},
      {&m_stcAudioBitrate, u"IDS_STATIC_AUDIO_BITRATE", u"Bitrate:", false},
  };
  {
    CClientDC dc(this);
    // The labels are measured in the font they are later drawn with. The old font must be selected
    // back before the device context is released at the end of this block.
    CFont* old = SkinFontArial14 != nullptr ? dc.SelectObject(SkinFontArial14) : nullptr;
    for (const Label& l : labels) {
      const CString text = DetailText(l.key, l.text);
      SIZE extent{0, 0};
      ::GetTextExtentPoint32W(dc.m_hDC, text, text.GetLength(), &extent);
      int& widest = l.left ? m_nLeftLabelWidth : m_nRightLabelWidth;
      // The widest label sets the width of its whole column. With left labels of 40, 62 and 55
      // pixels, m_nLeftLabelWidth ends at 62.
      widest = std::max(widest, static_cast<int>(extent.cx));
      l.label->SetText(text);
    }
    if (old != nullptr) dc.SelectObject(old);
  }
  struct Group {
    CMXGroupBox* group;
    LPCWSTR key;
    LPCWSTR text;
  } groups[] = {{&m_groupFormat, u"IDS_GROUP_FORMAT", u"Format"},
                {&m_groupVideo, u"IDS_GROUP_VIDEO", u"Video Parameters"},
                {&m_groupAudio, u"IDS_GROUP_AUDIO", u"Audio Parameters"}};
  for (const Group& g : groups)
    g.group->SetTitle(DetailText(g.key, g.text), GetSkinColorGroupBoxBk(), GetSkinColorGroupBoxText());
  for (const Label& l : labels) {
    l.label->SetBkColor(GetSkinColorDialogBk());
    l.label->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    l.label->m_bLeftSingleLine = TRUE;
    l.label->SetTextFont(SkinFontArial14);
  }
  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  for (UINT id : {IDC_DETAIL_FORMAT, IDC_DETAIL_VCODEC, IDC_DETAIL_SIZE, IDC_DETAIL_VBITRATE, IDC_DETAIL_FRAMERATE,
                  IDC_DETAIL_ACODEC, IDC_DETAIL_SAMPLERATE, IDC_DETAIL_CHANNEL, IDC_DETAIL_ABITRATE}) {
    CMXComboBox& combo = GetCombo(id);
    combo.SetReadOnly();
    if (arrow != nullptr) combo.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
    combo.SetBkColor(GetSkinColorButtonBk());
    combo.SetTextFont(SkinFontArial14);
    // Index -1 addresses the closed box's own field; the rows of the drop-down list get their
    // height in FillChoiceLists.
    combo.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, SY(22));
  }
  for (CXTPEdit* edit : {&m_editWidth, &m_editHeight}) edit->SetTheme(xtpControlThemeVisualStudio2015);
  m_btnOK.SetWindowText(DetailText(u"IDS_OK", u"OK"));
  m_btnCancel.SetWindowText(DetailText(u"IDS_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnOK, &m_btnCancel}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetFont(SkinFontArial14);
  }
  m_stcTimes.SetText(u"x");
  m_stcTimes.SetBkColor(GetSkinColorDialogBk());
  m_stcTimes.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_stcTimes.SetCenterSingleLine(TRUE);
  m_stcTimes.SetTextFont(SkinFontArial14);
}

// Puts a tier name before the number. Each bound belongs to the lower tier: "10000" gives "Medium
// (10000 kbps)" and "10001" gives "High (10001 kbps)". A text without a leading number reads as 0
// and falls into the lowest tier.
CString CDlgProduceDetailedSetting::BitrateText(const CString& value) {
  const int kbps = _wtoi(value.GetString());
  CString tier;
  if (kbps > 70000)
    tier = DetailText(u"IDS_VIDEO_BITRATE_EXTREME", u"Extreme");
  else if (kbps > 30000)
    tier = DetailText(u"IDS_VIDEO_BITRATE_SUPER", u"Super");
  else if (kbps > 10000)
    tier = DetailText(u"IDS_VIDEO_BITRATE_HIGH", u"High");
  else if (kbps > 5000)
    tier = DetailText(u"IDS_VIDEO_BITRATE_MEDIUM", u"Medium");
  else
    tier = DetailText(u"IDS_VIDEO_BITRATE_LOW", u"Low");
  return tier + u" (" + value + u" kbps)";
}

// "2" becomes "2(stereo)" with the default texts; a count other than 1 or 2 is shown as the bare
// number.
CString CDlgProduceDetailedSetting::ChannelText(const CString& value) {
  if (value == u"1") return value + u"(" + DetailText(u"IDS_AUDIO_MONO", u"mono") + u")";
  if (value == u"2") return value + u"(" + DetailText(u"IDS_AUDIO_STEREO", u"stereo") + u")";
  return value;
}

void CDlgProduceDetailedSetting::FillChoiceLists() {
  const int itemHeight = SY(22);
  // Adds one row per value, in list order, because ChosenIndex uses the row number as the index
  // into list.values. The show function changes only the displayed text. With notAvailableRule, a
  // lone "N/A" appears translated and bypasses show, so a bitrate box does not read "Low (N/A
  // kbps)".
  auto fill = [itemHeight](CMXComboBox& combo, const ProduceChoiceList& list, bool notAvailableRule,
                           CString (*show)(const CString&)) {
    combo.ResetContent();
    if (notAvailableRule && IsOnlyNotAvailable(list)) {
      combo.AddString(NotAvailable());
    } else {
      for (const CString& value : list.values) combo.AddString(show != nullptr ? show(value) : value);
    }
    for (int i = 0; i < combo.GetCount(); ++i) combo.SetItemHeight(i, itemHeight);
    // An index outside the rows leaves the box without a selection, which ChosenIndex later reads
    // as the first value.
    combo.SetCurSel(list.nDefault);
  };
  m_comboFormat.ResetContent();
  m_comboFormat.AddString(m_choices.strFileExt);
  m_comboFormat.SetItemHeight(0, itemHeight);
  m_comboFormat.SetCurSel(0);

  fill(m_comboVideoCodec, m_choices.videoCodec, true, nullptr);
  fill(m_comboSize, m_choices.frameSize, true, nullptr);
  const int sizes = static_cast<int>(m_choices.frameSize.values.size());
  // With fewer than two sizes there is nothing to choose: no Custom row is added and the number
  // fields stay hidden.
  if (sizes < 2) {
    m_comboSize.SetCurSel(0);
    ShowCustomEdits(false);
  } else {
    const int custom = m_comboSize.AddString(DetailText(u"IDS_VIDEO_SIZE_CUSTOM", u"Custom"));
    m_comboSize.SetItemHeight(custom, itemHeight);
    const int preset = m_choices.frameSize.nDefault;
    // An index outside the list stands for a custom size; OnBnClickedOk stores -1 for it. With
    // three sizes the Custom row is 3, so nDefault 1 selects the second size, while -1 selects row
    // 3 and shows the fields.
    const bool outside = preset < 0 || preset >= sizes;
    m_comboSize.SetCurSel(outside ? custom : preset);
    ShowCustomEdits(outside);
  }
  fill(m_comboVideoBitrate, m_choices.videoBitrate, true, &CDlgProduceDetailedSetting::BitrateText);
  fill(m_comboFrameRate, m_choices.videoFrameRate, true, [](const CString& v) { return v + u" fps"; });
  fill(m_comboAudioCodec, m_choices.audioCodec, false, nullptr);
  fill(m_comboSampleRate, m_choices.audioSampleRate, false, [](const CString& v) { return v + u" Hz"; });
  fill(m_comboChannel, m_choices.audioChannels, false, &CDlgProduceDetailedSetting::ChannelText);
  fill(m_comboAudioBitrate, m_choices.audioBitrate, false, [](const CString& v) { return v + u" kbps"; });
}

// Custom is appended after the sizes, so its row equals their number: with three sizes it is row
// 3. Below two sizes the row does not exist and the answer is false.
bool CDlgProduceDetailedSetting::IsCustomSelected() const {
  const int sizes = static_cast<int>(m_choices.frameSize.values.size());
  return sizes >= 2 && m_comboSize.m_hWnd != nullptr && m_comboSize.GetCurSel() == sizes;
}

void CDlgProduceDetailedSetting::ShowCustomEdits(bool show) {
  for (CWnd* wnd : std::initializer_list<CWnd*>{&m_editWidth, &m_editHeight, &m_stcTimes})
    if (wnd->m_hWnd != nullptr) wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgProduceDetailedSetting::OnCbnSelchangeSize() {
  // A single row means that FillChoiceLists added no Custom row; otherwise Custom is the last one.
  if (m_comboSize.GetCount() < 2) return;
  ShowCustomEdits(m_comboSize.GetCurSel() == m_comboSize.GetCount() - 1);
}

// Lets only digits and Backspace (character 8) reach the two number fields as typed characters.
// Keys that send no WM_CHAR, such as the arrows and Delete, pass on to the base class.
BOOL CDlgProduceDetailedSetting::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_CHAR && (pMsg->hwnd == m_editWidth.m_hWnd || pMsg->hwnd == m_editHeight.m_hWnd) &&
      !(pMsg->wParam >= u'0' && pMsg->wParam <= u'9') && pMsg->wParam != 8)
    return TRUE;
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CDlgProduceDetailedSetting::ShowRangeTip(CXTPEdit& edit) {
  CXTPTipWindow* tip = GetAppTipWindow();
  if (tip == nullptr || edit.m_hWnd == nullptr) return;
  // The translated text shows the bounds in place of its two "%d"; it is never a format.
  CString text = Text(u"DimensionDlg", u"IDS_DIMENSION_TOOLTIP", u"Please enter a number between %d and %d");
  // Replaces the first "%d" left in the text on each pass, so the minimum goes in before the
  // maximum. A translation with fewer marks ends the loop early and is shown with what it has.
  for (int bound : {static_cast<int>(kMinSize), static_cast<int>(kMaxSize)}) {
    const int mark = text.Find(u"%d");
    if (mark < 0) break;
    CString number;
    number.Format(u"%d", bound);
    text = text.Left(mark) + number + text.Mid(mark + 2);
  }
  CRect rc;
  edit.GetWindowRect(&rc);
  // A tip already on screen only gets the new text and keeps its place; otherwise it opens at the
  // edit's top right corner, in screen coordinates.
  if (tip->m_hWnd != nullptr && tip->IsWindowVisible())
    tip->SetTipText(u"", text, TRUE);
  else
    ShowTipWindow(tip, CPoint(rc.right, rc.top), text, u"");
}

// Runs on each change of a number field. It warns through the tip but does not correct the text,
// since a number being typed passes through values that are too small.
void CDlgProduceDetailedSetting::CheckRange(CXTPEdit& edit) {
  if (edit.m_hWnd == nullptr) return;
  const CString text = EditText(edit);
  // Read from this edit alone: the other may be empty while this one is typed into.
  const int value = _wtoi(text.GetString());
  const bool outside = text.IsEmpty() || value < kMinSize || value > kMaxSize;
  // Stores the number as typed, even out of range, so users of the member must clamp it. An empty
  // field leaves the last number in place.
  if (!text.IsEmpty()) (&edit == &m_editWidth ? m_nCustomWidth : m_nCustomHeight) = value;
  if (outside)
    ShowRangeTip(edit);
  else
    HideTipWindow(GetAppTipWindow());
}

void CDlgProduceDetailedSetting::OnEnChangeWidth() { CheckRange(m_editWidth); }
void CDlgProduceDetailedSetting::OnEnChangeHeight() { CheckRange(m_editHeight); }

// Corrects a field once the user leaves it; an empty one counts as 0 before clamping. The value
// must be set before UpdateData(FALSE), which writes both members back into their edits.
void CDlgProduceDetailedSetting::ClampEdit(CXTPEdit& edit, int& value) {
  value = Clamp(_wtoi(EditText(edit).GetString()));
  UpdateData(FALSE);
  HideTipWindow(GetAppTipWindow());
}

void CDlgProduceDetailedSetting::OnEnKillfocusWidth() { ClampEdit(m_editWidth, m_nCustomWidth); }
void CDlgProduceDetailedSetting::OnEnKillfocusHeight() { ClampEdit(m_editHeight, m_nCustomHeight); }

// Works in three steps: settle the frame size, ask for confirmation if it differs from the stored
// one, then store all eight values. The stored texts are the raw list values, "8000" for instance,
// not the row text "Medium (8000 kbps)".
void CDlgProduceDetailedSetting::OnBnClickedOk() {
  CString stored;
  WithProduceOptions([&stored](CProduceOptions& o) { stored = o.GetOutputVideoFrameSize(); });
  const bool custom = IsCustomSelected();
  CString size;
  int sizeIndex = -1;
  if (custom) {
    // Clamped again because CheckRange may have left an out-of-range number in the members. The
    // result has the form "1280x720".
    size.Format(u"%dx%d", Clamp(m_nCustomWidth), Clamp(m_nCustomHeight));
  } else {
    sizeIndex = ChosenIndex(m_comboSize, m_choices.frameSize);
    size = m_choices.frameSize.values.empty() ? CString() : m_choices.frameSize.values[static_cast<size_t>(sizeIndex)];
  }
  if (size.CompareNoCase(stored) != 0) {
    CDlgProduceDimensionWarning warning(this);
    // Declining the warning returns to the open dialog with the lists and options unchanged.
    if (warning.DoModal() != IDOK) return;
  }
  // Every value is chosen before any is stored, so the options change all together.
  struct Step {
    CMXComboBox* combo;
    ProduceChoiceList* list;
    void (CProduceOptions::*set)(const CString&);
  } steps[] = {
      {&m_comboVideoCodec, &m_choices.videoCodec, &CProduceOptions::SetOutputVideoCodec},
      {&m_comboSize, &m_choices.frameSize, &CProduceOptions::SetOutputVideoFrameSize},
      {&m_comboVideoBitrate, &m_choices.videoBitrate, &CProduceOptions::SetOutputVideoBitrate},
      {&m_comboFrameRate, &m_choices.videoFrameRate, &CProduceOptions::SetOutputVideoFrameRate},
      {&m_comboAudioBitrate, &m_choices.audioBitrate, &CProduceOptions::SetOutputAudioBitrate},
      {&m_comboChannel, &m_choices.audioChannels, &CProduceOptions::SetOutputAusioChannel},
      {&m_comboAudioCodec, &m_choices.audioCodec, &CProduceOptions::SetOutputAudioCodec},
      {&m_comboSampleRate, &m_choices.audioSampleRate, &CProduceOptions::SetOutputAudioSampleRate},
  };
  std::vector<std::pair<int, CString>> chosen;
  for (const Step& step : steps) {
    // The size was settled above and may be a custom one that has no place in the list, so it is
    // taken over with its index, -1 for custom.
    if (step.list == &m_choices.frameSize) {
      chosen.emplace_back(sizeIndex, size);
      continue;
    }
    const int index = ChosenIndex(*step.combo, *step.list);
    chosen.emplace_back(index, step.list->values.empty() ? CString() : step.list->values[static_cast<size_t>(index)]);
  }
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Both indexes are set: nDefault is what FillChoiceLists selects when it runs again, and
    // nCurrent is what GetCurrentValue reads. chosen runs parallel to steps, so entry i belongs to
    // the same parameter.
    steps[i].list->nCurrent = steps[i].list->nDefault = chosen[i].first;
    const CString value = chosen[i].second;
    auto set = steps[i].set;
    WithProduceOptions([set, &value](CProduceOptions& o) { (o.*set)(value); });
  }
  EndDialog(IDOK);
}

void CDlgProduceDetailedSetting::LayoutControls() {
  // WM_SIZE can arrive before the controls are attached. The Cancel button is the last control
  // that DoDataExchange attaches, so once it has a window the others have been through that step
  // too.
  if (m_btnCancel.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  const int W = rc.Width(), A = m_nLeftLabelWidth, B = m_nRightLabelWidth;
  // The width left after margins and labels is split into seven units: gap 1, box 2, gap 1, then
  // after the right label gap 1 and box 2, with one more between the columns counted in the second
  // gap. Unscaled, with W 522, A 60 and B 80, 276 / 7 gives u = 39, so each box is 78 wide.
  const int u = (W - 2 * SX(48) - 2 * SX(5) - A - B) / 7;
  const int x0 = SX(48);
  auto place = [](CWnd& wnd, int x, int y, int w, int h) {
    if (wnd.m_hWnd != nullptr) wnd.MoveWindow(x, y, w, h);
  };
  place(m_groupFormat, SX(24), SY(50), SX(475), SY(57));
  place(m_groupVideo, SX(24), SY(50 + 57 + 15), SX(475), SY(115));
  place(m_groupAudio, SX(24), SY(50 + 57 + 15 + 115 + 15), SX(475), SY(115));
  auto left = [&](CMXStatic& label, CMXComboBox& combo, int y) {
    place(label, x0, SY(y), A, SY(22));
    place(combo, x0 + A + u, SY(y), 2 * u, SY(22));
  };
  auto right = [&](CMXStatic& label, CMXComboBox& combo, int y) {
    place(label, x0 + A + 4 * u, SY(y), B, SY(22));
    place(combo, x0 + A + 5 * u + B, SY(y), 2 * u, SY(22));
  };
  left(m_stcFormat, m_comboFormat, 69);
  left(m_stcVideoCodec, m_comboVideoCodec, 146);
  right(m_stcSize, m_comboSize, 146);
  left(m_stcVideoBitrate, m_comboVideoBitrate, 146 + 22 + 30);
  right(m_stcFrameRate, m_comboFrameRate, 146 + 22 + 30);
  left(m_stcAudioCodec, m_comboAudioCodec, 276);
  right(m_stcSampleRate, m_comboSampleRate, 276);
  left(m_stcChannel, m_comboChannel, 276 + 22 + 30);
  right(m_stcAudioBitrate, m_comboAudioBitrate, 276 + 22 + 30);
  // The two edits and the "x" share the size box's width in the ratio 2:2:1. With u = 39, c is 15:
  // the width edit takes 0 to 30, the "x" 30 to 45, and the height edit 48 to 78. It is placed
  // from the right edge, so the rounding rest falls before it.
  const int sizeX = x0 + A + 5 * u + B, c = (2 * u) / 5, customY = SY(146 + 22 + 8);
  place(m_editWidth, sizeX, customY, 2 * c, SY(19));
  place(m_stcTimes, sizeX + 2 * c, customY, c, SY(19));
  place(m_editHeight, sizeX + 2 * u - 2 * c, customY, 2 * c, SY(19));
  place(m_btnOK, SX(355), SY(390), SX(64), SY(20));
  place(m_btnCancel, SX(355 + 64 + 15), SY(390), SX(64), SY(20));
}

void CDlgProduceDetailedSetting::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// Reports the background as erased without drawing, which avoids flicker; the painting is left to
// OnPaint.
BOOL CDlgProduceDetailedSetting::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgProduceDetailedSetting::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  LayoutControls();
}
