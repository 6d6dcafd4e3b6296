// CDlgProduceProcess: the recorder's save progress dialog. It does no work itself: the main panel
// feeds it the controller's progress reports, ends it on success or cancellation and turns it into
// a failure notice on failure. Its one button asks the panel to cancel the save (WM_CANCEL_SAVE)
// and, after a failure, closes the notice. It stays open until the controller's last report, so
// the panel never frees a controller whose worker still runs.
#pragma once

#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPProgressCtrl.h"
#include "capture/CustomBaseDlg.h"

namespace Capture {

class CDlgProduceProcess : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CDlgProduceProcess)
 public:
  explicit CDlgProduceProcess(CWnd* pParent = nullptr);
  ~CDlgProduceProcess() override;

  BOOL OnInitDialog() override;

  void SetProgress(int percent);
  void EndSave(bool succeeded);
  void ShowFailure();

  int IsFinished() const { return m_bFinished; }
  CXTPProgressCtrl m_progress;
  CXTPButton m_btnCancel;
  CMXStatic m_stcFailed;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Enter does nothing; Escape and the system's close act as the button.
  void OnOK() override {}
  void OnCancel() override { OnButton(); }
  afx_msg void OnButton();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  int m_bFinished = 0;
};

}  // namespace Capture
