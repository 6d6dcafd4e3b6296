// CProduceUploadYoutubePage: the produce wizard's upload page (template 33870, a child of the
// wizard): the video's title, description, category and keywords, the private and share choices,
// and the terms notice with its link. Produce checks that a title and a category are given and
// fills the page's YoutubeUploadInfo with the sign-in code the wizard set. Typing stops one
// character past the title's 90 and at the description's 5000 characters (Backspace still
// works). Texts from the language section "UploadYoutube".
#pragma once

#include <utility>
#include <vector>

#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "ProduceServices.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "XTPHyperLink.h"

#define IDC_UPLOAD_CATEGORY_LABEL 33871
#define IDC_UPLOAD_DESCRIPTION_LABEL 33872
#define IDC_UPLOAD_KEYWORDS_LABEL 33873
#define IDC_UPLOAD_TITLE_LABEL 33874
#define IDC_UPLOAD_TITLE 33875
#define IDC_UPLOAD_KEYWORDS 33876
#define IDC_UPLOAD_DESCRIPTION 33877
#define IDC_UPLOAD_CATEGORY 33878
#define IDC_UPLOAD_PRIVATE 33879
#define IDC_UPLOAD_FACEBOOK 33880
#define IDC_UPLOAD_TWITTER 33881
#define IDC_UPLOAD_GROUP 33882
#define IDC_UPLOAD_TERMS 33883
#define IDC_UPLOAD_TERMS_LINK 33884

class CProduceUploadYoutubePage : public CProduceUploadPage {
  DECLARE_DYNAMIC(CProduceUploadYoutubePage)
 public:
  CProduceUploadYoutubePage();

  BOOL CreatePage(CWnd* pWizard) override;
  bool Validate() override;
  YoutubeUploadInfo GetUploadInfo() const override { return m_uploadInfo; }
  void SetSignInCode(const CString& code) override { m_strSignInCode = code; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // {id, name} pairs of a category text such as "-1, ;2,Autos;23,Comedy;".
  static std::vector<std::pair<CString, CString>> ParseCategoryTable(const CString& text);
  const std::vector<std::pair<CString, CString>>& GetCategoryTable() const { return m_categories; }
  int32_t IsTitleWithinLimit() const { return m_bTitleWithinLimit; }
  int32_t IsDescriptionWithinLimit() const { return m_bDescriptionWithinLimit; }
  CXTPEdit& GetTitleEdit() { return m_editTitle; }
  CXTPEdit& GetDescriptionEdit() { return m_editDescription; }
  CXTPEdit& GetKeywordsEdit() { return m_editKeywords; }
  CMXComboBox& GetCategoryCombo() { return m_comboCategory; }
  CXTPButton& GetPrivateCheck() { return m_chkPrivate; }
  CXTPButton& GetFacebookCheck() { return m_chkFacebook; }
  CXTPButton& GetTwitterCheck() { return m_chkTwitter; }
  CXTPHyperLink& GetTermsLink() { return m_link; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void LayoutControls();
  afx_msg void OnTitleChanged();
  afx_msg void OnDescriptionChanged();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strTitle, m_strDescription, m_strKeywords, m_strCategoryId;
  int32_t m_bPrivate = 0, m_bFacebook = 0, m_bTwitter = 0;
  int32_t m_nCategoryIndex = -1;
  CString m_strSignInCode;
  std::vector<std::pair<CString, CString>> m_categories;
  int32_t m_bTitleWithinLimit = 1;
  int32_t m_bDescriptionWithinLimit = 1;
  YoutubeUploadInfo m_uploadInfo;
  CBrush m_brDialog;

  CMXGroupBox m_group;
  CMXStatic m_stcTitle, m_stcDescription, m_stcCategory, m_stcKeywords, m_stcTerms;
  CXTPEdit m_editTitle, m_editDescription, m_editKeywords;
  CMXComboBox m_comboCategory;
  CXTPButton m_chkPrivate, m_chkFacebook, m_chkTwitter;
  CXTPHyperLink m_link;
};
