// CCaptionButtonManager: the title-bar buttons' table, layout, painting, title text, hit test and
// the routing of press, release and hover.
#include "CaptionButtonManager.h"

#include "AppServices.h"
#include "CaptionButton.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "SkinTables.h"

namespace {

int LayoutX(int v) { return CDpiScale::ScaleXStep(v); }
int LayoutY(int v) { return CDpiScale::ScaleYStep(v); }

// Created by the first GetInstance and set back to null by DestroyInstance, so a later GetInstance
// starts again with a manager that has no buttons until CreateButtons runs.
CCaptionButtonManager* g_instance = nullptr;

// The English fallback is used as it stands when there is no language object, so the buttons get
// labels in that case too.
CString Text(LPCWSTR section, LPCWSTR key, LPCWSTR fallback) {
  if (auto language = GetAppLanguage()) return language->GetString(section, key, fallback);
  return CString(fallback);
}
CString Title(LPCWSTR key, LPCWSTR fallback) { return Text(u"Application_Title", key, fallback); }

}  // namespace

CCaptionButtonManager* CCaptionButtonManager::GetInstance() {
  if (!g_instance) g_instance = new CCaptionButtonManager();
  return g_instance;
}

// The destructor calls Clear as well; the second call finds empty lists and deletes nothing twice.
void CCaptionButtonManager::DestroyInstance() {
  if (!g_instance) return;
  g_instance->Clear();
  delete g_instance;
  g_instance = nullptr;
}

CCaptionButtonManager::CCaptionButtonManager()
    : m_pOpenMenuButton(nullptr), m_nHotId(-1), m_bSystemMenuOpen(FALSE), m_bMenuTracking(FALSE),
      m_nPendingMenuSwitch(-1) {
  m_rcTitle.SetRectEmpty();
}

CCaptionButtonManager::~CCaptionButtonManager() { Clear(); }

// m_buttons owns the button objects. m_toolButtons and m_pOpenMenuButton only borrow pointers into
// it, so they are emptied without a delete.
void CCaptionButtonManager::Clear() {
  for (CCaptionButton* button : m_buttons) delete button;
  m_buttons.clear();
  m_toolButtons.clear();
  m_menuButtonRects.clear();
  m_pOpenMenuButton = nullptr;
}

// Builds the table from scratch, so a repeated call replaces the buttons and leaves button
// pointers taken earlier dangling. The order of adding matters: DrawButtons paints in it and
// HitTest searches in it. Positions come only from LayoutButtons.
void CCaptionButtonManager::CreateButtons(CWnd* frame) {
  Clear();
  auto add = [&](CCaptionButton* button) { m_buttons.push_back(button); };
  auto image = [&](CCaptionSimpleImageButton* button, int id, CString label, CString tipTitle, CString tipContent) {
    // The image lookup goes by id, so the id is known before the size is computed.
    button->Create(frame, label, tipTitle, tipContent, id, TRUE, TRUE, -1);
    add(button);
    return button;
  };
  auto* icon = new CCaptionIconButton();
  icon->CreateIcon(frame, CString(), CString(), 0, TRUE, TRUE);
  add(icon);
  image(new CCaptionSimpleImageButton(), 1, Title(u"IDS_APPLICATION_TITLE_CLOSE", u"Close"), {}, {})
      ->SetCloseStyle(TRUE);
  image(new CCaptionSimpleImageButton(), 2, Title(u"IDS_APPLICATION_TITLE_MAX", u"Maximize"), {}, {});
  image(new CCaptionSimpleImageButton(), 3, Title(u"IDS_APPLICATION_TITLE_RESTORE", u"Restore Down"), {}, {});
  image(new CCaptionSimpleImageButton(), 4, Title(u"IDS_APPLICATION_TITLE_MIN", u"Minimize"), {}, {});
  const struct {
    LPCWSTR key, fallback;
    int selector;
  } menus[] = {{u"IDS_MENUBAR_FILE", u"File", 131},
               {u"IDS_MENUBAR_EDIT", u"Edit", 132},
               {u"IDS_MENUBAR_TOOLS", u"Tools", 133},
               {u"IDS_MENUBAR_HELP", u"Help", 134}};
  int id = 5;
  // The running id gives File 5, Edit 6, Tools 7 and Help 8. LayoutButtons loops over 5 to 8, so a
  // further menu needs a change there too.
  for (const auto& m : menus) {
    auto* menu = new CCaptionMenuButton();
    menu->CreateMenuButton(frame, Text(u"Menu", m.key, m.fallback), CString(), id++, TRUE, TRUE, m.selector);
    add(menu);
  }
  image(new CCaptionTextImageButton(), 9, Title(u"IDS_APPLICATION_TITLE_RECORD", u"Record"),
        Title(u"IDS_APPLICATION_TITLE_RECORD_TOOLTIP_TITLE", u"Record the Screen"),
        Title(u"IDS_APPLICATION_TITLE_RECORD_TOOLTIP_CONTENT",
              u"Record your voice, your screen, or yourself with your webcam."));
  auto* scale = new CCaptionComboboxButton();
  scale->Create(frame, u"100%", Title(u"IDS_APPLICATION_TITLE_DISPLAY_SETTING_TOOLTIP_TITLE", u"Display Settings"),
                Title(u"IDS_APPLICATION_TITLE_DISPLAY_SETTING_TOOLTIP_CONTENT",
                      u"Use the Project Display Area Settings to customize display area dimensions and background "
                      u"color."),
                10, TRUE, TRUE, 379);
  add(scale);
  // The helper returns the base pointer, so the cast brings back the type the object was created
  // with; SetChecked is called through it below.
  auto* edit = static_cast<CCaptionCheckImageButton*>(
      image(new CCaptionCheckImageButton(), 11, CString(), Title(u"IDS_APPLICATION_TITLE_EDIT_TOOLTIP_TITLE", u"Edit"),
            Title(u"IDS_APPLICATION_TITLE_EDIT_TOOLTIP_CONTENT",
                  u"Use the Edit tool to move and resize media in the display area.")));
  auto* pan = static_cast<CCaptionCheckImageButton*>(
      image(new CCaptionCheckImageButton(), 12, CString(), Title(u"IDS_APPLICATION_TITLE_PAN_TOOLTIP_TITLE", u"Pan"),
            Title(u"IDS_APPLICATION_TITLE_PAN_TOOLTIP_CONTENT",
                  u"Use the Pan tool to move the media and display area without resizing.")));
  // These two form the group that UncheckToolButtons clears. Edit starts as the checked tool.
  m_toolButtons = {edit, pan};
  edit->SetChecked(TRUE);
  image(new CCaptionTextImageButton(), 14, Title(u"IDS_APPLICATION_TITLE_PRODUCE", u"Produce and Share"),
        Title(u"IDS_APPLICATION_TITLE_PRODUCE_SHARE_TOOLTIP_TITLE", u"Produce and Share"),
        Title(u"IDS_APPLICATION_TITLE_PRODUCE_SHARE_TOOLTIP_CONTENT", u"Configure and render your video."));
  auto* properties = static_cast<CCaptionTextImageButton*>(
      image(new CCaptionTextImageButton(), 15, Title(u"IDS_APPLICATION_TITLE_PROPERTY", u"Properties"),
            Title(u"IDS_APPLICATION_TITLE_PROPERTIES_TOOLTIP_TITLE", u"Properties"),
            Title(u"IDS_APPLICATION_TITLE_PROPERTIES_TOOLTIP_CONTENT",
                  u"Adjust filter properties in the Properties pane.")));
  properties->SetTextMode(TRUE, 0, TRUE);
  // Starts at 0 so that Properties is left unchecked if the lambda is not run.
  DWORD shown = 0;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { shown = g.GetShowPropertyWnd(); });
  properties->SetChecked(shown != 0);
  image(new CCaptionSimpleImageButton(), 17, u"Orvane", {}, {});
}

// Moves the buttons but never sizes them: the widths come from the buttons themselves, so
// CreateButtons has to run first. A missing id counts as width 0 and its move does nothing.
void CCaptionButtonManager::LayoutButtons(const RECT& rect) {
  CRect area(rect);
  area.DeflateRect(LayoutY(2), LayoutY(2));
  auto width = [&](int id) { return GetButtonRect(id).Width(); };
  auto move = [&](int id, int x, int y) {
    if (CCaptionButton* b = FindButton(id)) b->MoveTo(CPoint(x, y));
  };
  // The window buttons are chained from the right edge. With area.right at 1000 and widths of 40,
  // Close starts at 960, Maximize at 920 and Minimize at 880.
  int closeLeft = area.right - width(1);
  move(1, closeLeft, area.top);
  int maxLeft = closeLeft - width(2);
  move(2, maxLeft, area.top);
  // Maximize and Restore share one spot. HitTest skips invisible buttons, so the visible one gets
  // the click; if both were visible, Maximize would win as the earlier entry.
  move(3, maxLeft, area.top);
  int minLeft = maxLeft - width(4);
  move(4, minLeft, area.top);
  move(17, minLeft - width(17) - LayoutX(4), area.top);
  move(0, area.left + LayoutY(4), area.top + LayoutY(2));
  // The rectangles are copied after each move, since IsOverOtherMenuButton tests these copies and
  // not the buttons. Moving a menu button elsewhere would leave them stale until the next layout.
  m_menuButtonRects.clear();
  int left = GetButtonRect(0).right + LayoutX(1);
  for (int id = 5; id <= 8; ++id) {
    move(id, left, area.top + LayoutY(1));
    CRect r = GetButtonRect(id);
    m_menuButtonRects.push_back(r);
    left = r.right + LayoutX(1);
  }
  int row2 = area.top + LayoutY(30);
  move(9, area.left + LayoutY(4), row2);
  // The second row's right group is also built from the edge inwards: Properties first, then
  // Produce and Share to its left.
  int propertiesLeft = area.right - width(15) - LayoutY(4);
  move(15, propertiesLeft, row2);
  move(14, propertiesLeft - width(14) - LayoutX(6), row2);
  int total = width(10) + width(11) + width(12);
  int start = (area.left + area.right) / 2 - total / 2;
  move(10, area.left + start, row2 + LayoutY(3));
  int editLeft = area.left + start + width(10) + LayoutX(6);
  move(11, editLeft, row2 + LayoutY(2));
  move(12, editLeft + width(11), row2 + LayoutY(2));
}

void CCaptionButtonManager::DrawButtons(CDC* pDC, const RECT& clip) {
  for (CCaptionButton* button : m_buttons) button->Draw(pDC, clip);
}

// Centres the title in the clip, then keeps it between the Help menu and the Minimize button, so
// LayoutButtons must have run. With a clip of 0 to 1000 and a text 300 wide, left is 350; if the
// menus end at 400 it becomes 400 and right 700, and a limit of 650 cuts right to 650, where
// DrawText ends the text with an ellipsis.
void CCaptionButtonManager::DrawTitle(CDC* pDC, const RECT& clip, const CString& title) {
  CFont font;
  font.CreateFontW(LayoutY(16), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_STROKE_PRECIS,
                   CLIP_STROKE_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, u"Tahoma");
  CFont* old = pDC->SelectObject(&font);
  // Measured after the font is selected, because the extent depends on the font in the device
  // context.
  CSize size = pDC->GetTextExtent(title);
  int left = (clip.left + clip.right) / 2 - size.cx / 2;
  int menuEnd = GetButtonRect(8).right + LayoutX(6);
  if (left <= menuEnd) left = menuEnd;
  int right = left + size.cx;
  int limit = GetButtonRect(4).left - LayoutX(6);
  if (right >= limit) right = limit;
  int top = GetButtonRect(8).top + LayoutY(2);
  m_rcTitle.SetRect(left, top, right, top + size.cy);
  int mode = pDC->SetBkMode(TRANSPARENT);
  COLORREF colour = pDC->SetTextColor(GetSkinColorTitleText());
  CRect r = m_rcTitle;
  pDC->DrawText(title, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
  pDC->SetTextColor(colour);
  pDC->SetBkMode(mode);
  // The old font goes back first, since a GDI font should not be deleted while it is selected in a
  // device context.
  pDC->SelectObject(old);
  font.DeleteObject();
}

// Returns the id of the first visible button in table order that holds the point, or -1 when there
// is none.
int CCaptionButtonManager::HitTest(CPoint pt) const {
  for (CCaptionButton* button : m_buttons)
    if (button->IsVisible() && button->IsPointInside(pt)) return button->GetId();
  return -1;
}

void CCaptionButtonManager::PressButton(int id) {
  CCaptionButton* button = FindButton(id);
  // An unknown id leaves the current hot id as it was.
  if (!button) return;
  // The hot id is the pressed button's, also while its popup runs inside OnPress.
  m_nHotId = id;
  button->OnPress();
  // Set a second time because code run inside OnPress may have changed it; ResetButtonStates, for
  // one, sets it to -1.
  m_nHotId = id;
}

// An id without a button, such as the -1 from HitTest, is ignored here and in HoverButton.
void CCaptionButtonManager::ReleaseButton(int id) {
  if (CCaptionButton* button = FindButton(id)) button->OnClick();
}

void CCaptionButtonManager::HoverButton(int id) {
  if (CCaptionButton* button = FindButton(id)) button->OnHover();
}

void CCaptionButtonManager::ResetButtonStates(BOOL clearHover) {
  for (CCaptionButton* button : m_buttons) button->ResetState(clearHover);
  m_nHotId = -1;
}

// Touches only Edit and Pan; the checked state of Properties is independent of the tool choice.
void CCaptionButtonManager::UncheckToolButtons() {
  for (CCaptionCheckImageButton* button : m_toolButtons) button->SetChecked(FALSE);
}

// A missing button yields an empty rectangle instead of a failure, which lets the layout and title
// arithmetic go on with zeros.
CRect CCaptionButtonManager::GetButtonRect(int id) const {
  CCaptionButton* button = FindButton(id);
  return button ? button->GetRect() : CRect(0, 0, 0, 0);
}

// Returns null for ids without a case, such as the icon (0) and the menus (5 to 8), and also for a
// skin image that has no bitmap. Callers have to handle null in both situations.
SKINIMAGE* CCaptionButtonManager::GetButtonImage(int id) const {
  SKINIMAGE* image = nullptr;
  switch (id) {
    case 1: image = GetSkinImageCaptionClose(); break;
    case 2: image = GetSkinImageCaptionMax(); break;
    case 3: image = GetSkinImageCaptionRestore(); break;
    case 4: image = GetSkinImageCaptionMin(); break;
    case 9: image = GetSkinImageCaptionRecord(); break;
    case 10: image = GetSkinImageCaptionPercentage(); break;
    case 11: image = GetSkinImageCaptionEdit(); break;
    case 12: image = GetSkinImageCaptionPan(); break;
    case 14: image = GetSkinImageCaptionShare(); break;
    case 15: image = GetSkinImagePropertySwitch(); break;
    case 17: {
      // The cast gives null if button 17 does not exist yet, and the ordinary image is then
      // chosen; only message state 1 selects the other one.
      auto* button = dynamic_cast<CCaptionSimpleImageButton*>(FindButton(17));
      image = button && button->GetMessageState() == 1 ? GetSkinImageCaptionOrvaneMessage() : GetSkinImageCaptionOrvane();
      break;
    }
    default: return nullptr;
  }
  return image && image->bitmap ? image : nullptr;
}

CCaptionButton* CCaptionButtonManager::FindButton(int id) const {
  for (CCaptionButton* button : m_buttons)
    if (button->GetId() == id) return button;
  return nullptr;
}

// Tells whether the pointer has moved from the open menu's button onto another menu button. It is
// FALSE while no menu is open and while the point is still on the button that opened it.
BOOL CCaptionButtonManager::IsOverOtherMenuButton(CPoint pt) const {
  if (!m_pOpenMenuButton) return FALSE;
  if (m_pOpenMenuButton->IsPointInside(pt)) return FALSE;
  for (const CRect& r : m_menuButtonRects)
    if (r.PtInRect(pt)) return TRUE;
  return FALSE;
}
