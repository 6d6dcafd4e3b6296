// COptionDlg: the editor's modal "Options" dialog (template 32777): the page tree on the left,
// one of four pages on the right (durations, advanced, watermark, default display area), and
// OK, Cancel and "Reset to Default". OK has every page write its option group (the caller then
// saves the store); Cancel, Escape and the close button write nothing and take back a
// "Reset to Default" made in this run, so the groups are as they were before the dialog.
//
// Uses the application's option store (AppServices.h). Texts: sections "OptionDlg", "Common",
// "OptionTreeViewer". UI thread only.
#pragma once

#include "AdvancedOptionDlg.h"
#include "CanvasSettingOptionDlg.h"
#include "CustomBaseDlg.h"
#include "TimingOptionDlg.h"
#include "TreeViewerExplorerPane.h"
#include "WatermarkOptionDlg.h"
#include "XTPButton.h"

#define IDC_OPTION_RESET 32778

class COptionDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(COptionDlg)
 public:
  enum { IDD = 32777 };
  // Item ids of the page tree.
  enum Page { PageDuration = 0, PageAdvanced = 1, PageDisplayArea = 2, PageWatermark = 3 };

  explicit COptionDlg(CWnd* pParent = nullptr);
  ~COptionDlg() override;

  // Shows the page of a tree item id (hiding the others); other ids change nothing.
  void ShowPage(int nPageId);
  // The id of the visible page, -1 before the first layout.
  int GetVisiblePage() const;

  CTimingOptionDlg& GetTimingPage() { return m_pageTiming; }
  CAdvancedOptionDlg& GetAdvancedPage() { return m_pageAdvanced; }
  CWatermarkOptionDlg& GetWatermarkPage() { return m_pageWatermark; }
  CCanvasSettingOptionDlg& GetCanvasPage() { return m_pageCanvas; }
  CTreeViewerExplorerPane& GetTreePane() { return m_wndTreePane; }
  CTreeViewerExplorer& GetTreeViewer() { return m_wndTreeViewer; }
  CXTPButton& GetOKButton() { return m_btnOK; }
  CXTPButton& GetCancelButton() { return m_btnCancel; }
  CXTPButton& GetResetButton() { return m_btnReset; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CDialogEx* PageOf(int nPageId);
  int ButtonWidth(CXTPButton& button);
  void Layout();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnResetToDefault();
  DECLARE_MESSAGE_MAP()

 protected:
  CXTPButton m_btnOK;
  CXTPButton m_btnCancel;
  CXTPButton m_btnReset;
  CTreeViewerExplorerPane m_wndTreePane;
  CTreeViewerExplorer m_wndTreeViewer;
  CCanvasSettingOptionDlg m_pageCanvas;
  CTimingOptionDlg m_pageTiming;
  CAdvancedOptionDlg m_pageAdvanced;
  CWatermarkOptionDlg m_pageWatermark;
  BOOL m_bLaidOut = FALSE;
  BOOL m_bResetHere = FALSE;
};
