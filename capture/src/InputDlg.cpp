/*
 * Offers the recording frame rate and the audio format as lists and stores the choices.
 * LoadProfileIndex keeps Index_sc.xml in m_pIndex, and the format and property lists are built
 * from it. Apply reads Data_sc.xml to turn the chosen property into channel count, sample size and
 * sample rate. The stored selections are list positions, so reordering a list changes the meaning
 * of settings already saved. The audio controls are hidden, yet they are still filled, laid out
 * and applied.
 */
#include "capture/InputDlg.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include "DpiScale.h"
#include "atlconv.h"
#include "capture/InputOptions.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CInputDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CInputDlg, CDialogEx)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

CString InputText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"InputOptionDlg", key, fallback); }

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// A profile file beside the program, read as GB2312 and repaired where it can be; nullptr when it
// is missing or its root is not the one named.
xmlDocPtr ReadProfile(const char16_t* name, const char* root) {
  COrvaneCaptureApp* app = GetCaptureApp();
  if (app == nullptr) return nullptr;
  const CString path = app->GetAppFolder() + u"/Profiles/" + name;
  // Both access and libxml take a byte path, hence the conversion to UTF-8.
  const CStringA file(CW2A(path, CP_UTF8));
  // A missing file fails here, before the parser would warn about it.
  if (access(file.GetString(), R_OK) != 0) return nullptr;
  // The encoding passed here takes precedence over one declared in the file itself.
  xmlDocPtr doc = xmlReadFile(file.GetString(), "GB2312", XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return nullptr;
  xmlNodePtr top = xmlDocGetRootElement(doc);
  if (top == nullptr || xmlStrcmp(top->name, X(root)) != 0) {
    // The caller gets no pointer in this case, so the document has to be released here.
    xmlFreeDoc(doc);
    return nullptr;
  }
  // Ownership passes to the caller, who has to call xmlFreeDoc.
  return doc;
}

// The type is tested first because sibling lists also hold text nodes, such as the whitespace
// between elements.
bool Named(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

// The attribute's text (UTF-8 to UTF-16), or empty.
CString Attribute(xmlNodePtr node, const char* name) {
  // xmlGetProp hands out an allocated copy, which has to be given back with xmlFree once
  // converted.
  xmlChar* value = xmlGetProp(node, X(name));
  if (value == nullptr) return CString();
  CString text(CA2W(reinterpret_cast<const char*>(value), CP_UTF8));
  xmlFree(value);
  return text;
}

// Attribute returns an empty text for a missing attribute as well as for an empty one, so the
// xmlHasProp test keeps a missing one from matching an empty value.
bool AttributeIs(xmlNodePtr node, const char* name, const CString& value) {
  return xmlHasProp(node, X(name)) != nullptr && Attribute(node, name) == value;
}

// Among the siblings from first on, the element of that name whose attribute has the value: the
// last of them, or the first when last is false.
xmlNodePtr FindElement(xmlNodePtr first, const char* name, const char* attribute, const CString& value, bool last) {
  xmlNodePtr found = nullptr;
  for (xmlNodePtr node = first; node != nullptr; node = node->next) {
    if (!Named(node, name) || !AttributeIs(node, attribute, value)) continue;
    found = node;
    if (!last) break;
  }
  return found;
}

// The Control of that name inside the Audio with Id "0".
xmlNodePtr AudioControl(xmlNodePtr elements, const CString& name, bool last) {
  // With elements null, as after a profile that could not be read, nothing is found and the result
  // is nullptr, so callers need no check of their own.
  xmlNodePtr audio = FindElement(elements, "Audio", "Id", u"0", true);
  return audio ? FindElement(audio->children, "Control", "Name", name, last) : nullptr;
}

// Converts a text made only of digits and gives 0 for anything else: 44100 is read as it stands,
// while -1, 16bit and an empty text give 0.
int Decimal(const CString& text) {
  int value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    value = value * 10 + (text[i] - u'0');
    // Testing after each digit prevents overflow. At most 100000000 is carried on, and ten times
    // that plus 9 is 1000000009, which still fits an int.
    if (value > 100000000) return 0;
  }
  return value;
}

// Replaces the whole list and selects the given position, or the first item when it is out of
// range. Heights and selections go by index, so the combo has to keep the items in the order of
// the array.
void FillCombo(CMXComboBox& combo, const CStringArray& items, int selection) {
  combo.ResetContent();
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    combo.AddString(items[i]);
    combo.SetItemHeight((int)i, CDpiScale::ScaleY(16));
  }
  combo.SetCurSel(selection >= 0 && selection < items.GetSize() ? selection : 0);
}

}  // namespace

// Only the stored positions are fetched here; the lists they refer to are built in FillLists, once
// the controls exist.
CInputDlg::CInputDlg(CWnd* pParent) : CDialogEx(IDD_INPUT_PAGE, pParent) {
  CLockedOptionsRef ref = AppGroup(&COptions::GetInputOptions);
  if (ref.IsEmpty()) return;
  m_nFrameRateSel = COptionsAccess<CInputOptions>(ref)->GetVideoFrameRateSel();
  m_nFormatSel = COptionsAccess<CInputOptions>(ref)->GetAudioFormatSel();
  m_nPropertySel = COptionsAccess<CInputOptions>(ref)->GetAudioPropertySel();
}

CInputDlg::~CInputDlg() {
  // m_pElements points into this document and needs no release of its own.
  if (m_pIndex) xmlFreeDoc(m_pIndex);
}

void CInputDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INPUT_VIDEO_GROUP, m_grpVideo);
  DDX_Control(pDX, IDC_INPUT_RATE_LABEL, m_stcRate);
  DDX_Control(pDX, IDC_INPUT_RATE, m_cmbRate);
  DDX_Control(pDX, IDC_INPUT_AUDIO_GROUP, m_grpAudio);
  DDX_Control(pDX, IDC_INPUT_FORMAT_LABEL, m_stcFormat);
  DDX_Control(pDX, IDC_INPUT_FORMAT, m_cmbFormat);
  DDX_Control(pDX, IDC_INPUT_PROPERTY_LABEL, m_stcProperty);
  DDX_Control(pDX, IDC_INPUT_PROPERTY, m_cmbProperty);
}

BOOL CInputDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  InitControls();
  FillLists();
  return TRUE;
}

void CInputDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpVideo.SetTitle(InputText(u"IDS_STATIC_INPUT_OPTION_VIDEO_GROUP", u"Video"), frame, title);
  m_grpAudio.SetTitle(InputText(u"IDS_STATIC_INPUT_OPTION_AUDIO_GROUP", u"Audio"), frame, title);
  const struct {
    CMXStatic* label;
    LPCWSTR key, text;
  } labels[] = {{&m_stcRate, u"IDS_STATIC_INPUT_OPTION_LIMIT_RATE", u"Limit screen recording frame rate:"},
                {&m_stcFormat, u"IDS_STATIC_INPUT_OPTION_AUDIO_FORMAT", u"Format:"},
                {&m_stcProperty, u"IDS_STATIC_INPUT_OPTION_AUDIO_PROPERTY", u"Property:"}};
  for (const auto& l : labels) {
    l.label->SetBkColor(kOptionPageBack);
    l.label->SetTextColors(kOptionPageText, kOptionPageText);
    l.label->SetText(InputText(l.key, l.text));
  }
  static const CSkinPicture none;
  const CSkinPicture& arrow = app ? app->GetComboArrowImage() : none;
  for (CMXComboBox* combo : {&m_cmbRate, &m_cmbFormat, &m_cmbProperty}) {
    combo->SetReadOnly();
    combo->SetArrowImage(arrow.bitmap, arrow.size, 3, TRUE);
    combo->SetBkColor(0x29241A);  // #1A2429
    if (app) combo->SetTextFont(app->GetTextFont());
    combo->SetItemHeight(-1, CDpiScale::ScaleY(16));
  }
  // The list type is spelled out because the pointers have different classes, from which no common
  // type could be deduced.
  for (CWnd* audio : std::initializer_list<CWnd*>{&m_grpAudio, &m_stcFormat, &m_cmbFormat, &m_stcProperty, &m_cmbProperty})
    audio->ShowWindow(SW_HIDE);
  // Size messages that came before the controls were attached moved nothing, so the first layout
  // is made here.
  Layout();
}

// The order of the steps is fixed: the profile has to be loaded before either audio list is built,
// and the format combo filled before FillPropertyList, which reads the format text from it.
void CInputDlg::FillLists() {
  m_frameRates.RemoveAll();
  // Position 2, the default in CInputOptions, is 30 fps.
  for (LPCWSTR rate : {u"120 fps", u"60 fps", u"30 fps", u"15 fps", u"10 fps", u"1 fps"}) m_frameRates.Add(rate);
  FillCombo(m_cmbRate, m_frameRates, m_nFrameRateSel);
  LoadProfileIndex();
  FillFormatList(m_pElements);
  FillPropertyList(m_pElements);
  m_cmbFormat.SetCurSel(m_nFormatSel >= 0 && m_nFormatSel < m_formats.GetSize() ? m_nFormatSel : 0);
  m_cmbProperty.SetCurSel(m_nPropertySel >= 0 && m_nPropertySel < m_propertyIds.GetSize() ? m_nPropertySel : 0);
}

void CInputDlg::LoadProfileIndex() {
  // Frees an earlier document so that a repeated call does not leak it; m_pElements pointed into
  // that document and is therefore renewed below.
  if (m_pIndex) xmlFreeDoc(m_pIndex);
  m_pIndex = ReadProfile(u"Index_sc.xml", "Input");
  // ReadProfile returns a document only if it has a root element, so children can be read without
  // another test.
  m_pElements = m_pIndex ? xmlDocGetRootElement(m_pIndex)->children : nullptr;
}

// Adds one PCM entry for each Position that carries a ProfID, and leaves the list empty when there
// is no profile.
void CInputDlg::FillFormatList(xmlNodePtr elements) {
  m_formats.RemoveAll();
  if (xmlNodePtr control = AudioControl(elements, u"Format", true))
    for (xmlNodePtr node = control->children; node != nullptr; node = node->next)
      if (Named(node, "Position") && xmlHasProp(node, X("ProfID"))) m_formats.Add(u"PCM");
  FillCombo(m_cmbFormat, m_formats, m_nFormatSel);
}

// Builds the properties that belong to the format at m_nFormatSel. m_propertyIds and the combo run
// in parallel, with one entry for each Position that has a ProfID: the array keeps the LangID,
// which Apply needs for its search, and the combo shows the text for it.
void CInputDlg::FillPropertyList(xmlNodePtr elements) {
  m_propertyIds.RemoveAll();
  CString format;
  if (m_nFormatSel >= 0 && m_nFormatSel < m_cmbFormat.GetCount()) m_cmbFormat.GetLBText(m_nFormatSel, format);
  if (xmlNodePtr control = AudioControl(elements, u"Property", true))
    if (xmlNodePtr sub = FindElement(control->children, "SubProperty", "Name", format, true))
      for (xmlNodePtr node = sub->children; node != nullptr; node = node->next)
        if (Named(node, "Position") && xmlHasProp(node, X("ProfID"))) m_propertyIds.Add(Attribute(node, "LangID"));
  CStringArray texts;
  // The format name serves as the section and the LangID as the key, with the LangID passed again
  // as the fallback text.
  for (INT_PTR i = 0; i < m_propertyIds.GetSize(); ++i) texts.Add(AppString(format, m_propertyIds[i], m_propertyIds[i]));
  FillCombo(m_cmbProperty, texts, m_nPropertySel);
}

// The frame rate is stored before the data profile is opened, so it is kept even when that file
// cannot be read. The property position is stored only if a Control named after the format exists,
// and channel count, sample size and sample rate only if one of its Positions has the selected
// LangID. Otherwise those options keep their former values.
void CInputDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetInputOptions);
  if (ref.IsEmpty()) return;
  COptionsAccess<CInputOptions>(ref)->SetVideoFrameRateSel(m_cmbRate.GetCurSel());
  xmlDocPtr data = ReadProfile(u"Data_sc.xml", "DATA");
  if (data == nullptr) return;
  COptionsAccess<CInputOptions>(ref)->SetAudioFormatSel(m_cmbFormat.GetCurSel());
  CString format;
  if (m_cmbFormat.GetCurSel() >= 0) m_cmbFormat.GetLBText(m_cmbFormat.GetCurSel(), format);
  if (xmlNodePtr control = AudioControl(xmlDocGetRootElement(data)->children, format, false)) {
    const int p = m_cmbProperty.GetCurSel();
    COptionsAccess<CInputOptions>(ref)->SetAudioPropertySel(p);
    for (xmlNodePtr node = control->children; node != nullptr; node = node->next) {
      if (!Named(node, "Position") || xmlHasProp(node, X("LangID")) == nullptr) continue;
      // Matching by LangID instead of position means that the two profiles need not list their
      // entries in the same order.
      if (p < 0 || p >= m_propertyIds.GetSize() || m_propertyIds[p] != Attribute(node, "LangID")) continue;
      COptionsAccess<CInputOptions>(ref)->SetAudioChannel(Decimal(Attribute(node, "Channel")));
      COptionsAccess<CInputOptions>(ref)->SetAudioBitPerSample(Decimal(Attribute(node, "BitsPerSample")));
      COptionsAccess<CInputOptions>(ref)->SetAudioSamplePerSecond(Decimal(Attribute(node, "SamplesPerSeconds")));
      break;
    }
  }
  // Each path that got a document ends here, so an early return added above would have to free it
  // too.
  xmlFreeDoc(data);
}

BOOL CInputDlg::PreTranslateMessage(MSG* pMsg) {
  // Swallows Enter, which would otherwise trigger the dialog's default button.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CInputDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CInputDlg::Layout() {
  // m_cmbProperty is the last control DoDataExchange attaches, so once it has a window the others
  // have theirs.
  if (!m_grpVideo.m_hWnd || !m_grpAudio.m_hWnd || !m_cmbProperty.m_hWnd) return;
  auto Sx = [](int v) { return CDpiScale::ScaleX(v); };
  auto Sy = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left + Sx(5), T = rc.top + Sy(5), R = rc.right - Sx(5);
  m_grpVideo.MoveWindow(L, T, R - L, Sy(97));
  const int label = T + Sy(29), x = L + Sx(16), w = R - Sx(16) - x;
  m_stcRate.MoveWindow(x, label, w, Sy(30));
  m_cmbRate.MoveWindow(x, label + Sy(30) + Sy(6), w, Sy(22));
  // Unscaled, the video group spans 5 to 102, and the audio group begins 20 further down, at 122.
  const int audio = T + Sy(97) + Sy(20);
  m_grpAudio.MoveWindow(L, audio, R - L, Sy(95));
  // The property row lies 33 below the format row, 22 for the row itself and 11 as a gap. cx
  // leaves 70 for the captions, so both combos share one left edge.
  const int format = audio + Sy(27), property = format + Sy(22) + Sy(11), cx = x + Sx(70), cw = R - Sx(16) - cx;
  m_stcFormat.MoveWindow(x, format, Sx(70), Sy(22));
  m_cmbFormat.MoveWindow(cx, format, cw, Sy(22));
  m_stcProperty.MoveWindow(x, property, Sx(70), Sy(22));
  m_cmbProperty.MoveWindow(cx, property, cw, Sy(22));
}

// OnPaint does the drawing, so the separate erase step is skipped to avoid flicker.
BOOL CInputDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CInputDlg::OnPaint() { PaintOptionPage(this); }

HBRUSH CInputDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return OnOptionPageCtlColor(this, pDC, pWnd, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
