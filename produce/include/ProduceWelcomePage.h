// CProduceWelcomePage: the produce wizard's first page (template 32830, a child of the wizard).
// The user picks an output type and one of its formats and sees a summary of the settings; the
// page keeps the chosen format's choices and remembers type, format and values in the produce
// options. Texts from the language section "ProduceWelcomePage" (types: "ProduceType", formats:
// "MediaFormat", each falling back to its key). UI thread only.
#pragma once

#include <vector>

#include "MXComboBox.h"
#include "MXStatic.h"
#include "ProfileManager.h"
#include "XTPButton.h"
#include "afxwin.h"

class CProduceWelcomePage : public CDialog {
  DECLARE_DYNAMIC(CProduceWelcomePage)
 public:
  CProduceWelcomePage();
  ~CProduceWelcomePage() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  CString GetOutputTypeId() const { return m_strTypeId; }
  ProduceParameterChoices& GetChoices() { return m_choices; }
  // Writes the current values into the produce options (the wizard calls it on Next).
  void CommitChoices();

  // The steps of initialisation and of a type or format change.
  void InitControls();
  void FillOutputTypes();
  void FillOutputFormats();
  bool LoadSelectedFormat();
  void SelectSavedValues();
  void UpdateSummary();
  void LayoutControls();

  int GetTypeIndex() const { return m_nTypeIndex; }
  int GetFormatIndex() const { return m_nFormatIndex; }
  const CString& GetFormatText() const { return m_strFormatText; }
  CMXComboBox& GetTypeCombo() { return m_comboType; }
  CMXComboBox& GetFormatCombo() { return m_comboFormat; }
  CMXStatic& GetValueStatic(UINT id);
  CXTPButton& GetDetailButton() { return m_btnDetail; }

  afx_msg void OnOutputTypeChanged();
  afx_msg void OnOutputFormatChanged();
  afx_msg void OnDetailedSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Icons of the program folder's images, as the combo boxes' item data (null where none loads).
  std::vector<HICON> LoadIcons(const std::vector<CString>& paths) const;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CProfileManager m_manager;
  ProduceParameterChoices m_choices;
  std::vector<CString> m_typeIds, m_typeIcons;
  std::vector<CString> m_formatKeys, m_formatElements, m_formatIcons, m_formatAppearances;
  int m_nTypeIndex = 0;
  CString m_strTypeId;
  int m_nFormatIndex = 0;
  CString m_strFormatText;
  CString m_strProgramFolder;

  CMXStatic m_stcTitle;
  CMXStatic m_stcTypeLabel, m_stcFormatLabel;
  CMXComboBox m_comboType, m_comboFormat;
  CMXStatic m_stcSizeLabel, m_stcSize;
  CMXStatic m_stcBitrateLabel, m_stcBitrate;
  CMXStatic m_stcVideoCodecLabel, m_stcVideoCodec;
  CMXStatic m_stcAudioCodecLabel, m_stcAudioCodec;
  CMXStatic m_stcFileLabel, m_stcFile;
  CXTPButton m_btnDetail;
};
