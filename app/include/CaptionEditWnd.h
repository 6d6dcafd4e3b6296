// CCaptionEditWnd: the in-place editor of one caption's text, inside the caption pane. The text
// is laid out so that the editor's text width stands for the canvas width (scale = canvas width /
// text width). Every text change goes to the caption's CCaptionInfo and is recorded as an undo
// step through the document; the style handlers, called by the pane, apply or commit the global
// caption style. The editor holds the caption by a counted handle and lets go of it when the
// caption is no longer in the open project. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "CaptionInfo.h"
#include "MXScrollControl.h"
#include "TElement.h"
#include "afxwin.h"

class CTCaption;
class CTDocument;

class CCaptionEditWnd : public CWnd {
  DECLARE_DYNAMIC(CCaptionEditWnd)
 public:
  // Undo kinds of the text edits.
  enum EditKind {
    EditTyped = 0,
    EditBackspace = 1,
    EditDelete = 2,
    EditCut = 3,
    EditPasteOverSelection = 4,
    EditTypedOverSelection = 5,
    EditSelectionRemoved = 6,
  };

  CCaptionEditWnd();
  ~CCaptionEditWnd() override;

  // The child window (I-beam cursor, window-colour class) with its scroll bar.
  BOOL CreateEditor(CWnd* parent, const RECT& rect, UINT id);

  void AttachCaption(CTCaption* caption, int keepFocus);
  void DetachCaption();
  void RefreshLayout();
  CTCaption* GetCaption();
  CCaptionInfo* GetCaptionInfo();

  BOOL HasSelection();
  BOOL IsSelectionBold();
  BOOL IsSelectionItalic();
  BOOL IsSelectionUnderline();
  int IsBoldAtCaret();
  int IsItalicAtCaret();
  int IsUnderlineAtCaret();

  // Style handlers, one per pane message; apply changes the text only, commit also records.
  void SetBold(int value) { SetCharacterStyle(value, 0); }
  void SetItalic(int value) { SetCharacterStyle(value, 1); }
  void SetUnderline(int value) { SetCharacterStyle(value, 2); }
  void ApplyFontName(const CString& name);
  void ApplyTextColor(COLORREF colour);
  void ApplyBkgColor(COLORREF colour);
  void ApplyOpacity(int percent);
  void ApplyFontSize(int size);
  void ApplyAlignment(int preset);
  void ApplyPosition(int preset);
  void CommitFontName(const CString& name);
  void CommitTextColor(COLORREF colour);
  void CommitBkgColor(COLORREF colour);
  void CommitOpacity(int percent);
  void CommitFontSize(int size);
  void CommitAlignment(int preset);
  void CommitPosition(int preset);
  void BeginStyleChange();

  // What the tests and the pane read back.
  int GetScrollOffset() const { return m_nScrollOffset; }
  double GetScale() const { return m_dScale; }
  CPoint GetCaretPoint() const { return m_ptCaret; }
  BOOL IsCaretShown() const { return m_bCaretShown; }
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }
  CRect GetTextArea() const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // The attached text, or null (the caption is then let go when it has left the open project).
  CCaptionInfo* Text();
  CTDocument* OpenDocument() const;
  void LayoutText();
  // Height of "A" in the global caption font, unscaled, in pixels.
  double MeasureLetterHeight();
  int CaretHeight();
  void FocusWithCaret();
  void CreateCaret();
  void ShowCaretAt();
  void ScrollCaretIntoView();
  void SetScrollOffset(int v);
  void UpdateScrollRange();
  void ScrollAfterRemoval();
  RECT FirstLineRect(double letterHeight, bool textAreaOnly);
  void Record(int kind);
  void NotifyCaption();
  void CopySelection();
  void PasteText();
  void DrawContent(CDC* dc);
  void DrawPlaceholder(CDC* dc);
  void Repaint();
  void SetCharacterStyle(int value, int kind);
  void CommitStyle(const std::function<void(CCaptionInfo&)>& change);
  // Lays out and brings the caret into view; newCaret: a focused editor gets a caret of the
  // current height, else the caret is placed and shown.
  void RelayoutCaret(bool newCaret);
  BOOL HandleKey(UINT key);
  int ClientHeight() const;
  int TextHeight();

  CTElementHandle m_caption;
  std::shared_ptr<CCaptionInfo> m_pText;
  CCaptionInfo m_before;
  CCaptionInfo m_after;
  CPoint m_ptCaret;
  BOOL m_bTrackingMouse;
  BOOL m_bSelecting;
  BOOL m_bCaretShown;
  CMXScrollControl m_scrollBar;
  int m_nScrollOffset;
  double m_dScale;
};
