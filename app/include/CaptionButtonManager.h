// CCaptionButtonManager: the one owner of the main frame's title-bar buttons (CaptionButton.h).
// It creates them with the frame's non-client area, lays them out in the title area, paints them
// and the window title, hit-tests window-relative points, routes press, release and hover to the
// buttons and remembers which popup is open. Ids: 0 icon, 1 Close, 2 Maximize, 3 Restore,
// 4 Minimize, 5-8 File/Edit/Tools/Help, 9 Record, 10 display scale, 11 Edit tool, 12 Pan tool,
// 14 Produce and Share, 15 Properties, 17 message centre. A process-wide singleton, UI thread only.
#pragma once

#include <vector>

#include "afxwin.h"

class CCaptionButton;
class CCaptionCheckImageButton;
class CCaptionMenuButton;
struct SKINIMAGE;

class CCaptionButtonManager {
 public:
  static CCaptionButtonManager* GetInstance();
  static void DestroyInstance();

  void Clear();
  void CreateButtons(CWnd* frame);
  void LayoutButtons(const RECT& area);
  void DrawButtons(CDC* pDC, const RECT& clip);
  void DrawTitle(CDC* pDC, const RECT& clip, const CString& title);
  // The id of the first visible button containing the window-relative point, else -1.
  int HitTest(CPoint pt) const;
  void PressButton(int id);
  void ReleaseButton(int id);
  void HoverButton(int id);
  void ResetButtonStates(BOOL clearHover);
  void UncheckToolButtons();
  CRect GetButtonRect(int id) const;
  SKINIMAGE* GetButtonImage(int id) const;
  CCaptionButton* FindButton(int id) const;
  BOOL IsOverOtherMenuButton(CPoint pt) const;
  // The title's rectangle of the last DrawTitle.
  const CRect& GetTitleRect() const { return m_rcTitle; }

  void SetOpenMenuButton(CCaptionMenuButton* button) { m_pOpenMenuButton = button; }
  CCaptionMenuButton* GetOpenMenuButton() const { return m_pOpenMenuButton; }
  void SetSystemMenuOpen(BOOL open) { m_bSystemMenuOpen = open; }
  BOOL IsSystemMenuOpen() const { return m_bSystemMenuOpen; }
  void SetMenuTracking(BOOL tracking) { m_bMenuTracking = tracking; }
  BOOL IsMenuTracking() const { return m_bMenuTracking; }
  int GetHotId() const { return m_nHotId; }
  void SetHotId(int id) { m_nHotId = id; }
  // A menu button the mouse moved to while another one's popup is tracked: the open popup is
  // ended and this one's opened next (-1 for none).
  void SetPendingMenuSwitch(int id) { m_nPendingMenuSwitch = id; }
  int TakePendingMenuSwitch() {
    int id = m_nPendingMenuSwitch;
    m_nPendingMenuSwitch = -1;
    return id;
  }

 private:
  CCaptionButtonManager();
  ~CCaptionButtonManager();

  CCaptionMenuButton* m_pOpenMenuButton;
  int m_nHotId;
  BOOL m_bSystemMenuOpen;
  BOOL m_bMenuTracking;
  int m_nPendingMenuSwitch;
  std::vector<CRect> m_menuButtonRects;
  std::vector<CCaptionCheckImageButton*> m_toolButtons;
  std::vector<CCaptionButton*> m_buttons;
  CRect m_rcTitle;
};
