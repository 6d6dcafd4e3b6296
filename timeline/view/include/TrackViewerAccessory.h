// CTrackViewerAccessory: the "Add Track" strip left of the ruler, above the track headers: a
// small vertical slider that sets the height of every track at once (value v of 0-30 stands for
// Sx(55) + Sy(5) x (30 - v)), a marker picture beside it, and the "Add Track" button. UI thread only.
#pragma once

#include "MXSlider.h"
#include "RoundButton.h"
#include "afxwin.h"

class CTDocument;
class CTrackViewer;
class CXTPTipWindow;
struct SKINIMAGE;

enum { IDC_TRACK_HEIGHT_SLIDER = 2020, IDC_ADD_TRACK_BUTTON = 2021 };

class CTrackViewerAccessory : public CWnd {
  DECLARE_DYNAMIC(CTrackViewerAccessory)
 public:
  CTrackViewerAccessory();
  ~CTrackViewerAccessory() override;

  // Creates the strip ("OrvaneMXTrackViewerAccessory"); the viewer gives the document.
  BOOL Create(CWnd* parent, UINT id, CTrackViewer* viewer);
  void SetTipWindow(CXTPTipWindow* tip) { m_pTipWindow = tip; }
  CMXSlider& GetSlider() { return m_slider; }
  CRoundButton& GetButton() { return m_button; }
  const RECT& GetMarkerRect() const { return m_rcMarker; }
  int GetSliderValue() const { return m_nSliderValue; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnAddTrack();
  afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnButtonHover(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnButtonLeave(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CTDocument* Document() const;

  CMXSlider m_slider;
  CRoundButton m_button;
  SKINIMAGE* m_pMarkerImage = nullptr;
  SKINIMAGE* m_pButtonImage = nullptr;
  RECT m_rcMarker{0, 0, 0, 0};
  int m_nSliderValue = 30;
  CTrackViewer* m_pViewer = nullptr;
  CXTPTipWindow* m_pTipWindow = nullptr;
};
