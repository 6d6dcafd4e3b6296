/*
 * Shows and edits the blend mode, opacity and rotation of one image property. UpdateControls
 * copies the property into the controls, and the message handlers carry user changes back. The
 * three values take different paths: opacity is set on the property during a drag and recorded as
 * a command on release, rotation goes through the pane to the canvas, and a blend mode choice
 * becomes a command at once. The property pointer is null while no image is shown, so the handlers
 * test it before use.
 */
#include "PropertyImageWnd.h"

#include "AppServices.h"
#include "CommandFactory.h"
#include "DpiScale.h"
#include "ImageProperty.h"
#include "MultiLanguage.h"
#include "PropertyWnd.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TElement.h"

namespace {
// Pairs a language key with the English text that stands in when there is no language object.
struct BlendModeText {
  LPCWSTR key;
  LPCWSTR english;
};
// Item index = the blend-mode code.
const BlendModeText kBlendModes[PROPERTY_IMAGE_BLEND_MODE_COUNT] = {
    {u"IDS_PROPERTY_IMAGE_NORMAL", u"Normal"},
    {u"IDS_PROPERTY_IMAGE_SCREEN", u"Screen"},
    {u"IDS_PROPERTY_IMAGE_MULTIPLY", u"Multiply"},
    {u"IDS_PROPERTY_IMAGE_DODGE", u"Dodge"},
    {u"IDS_PROPERTY_IMAGE_BURN", u"Burn"},
    {u"IDS_PROPERTY_IMAGE_OVERLAY", u"Overlay"},
    {u"IDS_PROPERTY_IMAGE_DIFFERENCE", u"Difference"},
    {u"IDS_PROPERTY_IMAGE_DARKEN", u"Darken"},
    {u"IDS_PROPERTY_IMAGE_LIGHTEN", u"Lighten"},
    {u"IDS_PROPERTY_IMAGE_HARD_LIGHT", u"Hard Light"},
    {u"IDS_PROPERTY_IMAGE_SOFT_LIGHT", u"Soft Light"},
    {u"IDS_PROPERTY_IMAGE_HUE", u"Hue"},
    {u"IDS_PROPERTY_IMAGE_SATURATION", u"Saturation"},
    {u"IDS_PROPERTY_IMAGE_COLOR", u"Color"},
    {u"IDS_PROPERTY_IMAGE_LUMINOSITY", u"Luminosity"},
    {u"IDS_PROPERTY_IMAGE_DISSOLVE", u"Dissolve"},
    {u"IDS_PROPERTY_IMAGE_EXCLUSION", u"Exclusion"},
    {u"IDS_PROPERTY_IMAGE_VIVID_LIGHT", u"Vivid Light"},
    {u"IDS_PROPERTY_IMAGE_PIN_LIGHT", u"Pin Light"},
    {u"IDS_PROPERTY_IMAGE_LINEAR_LIGHT", u"Linear Light"},
    {u"IDS_PROPERTY_IMAGE_HARD_MIX", u"Hard Mix"},
    {u"IDS_PROPERTY_IMAGE_SUBTRACT", u"Subtract"},
    {u"IDS_PROPERTY_IMAGE_DIVIDE", u"Divide"},
    {u"IDS_PROPERTY_IMAGE_DARKER_LIGHT", u"Darker Color"},
    {u"IDS_PROPERTY_IMAGE_LIGHTER_LIGHT", u"Lighter Color"},
};

// Looks the key up in the PropertyImage section and falls back to the English text without a
// language object.
CString PageText(LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"PropertyImage", key, english) : CString(english);
}
}  // namespace

IMPLEMENT_DYNAMIC(CPropertyImageWnd, CPropertySubWnd)

BEGIN_MESSAGE_MAP(CPropertyImageWnd, CPropertySubWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MX_FANCYSLIDER_CHANGED, OnSliderChanged)
ON_MESSAGE(WM_MX_FANCYSLIDER_LBUTTONUP, OnSliderReleased)
ON_CBN_SELCHANGE(IDC_PROPERTY_IMAGE_BLEND, OnBlendModeChanged)
END_MESSAGE_MAP()

CPropertyImageWnd::CPropertyImageWnd() : CPropertySubWnd(1), m_pImageProperty(nullptr) {}

CPropertyImageWnd::~CPropertyImageWnd() = default;

// The rectangle matters for its size, since OnCreate moves the label to its final place
// afterwards.
void CPropertyImageWnd::StyleLabel(CMXStatic& label, const CRect& rect, UINT id, LPCWSTR key, LPCWSTR english) {
  CString text = PageText(key, english);
  label.Create(text, WS_CHILD | WS_VISIBLE, rect, this, id);
  label.SetText(text);
  label.SetBkColor(GetSkinColorDialogBk());
  label.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  label.SetEndEllipsis(TRUE);
  label.SetLeftSingleLine(TRUE);
}

// The slider starts hidden with an empty rectangle, so the caller has to size, place and show it.
// If the window cannot be created, FALSE is returned before the range is set.
BOOL CPropertyImageWnd::CreateSlider(CFancySlider& slider, UINT id, LPCWSTR label, float min, float max, float def) {
  if (!slider.Create(FANCYSLIDER_CLASSNAME, u"", WS_CHILD | WS_TABSTOP, CRect(0, 0, 0, 0), this, id)) return FALSE;
  slider.SetLabelAndRange(label, min, max, def, 0);
  slider.Initialize(36);
  slider.m_bButtonUpNotify = 1;
  slider.SetEditMessageTitle(AfxGetAppName());
  return TRUE;
}

int CPropertyImageWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CPropertySubWnd::OnCreate(lpCreateStruct) == -1) return -1;
  const int width = CDpiScale::ScaleX(320);
  // The pane stacks pages by their client height, so this height decides where the next page
  // begins.
  SetWindowPos(nullptr, 0, 0, width, CDpiScale::ScaleY(230), SWP_NOZORDER | SWP_NOACTIVATE);
  const CRect labelRect(0, 0, CDpiScale::ScaleX(100), CDpiScale::ScaleX(24));
  StyleLabel(m_labelBlend, labelRect, IDC_PROPERTY_IMAGE_LABEL, u"IDS_PROPERTY_IMAGE_BLEND_MODE", u"Blend Mode:");

  m_comboBlend.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_OWNERDRAWFIXED | CBS_DROPDOWN,
                      CRect(0, 0, CDpiScale::ScaleX(263), CDpiScale::ScaleY(18)), this, IDC_PROPERTY_IMAGE_BLEND);
  m_comboBlend.SetReadOnly();
  if (SKINIMAGE* arrow = GetSkinImageComboBoxArrow())
    m_comboBlend.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_comboBlend.SetBkColor(GetSkinColorButtonBk());
  m_comboBlend.SetItemHeight(CDpiScale::ScaleY(18));
  // Index -1 addresses the selection field of the combo box, whereas index 0 below addresses the
  // list items.
  m_comboBlend.SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), CDpiScale::ScaleY(18));
  // The combo has no CBS_SORT style, so strings stay in table order. Sorting them would break the
  // match between item index and blend-mode code.
  for (const BlendModeText& mode : kBlendModes) m_comboBlend.AddString(PageText(mode.key, mode.english));
  m_comboBlend.SetCurSel(0);
  m_comboBlend.SendMessage(CB_SETITEMHEIGHT, 0, CDpiScale::ScaleY(18));

  StyleLabel(m_labelOpacity, labelRect, IDC_PROPERTY_IMAGE_LABEL, u"IDS_PROPERTY_IMAGE_STATIC_OPACITY", u"Opacity:");
  CreateSlider(m_sliderOpacity, IDC_PROPERTY_IMAGE_OPACITY, PageText(u"IDS_PROPERTY_IMAGE_OPACITY", u"Opacity"), 0,
               100, 100);
  // User data holds the last recorded opacity. It starts equal to the default, so that the first
  // release has a valid old value.
  m_sliderOpacity.SetUserData(100);
  StyleLabel(m_labelRotation, labelRect, IDC_PROPERTY_IMAGE_ROTATION_LABEL, u"IDS_PROPERTY_IMAGE_STATIC_ROTATION",
             u"Rotation:");
  // The label is left empty because UpdateRotationLabel writes it from the angle.
  CreateSlider(m_sliderRotation, IDC_PROPERTY_IMAGE_ROTATION, u"", -180, 180, 0);
  m_sliderRotation.m_bAcceptBelowMinimum = 1;

  // One column: labels at ScaleX(20), the combo and sliders centred, each below the previous.
  CRect client, slider;
  GetClientRect(&client);
  // The rotation slider's size is used for the combo and the opacity slider too, so it must exist
  // by now.
  m_sliderRotation.GetClientRect(&slider);
  const int x = (client.Width() - slider.Width()) / 2, labelX = CDpiScale::ScaleX(20);
  const int gap = CDpiScale::ScaleX(8), row = CDpiScale::ScaleX(24);
  // Starts one gap below the header. At 100% scale the rows fall at y = 38, 66, 98, 126, 158 and
  // 186.
  int y = gap + CDpiScale::ScaleY(30);
  // Captures y by reference, so each call uses the row reached by then.
  auto place = [&](CWnd& wnd, int left, int w, int h) {
    wnd.SetWindowPos(nullptr, left, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  };
  place(m_labelBlend, labelX, labelRect.Width(), labelRect.Height());
  y += gap / 2 + row;
  place(m_comboBlend, x, slider.Width(), slider.Height());
  y += gap + row;
  place(m_labelOpacity, labelX, labelRect.Width(), labelRect.Height());
  y += gap / 2 + row;
  place(m_sliderOpacity, x, slider.Width(), slider.Height());
  y += row + gap;
  place(m_labelRotation, labelX, labelRect.Width(), labelRect.Height());
  y += gap / 2 + row;
  place(m_sliderRotation, x, slider.Width(), slider.Height());
  return 0;
}

// Skips erasing to avoid flicker; the base class paints the whole client area, background
// included.
BOOL CPropertyImageWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Accepts null to detach the page, which clears the title and leaves the control values as they
// were. The title is kept as window text, from which the base class draws the header.
void CPropertyImageWnd::SetImageProperty(CImageProperty* property) {
  m_pImageProperty = property;
  CString title;
  if (m_btnClose.m_hWnd != nullptr) m_btnClose.ShowWindow(SW_HIDE);  // this page is never closed
  if (property != nullptr) {
    title = property->GetName();
    UpdateControls();
  }
  if (m_hWnd != nullptr) SetWindowText(title);
}

// Does nothing until a property is set and the controls exist. It reads from the property and
// writes to the controls, so it can be called again whenever the property has changed elsewhere.
void CPropertyImageWnd::UpdateControls() {
  if (m_pImageProperty == nullptr || m_sliderOpacity.m_hWnd == nullptr) return;
  int opacity = m_pImageProperty->GetOpacity();
  m_sliderOpacity.SetValue(static_cast<float>(opacity));
  // The stored value has to follow the property, or the next release would record a wrong old
  // opacity.
  m_sliderOpacity.SetUserData(opacity);
  m_comboBlend.SetCurSel(m_pImageProperty->GetBlendMode());
  // The cast drops the fraction, so 12.7 shows as 12 and -12.7 as -12.
  int angle = static_cast<int>(m_pImageProperty->GetRotationData().GetAngle());
  m_sliderRotation.SetValue(static_cast<float>(angle));
  UpdateRotationLabel(angle);
}

// Direction is told by the text and not by a sign: 15 gives "15 degrees right", -30 gives "30
// degrees left" and 0 gives "0 degrees".
void CPropertyImageWnd::UpdateRotationLabel(int angle) {
  CString text;
  if (angle >= 1)
    text.Format(PageText(u"IDS_PROPERTY_IMAGE_DEGREE_RIGHT", u"%d degrees right"), angle);
  else if (angle < 0)
    text.Format(PageText(u"IDS_PROPERTY_IMAGE_DEGREE_LEFT", u"%d degrees left"), -angle);
  else
    text.Format(PageText(u"IDS_PROPERTY_IMAGE_DEGREE", u"%d degrees"), 0);
  m_sliderRotation.SetLabel(text);
  if (m_sliderRotation.GetTrack().m_hWnd != nullptr) m_sliderRotation.GetTrack().Invalidate();
}

// Takes an angle coming from the canvas. Kind 2 stands for rotation, the same number this page
// sends as the operation; other kinds are ignored.
void CPropertyImageWnd::ShowCanvasRotation(int kind, int value) {
  if (kind != 2 || m_sliderRotation.m_hWnd == nullptr) return;
  m_sliderRotation.SetValue(static_cast<float>(value));
  UpdateRotationLabel(value);
}

// Gives null when there is no property or its owner is not a CTElement. Commands need the clip, so
// callers must test for that.
CTElement* CPropertyImageWnd::OwnerClip() const {
  return m_pImageProperty != nullptr ? dynamic_cast<CTElement*>(m_pImageProperty->GetOwner()) : nullptr;
}

// Returns 1 for a message from one of the two sliders and 0 otherwise.
LRESULT CPropertyImageWnd::OnSliderChanged(WPARAM wParam, LPARAM) {
  HWND from = reinterpret_cast<HWND>(wParam);
  if (m_pImageProperty == nullptr) return 0;
  if (from == m_sliderOpacity.m_hWnd) {
    // Set directly, without a command, so that the canvas follows the drag. OnSliderReleased
    // records the whole drag as one step.
    m_pImageProperty->SetOpacity(m_sliderOpacity.GetValue());
    if (m_pPane != nullptr) m_pPane->RepaintCanvas();
    return 1;
  }
  if (from == m_sliderRotation.m_hWnd) {
    int value = m_sliderRotation.GetValue();
    UpdateRotationLabel(value);
    // The focus test keeps a value set by code, as in ShowCanvasRotation, from being sent back to
    // the canvas while the user is working elsewhere. The last argument 0 marks a value that is
    // not final.
    if (m_sliderRotation.HasFocus() && m_pPane != nullptr) m_pPane->SendRotationToCanvas(2, value, 0);
    return 1;
  }
  return 0;
}

LRESULT CPropertyImageWnd::OnSliderReleased(WPARAM wParam, LPARAM) {
  HWND from = reinterpret_cast<HWND>(wParam);
  if (m_pImageProperty == nullptr) return 0;
  if (from == m_sliderOpacity.m_hWnd) {
    // The property already holds the dragged value, so the old one must come from user data. After
    // a drag from 100 to 40 the command gets 100 and 40, and 40 is stored; a further drag to 70
    // then records 40 and 70.
    int value = m_sliderOpacity.GetValue(), before = m_sliderOpacity.GetUserData();
    if (CTElement* clip = OwnerClip()) {
      CCommandFactory::GetInstance()->UpdateImageOpacity(clip, before, value);
      m_sliderOpacity.SetUserData(value);
    }
    return 1;
  }
  if (from == m_sliderRotation.m_hWnd) {
    // The 1 marks the angle as final, which ends the run of live values sent during the drag.
    if (m_pPane != nullptr) m_pPane->SendRotationToCanvas(2, m_sliderRotation.GetValue(), 1);
    return 1;
  }
  return 0;
}

void CPropertyImageWnd::OnBlendModeChanged() {
  CTElement* clip = OwnerClip();
  if (m_pImageProperty == nullptr || clip == nullptr) return;
  int selected = m_comboBlend.GetCurSel();
  // CB_ERR is negative and means that no item is selected.
  if (selected < 0) return;
  // Nothing has touched the property yet, so the old mode can still be read from it, unlike
  // opacity.
  CCommandFactory::GetInstance()->UpdateImageBlendMode(clip, m_pImageProperty->GetBlendMode(), selected);
}
