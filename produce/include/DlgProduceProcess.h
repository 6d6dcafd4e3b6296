// CDlgProduceProcess: the editor's produce progress window (template 32857, modeless, owned by the
// main frame). It runs a ProduceJob as one task on a pool thread: the render task renders the open
// project through CTDocument::Produce; the share task renders and then uploads. It shows the state
// in a status line, a progress bar and the taskbar button, offers Cancel while a task runs, and at
// the end Finish and a link that shows the file in its folder (or opens the uploaded video).
//
// States (ProduceState): 0 idle, 1 preparing, 2 rendering, 3 produce failed, 4 uploading,
// 5 upload failed, 6 cancelled, 7 complete. Every state reaches the window by a synchronous
// WM_MX_PRODUCE_STATE, render progress likewise; the user's Cancel is one atomic flag the engine
// and the uploader poll. A task whose produce call returns without the engine naming an end ends
// in state 3 (false) or the job's next state (true), so the window never stays in state 2.
// Finish posts WM_MX_PRODUCE_FINISHED to the parent. Starting a job or destroying the window
// waits for the previous task, delivering the messages it sends meanwhile. Texts from the
// language section "ProduceProcessDlg".
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>

#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "ProduceJob.h"
#include "QelVideoEngine.h"
#include "XTPButton.h"
#include "XTPHyperLink.h"
#include "XTPProgressCtrl.h"
#include "XTPTaskbarManager.h"

class CTDocument;

enum ProduceState : int32_t {
  ProduceStateIdle = 0,
  ProduceStatePreparing = 1,
  ProduceStateRendering = 2,
  ProduceStateProduceFailed = 3,
  ProduceStateUploading = 4,
  ProduceStateUploadFailed = 5,
  ProduceStateCancelled = 6,
  ProduceStateComplete = 7,
};

class CDlgProduceProcess : public CCustomBaseDlg,
                           public QELVE::QELVETranscoderCallback,
                           public IUploadFileCallback {
  DECLARE_DYNAMIC(CDlgProduceProcess)
 public:
  explicit CDlgProduceProcess(CWnd* pParent = nullptr);
  // Waits for a task that still runs (asking it to stop first).
  ~CDlgProduceProcess() override;

  // Creates the modeless window on the parent (the main frame).
  BOOL CreateDlg(CWnd* pParent);
  void SetProduceJob(const ProduceJob& job);
  // Starts the job on the open project (the context's AppOpenDocument, taken now).
  void StartTask();

  // The engine's callback (any thread).
  void OnProgress(double done, double total) override;
  void OnFinished(int status) override;
  bool ShouldContinue() override;
  // The uploader's callback (the share task's thread).
  void OnProgress(uint32_t percent) override;
  void OnFinished(const UploadResult* result) override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnCancel() override;

  int32_t GetState() const { return m_nState; }
  const ProduceJob& GetJob() const { return m_job; }
  const CString& GetWatchLink() const { return m_strWatchLink; }
  bool IsCancelRequested() const { return m_bCancel; }
  CXTPProgressCtrl& GetProgressBar() { return m_progress; }
  CXTPButton& GetActionButton() { return m_btnAction; }
  CMXStatic& GetStatusLabel() { return m_stcStatus; }
  CXTPHyperLink& GetResultLink() { return m_link; }
  CXTPTaskbarManager& GetTaskbar() { return m_taskbar; }
  // Waits for both tasks, delivering the messages they send (the UI thread).
  void WaitForTasks();

  afx_msg void OnActionButton();
  afx_msg void OnResultLink();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void ResetControls();
  void SetProgress(int percent);
  // Sends the state unless the engine or the uploader already named the job's end.
  void SendState(int32_t state, LPCWSTR text = u"");
  // State 2, then the document's produce (false without a project).
  bool RenderJob();
  int32_t ProduceThreadFunc();
  int32_t ShareThreadFunc();
  void WaitFor(std::future<int32_t>& task);
  afx_msg LRESULT OnProduceState(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUploadProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRenderProgress(WPARAM wParam, LPARAM lParam);
  afx_msg void OnClose();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 protected:
  CXTPProgressCtrl m_progress;
  CXTPButton m_btnAction;
  CMXStatic m_stcStatus;
  CXTPHyperLink m_link;
  CXTPTaskbarManager m_taskbar;
  ProduceJob m_job;
  std::atomic<int32_t> m_nState{ProduceStateIdle};
  std::atomic<bool> m_bCancel{false};
  // Set when the engine or the uploader reported an end state of the running task.
  std::atomic<bool> m_bEndReported{false};
  std::atomic<int> m_nLastPercent{-1};
  std::shared_ptr<CTDocument> m_pDocument;  // the open project, held while the job runs
  std::future<int32_t> m_renderTask;
  std::future<int32_t> m_shareTask;
  CString m_strWatchLink;
  CBrush m_brLink;
};
