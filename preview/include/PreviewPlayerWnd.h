// CPreviewPlayerWnd: the child window of a preview dialog that shows the media preview player's
// picture. It owns the player (made at WM_CREATE, shut down and freed with the window object),
// runs the player's render requests on its thread, tells its parent of the audio position of a
// sound file (WM_MX_PLAYER_TIME) and keeps the at-end flag of the player's end messages.
#pragma once

#include "SDLPreviewPlayer.h"
#include "afxwin.h"

#define WM_MX_PLAYER_TIME 0x0467

class CPreviewPlayerWnd : public CWnd {
  DECLARE_DYNAMIC(CPreviewPlayerWnd)
 public:
  explicit CPreviewPlayerWnd(const CString& path);
  ~CPreviewPlayerWnd() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Init and Open of the player with the application's video engine (or the one set for it).
  void Start(int startVideoReader, int rotation);
  void Play();
  CSDLPreviewPlayer* GetPlayer() const { return m_pPlayer; }
  int IsAtEnd() const { return m_bAtEnd; }
  void SetAtEnd(int atEnd) { m_bAtEnd = atEnd; }
  const CString& GetPath() const { return m_strPath; }
  static void SetVideoEngine(QELVE::IQELVideoEngine* engine);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg LRESULT OnPreviewRender(WPARAM, LPARAM);
  afx_msg LRESULT OnPreviewAudioPosition(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPreviewEnd(WPARAM, LPARAM);
  afx_msg LRESULT OnPreviewEndCleared(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strPath;
  CSDLPreviewPlayer* m_pPlayer = nullptr;
  int m_bAtEnd = 0;
};
