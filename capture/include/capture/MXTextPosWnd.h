// CMXTextPosWnd: the recorder's preview of where an overlay sits in the recorded frame. In the
// positioned mode (0) it draws a sample text with its font, colours and box, or an image, in one
// of the nine cells (1 top left .. 9 bottom right); in the centred mode (1) an image in the middle
// at an opacity. A background picture of the page behind it is copied in first. Every setter but
// SetMode and SetBackground repaints.
#pragma once

#include <functional>

#include "afxwin.h"
#include "atlimage.h"

namespace Capture {

class CMXTextPosWnd : public CStatic {
  DECLARE_DYNAMIC(CMXTextPosWnd)
 public:
  CMXTextPosWnd();
  ~CMXTextPosWnd() override;

  void SetPosition(int nPosition);
  void SetText(const CString& text);
  void SetTextColor(COLORREF color);
  void SetBkColor(COLORREF color);
  void SetTransparent(int bTransparent);
  void SetTextFont(const LOGFONTW* font);
  void SetOpacity(int nPercent);
  void SetImageSize(int nPercent);
  void SetMode(int nMode) { m_nMode = nMode; }
  void SetBackground(HBITMAP hBitmap, SIZE size) {
    m_hBackground = hBitmap;
    m_sizeBackground = size;
  }
  // A live picture drawn instead of the preview while it answers true (the webcam's).
  void SetLivePicture(std::function<bool(HDC)> paint) { m_livePicture = std::move(paint); }
  // Loads the image file; a 32-bit image has alpha unless it is a ".bmp" file, and is then
  // premultiplied.
  void SetImage(const CString& path);
  int GetImageHasAlpha() const { return m_bImageHasAlpha; }
  int GetPosition() const { return m_nPosition; }
  const CString& GetText() const { return m_strText; }
  COLORREF GetTextColor() const { return m_clrText; }
  COLORREF GetBkColor() const { return m_clrBk; }
  int GetTransparent() const { return m_bTransparent; }

  // The boxes the positioned mode draws into, for a W x H control.
  CRect GetTextBox(CDC* pDC, int W, int H) const;
  CRect GetImageBox(int W, int H) const;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawPreviewText(CDC* pDC, const CString& text, CRect rect);

 protected:
  void PreSubclassWindow() override;
  void Repaint();

  int m_nPosition = 1;
  CString m_strText;
  HBITMAP m_hBackground = nullptr;  // not owned
  CFont m_font;
  int m_bTransparent = 0;
  COLORREF m_clrText = 0xFFFFFF;
  COLORREF m_clrBk = 0x1C1711;
  CString m_strImagePath;
  int m_nMode = 0;
  int m_nOpacity = 100;
  BLENDFUNCTION m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  int m_bImageHasAlpha = 0;
  SIZE m_sizeBackground{0, 0};
  CImage m_image;
  int m_nImageSize = 0;
  std::function<bool(HDC)> m_livePicture;
};

}  // namespace Capture
