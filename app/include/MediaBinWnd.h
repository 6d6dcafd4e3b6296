// CMediaBinWnd: the media bin page of the library pane: the bin's items in a thumbnail grid or a
// list, and a bottom tool band with the Import Media, Delete Media, Thumbnail View and List View
// buttons. It is the bin's notify window: the bin and its decode worker address their messages
// here. UI thread only.
#pragma once

#include "MXButton.h"
#include "MXCheckButton.h"
#include "TabPageItemBaseWnd.h"

class CMediaBinSubWnd;
class CMediaBinThumView;
class CMediaBinListView;
class CMediaInfoManager;

#define WM_MX_MEDIABIN_IMPORT_DISABLE 1235
#define WM_MX_MEDIABIN_IMPORT 1274

enum {
  IDC_MEDIABIN_IMPORT = 2054,
  IDC_MEDIABIN_DELETE = 2055,
  IDC_MEDIABIN_THUMB_VIEW = 2056,
  IDC_MEDIABIN_LIST_VIEW = 2057,
  IDC_MEDIABIN_THUMB = 2058,
  IDC_MEDIABIN_LIST = 2059,
};

class CMediaBinWnd : public CTabPageItemBaseWnd {
  DECLARE_DYNAMIC(CMediaBinWnd)
 public:
  CMediaBinWnd();
  ~CMediaBinWnd() override;

  void Refresh() override;
  void ReloadItems() override;
  void Layout(const CRect& client) override;

  void SetViewMode(int mode);
  int GetViewMode() const { return m_nViewMode; }
  CMediaBinSubWnd* GetCurrentView() const { return m_pCurrentView; }
  CMediaBinThumView* GetThumbView() const { return m_pThumbView; }
  CMediaBinListView* GetListView() const { return m_pListView; }
  const CRect& GetBandRect() const { return m_rcBand; }

  // The bin shown: the open document's, or the one given (tests, a pane without an application).
  CMediaInfoManager* GetModel() const;
  void SetModel(CMediaInfoManager* model);

  void ImportMedia();
  void DeleteSelected();

  CMXButton m_btnImport;
  CMXButton m_btnDelete;
  CMXCheckButton m_btnThumbView;
  CMXCheckButton m_btnListView;

 protected:
  void RelayoutViews();
  void RepaintCurrentView();
  void PostUndoChanged();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg void OnImportButton();
  afx_msg void OnDeleteButton();
  afx_msg void OnThumbViewButton();
  afx_msg void OnListViewButton();
  afx_msg LRESULT OnMediaDecoded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnMediaBinRemoved(WPARAM, LPARAM);
  afx_msg LRESULT OnImportDisable(WPARAM, LPARAM);
  afx_msg LRESULT OnMediaBinChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnMediaBinSorted(WPARAM, LPARAM);
  afx_msg LRESULT OnMediaBinImporting(WPARAM, LPARAM);
  afx_msg LRESULT OnImportRequest(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  CRect m_rcBand;
  CMediaBinSubWnd* m_pCurrentView;
  CMediaBinThumView* m_pThumbView;
  CMediaBinListView* m_pListView;
  int m_nViewMode;
  CMediaInfoManager* m_pModel;  // given; null: the open document's
};
