// CDlgProduceDetailedSetting: the modal "Detailed Settings" (template 32869) over a copy of one
// format's choices: a box per parameter with its values as display texts, a custom frame size
// (52 to 4096 a side) when the size list offers several values, and on OK the raw values written
// into the produce options (after the dimension warning when the size changes) and into both
// indices of each list. A list shown without a selection counts as its first value, a one-value
// size list stores that value, and everything is stored or nothing. Texts from the language
// section "ProduceDetailedDlg". UI thread only.
#pragma once

#include "CustomBaseDlg.h"
#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "ProfileManager.h"
#include "XTPButton.h"
#include "XTPEdit.h"

class CDlgProduceDetailedSetting : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CDlgProduceDetailedSetting)
 public:
  enum { kMinSize = 52, kMaxSize = 4096 };

  explicit CDlgProduceDetailedSetting(CWnd* pParent = nullptr);
  ~CDlgProduceDetailedSetting() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The texts the boxes show for a list's values.
  static CString BitrateText(const CString& value);
  static CString ChannelText(const CString& value);

  CMXComboBox& GetCombo(UINT id);
  CXTPButton& GetOKButton() { return m_btnOK; }
  CXTPButton& GetCancelButton() { return m_btnCancel; }
  CXTPEdit& GetWidthEdit() { return m_editWidth; }
  CXTPEdit& GetHeightEdit() { return m_editHeight; }
  bool IsCustomSelected() const;
  int GetLeftLabelWidth() const { return m_nLeftLabelWidth; }
  int GetRightLabelWidth() const { return m_nRightLabelWidth; }

  ProduceParameterChoices m_choices;
  int m_nCustomWidth = 0;
  int m_nCustomHeight = 0;

  afx_msg void OnCbnSelchangeSize();
  afx_msg void OnEnChangeWidth();
  afx_msg void OnEnChangeHeight();
  afx_msg void OnEnKillfocusWidth();
  afx_msg void OnEnKillfocusHeight();
  afx_msg void OnBnClickedOk();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void FillChoiceLists();
  void LayoutControls();
  void ShowCustomEdits(bool show);
  void CheckRange(CXTPEdit& edit);
  void ShowRangeTip(CXTPEdit& edit);
  void ClampEdit(CXTPEdit& edit, int& value);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  int m_nLeftLabelWidth = 0;
  int m_nRightLabelWidth = 0;
  CMXGroupBox m_groupFormat, m_groupVideo, m_groupAudio;
  CMXStatic m_stcFormat, m_stcVideoCodec, m_stcSize, m_stcVideoBitrate, m_stcFrameRate;
  CMXStatic m_stcAudioCodec, m_stcSampleRate, m_stcChannel, m_stcAudioBitrate, m_stcTimes;
  CMXComboBox m_comboFormat, m_comboVideoCodec, m_comboSize, m_comboVideoBitrate, m_comboFrameRate;
  CMXComboBox m_comboAudioCodec, m_comboSampleRate, m_comboChannel, m_comboAudioBitrate;
  CXTPEdit m_editWidth, m_editHeight;
  CXTPButton m_btnOK, m_btnCancel;
};
