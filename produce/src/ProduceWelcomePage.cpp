/*
 * Shows the wizard page where the user picks an output type and a format and sees a summary of the
 * resulting settings. CProfileManager supplies the lists: the chosen type fills the format combo,
 * the chosen format loads m_choices, and the saved options and the project's size then move the
 * current entries in it. Initialization and the type handler follow that order, because each step
 * reads what the one before it left behind. m_choices is shared by the summary, the detailed
 * settings dialog and the wizard, and CommitChoices writes it back to the options.
 */
#include "ProduceWelcomePage.h"

#include "DlgProduceDetailedSetting.h"
#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "atlimage.h"

using namespace produce;

namespace {


CString WelcomeText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"ProduceWelcomePage", key, defaultText); }

// An output type's display text: its key's text, else English words for the file-only type, else
// the identifier itself (a type's identifier is its name, "YouTube").
CString OutputTypeText(const CString& id) {
  return Text(u"ProduceType", id, id == u"IDS_GENERAL_PC_FORMAT" ? CString(u"Video File") : id);
}

// The first value that equals the reference becomes current and preset; -1 marks "none".
bool PointAt(ProduceChoiceList& list, const CString& reference) {
  // Without a match the list keeps the preset it was loaded with, so a caller that needs another
  // outcome must test the result. Among duplicates the first wins: for values A, B, B and
  // reference B both indices become 1.
  for (size_t i = 0; i < list.values.size(); ++i) {
    if (list.values[i] == reference) {
      list.nCurrent = list.nDefault = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CProduceWelcomePage, CDialog)

BEGIN_MESSAGE_MAP(CProduceWelcomePage, CDialog)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_CBN_SELCHANGE(IDC_WELCOME_TYPE, OnOutputTypeChanged)
  ON_CBN_SELCHANGE(IDC_WELCOME_FORMAT, OnOutputFormatChanged)
  ON_BN_CLICKED(IDC_WELCOME_DETAIL, OnDetailedSettings)
END_MESSAGE_MAP()

CProduceWelcomePage::CProduceWelcomePage() : CDialog(IDD_PRODUCE_WELCOME), m_manager(this) {
  // Gives the lists one empty value each, so that the choices can be read before a format is
  // loaded.
  ResetParameterChoices(m_choices);
  m_manager.LoadIndex();
  // Icon paths from the index are appended to this text as they are, hence the closing slash.
  m_strProgramFolder = m_manager.GetProgramFolder() + u"/";
  // Both values are only wishes until the combos are filled: FillOutputTypes replaces an index
  // that is out of range, and FillOutputFormats a text it can't find.
  WithProduceOptions([this](CProduceOptions& o) {
    m_nTypeIndex = o.GetOutputType();
    m_strFormatText = o.GetOutputFormat();
  });
}

CProduceWelcomePage::~CProduceWelcomePage() = default;

void CProduceWelcomePage::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WELCOME_TITLE, m_stcTitle);
  DDX_Control(pDX, IDC_WELCOME_TYPE_LABEL, m_stcTypeLabel);
  DDX_Control(pDX, IDC_WELCOME_TYPE, m_comboType);
  DDX_Control(pDX, IDC_WELCOME_FORMAT_LABEL, m_stcFormatLabel);
  DDX_Control(pDX, IDC_WELCOME_FORMAT, m_comboFormat);
  DDX_Control(pDX, IDC_WELCOME_SIZE_LABEL, m_stcSizeLabel);
  DDX_Control(pDX, IDC_WELCOME_SIZE, m_stcSize);
  DDX_Control(pDX, IDC_WELCOME_BITRATE_LABEL, m_stcBitrateLabel);
  DDX_Control(pDX, IDC_WELCOME_BITRATE, m_stcBitrate);
  DDX_Control(pDX, IDC_WELCOME_VCODEC_LABEL, m_stcVideoCodecLabel);
  DDX_Control(pDX, IDC_WELCOME_VCODEC, m_stcVideoCodec);
  DDX_Control(pDX, IDC_WELCOME_ACODEC_LABEL, m_stcAudioCodecLabel);
  DDX_Control(pDX, IDC_WELCOME_ACODEC, m_stcAudioCodec);
  DDX_Control(pDX, IDC_WELCOME_FILE_LABEL, m_stcFileLabel);
  DDX_Control(pDX, IDC_WELCOME_FILE, m_stcFile);
  DDX_Control(pDX, IDC_WELCOME_DETAIL, m_btnDetail);
}

BOOL CProduceWelcomePage::OnInitDialog() {
  CDialog::OnInitDialog();
  InitControls();
  // The type must be known before its formats can be listed, and a format must be selected before
  // its values can be loaded. The saved values come after the load, which sets the same indices
  // anew.
  FillOutputTypes();
  FillOutputFormats();
  LoadSelectedFormat();
  SelectSavedValues();
  UpdateSummary();
  return TRUE;
}

// Enter and Escape go to the wizard as Next and cancel, as on the save page.
BOOL CProduceWelcomePage::PreTranslateMessage(MSG* pMsg) {
  // An open drop-down list keeps both keys, so that Enter can accept an entry and Escape can close
  // the list. The posted message carries the parent's window handle, which the wizard's own
  // PreTranslateMessage accepts.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE) &&
      !m_comboType.GetDroppedState() && !m_comboFormat.GetDroppedState()) {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// An id other than the first four gets the file format field, so a mistaken id shows up as text in
// the wrong place and not as an error.
CMXStatic& CProduceWelcomePage::GetValueStatic(UINT id) {
  switch (id) {
    case IDC_WELCOME_SIZE: return m_stcSize;
    case IDC_WELCOME_BITRATE: return m_stcBitrate;
    case IDC_WELCOME_VCODEC: return m_stcVideoCodec;
    case IDC_WELCOME_ACODEC: return m_stcAudioCodec;
    default: return m_stcFile;
  }
}

void CProduceWelcomePage::InitControls() {
  struct Label {
    CMXStatic* label;
    LPCWSTR key;
    LPCWSTR text;
  } labels[] = {
      {&m_stcTypeLabel, u"IDC_STATIC_OUTPUTTYPE", u"Output Type:"},
      {&m_stcFormatLabel, u"IDS_STATIC_PROFILE", u"Output Format:"},
      {&m_stcSizeLabel, u"IDS_WIZARDWELCOME_DIMENSIONS", u"Video Frame Size:"},
      {&m_stcBitrateLabel, u"IDS_STWELCOME_VIDEOBITRATE", u"Video Bitrate:"},
      {&m_stcVideoCodecLabel, u"IDS_STWELCOME_VIDEOCODEC", u"Video Codec:"},
      {&m_stcAudioCodecLabel, u"IDS_STWELCOME_AUDIOCODEC", u"Audio Codec:"},
      {&m_stcFileLabel, u"IDS_ST_WELCOME_FORMAT", u"File Format:"},
  };
  for (const Label& l : labels) {
    l.label->SetText(WelcomeText(l.key, l.text));
    l.label->m_bLeftSingleLine = TRUE;
    l.label->SetEndEllipsis(TRUE);
  }
  for (CMXStatic* value : {&m_stcSize, &m_stcBitrate, &m_stcVideoCodec, &m_stcAudioCodec, &m_stcFile}) {
    value->SetRightSingleLine(TRUE);
    // Stands until UpdateSummary runs at the end of OnInitDialog.
    value->SetText(u"N/A");
  }
  m_stcTitle.SetText(WelcomeText(u"IDS_STATIC_WELCOME", u"Welcome"));
  m_stcTitle.SetCenterSingleLine(TRUE);
  m_stcTitle.SetTextFont(SkinFontArial16);
  for (CMXStatic* s : {&m_stcTitle, &m_stcTypeLabel, &m_stcFormatLabel, &m_stcSizeLabel, &m_stcSize, &m_stcBitrateLabel,
                       &m_stcBitrate, &m_stcVideoCodecLabel, &m_stcVideoCodec, &m_stcAudioCodecLabel, &m_stcAudioCodec,
                       &m_stcFileLabel, &m_stcFile}) {
    s->SetBkColor(GetSkinColorDialogBk());
    s->SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
    if (s != &m_stcTitle) s->SetTextFont(SkinFontArial14);
  }
  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  for (CMXComboBox* combo : {&m_comboType, &m_comboFormat}) {
    combo->SetReadOnly();
    if (arrow != nullptr) combo->SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
    combo->SetShowIcon(TRUE);
    combo->SetBkColor(GetSkinColorButtonHoverBk());
    combo->SetTextFont(SkinFontArial14);
    combo->SetItemHeight(YS(22));
    // Item index -1 addresses the selection field, whose height Windows keeps apart from that of
    // the list items.
    combo->SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, YS(22));
  }
  m_btnDetail.SetWindowText(WelcomeText(u"IDS_BUTTON_DETAIL", u"Detailed Settings"));
  m_btnDetail.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnDetail.SetFont(SkinFontArial14);
}

// Returns one entry per path at the same index. An empty path or an image that can't be loaded
// leaves a null there, which callers test before they set an icon. The images pass through a
// temporary image list, which masks out black and can hand back an icon for a bitmap.
std::vector<HICON> CProduceWelcomePage::LoadIcons(const std::vector<CString>& paths) const {
  std::vector<HICON> icons(paths.size(), nullptr);
  HIMAGELIST list = ::ImageList_Create(XS(16), YS(16), ILC_COLOR32 | ILC_MASK, 0, 4);
  if (list == nullptr) return icons;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].IsEmpty()) continue;
    CImage image;
    if (FAILED(image.Load(m_strProgramFolder + paths[i])) || image.IsNull()) continue;
    int index = ::ImageList_AddMasked(list, image, RGB(0, 0, 0));
    // ImageList_GetIcon creates a separate icon, so these handles outlive the list that is
    // destroyed below.
    if (index >= 0) icons[i] = ::ImageList_GetIcon(list, index, ILD_NORMAL);
  }
  ::ImageList_Destroy(list);
  return icons;
}

// Combo item i, m_typeIds[i] and icons[i] belong together. OnOutputTypeChanged uses the combo
// selection as an index into m_typeIds, so no item may be skipped or moved in one of them alone.
void CProduceWelcomePage::FillOutputTypes() {
  m_manager.GetOutputTypes(m_typeIds, m_typeIcons);
  std::vector<HICON> icons = LoadIcons(m_typeIcons);
  m_comboType.ResetContent();
  m_comboType.ClearItemData();
  for (size_t i = 0; i < m_typeIds.size(); ++i) {
    const int item = static_cast<int>(i);
    m_comboType.SetItemHeight(item, YS(22));
    m_comboType.InsertString(item, OutputTypeText(m_typeIds[i]));
    if (icons[i] != nullptr) m_comboType.SetItemData(item, icons[i]);
  }
  if (m_comboType.GetCount() > 0) {
    // The saved index may not fit the loaded list: with three types, 5 falls back to 0. Only the
    // member changes here; the option is written when the user picks another type.
    if (m_nTypeIndex < 0 || m_nTypeIndex >= m_comboType.GetCount()) m_nTypeIndex = 0;
    m_comboType.SetCurSel(m_nTypeIndex);
    m_strTypeId = m_typeIds[static_cast<size_t>(m_nTypeIndex)];
  } else {
    // The wizard reads an empty type id as nothing to produce and keeps Next disabled.
    m_strTypeId.Empty();
  }
}

// Refills the combo for m_strTypeId, which must be set before. The selection is restored by
// display text, because that is how the format is remembered, and not by key.
void CProduceWelcomePage::FillOutputFormats() {
  m_comboFormat.ShowDropDown(FALSE);
  m_manager.GetFormats(m_strTypeId, m_formatKeys, m_formatElements, m_formatIcons, m_formatAppearances);
  std::vector<HICON> icons = LoadIcons(m_formatIcons);
  m_comboFormat.ResetContent();
  m_comboFormat.ClearItemData();
  std::vector<CString> texts;
  for (size_t i = 0; i < m_formatKeys.size(); ++i) {
    const int item = static_cast<int>(i);
    texts.push_back(Text(u"MediaFormat", m_formatKeys[i], m_formatKeys[i]));
    m_comboFormat.SetItemHeight(item, YS(22));
    m_comboFormat.InsertString(item, texts.back());
    if (icons[i] != nullptr) m_comboFormat.SetItemData(item, icons[i]);
  }
  if (texts.empty()) {
    // With no item to select, LoadSelectedFormat finds -1 as the selection and clears the format's
    // name and extension.
    m_strFormatText.Empty();
    return;
  }
  int selected = 0;
  if (!m_strFormatText.IsEmpty()) {
    // Here -1 means not found yet, and the loop stops at the first match. With texts A, B, C a
    // remembered C selects 2, while a remembered D, perhaps left from another type, selects 0 and
    // makes A the remembered text.
    selected = -1;
    for (size_t i = 0; i < texts.size() && selected < 0; ++i)
      if (texts[i] == m_strFormatText) selected = static_cast<int>(i);
    if (selected < 0) {
      selected = 0;
      m_strFormatText = texts[0];
    }
  }
  m_comboFormat.SetCurSel(selected);
  m_nFormatIndex = selected;
  m_comboFormat.RedrawWindow();
  LayoutControls();
}

bool CProduceWelcomePage::LoadSelectedFormat() {
  // A combo without a window can't be asked, so that counts as no selection.
  const int selected = m_comboFormat.m_hWnd != nullptr ? m_comboFormat.GetCurSel() : -1;
  CString element;
  bool found = false;
  if (selected >= 0 && selected < static_cast<int>(m_formatKeys.size())) {
    const CString& key = m_formatKeys[static_cast<size_t>(selected)];
    // The key decides, not the position, so the first of two equal keys wins: with keys A, B, A
    // and item 2 selected, the element at index 0 is loaded.
    for (size_t i = 0; i < m_formatKeys.size() && !found; ++i) {
      if (m_formatKeys[i] == key) {
        element = m_formatElements[i];
        found = true;
      }
    }
  }
  // Only the name and extension are cleared; the parameter lists keep the values they had.
  if (!found) {
    m_choices.strName.Empty();
    m_choices.strFileExt.Empty();
    return false;
  }
  return m_manager.LoadFormat(element, m_manager.GetProfileFile(m_strTypeId), m_choices);
}

void CProduceWelcomePage::SelectSavedValues() {
  CString videoCodec, videoBitrate, frameRate, audioCodec, sampleRate, channels, audioBitrate;
  WithProduceOptions([&](CProduceOptions& o) {
    videoCodec = o.GetOutputVideoCodec();
    videoBitrate = o.GetOutputVideoBitrate();
    frameRate = o.GetOutputVideoFrameRate();
    audioCodec = o.GetOutputAudioCodec();
    sampleRate = o.GetOutputAudioSampleRate();
    channels = o.GetOutputAusioChannel();
    audioBitrate = o.GetOutputAudioBitrate();
  });
  // A saved value that the format doesn't offer changes nothing, so the preset set by the load
  // stays current. A hit moves nDefault as well, and the preset read from the profile is then no
  // longer in m_choices.
  PointAt(m_choices.videoCodec, videoCodec);
  // The frame size follows the project, and none is chosen when the list lacks it.
  if (!PointAt(m_choices.frameSize, ProjectSizeText())) m_choices.frameSize.nCurrent = m_choices.frameSize.nDefault = -1;
  PointAt(m_choices.videoBitrate, videoBitrate);
  PointAt(m_choices.videoFrameRate, frameRate);
  PointAt(m_choices.audioCodec, audioCodec);
  PointAt(m_choices.audioSampleRate, sampleRate);
  PointAt(m_choices.audioChannels, channels);
  PointAt(m_choices.audioBitrate, audioBitrate);
}

void CProduceWelcomePage::UpdateSummary() {
  const CString notAvailable = Text(u"Common", u"IDS_APP_NOT_AVAILABLE", u"N/A");
  CString size;
  // The list only tells whether a size applies at all. The text shown comes from the options,
  // which hold a size even when the list has no current entry.
  if (m_choices.frameSize.values.empty() || m_choices.frameSize.values[0] == u"N/A")
    size = notAvailable;
  else
    WithProduceOptions([&size](CProduceOptions& o) { size = o.GetOutputVideoFrameSize(); });
  m_stcSize.SetText(size);
  // This changes the stored extension and not just the shown text: mp4 stays MP4 in m_choices
  // until the wizard's OnNext lowers it again.
  m_choices.strFileExt.MakeUpper();
  m_stcFile.SetText(m_choices.strFileExt);
  const CString bitrate = m_choices.videoBitrate.GetCurrentValue();
  // A value such as 8000 is shown as 8000 kbps, while N/A gets the localized text and no unit.
  m_stcBitrate.SetText(bitrate == u"N/A" ? notAvailable : bitrate + u" kbps");
  const CString videoCodec = m_choices.videoCodec.GetCurrentValue();
  m_stcVideoCodec.SetText(videoCodec.CompareNoCase(u"N/A") == 0 ? notAvailable : videoCodec);
  m_stcAudioCodec.SetText(m_choices.audioCodec.GetCurrentValue());
}

void CProduceWelcomePage::CommitChoices() {
  const ProduceParameterChoices& c = m_choices;
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputVideoCodec(c.videoCodec.GetCurrentValue()); });
  // Index 0 and the -1 set by SelectSavedValues both leave the size in the options as it is.
  // BuildProduceSettings in the wizard tests the same bounds, and the two must agree, or the
  // stored size and the produced one would differ.
  if (c.frameSize.nCurrent >= 1 && c.frameSize.nCurrent < static_cast<int32_t>(c.frameSize.values.size()))
    WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputVideoFrameSize(c.frameSize.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputVideoBitrate(c.videoBitrate.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputVideoFrameRate(c.videoFrameRate.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputAudioBitrate(c.audioBitrate.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputAusioChannel(c.audioChannels.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputAudioCodec(c.audioCodec.GetCurrentValue()); });
  WithProduceOptions([&c](CProduceOptions& o) { o.SetOutputAudioSampleRate(c.audioSampleRate.GetCurrentValue()); });
}

void CProduceWelcomePage::OnOutputTypeChanged() {
  const int selected = m_comboType.GetCurSel();
  if (selected < 0 || selected >= static_cast<int>(m_typeIds.size())) return;
  // Picking the current type again must not reload the format, which would discard values set in
  // the detailed settings.
  if (m_typeIds[static_cast<size_t>(selected)] == m_strTypeId) return;
  const CString projectSize = ProjectSizeText();
  // Goes before UpdateSummary, which shows the size held in the options. A size stored for the
  // former type gives way to the project's.
  WithProduceOptions([&projectSize](CProduceOptions& o) { o.SetOutputVideoFrameSize(projectSize); });
  m_nTypeIndex = selected;
  m_strTypeId = m_typeIds[static_cast<size_t>(selected)];
  FillOutputFormats();
  LoadSelectedFormat();
  SelectSavedValues();
  UpdateSummary();
  const int type = m_nTypeIndex;
  WithProduceOptions([type](CProduceOptions& o) { o.SetOutputType(type); });
}

void CProduceWelcomePage::OnOutputFormatChanged() {
  const int selected = m_comboFormat.GetCurSel();
  if (selected < 0 || selected >= m_comboFormat.GetCount()) return;
  CString text;
  m_comboFormat.GetLBText(selected, text);
  // Texts are compared because m_strFormatText holds the display text. An unchanged pick returns
  // here and keeps the current parameter choices.
  if (text == m_strFormatText) return;
  const CString projectSize = ProjectSizeText();
  WithProduceOptions([&projectSize](CProduceOptions& o) { o.SetOutputVideoFrameSize(projectSize); });
  m_nFormatIndex = selected;
  m_strFormatText = text;
  LoadSelectedFormat();
  SelectSavedValues();
  UpdateSummary();
  WithProduceOptions([&text](CProduceOptions& o) { o.SetOutputFormat(text); });
}

void CProduceWelcomePage::OnDetailedSettings() {
  CDlgProduceDetailedSetting dlg;
  // The dialog edits a copy, so closing it without OK leaves m_choices as it was.
  dlg.m_choices = m_choices;
  if (dlg.DoModal() != IDOK) return;
  m_choices = dlg.m_choices;
  UpdateSummary();
}

void CProduceWelcomePage::LayoutControls() {
  // WM_SIZE can arrive before DoDataExchange has attached the controls. The title is the first
  // attached and the button the last, so these two tests cover those in between.
  if (m_stcTitle.m_hWnd == nullptr || m_btnDetail.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  if (rc.IsRectEmpty()) return;
  const int L = rc.left, R = rc.right, T = rc.top;
  m_stcTitle.MoveWindow(L, T + YS(40), rc.Width(), YS(20));
  // If YS returned its argument unchanged, the combos would be at 100 and 130 below the top, the
  // five summary rows at 190 to 310 in steps of 30, and the button at 370.
  int y = T + YS(100);
  auto comboRow = [&](CMXStatic& label, CMXComboBox& combo) {
    label.MoveWindow(L + XS(40), y, XS(150), YS(20));
    combo.MoveWindow(R - XS(40) - XS(200), y, XS(200), YS(30));
  };
  comboRow(m_stcTypeLabel, m_comboType);
  y += YS(30);
  comboRow(m_stcFormatLabel, m_comboFormat);
  y += YS(60);
  struct Row {
    CMXStatic* label;
    CMXStatic* value;
  } rows[] = {{&m_stcSizeLabel, &m_stcSize},
              {&m_stcBitrateLabel, &m_stcBitrate},
              {&m_stcVideoCodecLabel, &m_stcVideoCodec},
              {&m_stcAudioCodecLabel, &m_stcAudioCodec},
              {&m_stcFileLabel, &m_stcFile}};
  for (size_t i = 0; i < 5; ++i) {
    if (i > 0) y += YS(30);
    rows[i].label->MoveWindow(L + XS(40), y, XS(150), YS(20));
    rows[i].value->MoveWindow(R - XS(40) - XS(150), y, XS(150), YS(20));
  }
  y += YS(60);
  m_btnDetail.MoveWindow(L + XS(40), y, XS(150), YS(24));
}

void CProduceWelcomePage::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  // Must cover the whole client area, because OnEraseBkgnd reports the background as erased
  // without painting it; an area left out would keep its old pixels.
  dc.FillSolidRect(&rc, GetSkinColorPanelBk());
}

BOOL CProduceWelcomePage::OnEraseBkgnd(CDC*) { return TRUE; }

void CProduceWelcomePage::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (cx > 0 && cy > 0) LayoutControls();
}
