// CTabPageItem: one tab of the library pane: its kind, page window (owned), flags, texts, icon
// and the rectangles the strip (or the overflow popup) lays it out in. UI thread only.
#pragma once

#include "SkinImage.h"
#include "afxwin.h"

class CTabPageItemBaseWnd;

class CTabPageItem {
 public:
  enum Kind { KindMedia = 1, KindCaptions = 2, KindAudioRecorder = 3, KindTransitions = 4, KindAudioEffects = 5, KindFilters = 6 };

  explicit CTabPageItem(int kind);
  virtual ~CTabPageItem();
  CTabPageItem(const CTabPageItem&) = delete;
  CTabPageItem& operator=(const CTabPageItem&) = delete;

  void Init(HWND owner, CTabPageItemBaseWnd* page, SKINIMAGE* icon, const CString& title, const CString& tooltip);
  // Posts WM_MX_TABPAGE_SELECTED to the owner when the item becomes selected.
  void SetSelected(int flag);
  void HidePage();
  void ShowPage(const CRect& rect);
  void ReloadItems();
  int ApplySelectedItem();
  void ResetItemView();
  void StopActivity();

  // Empty: every rectangle empty; else the icon and text rectangles follow from it.
  void SetRect(const CRect& rect);
  void Draw(CDC* pDC);
  void DrawBackground(CDC* pDC);
  void DrawContent(CDC* pDC);

  int m_nPosition;
  int m_nKind;
  HWND m_hOwner;
  CTabPageItemBaseWnd* m_pPage;
  int m_bShownInStrip;
  int m_bSelected;
  int m_bHovered;
  int m_bPressed;
  CString m_strTitle;
  CString m_strTooltip;
  SKINIMAGE* m_pIcon;
  CRect m_rcItem, m_rcIcon, m_rcText;
  CFont* m_pFont;  // the theme's, shared
  BLENDFUNCTION m_blend;

 private:
  SIZE IconStateSize() const;
};

// The "More" row at the bottom of an overflowing strip.
class CTabPageMoreItem {
 public:
  explicit CTabPageMoreItem(HWND owner);
  virtual ~CTabPageMoreItem();
  CTabPageMoreItem(const CTabPageMoreItem&) = delete;
  CTabPageMoreItem& operator=(const CTabPageMoreItem&) = delete;

  void SetVisible(int flag);
  void Draw(CDC* pDC);

  HWND m_hOwner;
  CRect m_rect;
  int m_nHeight;
  int m_bVisible;
  int m_bHovered;
  int m_bPressed;
  CFont* m_pFont;  // owned
};
