// CLoadProgressDlg: the modal window shown while a project is read on a worker thread (template
// 32774): a CCustomBaseDlg without a close button, a one-line status text (shortened in the
// middle) and a progress bar of range 0-100.
//
// Threads: the window lives on the UI thread. The reader calls SetProgress from its own thread
// (both the text and the position travel in one message sent to the UI thread, which is inside
// DoModal) and ends the dialog by sending it WM_CLOSE, or by Close. Nothing else ends it: Enter,
// Escape and a close asked on the UI thread itself (Alt+F4) are ignored, because the caller
// releases the reader's state as soon as DoModal returns.
// Reads: "LoadProgressDlg" / "IDS_LOAD_PROGRESS_TITLE" and "IDS_LOAD_PROGRESS_LOAD", skin colours
// 92 and 95, the theme font SkinFontArial15.
#pragma once

#include <atomic>

#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "XTPProgressCtrl.h"

#define IDD_LOAD_PROGRESS 32774
#define IDC_LOAD_PROGRESS_BAR 32775
#define IDC_LOAD_PROGRESS_TEXT 32776
// wParam the position, lParam the text (const CString*), sent to the dialog by SetProgress.
#define WM_MX_LOAD_PROGRESS_SET (WM_APP + 0x0112)

class CLoadProgressDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CLoadProgressDlg)
 public:
  explicit CLoadProgressDlg(CWnd* pParent = nullptr);
  ~CLoadProgressDlg() override;

  BOOL OnInitDialog() override;
  // Any thread. Does nothing once the window is gone.
  void SetProgress(const CString& strText, int nPos);
  // Any thread: the reader is done. Ends the dialog, also when called before its window exists
  // (DoModal then returns at once), so a fast reader cannot leave it open for good.
  void Close();

  CMXStatic& GetStatusControl() { return m_stcStatus; }
  CXTPProgressCtrl& GetProgressControl() { return m_progress; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnClose();
  afx_msg LRESULT OnSetProgressMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXStatic m_stcStatus;
  CXTPProgressCtrl m_progress;
  // The window handle readable from the reader thread (m_hWnd is the UI thread's).
  std::atomic<HWND> m_hWndShared{nullptr};
  std::atomic<bool> m_bReaderDone{false};
};
