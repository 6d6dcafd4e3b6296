// CProduceWizard: the modal "Production Assistant" (template 32829) over three pages: the welcome
// page (type, format, summary), the save page (file name and folder) and, for the upload type,
// the upload page, reached through the sign-in. It ends with IDOK on the last page of its road
// (the save page for the file type "IDS_GENERAL_PC_FORMAT", the upload page otherwise) and hands
// its result over as one ProduceJob; it renders nothing itself. Next stays disabled on the first
// page while no output type is loaded. Texts from the language section "ProduceWizard".
#pragma once

#include <memory>

#include "CustomBaseDlg.h"
#include "ProduceJob.h"
#include "ProduceSavePage.h"
#include "ProduceServices.h"
#include "ProduceWelcomePage.h"
#include "XTPButton.h"

class CProduceWizard : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CProduceWizard)
 public:
  // Stores the project's size as the produce options' frame size.
  explicit CProduceWizard(CWnd* pParent = nullptr);
  ~CProduceWizard() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Fills the job from the pages' current values (call after IDOK, while the wizard exists).
  void GetProduceJob(ProduceJob& job);
  void BuildProduceSettings(ProduceSettings& settings);

  void ShowPage(int index);
  int GetPageIndex() const { return m_nPage; }
  bool IsFileType() const;

  CProduceWelcomePage& GetWelcomePage() { return m_welcomePage; }
  CProduceSavePage& GetSavePage() { return m_savePage; }
  CProduceUploadPage* GetUploadPage() { return m_pUploadPage.get(); }
  CXTPButton& GetBackButton() { return m_btnBack; }
  CXTPButton& GetNextButton() { return m_btnNext; }
  CXTPButton& GetCancelButton() { return m_btnCancel; }

  afx_msg void OnBack();
  afx_msg void OnNext();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void CreatePages();
  void LayoutControls(const CRect& rc);
  void UpdateNextState();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CProduceWelcomePage m_welcomePage;
  CProduceSavePage m_savePage;
  std::unique_ptr<CProduceUploadPage> m_pUploadPage;
  CXTPButton m_btnBack, m_btnNext, m_btnCancel;
  int m_nPage = 0;
};
