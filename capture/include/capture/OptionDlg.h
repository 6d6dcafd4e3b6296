// COptionDlg: the recorder's modal Options dialog: a page tree on the left and one option page
// beside it. OK applies every page to its option group in a fixed order, then checks that both
// global hot keys can be registered; when one cannot, the groups go back to what they held before
// OK, a message names the hot key, and the dialog stays open. Cancel applies nothing.
// CTreeViewerExplorerPane here is the recorder's page tree on the editor's pane of that name.
#pragma once

#include <memory>
#include <vector>

#include "LockedOptions.h"
#include "TreeViewerExplorerPane.h"
#include "XTPButton.h"
#include "capture/CaptionDlg.h"
#include "capture/CustomBaseDlg.h"
#include "capture/GeneralSettingDlg.h"
#include "capture/HotkeyDlg.h"
#include "capture/InputDlg.h"
#include "capture/SystemTimeStampDlg.h"
#include "capture/WatermarkDlg.h"
#include "capture/WebcamDlg.h"

namespace Capture {

class CTreeViewerExplorerPane : public ::CTreeViewerExplorerPane {
  DECLARE_DYNAMIC(CTreeViewerExplorerPane)
 public:
  // The pane as a child of the parent, with the recorder's five groups and seven items.
  BOOL CreateTree(CWnd* parent);
  CTreeViewerExplorer& GetExplorer() { return m_explorer; }
  // Marks the item of this page alone, as a click would, without telling the dialog.
  void MarkPage(UINT nID);

 protected:
  void BuildItems() override;
  void OnItemClicked(UINT nID) override;
  CTreeViewerExplorer m_explorer;
};

class COptionDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(COptionDlg)
 public:
  enum { IDD = 132, PageCount = 7 };
  enum Page { PageGeneral, PageTimeStamp, PageCaption, PageWatermark, PageInput, PageHotkey, PageWebcam };

  explicit COptionDlg(CWnd* pParent = nullptr);
  ~COptionDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ShowPage(int index);
  // The page shown now, or -1.
  int GetVisiblePage() const;
  CWnd* GetPage(int index) const { return index >= 0 && index < PageCount ? m_pages[index] : nullptr; }

  // The conflict message for the start (0) or save (1) hot key as the hot-key group holds it.
  static CString BuildConflictText(int which);

  CXTPButton m_btnOK, m_btnCancel, m_btnReset;
  CTreeViewerExplorerPane m_wndTree;
  CGeneralSettingDlg m_pageGeneral;
  CSystemTimeStampDlg m_pageTimeStamp;
  CCaptionDlg m_pageCaption;
  CWatermarkDlg m_pageWatermark;
  CInputDlg m_pageInput;
  CHotkeyDlg m_pageHotkey;
  CWebcamDlg m_pageWebcam;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void Layout();
  // The pages' groups as OK found them, to go back to when the hot-key test fails.
  struct Saved {
    CLockedOptionsRef ref;
    std::unique_ptr<COptionsTemplate> copy;
  };
  std::vector<Saved> SnapshotGroups();
  static void RestoreGroups(std::vector<Saved>& saved);

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  CWnd* m_pages[PageCount] = {};
};

}  // namespace Capture
