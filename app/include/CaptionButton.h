// The buttons of the main frame's own title bar: light objects (not windows) that know their
// rectangle in the frame's window coordinates, paint themselves into the DC the title-bar manager
// hands them and react to the press, release and hover calls it routes to them.
//
// CCaptionButton is the base; the kinds are the program icon with its system menu, the menu-bar
// entries, the display-scale drop-down, plain image buttons (window buttons, message centre), the
// checkable tool buttons and image buttons with a text (Record, Produce and Share, Properties).
// Each kind fixes its size at creation with the rectangle at 0,0; layout only moves it.
// UI thread only.
#pragma once

#include "afxwin.h"

struct SKINIMAGE;

// Tracks `menu` as a toolkit popup at the screen point, commands to `target`; returns when the
// popup closes.
void TrackTitleBarPopup(CMenu* menu, UINT flags, CPoint at, CWnd* target);

class CCaptionButton {
 public:
  CCaptionButton();
  virtual ~CCaptionButton();

  virtual BOOL Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id, BOOL visible,
                      BOOL enabled, int menuSelector);
  virtual void MoveTo(CPoint topLeft);
  virtual void OnPress();
  virtual void OnClick();
  virtual void OnHover();
  virtual void Draw(CDC* pDC, const RECT& clip);
  virtual void SetText(CString text);

  void SetVisible(BOOL visible) { m_bVisible = visible; }
  BOOL IsVisible() const { return m_bVisible; }
  int GetId() const { return m_nId; }
  const CRect& GetRect() const { return m_rect; }
  BOOL IsPointInside(CPoint pt) const { return m_rect.PtInRect(pt); }
  void ResetState(BOOL clearHover) {
    m_bPressed = FALSE;
    if (clearHover) m_bHover = FALSE;
  }
  const CString& GetTypeTag() const { return m_typeTag; }
  const CString& GetText() const { return m_text; }
  const CString& GetTooltipContent() const { return m_tooltipContent; }
  BOOL IsHover() const { return m_bHover; }
  BOOL IsPressed() const { return m_bPressed; }
  BOOL IsEnabled() const { return m_bEnabled; }
  void SetEnabled(BOOL enabled) { m_bEnabled = enabled; }
  int GetMenuSelector() const { return m_nMenuSelector; }

 protected:
  // Skips drawing when the clip is not empty and misses the button.
  bool ClipMisses(const RECT& clip) const;
  // The frame's balloon tip at the button's lower left corner (hidden for an empty content
  // unless `always`).
  void ShowTooltip(bool always);
  CPoint OwnerScreenPoint(int x, int y) const;

  CString m_typeTag;
  CString m_text;
  CString m_tooltipTitle;
  CString m_tooltipContent;
  CWnd* m_pOwner;
  BOOL m_bVisible;
  BOOL m_bEnabled;
  BOOL m_bHover;
  BOOL m_bPressed;
  int m_nId;
  int m_nMenuSelector;
  CRect m_rect;
  CFont* m_pFont;
};

// The program icon; a press opens the window's system menu.
class CCaptionIconButton : public CCaptionButton {
 public:
  CCaptionIconButton();
  ~CCaptionIconButton() override;
  virtual BOOL CreateIcon(CWnd* owner, CString text, CString ignored, int id, BOOL visible, BOOL enabled);
  void MoveTo(CPoint topLeft) override;
  void OnPress() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  HICON GetIcon() const { return m_hIcon; }

 private:
  HICON m_hIcon;
};

// File, Edit, Tools and Help: a text whose press opens the frame's popup menu.
class CCaptionMenuButton : public CCaptionButton {
 public:
  CCaptionMenuButton();
  BOOL CreateMenuButton(CWnd* owner, CString text, CString tooltipContent, int id, BOOL visible, BOOL enabled,
                        int menuSelector);
  void MoveTo(CPoint topLeft) override;
  void OnPress() override;
  void OnHover() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  // The frame's popup of this button's selector; null for an unknown selector.
  CMenu* GetMenu() const;

 private:
  void ShowPopup();
  CRect m_rcBackground;
  CRect m_rcText;
};

// The display-scale drop-down.
class CCaptionComboboxButton : public CCaptionButton {
 public:
  CCaptionComboboxButton();
  BOOL Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id, BOOL visible,
              BOOL enabled, int menuSelector) override;
  void CalcLayout();
  void MoveTo(CPoint topLeft) override;
  void OnPress() override;
  void OnHover() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  const CRect& GetTextRect() const { return m_rcText; }

 private:
  CRect m_rcText;
  CRect m_rcImage;
};

// An image (the window buttons and the message centre).
class CCaptionSimpleImageButton : public CCaptionButton {
 public:
  CCaptionSimpleImageButton();
  BOOL Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id, BOOL visible,
              BOOL enabled, int menuSelector) override;
  virtual void CalcLayout();
  void MoveTo(CPoint topLeft) override;
  void OnPress() override;
  void OnHover() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  void SetCloseStyle(BOOL closeStyle) { m_bCloseStyle = closeStyle; }
  void SetMessageState(int state) {
    if (state >= 0 && state <= 3) m_nMessageState = state;
  }
  int GetMessageState() const { return m_nMessageState; }
  const CRect& GetImageRect() const { return m_rcImage; }

 protected:
  SKINIMAGE* Image() const;
  // State `state` of the image into the image rect (state 0 when the strip has fewer).
  void DrawImage(CDC* pDC, int state) const;
  int m_nMessageState;
  CRect m_rcImage;
  BOOL m_bCloseStyle;
};

// The Edit and Pan tools: one of the radio group is checked.
class CCaptionCheckImageButton : public CCaptionSimpleImageButton {
 public:
  CCaptionCheckImageButton();
  void CalcLayout() override;
  void OnClick() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  void SetChecked(BOOL checked) { m_bChecked = checked; }
  BOOL IsChecked() const { return m_bChecked; }

 private:
  BOOL m_bChecked;
};

// An image with a text beside, below or above it (Record, Produce and Share, Properties).
class CCaptionTextImageButton : public CCaptionSimpleImageButton {
 public:
  CCaptionTextImageButton();
  BOOL Create(CWnd* owner, CString text, CString tooltipTitle, CString tooltipContent, int id, BOOL visible,
              BOOL enabled, int menuSelector) override;
  void CalcLayout() override;
  void MoveTo(CPoint topLeft) override;
  void OnClick() override;
  void Draw(CDC* pDC, const RECT& clip) override;
  void SetChecked(BOOL checked) { m_bChecked = checked; }
  BOOL IsChecked() const { return m_bChecked; }
  // Show the text, its position (0 right of the image, 1 left, 2 below, 3 above), toggle mode.
  void SetTextMode(BOOL showText, int position, BOOL toggle);
  const CRect& GetTextRect() const { return m_rcText; }

 private:
  CRect m_rcText;
  BOOL m_bShowText;
  int m_nTextPosition;
  BOOL m_bChecked;
  BOOL m_bToggle;
};
