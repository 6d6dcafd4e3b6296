// CMXTextPosWnd: a small owner-drawn static that previews where and how an overlay sits on the
// picture: a marker (the overlay image made small) or a line of text in one cell of a 3 x 3 grid,
// or, in picture mode, the whole image centred and blended at the chosen opacity.
// Cells run row by row: 0 top-left ... 4 centre ... 8 bottom-right. UI thread only.
#pragma once

#include "afxwin.h"
#include "atlimage.h"

class CMXTextPosWnd : public CStatic {
  DECLARE_DYNAMIC(CMXTextPosWnd)
 public:
  CMXTextPosWnd();
  ~CMXTextPosWnd() override;

  void SetPosition(int cell);
  int GetPosition() const { return m_nPosition; }
  // 0: marker or text in the cell; any other value: the whole image at the opacity. No repaint.
  void SetMode(int mode) { m_nMode = mode; }
  int GetMode() const { return m_nMode; }
  void SetOpacity(int percent);
  int GetOpacity() const { return m_nOpacity; }
  // Loads the overlay image; a file that cannot be read leaves no image.
  void SetImageFile(const CString& path);
  // As SetImageFile, and a 32-bit picture has its colours premultiplied by its alpha; the alpha
  // mark tells whether the picture came from a file kind that carries alpha (not a BMP).
  void SetImage(const CString& path);
  BOOL HasAlpha() const { return m_bAlpha; }
  const CString& GetImagePath() const { return m_strImagePath; }
  const CImage& GetImage() const { return m_image; }

  void SetText(const CString& text);
  void SetTextColor(COLORREF color);
  void SetTextFont(const LOGFONT& font);
  void SetBkColor(COLORREF color);
  void SetTransparent(int transparent);
  // Copied at its full size under everything; not owned. No repaint.
  void SetBackgroundBitmap(HBITMAP bitmap, SIZE size);

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void PreSubclassWindow() override;
  void LoadImage(const CString& path);
  void Repaint();
  void DrawMarker(HDC dc, int w, int h);
  void DrawTextPreview(HDC dc, int w, int h);
  void DrawPicture(HDC dc, int w, int h);

  int m_nPosition;
  int m_nMode;
  int m_nOpacity;
  BLENDFUNCTION m_blend;
  COLORREF m_clrBk;
  HBITMAP m_hBackground;
  int m_nBackgroundWidth;
  int m_nBackgroundHeight;
  CString m_strText;
  HFONT m_hFont;
  COLORREF m_clrText;
  int m_nTransparent;
  CString m_strImagePath;
  CImage m_image;
  BOOL m_bAlpha;
};
